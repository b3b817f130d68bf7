// The cash report: movements of a period with the running balance, the net
// total of each payment form, the payment-form filter and the date check.

#include "formregistry.h"
#include "campodata.h"
#include "formsrelatorios.h"
#include "relatorioteste.h"
#include "brpreview.h"
#include "relcaixa.h"
#include "brshapes.h"
#include "brctrls.h"
#include "bandrpt.h"
// the cash book's rules live in the same program as the report
#include "caixaregras.h"
#include "menuteste.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QTest>
#include <QToolButton>

namespace {

// Fixture for the cash report: each test starts with the six movements of SetUp and runs the
// options form or the report itself, reading the result through execucoes, linhas and texto.
struct RelCaixa : RelatorioTeste {
    // Inserts a movement straight into MOV_CAIXA for cash register 1, terminal 1 and user ANA; the
    // hour is read as hh:mm and the amount is given in cents, so 123450 prints as 1234,50.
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
        // The February movement lies outside every period the reports here are run for; per form
        // the rest nets to DINHEIRO 1234,50 - 34,50 = 1200,00, PIX 100,10 + 0,07 = 100,17 and
        // CHEQUE -20,00.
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
    // Start after end: each button must refuse with the same warning before running anything,
    // which the empty execucoes below confirms.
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
    // The summary prints the cash total above the form lines, and the form lines in the order
    // CHEQUE, DINHEIRO.
    const int cheque = l.indexOf("CHEQUE = -R$ 20,00");
    EXPECT_LT(l.indexOf("Total em Caixa R$ 1.280,17"), cheque);
    EXPECT_LT(cheque, l.indexOf("DINHEIRO = R$ 1.200,00"));
    EXPECT_EQ(TFrmGerRelCaixa::forma(), "TODOS");
}

TEST_F(RelCaixa, TheFormsTotalsAreSummedAsTheMovementsPrintAndFramedInMillimetres)
{
    // one label a form with a movement, by name, each as wide as its text
    // and centred on the page's 190 mm, 4.5 mm apart from 10 mm down the
    // summary; the frame 70 mm wide (60 to 130 mm) while the labels fit in
    // it, otherwise 4 mm wider than the widest, centred too
    const auto confere = [](TFrmRelMovCaixa& rel, const QStringList& textos, bool largo) {
        // One label per form with a movement in the period, in the order they are compared to
        // textos.
        const QList<TBRLabel*> rotulos = rel.RotulosFormas();
        ASSERT_EQ(rotulos.size(), textos.size());
        double maisLargo = 0;
        for (int i = 0; i < rotulos.size(); ++i) {
            EXPECT_EQ(rotulos[i]->Caption(), textos[i]);
            const auto& r = rotulos[i]->Size();
            EXPECT_GT(r.Width(), 10);
            // Left plus half the width is the label's centre, half of the 190 mm page.
            EXPECT_NEAR(r.Left() + r.Width() / 2, 95, 0.01);
            // Labels step 4.5 mm from 10 mm: the third, i = 2, sits at 19 mm.
            EXPECT_DOUBLE_EQ(r.Top(), 10 + 4.5 * i);
            maisLargo = std::max(maisLargo, r.Width());
        }
        const auto& q = rel.QkpShape->Size();
        if (largo) {
            // 66 mm is the 70 mm frame less the 4 mm margin, the widest label that still keeps the
            // frame at 70.
            EXPECT_GT(maisLargo, 66);
            EXPECT_NEAR(q.Width(), maisLargo + 4, 0.01);
        } else {
            EXPECT_LT(maisLargo, 66);
            EXPECT_DOUBLE_EQ(q.Width(), 70);
        }
        EXPECT_NEAR(q.Left() + q.Width() / 2, 95, 0.01);
        // Frame height is 4.5 mm a label plus 2: three labels give 15.5 mm, four give 20.
        EXPECT_DOUBLE_EQ(q.Height(), 4.5 * textos.size() + 2);
        // The summary band grows with the labels, 9 + 4.5 n + 4 mm: 26.5 mm for three forms, 31
        // for four.
        EXPECT_DOUBLE_EQ(rel.BRepCaixa->Bands().Band(TBRBandType::rbSummary)->Size().Height(),
                         9 + 4.5 * textos.size() + 4);
    };
    {
        TFrmRelMovCaixa rel(nullptr, QDate(2024, 3, 1), QDate(2024, 3, 5), "TODOS");
        // Runs the report straight to Imprimir, without the options form; the run is recorded in
        // execucoes.
        relatorio::Executa(*rel.BRepCaixa, relatorio::Saida::Imprimir);
        ASSERT_EQ(execucoes.size(), 1);
        confere(rel, {"CHEQUE = -R$ 20,00", "DINHEIRO = R$ 1.200,00", "PIX = R$ 100,17"}, false);
    }
    // a form name of 20 characters and the largest amount
    movimento(QDate(2024, 3, 5), "09:00", "R", 999999999999999, "TRANSFERENCIA BANCAR");
    // A second report object reads the new movement; execucoes now holds both runs.
    TFrmRelMovCaixa rel(nullptr, QDate(2024, 3, 1), QDate(2024, 3, 5), "TODOS");
    relatorio::Executa(*rel.BRepCaixa, relatorio::Saida::Imprimir);
    ASSERT_EQ(execucoes.size(), 2);
    confere(rel,
            {"CHEQUE = -R$ 20,00", "DINHEIRO = R$ 1.200,00", "PIX = R$ 100,17",
             "TRANSFERENCIA BANCAR = R$ 9.999.999.999.999,99"},
            true);
}

TEST_F(RelCaixa, OneFormOnly)
{
    TFrmGerRelCaixa f;
    periodo(f, QDate(2024, 3, 1), QDate(2024, 3, 5));
    // Filtering on DINHEIRO leaves only its two movements, so the cash total equals that form's
    // net 1200,00 and no other form shows.
    f.cbForma->setCurrentIndex(f.cbForma->findText("DINHEIRO"));
    f.SbVisualiza->click();
    const QStringList l = linhas();
    EXPECT_TRUE(l.contains("Total em Caixa R$ 1.200,00"));
    EXPECT_TRUE(l.contains("DINHEIRO = R$ 1.200,00"));
    EXPECT_FALSE(texto().contains("PIX"));
    EXPECT_FALSE(texto().contains("CHEQUE"));
    EXPECT_EQ(TFrmGerRelCaixa::forma(), "DINHEIRO");
}

TEST_F(RelCaixa, WholeNamesInTheFormAndHistoryColumns)
{
    // forms of the same first word, a form name of the column's full length
    // (20 characters), long histories
    movimento(QDate(2024, 3, 5), "09:00", "R", 14000, "CARTAO CREDITO", "PAGAMENTO DE FORNECEDOR DE PECAS");
    movimento(QDate(2024, 3, 5), "09:30", "R", 5000, "CARTAO DEBITO", "REF. ORDEM DE SERVIÇO Nº 00000009");
    // DEPOSITO EM CONTA CC is exactly 20 characters, the column's full length.
    movimento(QDate(2024, 3, 5), "10:00", "P", 1000, "DEPOSITO EM CONTA CC", "TARIFA");
    TFrmGerRelCaixa f;
    periodo(f, QDate(2024, 3, 5), QDate(2024, 3, 5));
    f.SbVisualiza->click();
    const QStringList l = linhas();
    // The whole history and the whole form name must appear on the line, neither cut to the
    // column.
    EXPECT_TRUE(l.contains("05/03/2024 09:00:00 PAGAMENTO DE FORNECEDOR DE PECAS ANA 140,00 + CARTAO CREDITO"))
        << l.join('\n').toStdString();
    EXPECT_TRUE(l.contains("05/03/2024 09:30:00 REF. ORDEM DE SERVIÇO Nº 00000009 ANA 50,00 + CARTAO DEBITO"));
    EXPECT_TRUE(l.contains("05/03/2024 10:00:00 TARIFA ANA 10,00 - DEPOSITO EM CONTA CC"));
    EXPECT_TRUE(l.contains("CARTAO CREDITO = R$ 140,00"));
    EXPECT_TRUE(l.contains("CARTAO DEBITO = R$ 50,00"));
}

TEST_F(RelCaixa, LargestAmountOfTheColumnPrintsWhole)
{
    // NUMERIC(15,2): 13 whole digits and 2 decimals
    movimento(QDate(2024, 3, 5), "09:00", "R", 999999999999999, "DINHEIRO", "REF. ORDEM DE SERVIÇO Nº 00000009");
    // The receipt prints as 9999999999999,99 and the payment as 1000000000,00, both without group
    // separators on their lines while the total uses them.
    movimento(QDate(2024, 3, 5), "09:30", "P", 100000000000, "DINHEIRO", "MIL MILHOES");
    TFrmGerRelCaixa f;
    periodo(f, QDate(2024, 3, 5), QDate(2024, 3, 5));
    f.SbVisualiza->click();
    const QStringList l = linhas();
    EXPECT_TRUE(l.contains("05/03/2024 09:00:00 REF. ORDEM DE SERVIÇO Nº 00000009 ANA 9999999999999,99 + DINHEIRO"))
        << l.join('\n').toStdString();
    EXPECT_TRUE(l.contains("05/03/2024 09:30:00 MIL MILHOES ANA 1000000000,00 - DINHEIRO"));
    // 9.999.999.999.999,99 - 1.000.000.000,00
    EXPECT_TRUE(l.contains("Total em Caixa R$ 9.998.999.999.999,99"));
}

TEST_F(RelCaixa, PeriodWithoutMovements)
{
    TFrmGerRelCaixa f;
    // A period in 2023 has no movements: the report still runs once, with a zero total and no form
    // line.
    periodo(f, QDate(2023, 1, 1), QDate(2023, 1, 31));
    f.SbVisualiza->click();
    ASSERT_EQ(execucoes.size(), 1);
    const QStringList l = linhas();
    EXPECT_TRUE(l.contains("Total em Caixa R$ 0,00"));
    EXPECT_FALSE(texto().contains(" = R$"));
}

TEST_F(RelCaixa, PrintButtonPrints)
{
    // The registry opens the options form as a modal dialog; the queued handler gets it, sets 2
    // March and clicks Imprimir.
    RegistraFormsRelatorios();
    bool aberto = false;
    dlg::queueModal([&](QDialog* d) {
        auto* f = qobject_cast<TFrmGerRelCaixa*>(d);
        ASSERT_NE(f, nullptr);
        aberto = true;
        // On 2 March PIX receives 100,10 and CHEQUE pays 20,00, so the total is 80,10 on a single
        // page.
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
    // The standard preview is installed, so Visualizar opens it as a modal dialog that the queued
    // handler drives.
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
        // Queued before SaveReport is clicked, so the file dialog it opens is answered by this
        // handler.
        dlg::queueModal([&](QDialog* dialogo) {
            auto* fd = qobject_cast<QFileDialog*>(dialogo);
            ASSERT_NE(fd, nullptr);
            EXPECT_TRUE(fd->nameFilters().contains("PDF document (*.PDF)"));
            fd->selectNameFilter("PDF document (*.PDF)");
            // The file is chosen without extension under the PDF filter; the test then expects it
            // saved as caixa.PDF.
            fd->selectFile(dir.file("caixa"));
            dialogo->accept();
        });
        preview->findChild<QAbstractButton*>("SaveReport")->click();
        preview->findChild<QAbstractButton*>("ExitButton")->click();
    });
    f.SbVisualiza->click();
    // Removes the installed preview and deletes the objects queued for deferred deletion, so no
    // preview state reaches the next test.
    setPreviewInterfaceFactory(nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(mostrado);
    ASSERT_TRUE(QFile::exists(arquivo));
    // the export runs the report again: the same balance and totals
    const QString t = pdfPageText(arquivo, 1).simplified();
    EXPECT_TRUE(t.contains("Total em Caixa R$ 1.280,17"));
    EXPECT_TRUE(t.contains("DINHEIRO = R$ 1.200,00"));
    // texto still holds the on-screen run, which shows the same total as the exported file.
    EXPECT_TRUE(texto().simplified().contains("Total em Caixa R$ 1.280,17"));
}

} // namespace

// The way the shop reaches the report: the main window's menu opens the
// options form, the period is typed, "Visualizar" runs the report into the
// program's own preview window.
namespace {

// Fixture for the menu path: it does not derive from RelatorioTeste, so it keeps its own scratch
// directory, installs the report forms and preview itself, fixes the clock at 12/12/2026 18:30
// and, on teardown, undoes the preview, resets the clock and dialog script and closes the
// connection.
struct RelCaixaMenu : ::testing::Test {
    testsupport::ScratchDir dir;
    void SetUp() override
    {
        RegistraFormsRelatorios();
        BRInstallStandardPreview();
        FixaRelogio(QDateTime(QDate(2026, 12, 12), QTime(18, 30)));
    }
    void TearDown() override
    {
        setPreviewInterfaceFactory(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FixaRelogio(QDateTime());
        dlg::resetScript();
        Conexao().close();
    }
    // A movement written as the cash book writes it.
    static void movimento(const char* hora, const char* tipo, qint64 centavos, const char* forma, const char* historico)
    {
        // Unlike RelCaixa::movimento this goes through CaixaRegras(1).gravaMovimento with INC, on
        // the clock's day, as user TESTE, with the amount in cents.
        MovimentoCaixa m;
        m.data = QDate(2026, 12, 12);
        m.hora = QTime::fromString(QString::fromLatin1(hora), "hh:mm");
        m.caixa = 1;
        m.terminal = 1;
        m.usuario = QStringLiteral("TESTE");
        m.tipo = QString::fromLatin1(tipo);
        m.valor = centavos;
        m.historico = QString::fromUtf8(historico);
        m.forma = QString::fromLatin1(forma);
        CaixaRegras(1).gravaMovimento(m, QStringLiteral("INC"));
    }
    static void digitaData(CampoData* e, const QString& texto)
    {
        e->setFocus();
        // Selecting first makes the typed date replace the one the field shows.
        e->selectAll();
        QTest::keyClicks(e, texto);
    }
};

TEST_F(RelCaixaMenu, DayOfTheShopFromTheMenuShowsEveryFormTotal)
{
    // The main window opens on a fresh database made in the scratch directory.
    JanelaDeTeste j(dir, testsupport::freshDatabase(dir));
    movimento("08:00", "R", 10000, "DINHEIRO", "Troco inicial do dia");
    movimento("09:10", "P", 3550, "DINHEIRO", "Compra de solda e fluxo");
    movimento("10:20", "R", 8000, "PIX", "Venda de cabo HDMI");
    movimento("11:30", "R", 36000, "PIX", "REF. ORDEM DE SERVIÇO Nº 1");
    movimento("14:40", "R", 8000, "DINHEIRO", "REF. ORDEM DE SERVIÇO Nº 2");
    movimento("16:50", "R", 14000, "CARTAO CREDITO", "REF. ORDEM DE SERVIÇO Nº 3");
    // the day's closing stores its totals per form as well
    ASSERT_EQ(CaixaRegras(1).fecha(QDate(2026, 12, 12)).gravados.size(), 3);

    // Two periods, a month ending on the day and the day alone; all movements fall on 12/12/2026,
    // so both must give the same totals.
    for (const auto& [ini, fim] : {std::pair{"12/11/2026", "12/12/2026"}, std::pair{"12/12/2026", "12/12/2026"}}) {
        SCOPED_TRACE(ini);
        const QString arquivo = dir.file(QStringLiteral("caixa%1.PDF").arg(QString::fromLatin1(ini).left(2)));
        bool previsto = false;
        // j.abre opens the menu item and hands the options dialog to this handler; f.classe then
        // names the form that opened.
        const FormAberto f = j.abre("MovimentaoCaixa1", [&](QDialog* d) {
            auto* opcoes = qobject_cast<TFrmGerRelCaixa*>(d);
            ASSERT_NE(opcoes, nullptr);
            digitaData(opcoes->DtaIni, QString::fromLatin1(ini));
            digitaData(opcoes->DtaFim, QString::fromLatin1(fim));
            EXPECT_EQ(opcoes->DtaIni->date(), QDate::fromString(QString::fromLatin1(ini), "dd/MM/yyyy"));
            EXPECT_EQ(opcoes->DtaFim->date(), QDate(2026, 12, 12));
            // The preview handler is queued before Visualizar is clicked, and inside it the file
            // dialog's handler is queued before SaveReport.
            dlg::queueModal([&](QDialog* p) {
                auto* preview = qobject_cast<TBRStandardPreview*>(p);
                ASSERT_NE(preview, nullptr);
                previsto = true;
                dlg::queueModal([&](QDialog* dialogo) {
                    auto* fd = qobject_cast<QFileDialog*>(dialogo);
                    ASSERT_NE(fd, nullptr);
                    fd->selectNameFilter("PDF document (*.PDF)");
                    // chopped(4) drops .PDF, so the name is typed without extension while the
                    // saved file is expected under the full name.
                    fd->selectFile(arquivo.chopped(4));
                    dialogo->accept();
                });
                preview->findChild<QAbstractButton*>("SaveReport")->click();
                preview->findChild<QAbstractButton*>("ExitButton")->click();
            });
            QTest::mouseClick(opcoes->SbVisualiza, Qt::LeftButton);
        });
        EXPECT_EQ(f.classe, "TFrmGerRelCaixa");
        ASSERT_TRUE(previsto);
        EXPECT_TRUE(dlg::shownMessages().isEmpty());
        ASSERT_TRUE(QFile::exists(arquivo));
        const QString t = pdfPageText(arquivo, 1).simplified();
        // 100,00 - 35,50 + 80,00 + 360,00 + 80,00 + 140,00
        EXPECT_TRUE(t.contains("Total em Caixa R$ 724,50")) << t.toStdString();
        // each form: receipts less payments
        EXPECT_TRUE(t.contains("CARTAO CREDITO = R$ 140,00")) << t.toStdString();
        // DINHEIRO is 100,00 - 35,50 + 80,00 = 144,50 and PIX 80,00 + 360,00 = 440,00.
        EXPECT_TRUE(t.contains("DINHEIRO = R$ 144,50")) << t.toStdString();
        EXPECT_TRUE(t.contains("PIX = R$ 440,00")) << t.toStdString();
        // the whole name of the form in its column
        EXPECT_TRUE(t.contains("REF. ORDEM DE SERVIÇO Nº 3 TESTE 140,00 + CARTAO CREDITO")) << t.toStdString();
    }
}

} // namespace
