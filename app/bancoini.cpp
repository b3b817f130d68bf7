/*
 * Reads and writes the workstation's settings through IniFile, with every key in section TARNELO.
 * Companies are stored as EMPRESA and CAMINHO keys followed by the suffix from StrZero(codigo, 3).
 * LeIni and Inicializa copy values into the globals Caminho, Terminal, MultiEmpresa and
 * CaminhoDoc; the writing methods touch only the file. Default paths come from the XDG variables
 * with their usual home-folder fallbacks.
 */
#include "bancoini.h"

#include "rotinas.h"

#include <QDir>
#include <QStandardPaths>

namespace {
const QString kSecao = QStringLiteral("TARNELO");

// An unset or empty variable falls back to home + fallback. For example, with XDG_CONFIG_HOME
// unset and home "/home/u", the settings path is "/home/u/.config/ordemservico/Banco.ini".
QString xdg(const char* var, const QString& fallback)
{
    const QString v = qEnvironmentVariable(var);
    return v.isEmpty() ? QDir::homePath() + fallback : v;
}
} // namespace

QString CaminhoBancoIni()
{
    const QString env = qEnvironmentVariable("ORDEMSERVICO_INI");
    if (!env.isEmpty())
        return env;
    return xdg("XDG_CONFIG_HOME", QStringLiteral("/.config")) + QStringLiteral("/ordemservico/Banco.ini");
}

PadroesIni PadroesBancoIni()
{
    const QString data = xdg("XDG_DATA_HOME", QStringLiteral("/.local/share")) + QStringLiteral("/ordemservico");
    return PadroesIni{data + QStringLiteral("/DADOS/DADOS.FDB"), QStringLiteral("S"), QStringLiteral("velbrasko"),
                      QStringLiteral("01"), data + QStringLiteral("/Docs")};
}

BancoIni::BancoIni(const QString& path) : ini_(path) {}

QString BancoIni::sufixo(const QString& codigo)
{
    return StrZero(codigo, 3);
}

void BancoIni::LeIni(const QString& CaminhoPadrao, const QString& EmpPadrao, const QString& SenhaPadrao,
                     const QString& TerminalPadrao, const QString& DocPadrao)
{
    const QString caminho = ini_.readString(kSecao, QStringLiteral("CAMINHO"), CaminhoPadrao);
    const QString emp = ini_.readString(kSecao, QStringLiteral("EMP"), EmpPadrao);
    ini_.readString(kSecao, QStringLiteral("SENHA"), SenhaPadrao); // read, not used
    const QString terminal = ini_.readString(kSecao, QStringLiteral("TERMINAL"), TerminalPadrao);
    const QString doc = ini_.readString(kSecao, QStringLiteral("DOC"), DocPadrao);
    CaminhoDoc = doc;
    ::Caminho = caminho;
    ::Terminal = terminal;
    MultiEmpresa = emp;
}

void BancoIni::GravaIni(const QString& Caminho, const QString& Emp, const QString& Senha, const QString& Terminal,
                        const QString& Doc)
{
    ini_.writeString(kSecao, QStringLiteral("CAMINHO"), Caminho);
    ini_.writeString(kSecao, QStringLiteral("EMP"), Emp);
    ini_.writeString(kSecao, QStringLiteral("SENHA"), Senha);
    ini_.writeString(kSecao, QStringLiteral("TERMINAL"), Terminal);
    ini_.writeString(kSecao, QStringLiteral("DOC"), Doc);
}

QString BancoIni::LeEmpresa(const QString& Codigo, const QString& NomePadrao, const QString& CaminhoPadrao,
                            const QString& Tipo)
{
    const QString s = sufixo(Codigo);
    const QString nome = ini_.readString(kSecao, QStringLiteral("EMPRESA") + s, NomePadrao);
    const QString caminho = ini_.readString(kSecao, QStringLiteral("CAMINHO") + s, CaminhoPadrao);
    // Both keys are always read; a Tipo other than "E" or "C" returns an empty string.
    if (Tipo == QLatin1String("E"))
        return nome;
    if (Tipo == QLatin1String("C"))
        return caminho;
    return QString();
}

void BancoIni::GravaEmpresa(const QString& Codigo, const QString& Nome, const QString& Caminho)
{
    const QString s = sufixo(Codigo);
    ini_.writeString(kSecao, QStringLiteral("EMPRESA") + s, Nome);
    ini_.writeString(kSecao, QStringLiteral("CAMINHO") + s, Caminho);
    // Writing any company also sets EMP to "S".
    ini_.writeString(kSecao, QStringLiteral("EMP"), QStringLiteral("S"));
}

void BancoIni::GravaEmpresaEmp(const QString& Codigo, const QString& Emp)
{
    const QString s = sufixo(Codigo);
    // Both keys of the company are removed. Since ListaEmpresas stops at the first missing name,
    // removing company 2 of 1 to 3 leaves only company 1 listed.
    ini_.deleteKey(kSecao, QStringLiteral("EMPRESA") + s);
    ini_.deleteKey(kSecao, QStringLiteral("CAMINHO") + s);
    ini_.writeString(kSecao, QStringLiteral("EMP"), Emp);
}

QList<EmpresaIni> BancoIni::ListaEmpresas()
{
    QList<EmpresaIni> out;
    // The empty name default makes the first missing EMPRESA key end the list.
    for (int codigo = 1;; ++codigo) {
        const QString c = QString::number(codigo);
        const QString nome = LeEmpresa(c, QString(), QString(), QStringLiteral("E"));
        if (nome.isEmpty())
            break;
        out << EmpresaIni{codigo, nome, LeEmpresa(c, QString(), QString(), QStringLiteral("C"))};
    }
    return out;
}

void BancoIni::Inicializa()
{
    ::Caminho.clear();
    const PadroesIni p = PadroesBancoIni();
    if (ini_.exists())
        LeIni(QString(), QString(), QString(), QString(), QString());
    if (!ini_.exists() || ::Caminho.isEmpty()) {
        // All five defaults are written together: a file that lacks only CAMINHO also gets EMP,
        // SENHA, TERMINAL and DOC overwritten, and the globals take the defaults.
        GravaIni(p.caminho, p.emp, p.senha, p.terminal, p.doc);
        ::Caminho = p.caminho;
        MultiEmpresa = p.emp;
        ::Terminal = p.terminal;
        CaminhoDoc = p.doc;
    }
}
