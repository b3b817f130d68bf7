#pragma once
// The company list of the settings file as the companies form keeps it:
// codes 1, 2, 3 ... without gaps (the login reads the list up to the first
// missing code), each with a name and the path of its database.

#include "bancoini.h"

#include <QStringList>
#include <optional>

enum class ErroEmpresa {
    Nenhum,
    CodigoVazio,
    CodigoInvalido,   // not a number from 1 to 999
    NomeVazio,
    CaminhoVazio,
    JaCadastrada,     // including a code already in use
    NaoCadastrada,    // altering or deleting a code not in use
    ForaDaSequencia,  // a new code that would leave a gap
};

// The message shown for `erro` ("" for Nenhum); `proximo` is the next free
// code.
QString MensagemErroEmpresa(ErroEmpresa erro, int proximo);

class CadastroEmpresas {
public:
    explicit CadastroEmpresas(BancoIni& ini) : ini_(ini) {}

    // "001  -  NAME  -  PATH" for each listed company.
    QStringList linhas();
    // The code a new company gets: one after the last listed.
    int proximoCodigo();
    // The company stored under `codigo` (typed text), if any.
    std::optional<EmpresaIni> le(const QString& codigo);

    // Each validates and writes the settings file (saving a company turns
    // the company choice on).  Throws IniError when the file cannot be
    // written.
    ErroEmpresa inclui(const QString& codigo, const QString& nome, const QString& caminho);
    ErroEmpresa altera(const QString& codigo, const QString& nome, const QString& caminho);
    // Deleting a company moves the ones after it down one code, so that
    // none of them drops out of the list.
    ErroEmpresa exclui(const QString& codigo);

    // 1..999 from the typed text, or nothing.
    static std::optional<int> codigoNumerico(const QString& codigo);

private:
    ErroEmpresa valida(const QString& codigo, const QString& nome, const QString& caminho, int* numero);

    BancoIni& ini_;
};
