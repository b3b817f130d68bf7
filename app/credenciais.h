#pragma once
// The Firebird server's user and password of this workstation's user: the
// file Servidor.ini beside the settings file, section [SERVIDOR], keys
// USUARIO and SENHA, written by scripts/workstation-credentials.sh with
// mode 0600.  The password is never kept in the settings file nor in the
// session's environment files.

#include <QString>

// Servidor.ini in the folder of the settings file `bancoIni`.
QString CaminhoCredenciais(const QString& bancoIni);

// When ISC_USER is not set in the environment and the file exists, puts its
// user and password into this process's ISC_USER and ISC_PASSWORD (read by
// the connection and the backup service).  A file that other users may read
// is refused (IniError) and its password is not used.  Returns true when
// the file was used.
bool CarregaCredenciaisServidor(const QString& bancoIni);
