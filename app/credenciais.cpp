/*
 * Keeps the server user and password from Servidor.ini in one process-wide record and puts them
 * into the connection parameters of served databases. CarregaCredenciaisServidor has to run before
 * ParametrosConexao or AbreBanco for the file to matter; until then, or after a load that fails,
 * the parameters come back unchanged. Each load clears the record first, so a missing file, a
 * refused file or an empty user leaves nothing from an earlier load.
 */
#include "credenciais.h"

#include "database.h"
#include "fbservices.h"
#include "inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace {
struct Credenciais {
    QString usuario;
    QString senha;
};
Credenciais& credenciais()
{
    static Credenciais c;
    return c;
}
} // namespace

QString CaminhoCredenciais(const QString& bancoIni)
{
    return QFileInfo(bancoIni).absoluteDir().filePath(QStringLiteral("Servidor.ini"));
}

bool CarregaCredenciaisServidor(const QString& bancoIni)
{
    credenciais() = {};
    const QString arquivo = CaminhoCredenciais(bancoIni);
    struct stat st {};
    // A file that cannot be stat'ed, such as an absent one, is not an error: the call returns
    // false and the record stays empty.
    if (::stat(QFile::encodeName(arquivo).constData(), &st) != 0)
        return false;
    // Any group or other permission bit, or an owner other than the effective user, refuses the
    // file; the record is already cleared, so nothing from it is used.
    if ((st.st_mode & 077) != 0 || st.st_uid != ::geteuid())
        throw IniError(QStringLiteral("O arquivo %1 guarda a senha do servidor de banco de dados e pode ser lido "
                                      "por outros usuários deste computador; a senha não foi usada.\n"
                                      "Deixe-o só para você (chmod 600 %1) e troque a senha no servidor "
                                      "(veja docs/servidor.md, seção \"Changing the shop's password\").")
                           .arg(arquivo));
    const IniFile ini(arquivo);
    Credenciais c;
    c.usuario = ini.readString(QStringLiteral("SERVIDOR"), QStringLiteral("USUARIO"), QString());
    c.senha = ini.readString(QStringLiteral("SERVIDOR"), QStringLiteral("SENHA"), QString());
    // A file without a user counts as unused even when it holds a password.
    if (c.usuario.isEmpty())
        return false;
    credenciais() = c;
    return true;
}

QStringList ParametrosConexao(const QString& banco)
{
    QStringList p = connectionParameters(banco);
    const Credenciais& c = credenciais();
    // When no user was loaded or the database is not served, the parameters pass through
    // untouched. Only entries that already begin with User_Name= or Password= are rewritten; none
    // are added.
    if (c.usuario.isEmpty() || !ServicoBanco::bancoServido(banco))
        return p;
    for (QString& s : p) {
        if (s.startsWith(QLatin1String("User_Name=")))
            s = QStringLiteral("User_Name=") + c.usuario;
        else if (s.startsWith(QLatin1String("Password=")))
            s = QStringLiteral("Password=") + c.senha;
    }
    return p;
}

void AbreBanco(Connection& conn, const QString& banco)
{
    // Closing first lets the same connection be reopened on another database with the new
    // parameters.
    conn.close();
    conn.setParams(ParametrosConexao(banco));
    conn.open();
}
