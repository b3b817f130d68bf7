#pragma once
// The schema version of a database (table VERSAO_BANCO, written by
// db/create-db.sh and db/upgrade.sh) against the version this build of the
// program expects (the highest step of db/upgrades, fixed at build time).

#include "database.h"

#include <QString>

// Thrown when the database is not one this program can use: newer than
// the program, or not a database of this system at all.
class VersaoBancoRecusada : public DbError {
public:
    using DbError::DbError;
};

int VersaoEsperadaBanco();
// The database's version; 0 for a database made before versions (no table).
int LeVersaoBanco(Connection& conn);
// The warning for a database older than the program (the program goes on),
// "" when it is current; throws VersaoBancoRecusada for a newer one.
// `banco` is the path shown and handed to the command.
QString AvisoVersaoBanco(int versao, int esperada, const QString& banco);
// The tables every database of this system holds, from the first program
// on, that `conn` lacks (none for a database of this system).
QStringList TabelasAusentes(Connection& conn);
// Checks the open connection: a database that lacks the system's tables
// (another program's, chosen by mistake) throws VersaoBancoRecusada naming
// them; then its version, as above.  `banco` is the path shown (empty: the
// connection's own).
QString VerificaVersaoBanco(Connection& conn, const QString& banco = QString());
