#include "credenciais.h"

#include "inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

QString CaminhoCredenciais(const QString& bancoIni)
{
    return QFileInfo(bancoIni).absoluteDir().filePath(QStringLiteral("Servidor.ini"));
}

bool CarregaCredenciaisServidor(const QString& bancoIni)
{
    if (!qEnvironmentVariableIsEmpty("ISC_USER"))
        return false;
    const QString arquivo = CaminhoCredenciais(bancoIni);
    struct stat st {};
    if (::stat(QFile::encodeName(arquivo).constData(), &st) != 0)
        return false;
    if ((st.st_mode & 077) != 0 || st.st_uid != ::geteuid())
        throw IniError(QStringLiteral("O arquivo %1 guarda a senha do servidor de banco de dados e pode ser lido "
                                      "por outros usuários deste computador; a senha não foi usada.\n"
                                      "Deixe-o só para você (chmod 600 %1) e troque a senha no servidor "
                                      "(veja o README, seção \"Several workstations\").")
                           .arg(arquivo));
    const IniFile ini(arquivo);
    const QString usuario = ini.readString(QStringLiteral("SERVIDOR"), QStringLiteral("USUARIO"), QString());
    const QString senha = ini.readString(QStringLiteral("SERVIDOR"), QStringLiteral("SENHA"), QString());
    if (usuario.isEmpty())
        return false;
    qputenv("ISC_USER", usuario.toUtf8());
    qputenv("ISC_PASSWORD", senha.toUtf8());
    return true;
}
