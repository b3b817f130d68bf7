/*
 * Keeps the settings file's company list as consecutive codes starting at 1, and turns the form's
 * typed text into checked writes. Every write first passes valida, which accepts only a code from
 * codigoNumerico with a non-empty name and path. It then goes through le, which treats a code as
 * in use when a name is stored for it. inclui only appends the code after the last listed company.
 * exclui closes the gap a deletion would leave by moving each later company down one code in one
 * batch.
 */
#include "empresas.h"

#include "rotinas.h"

namespace {
const QString kSeparador = QStringLiteral("  -  ");
} // namespace

QString MensagemErroEmpresa(ErroEmpresa erro, int proximo)
{
    switch (erro) {
    case ErroEmpresa::Nenhum: return {};
    case ErroEmpresa::CodigoVazio: return QStringLiteral("Campo Código está vazio");
    case ErroEmpresa::CodigoInvalido: return QStringLiteral("Código deve ser um número de 1 a 999");
    case ErroEmpresa::NomeVazio: return QStringLiteral("Campo Empresa está vazio");
    case ErroEmpresa::CaminhoVazio: return QStringLiteral("Campo Caminho Banco de Dados está vazio");
    case ErroEmpresa::JaCadastrada: return QStringLiteral("Empresa já Cadastrada");
    case ErroEmpresa::NaoCadastrada: return QStringLiteral("Empresa não está Cadastrada");
    case ErroEmpresa::ForaDaSequencia:
        // For example, proximo 4 ends the message with 004.
        return QStringLiteral("A próxima empresa deve ter o código ") + StrZero(proximo, 3);
    }
    // Reached only by a value outside the listed enumerators.
    return {};
}

std::optional<int> CadastroEmpresas::codigoNumerico(const QString& codigo)
{
    const QString t = codigo.trimmed();
    // Three characters at most caps the code at 999, so "1000" is refused here, while "  12 "
    // passes as "12".
    if (t.isEmpty() || t.size() > 3)
        return std::nullopt;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    const int n = t.toInt();
    // All-zero text such as "000" passes the digit check but is not a valid code.
    if (n < 1)
        return std::nullopt;
    return n;
}

QStringList CadastroEmpresas::linhas()
{
    QStringList out;
    for (const EmpresaIni& e : ini_.ListaEmpresas())
        out << StrZero(e.codigo, 3) + kSeparador + e.nome + kSeparador + e.caminho;
    return out;
}

int CadastroEmpresas::proximoCodigo()
{
    // Counts what ListaEmpresas returns, so with codes 1 to 3 listed the next code is 4.
    return int(ini_.ListaEmpresas().size()) + 1;
}

std::optional<EmpresaIni> CadastroEmpresas::le(const QString& codigo)
{
    const std::optional<int> n = codigoNumerico(codigo);
    if (!n)
        return std::nullopt;
    // Keys are written without leading zeros, so typed "007" reads the entry of "7".
    const QString c = QString::number(*n);
    EmpresaIni e{*n, ini_.LeEmpresa(c, QString(), QString(), QStringLiteral("E")),
                 ini_.LeEmpresa(c, QString(), QString(), QStringLiteral("C"))};
    // A code with no stored name counts as not registered, whatever path it may hold.
    if (e.nome.isEmpty())
        return std::nullopt;
    return e;
}

ErroEmpresa CadastroEmpresas::valida(const QString& codigo, const QString& nome, const QString& caminho, int* numero)
{
    // The order of the checks decides which message the user sees first; numero is written only
    // when every check passes.
    if (codigo.trimmed().isEmpty())
        return ErroEmpresa::CodigoVazio;
    const std::optional<int> n = codigoNumerico(codigo);
    if (!n)
        return ErroEmpresa::CodigoInvalido;
    if (nome.trimmed().isEmpty())
        return ErroEmpresa::NomeVazio;
    if (caminho.trimmed().isEmpty())
        return ErroEmpresa::CaminhoVazio;
    *numero = *n;
    return ErroEmpresa::Nenhum;
}

ErroEmpresa CadastroEmpresas::inclui(const QString& codigo, const QString& nome, const QString& caminho)
{
    int n = 0;
    if (const ErroEmpresa e = valida(codigo, nome, caminho, &n); e != ErroEmpresa::Nenhum)
        return e;
    // A code in use is reported before the sequence check, so typing an existing code never asks
    // for the next one.
    if (le(codigo))
        return ErroEmpresa::JaCadastrada;
    if (n != proximoCodigo())
        return ErroEmpresa::ForaDaSequencia;
    ini_.GravaEmpresa(QString::number(n), nome.trimmed(), caminho.trimmed());
    return ErroEmpresa::Nenhum;
}

ErroEmpresa CadastroEmpresas::altera(const QString& codigo, const QString& nome, const QString& caminho)
{
    int n = 0;
    if (const ErroEmpresa e = valida(codigo, nome, caminho, &n); e != ErroEmpresa::Nenhum)
        return e;
    if (!le(codigo))
        return ErroEmpresa::NaoCadastrada;
    ini_.GravaEmpresa(QString::number(n), nome.trimmed(), caminho.trimmed());
    return ErroEmpresa::Nenhum;
}

ErroEmpresa CadastroEmpresas::exclui(const QString& codigo)
{
    if (codigo.trimmed().isEmpty())
        return ErroEmpresa::CodigoVazio;
    const std::optional<int> n = codigoNumerico(codigo);
    if (!n)
        return ErroEmpresa::CodigoInvalido;
    if (!le(codigo))
        return ErroEmpresa::NaoCadastrada;
    const QList<EmpresaIni> lista = ini_.ListaEmpresas();
    const int ultimo = int(lista.size());
    if (*n > ultimo) {
        // an entry beyond a gap left by an older version: just remove it
        ini_.GravaEmpresaEmp(QString::number(*n), QStringLiteral("S"));
        return ErroEmpresa::Nenhum;
    }
    // every company after it moves down one code: the file is written once
    ini_.emLote([&] {
        // Example with four companies, deleting 2: code 2 takes lista[2] (old 3), code 3 takes
        // lista[3] (old 4), then code 4 is cleared. lista is indexed by code minus one, which
        // holds while the listed codes run 1, 2, 3 without gaps.
        for (int codigoDestino = *n; codigoDestino < ultimo; ++codigoDestino) {
            const EmpresaIni& seguinte = lista[codigoDestino]; // the company of code codigoDestino + 1
            ini_.GravaEmpresa(QString::number(codigoDestino), seguinte.nome, seguinte.caminho);
        }
        ini_.GravaEmpresaEmp(QString::number(ultimo), QStringLiteral("S"));
    });
    return ErroEmpresa::Nenhum;
}
