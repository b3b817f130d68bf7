#pragma once
// The audit log: one LOG_USUARIO row per operation (what, which kind of
// record, which record, terminal, date, time, user).

#include <QDateTime>
#include <QString>

class Transaction;

// Appends one row with Terminal, Usuario and the workstation clock.  Inside
// `tr` the row commits with the caller's work; without it the row is written
// at once.  Throws DbError when the row cannot be written.
void GravaLog(const QString& Opcao, const QString& Tabela, const QString& Codigo, Transaction* tr = nullptr);

// Clock used for log rows and other time stamps; tests may pin it.
QDateTime AgoraSistema();
void FixaRelogio(const QDateTime& instante); // invalid: back to the real clock

class Connection;

// The audit-log viewer searches a copy of the log (LOG_PESQUISA), indexed
// by every searched column, so that the row each operation writes costs
// its key and date indexes only.  This copies the rows written since the
// last copy, in one transaction (any workstation may copy; two at once wait
// for each other), and gives how many were copied.  Rows of transactions
// still open stay behind until a later copy finds them committed: the copy
// goes on from the first key that may still be missing, never from the
// last key copied.  Without `sempre`, nothing is done when no key was
// taken since the last copy (a cheap look before each search).  Without
// `esperar`, nothing is done while another workstation is copying (0).  -1
// when the database has no copy (not upgraded yet).  Throws DbError.
int CopiaLogPesquisa(Connection& conn, bool sempre = true, bool esperar = true);
// Whether the database has the copy (one look at its tables).
bool TemCopiaLogPesquisa(Connection& conn);
