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
