#pragma once
// Shared set-up of the business report tests: a fresh database with the
// shop's configuration, a pinned clock and screen, scripted dialogs, and
// every report run caught: printed runs go to a PDF file, previews are
// exported to one as well, and the PDFs are read back with pdftotext.

#include "bandrpt.h"
#include "brpdffilter.h"
#include "brprinter.h"
#include "database.h"
#include "dialogs.h"
#include "gravalog.h"
#include "pdftools.h"
#include "relatorio.h"
#include "rotinas.h"
#include "testsupport.h"

#include <QDir>
#include <QWidget>
#include <gtest/gtest.h>

struct Execucao {
    relatorio::Saida saida;
    QString titulo;   // the report's title
    QString pdf;      // the run, or the preview's export, as a PDF
    int paginas = 0;  // pages of the preview (printed runs: of the PDF)
    bool maximizada = false; // the preview window opens maximised
};

struct RelatorioTeste : ::testing::Test {
    testsupport::ScratchDir dir;
    QList<Execucao> execucoes;
    static QDate hoje() { return QDate(2024, 3, 5); }

    void SetUp() override
    {
        setScreenPixelsPerInch(96);
        Conexao().open(testsupport::freshDatabase(dir));
        dlg::setScripted(true);
        dlg::resetScript();
        Usuario = QStringLiteral("MARIA");
        Terminal = QStringLiteral("01");
        TipoUsuario = QStringLiteral("GERENTE");
        Operacao.clear();
        Parametro.clear();
        Retorno.clear();
        TipoImpressao.clear();
        CodCliente = 0;
        FixaRelogio(QDateTime(hoje(), QTime(14, 7, 9)));
        sql("UPDATE CONFIGURACAO SET NOMEMP = 'OFICINA BOA VISTA', NOMEFAN = 'BOA VISTA CONSERTOS', "
            "ENDEMP = 'RUA DAS FLORES, 123', BAIRROEMP = 'CENTRO', CIDADEEMP = 'CAMPINAS', UFEMP = 'SP', "
            "TEL01EMP = '(19)3232-1010'");
        relatorio::DefineObservador({[this](TCustomBandReport&) { return proximoPdf(); },
                                     [this](TCustomBandReport& rep, relatorio::Saida s) { capta(rep, s); }});
    }
    void TearDown() override
    {
        relatorio::DefineObservador({});
        Conexao().close();
        FixaRelogio(QDateTime());
        dlg::resetScript();
        Operacao.clear();
        Parametro.clear();
        Retorno.clear();
        TipoImpressao.clear();
        CodCliente = 0;
        setScreenPixelsPerInch(0);
    }

    QString proximoPdf() const { return dir.file(QStringLiteral("run%1.pdf").arg(execucoes.size() + 1)); }

    void capta(TCustomBandReport& rep, relatorio::Saida s)
    {
        Execucao e{s, rep.ReportTitle, rep.PrinterSettings.OutputFileName, 0,
                   rep.PreviewInitialState == TWindowState::wsMaximized};
        if (s == relatorio::Saida::Visualizar) {
            ASSERT_NE(rep.ReportPrinter(), nullptr);
            e.paginas = rep.ReportPrinter()->PageCount();
            // the preview's pages, exported again as the preview's save does
            e.pdf = proximoPdf();
            TBRPDFDocumentFilter filtro(e.pdf);
            rep.ExportToFilter(&filtro);
        } else {
            e.paginas = pdfPageCount(e.pdf);
        }
        execucoes << e;
    }

    // The whole text of run `i` (the last by default), pages joined.
    QString texto(int i = -1) const
    {
        const Execucao& e = i < 0 ? execucoes.last() : execucoes.at(i);
        QString t;
        for (int p = 1; p <= pdfPageCount(e.pdf); ++p)
            t += pdfPageText(e.pdf, p);
        return t;
    }
    // The lines of run `i` with blanks squeezed, for matching.
    QStringList linhas(int i = -1) const
    {
        QStringList r;
        for (const QString& l : texto(i).split(QLatin1Char('\n'))) {
            const QString s = l.simplified();
            if (!s.isEmpty())
                r << s;
        }
        return r;
    }

    static int sql(const QString& s, const QVariantMap& p = {}) { return execSql(Conexao(), s, p); }
    static QVariant valor(const QString& s, const QVariantMap& p = {}) { return queryValue(Conexao(), s, p); }
    static QStringList textosMensagens()
    {
        QStringList t;
        for (const auto& m : dlg::shownMessages())
            t << m.text;
        return t;
    }

    static void cliente(int codigo, const QString& nome, const QVariant& ultimaCompra = {}, const QVariant& ultOrdem = {})
    {
        sql("insert into CLIENTE (CLIENTE, NOMECLI, TELEFONE01CLI, ENDERECOCLI, BAIRROCLI, ULTIMACOMPRA, ULTORDEM) "
            "values (:C, :N, '(19)9999-0000', 'RUA A, 1', 'CENTRO', :U, :O)",
            {{"C", codigo}, {"N", nome}, {"U", ultimaCompra}, {"O", ultOrdem}});
    }
    static void ordem(int n, int cli, const QDate& entrada, const QString& concluido = "NAO",
                      const QString& status = "Orçamento", const QDate& solucao = {})
    {
        sql("insert into ORDEM (ORDEM, CLIENTE, DATAENTRADA, DATASOLUCAO, CONCLUIDO, STATUS, APARELHO, TECNICO, "
            "PROBLEMA) values (:N, :C, :E, :S, :K, :ST, 'TELEVISOR', 'CARLOS', 'NAO LIGA')",
            {{"N", n},
             {"C", cli},
             {"E", entrada},
             {"S", solucao.isValid() ? QVariant(solucao) : QVariant()},
             {"K", concluido},
             {"ST", status}});
    }
};

template <class T>
T* ctl(QObject* form, const char* nome)
{
    T* w = form->findChild<T*>(QString::fromLatin1(nome));
    if (!w)
        ADD_FAILURE() << "no control " << nome;
    return w;
}
