#pragma once
// The workstation's settings file: database path, company choice, terminal
// number, document folder and the list of companies.  One section,
// "TARNELO".  On Linux the file is $ORDEMSERVICO_INI when set, else
// ${XDG_CONFIG_HOME:-~/.config}/ordemservico/Banco.ini.

#include <QList>
#include <QString>

#include "inifile.h"

struct EmpresaIni {
    int codigo = 0;
    QString nome;
    QString caminho;
};

struct PadroesIni {
    QString caminho;
    QString emp;
    QString senha;
    QString terminal;
    QString doc;
};

// Where the settings file lives.
QString CaminhoBancoIni();
// The values written on first start.
PadroesIni PadroesBancoIni();

class BancoIni {
public:
    explicit BancoIni(const QString& path = CaminhoBancoIni());

    const QString& path() const { return ini_.path(); }
    bool existe() const { return ini_.exists(); }

    // Reads the five keys (each with its default) into Caminho, Terminal,
    // MultiEmpresa and CaminhoDoc.
    void LeIni(const QString& CaminhoPadrao, const QString& EmpPadrao, const QString& SenhaPadrao,
               const QString& TerminalPadrao, const QString& DocPadrao);
    void GravaIni(const QString& Caminho, const QString& Emp, const QString& Senha, const QString& Terminal,
                  const QString& Doc);
    // Name ("E") or database path ("C") of company `Codigo`.
    QString LeEmpresa(const QString& Codigo, const QString& NomePadrao, const QString& CaminhoPadrao,
                      const QString& Tipo);
    void GravaEmpresa(const QString& Codigo, const QString& Nome, const QString& Caminho);
    void GravaEmpresaEmp(const QString& Codigo, const QString& Emp);

    // Companies 1, 2, 3 ... up to the first code without a name.
    QList<EmpresaIni> ListaEmpresas();

    // Start-up: reads the file, writing the defaults when it is missing or
    // names no database, and leaves the values in the globals.
    void Inicializa();

    static QString sufixo(const QString& codigo);
    const IniFile& arquivo() const { return ini_; }
    // Several changes written to the file once (see IniFile::emLote).
    void emLote(const std::function<void()>& alteracoes) { ini_.emLote(alteracoes); }

private:
    IniFile ini_;
};
