#pragma once
// The schema version of a database (table VERSAO_BANCO, written by
// db/create-db.sh and db/upgrade.sh) against the version this build of the
// program expects (the highest step of db/upgrades, fixed at build time).

#include "database.h"

#include <QString>

// Thrown when the database is newer than the program: it is not used.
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
// Reads the version of the open connection and checks it as above.
QString VerificaVersaoBanco(Connection& conn);
