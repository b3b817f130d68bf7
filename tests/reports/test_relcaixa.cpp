// The cash report: movements of a period with the running balance, the net
// total of each payment form, the payment-form filter and the date check.

#include "formregistry.h"
#include "formsrelatorios.h"
#include "relatorioteste.h"
#include "brpreview.h"
#include "relcaixa.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QToolButton>

namespace {

struct RelCaixa : RelatorioTeste {
    static void movimento(const QDate& d, const char* hora, const char* tipo, qint64 centavos, const char* forma,
                          const char* historico = "MOVIMENTO")
    {
        sql("insert into MOV_CAIXA (DATA_MOV, HORA, CAIXA, TERMINAL, USUARIO, TIPO, VALOR, HISTORICO, FORMA) "
            "values (:D, :H, 1, 1, 'ANA', :T, :V, :HI, :F)",
            {{"D", d},
             {"H", QTime::fromString(QString::fromLatin1(hora), "hh:mm")},
             {"T", tipo},
             {"V", QVariant::fromValue(Decimal::fromCents(centavos))},
             {"HI", historico},
             {"F", forma}});
    }
    void SetUp() override
    {
        RelatorioTeste::SetUp();
        movimento(QDate(2024, 2, 28), "09:00", "R", 99999, "DINHEIRO", "ANTES DO PERIODO");
        movimento(QDate(2024, 3, 1), "10:00", "R", 123450, "DINHEIRO", "REF. ORDEM DE SERVIÇO Nº 7");
        movimento(QDate(2024, 3, 1), "11:30", "P", 3450, "DINHEIRO", "TROCO");
        movimento(QDate(2024, 3, 2), "08:15", "R", 10010, "PIX", "REF. ORDEM DE SERVIÇO Nº 8");
        movimento(QDate(2024, 3, 2), "16:00", "P", 2000, "CHEQUE", "DEVOLUCAO");
        movimento(QDate(2024, 3, 4), "12:00", "R", 7, "PIX", "ARREDONDAMENTO");
    }
    static void periodo(TFrmGerRelCaixa& f, const QDate& ini, const QDate& fim)
    {
        f.DtaIni->setDate(ini);
        f.DtaFim->setDate(fim);
    }
};

TEST_F(RelCaixa, OptionsForm)
{
    TFrmGerRelCaixa f;
    EXPECT_EQ(f.windowTitle(), "Movimentação Caixa");
    EXPECT_EQ(f.DtaIni->date(), QDate(2024, 2, 4));
    EXPECT_EQ(f.DtaFim->date(), QDate(2024, 3, 5));
    ASSERT_EQ(f.cbForma->count(), 6);
    EXPECT_EQ(f.cbForma->itemText(0), "TODOS");
    EXPECT_EQ(f.cbForma->itemText(1), "DINHEIRO"); // the table's order
    EXPECT_EQ(f.cbForma->itemText(5), "PIX");
    EXPECT_EQ(f.cbForma->currentText(), "TODOS");

    // preview and print both check the dates first
    periodo(f, QDate(2024, 3, 2), QDate(2024, 3, 1));
    for (QToolButton* b : {f.SbVisualiza, f.SbImprime}) {
        dlg::resetScript();
        b->click();
        EXPECT_EQ(textosMensagens(), QStringList{"Data Inicial > Data Final ! ! ! !"});
        EXPECT_EQ(dlg::lastMessage().caption, "Atenção");
        EXPECT_EQ(dlg::lastMessage().flags, 48);
    }
    EXPECT_TRUE(execucoes.isEmpty());
}

TEST_F(RelCaixa, BalanceAndNetTotalOfEachForm)
{
    TFrmGerRelCaixa f;
    periodo(f, QDate(2024, 3, 1), QDate(2024, 3, 5));
    f.SbVisualiza->click();
    ASSERT_TRUE(textosMensagens().isEmpty()) << textosMensagens().join('\n').toStdString();
    ASSERT_EQ(execucoes.size(), 1);
    EXPECT_EQ(execucoes[0].titulo, "Relatório Movimentação Caixa");
    const QStringList l = linhas();
    EXPECT_TRUE(l.contains("Período 01/03/2024 a 05/03/2024"));
    EXPECT_TRUE(l.contains("Data Hora Histórico Usuário Valor Tipo Forma"));
    EXPECT_TRUE(l.contains("01/03/2024 10:00:00 REF. ORDEM DE SERVIÇO Nº 7 ANA 1234,50 + DINHEIRO"));
    EXPECT_TRUE(l.contains("01/03/2024 11:30:00 TROCO ANA 34,50 - DINHEIRO"));
    EXPECT_TRUE(l.contains("02/03/2024 16:00:00 DEVOLUCAO ANA 20,00 - CHEQUE"));
    EXPECT_TRUE(l.contains("04/03/2024 12:00:00 ARREDONDAMENTO ANA 0,07 + PIX"));
    EXPECT_FALSE(texto().contains("ANTES DO PERIODO"));
    // 1234,50 - 34,50 + 100,10 - 20,00 + 0,07
    EXPECT_TRUE(l.contains("Total em Caixa R$ 1.280,17"));
    // every form with movements, payments taken off its receipts
    EXPECT_TRUE(l.contains("CHEQUE = -R$ 20,00"));
    EXPECT_TRUE(l.contains("DINHEIRO = R$ 1.200,00"));
    EXPECT_TRUE(l.contains("PIX = R$ 100,17"));
    const int cheque = l.indexOf("CHEQUE = -R$ 20,00");
    EXPECT_LT(l.indexOf("Total em Caixa R$ 1.280,17"), cheque);
    EXPECT_LT(cheque, l.indexOf("DINHEIRO = R$ 1.200,00"));
    EXPECT_EQ(TFrmGerRelCaixa::forma(), "TODOS");
}

TEST_F(RelCaixa, OneFormOnly)
{
    TFrmGerRelCaixa f;
    periodo(f, QDate(2024, 3, 1), QDate(2024, 3, 5));
    f.cbForma->setCurrentIndex(f.cbForma->findText("DINHEIRO"));
    f.SbVisualiza->click();
    const QStringList l = linhas();
    EXPECT_TRUE(l.contains("Total em Caixa R$ 1.200,00"));
    EXPECT_TRUE(l.contains("DINHEIRO = R$ 1.200,00"));
    EXPECT_FALSE(texto().contains("PIX"));
    EXPECT_FALSE(texto().contains("CHEQUE"));
    EXPECT_EQ(TFrmGerRelCaixa::forma(), "DINHEIRO");
}

TEST_F(RelCaixa, PeriodWithoutMovements)
{
    TFrmGerRelCaixa f;
    periodo(f, QDate(2023, 1, 1), QDate(2023, 1, 31));
    f.SbVisualiza->click();
    ASSERT_EQ(execucoes.size(), 1);
    const QStringList l = linhas();
    EXPECT_TRUE(l.contains("Total em Caixa R$ 0,00"));
    EXPECT_FALSE(texto().contains(" = R$"));
    EXPECT_TRUE(TotaisFormas(QDate(2023, 1, 1), QDate(2023, 1, 31), "TODOS").isEmpty());
}

TEST_F(RelCaixa, PrintButtonPrints)
{
    RegistraFormsRelatorios();
    bool aberto = false;
    dlg::queueModal([&](QDialog* d) {
        auto* f = qobject_cast<TFrmGerRelCaixa*>(d);
        ASSERT_NE(f, nullptr);
        aberto = true;
        periodo(*f, QDate(2024, 3, 2), QDate(2024, 3, 2));
        f->SbImprime->click();
    });
    AbreForm("TFrmGerRelCaixa", nullptr);
    ASSERT_TRUE(aberto);
    ASSERT_EQ(execucoes.size(), 1);
    EXPECT_EQ(execucoes[0].saida, relatorio::Saida::Imprimir);
    EXPECT_EQ(execucoes[0].paginas, 1);
    const QStringList l = linhas();
    EXPECT_TRUE(l.contains("Total em Caixa R$ 80,10"));
    EXPECT_TRUE(l.contains("CHEQUE = -R$ 20,00"));
    EXPECT_TRUE(l.contains("PIX = R$ 100,10"));
}

} // namespace

namespace {

TEST_F(RelCaixa, PreviewWindowSavesThePdfTheReportOffers)
{
    BRInstallStandardPreview();
    TFrmGerRelCaixa f;
    periodo(f, QDate(2024, 3, 1), QDate(2024, 3, 5));
    const QString arquivo = dir.file("caixa.PDF");
    bool mostrado = false;
    dlg::queueModal([&](QDialog* d) {
        auto* preview = qobject_cast<TBRStandardPreview*>(d);
        ASSERT_NE(preview, nullptr);
        mostrado = true;
        EXPECT_EQ(preview->windowTitle(), "Relatório Movimentação Caixa");
        dlg::queueModal([&](QDialog* dialogo) {
            auto* fd = qobject_cast<QFileDialog*>(dialogo);
            ASSERT_NE(fd, nullptr);
            EXPECT_TRUE(fd->nameFilters().contains("PDF document (*.PDF)"));
            fd->selectNameFilter("PDF document (*.PDF)");
            fd->selectFile(dir.file("caixa"));
            dialogo->accept();
        });
        preview->findChild<QAbstractButton*>("SaveReport")->click();
        preview->findChild<QAbstractButton*>("ExitButton")->click();
    });
    f.SbVisualiza->click();
    setPreviewInterfaceFactory(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(mostrado);
    ASSERT_TRUE(QFile::exists(arquivo));
    // the export runs the report again: the same balance and totals
    const QString t = pdfPageText(arquivo, 1).simplified();
    EXPECT_TRUE(t.contains("Total em Caixa R$ 1.280,17"));
    EXPECT_TRUE(t.contains("DINHEIRO = R$ 1.200,00"));
    EXPECT_TRUE(texto().simplified().contains("Total em Caixa R$ 1.280,17"));
}

} // namespace
