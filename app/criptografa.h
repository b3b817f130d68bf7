#pragma once
// The password cipher of USUARIO.SENHA: a text becomes lower-case hexadecimal
// pairs, the first pair a random offset, each following pair one character
// (its 8-bit Windows-1252 code) mixed with the previous pair and a fixed key.
// The same password gives a different stored value each time it is saved.

#include <QString>
#include <functional>
#include <optional>

// Modo "C" enciphers, "D" deciphers (exactly these, upper case); any other
// mode or an empty text gives "".  Deciphering a value that is not made of
// hexadecimal pairs gives "" too.
QString Criptografa(const QString& Modo, const QString& Texto);

// Enciphering with a given offset (0..255).
QString Cifra(const QString& texto, int semente);
// Deciphering; nothing when `valor` is not an even number of hexadecimal
// digits (a wrong password for whoever compares with it).
std::optional<QString> Decifra(const QString& valor);

// Where the random offset of "C" comes from; tests fix it.  An empty
// function goes back to the random generator.
void DefineGeradorSemente(std::function<int()> gerador);

// Text <-> Windows-1252 code (characters outside the code page become '?').
unsigned char CodigoCp1252(QChar c);
QChar CaractereCp1252(unsigned char codigo);
