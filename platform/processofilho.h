#pragma once
// The programs the program starts (the scanner's helper, the office suite
// that prints the term) get their standard channels and nothing else of
// it: left open in a child, the database file and the engine's lock files
// kept an embedded database taken (the program itself could not open it
// again) for as long as the child lived, a scanner's helper stuck on a
// jammed scanner among them.

class QProcess;

// Has `p` start its program with every file of this process but its
// standard channels closed; with `grupoProprio`, in a process group of its
// own, which EncerraComFilhos() ends whole.  Call it before p.start().
void SemArquivosHerdados(QProcess& p, bool grupoProprio = false);

// Kills `p` and every process of its group: a program that starts others
// (the office suite's script starts its real program) leaves none running.
void EncerraComFilhos(QProcess& p);
