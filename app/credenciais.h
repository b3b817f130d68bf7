#pragma once
// The Firebird server's user and password of this workstation's user: the
// file Servidor.ini beside the settings file, section [SERVIDOR], keys
// USUARIO and SENHA, written by scripts/workstation-credentials.sh with
// mode 0600.  They are used for the databases of a server ("host:/path")
// only: an embedded file is opened as always, whatever the file holds.  The
// password is never kept in the settings file, nor in the environment.

#include <QString>
#include <QStringList>

class Connection;

// Servidor.ini in the folder of the settings file `bancoIni`.
QString CaminhoCredenciais(const QString& bancoIni);

// Reads the file, when it exists, and keeps its user and password in this
// process for the databases of a server (see AbreBanco()).  A file that
// other users may read is refused (IniError) and its password is not used.
// Returns true when the file was used.
bool CarregaCredenciaisServidor(const QString& bancoIni);

// The connection parameters for `banco`: those of connectionParameters(),
// with the user and password of Servidor.ini for a database of a server
// when they were read.  ISC_USER and ISC_PASSWORD, when set in the
// environment, still take precedence (the connection reads them).
QStringList ParametrosConexao(const QString& banco);

// Opens `conn` on `banco` with ParametrosConexao(banco).
void AbreBanco(Connection& conn, const QString& banco);
