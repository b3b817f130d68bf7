// Free receipts: the checks before issuing, the receipt stored with its
// audit row, consecutive codes, and the page with its two copies.

#include "controlesordem.h"
#include "campodata.h"
#include "formregistry.h"
#include "gerrelos.h"
#include "formsrelatorios.h"
#include "imprecavulso.h"
#include "brprogress.h"
#include "reciboavulso.h"
#include "relatorioteste.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <cups/cups.h>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace {

struct Recibo : RelatorioTeste {
    void SetUp() override
    {
        RelatorioTeste::SetUp();
        // With the sequence restarted at 40, the tests expect the first receipt code to be 41.
        sql("alter sequence RECIBO_CONT restart with 40");
    }
    // Fills the three required fields directly, without key events.
    static void preenche(TFrmReciboAvulso& f, const QString& cliente, const QString& valor, const QString& historico)
    {
        f.edCliente->setText(cliente);
        f.edValor->setText(valor);
        f.edHistorico->setText(historico);
    }
    static int recibos() { return valor("select count(*) from RECIBO").toInt(); }
    // Counts only the audit rows with OPCAO 'REC' for table 'VRecibo'.
    static int logs() { return valor("select count(*) from LOG_USUARIO where OPCAO = 'REC' and TABELA = 'VRecibo'").toInt(); }
};

TEST_F(Recibo, IssuingStoresTheReceiptAndItsAuditRowThenPrintsBothCopies)
{
    TFrmReciboAvulso f;
    EXPECT_EQ(f.windowTitle(), "Emissão Recibo Avulso");
    f.show();
    EXPECT_EQ(f.codigo(), 41);
    // The code is shown zero-padded to six digits.
    EXPECT_EQ(f.edCodigo->text(), "000041");
    EXPECT_EQ(f.dtDataMov->date(), hoje());
    EXPECT_EQ(Operacao, "REC");

    preenche(f, "JOÃO PEREIRA", "1,00", "CONSERTO DE RADIO");
    f.meObservacao->setPlainText("PAGO EM DINHEIRO");
    f.dtDataMov->setDate(QDate(2024, 3, 4));
    f.SbImprime->click();
    ASSERT_TRUE(textosMensagens().isEmpty()) << textosMensagens().join('\n').toStdString();

    Query r(Conexao(), "select * from RECIBO");
    r.exec();
    ASSERT_EQ(r.rowCount(), 1);
    EXPECT_EQ(r.value("CODIGO").toInt(), 41);
    EXPECT_EQ(r.value("CLIENTE").toString(), "JOÃO PEREIRA");
    // "1,00" is stored as 100 cents.
    EXPECT_EQ(r.value("VALOR").value<Decimal>().cents(), 100);
    EXPECT_EQ(r.value("HISTORICO").toString(), "CONSERTO DE RADIO");
    // DATA is the date picked in the form, not today's date.
    EXPECT_EQ(r.value("DATA").toDate(), QDate(2024, 3, 4));
    EXPECT_EQ(r.value("HORA").toTime(), QTime(14, 7, 9));
    EXPECT_EQ(r.value("USUARIO").toString(), "MARIA");
    EXPECT_EQ(r.value("OBSERVACAO").toString(), "PAGO EM DINHEIRO");
    // A free receipt is stored without a client code.
    EXPECT_TRUE(r.value("CODCLI").isNull());
    Query l(Conexao(), "select * from LOG_USUARIO");
    l.exec();
    ASSERT_EQ(l.rowCount(), 1);
    EXPECT_EQ(l.value("OPCAO").toString(), "REC");
    EXPECT_EQ(l.value("TABELA").toString(), "VRecibo");
    // The audit row keeps the receipt code as text.
    EXPECT_EQ(l.value("COD_CAD_TABELA").toString(), "41");
    EXPECT_EQ(l.value("USUARIO").toString(), "MARIA");

    ASSERT_EQ(execucoes.size(), 1);
    EXPECT_EQ(execucoes[0].saida, relatorio::Saida::Imprimir);
    EXPECT_EQ(execucoes[0].titulo, "Recibo Brelmonte Ordem de Serviço");
    EXPECT_EQ(execucoes[0].paginas, 1);
    // 595 x 842 points is A4; both copies fit on this one page.
    EXPECT_EQ(pdfPageSize(execucoes[0].pdf), "595 x 842"); // A4
    const QString t = texto().simplified();
    EXPECT_EQ(t.count("RECIBO"), 2);
    EXPECT_EQ(t.count("Nº 000041"), 2);
    EXPECT_TRUE(t.contains("1ª Via"));
    EXPECT_TRUE(t.contains("2ª Via"));
    EXPECT_EQ(t.count("Recebemos de JOÃO PEREIRA"), 2);
    EXPECT_EQ(t.count("a importância de R$ 1,00"), 2);
    // The amount is also printed in words, once in each copy.
    EXPECT_EQ(t.count("(UM REAL )"), 2);
    EXPECT_EQ(t.count("referente a CONSERTO DE RADIO"), 2);
    EXPECT_EQ(t.count("CAMPINAS, 04 de março de 2024"), 2);
    EXPECT_EQ(t.count("Observações PAGO EM DINHEIRO"), 2);
    // The cut mark appears once, between the first and the second copy.
    EXPECT_EQ(t.count("Marca de Corte"), 1);
    EXPECT_LT(t.indexOf("1ª Via"), t.indexOf("Marca de Corte"));
    EXPECT_LT(t.indexOf("Marca de Corte"), t.indexOf("2ª Via"));

    // ready for the next receipt, with the next code
    EXPECT_EQ(f.codigo(), 42);
    EXPECT_EQ(f.edCodigo->text(), "000042");
    // After issuing, the fields are cleared for the next receipt.
    EXPECT_TRUE(f.edCliente->text().isEmpty());
    EXPECT_TRUE(f.edValor->text().isEmpty());
    // Dots grouping by three are accepted: "2.500.000,50" is stored as 250000050 cents.
    preenche(f, "MARIA", "2.500.000,50", "SERVICOS");
    // Preview also stores the receipt and its audit row, just as printing does.
    f.SbVisualiza->click();
    EXPECT_EQ(recibos(), 2);
    EXPECT_EQ(logs(), 2);
    EXPECT_EQ(valor("select VALOR from RECIBO where CODIGO = 42").value<Decimal>().cents(), 250000050);
    ASSERT_EQ(execucoes.size(), 2);
    EXPECT_EQ(execucoes[1].saida, relatorio::Saida::Visualizar);
    EXPECT_EQ(texto().simplified().count("(DOIS MILHÕES QUINHENTOS MIL REAIS E CINQÜENTA CENTAVOS )"), 2);
}

TEST_F(Recibo, RequiredFieldsAndTheAmount)
{
    TFrmReciboAvulso f;
    f.show();
    const struct {
        const char* cliente;
        const char* valor;
        const char* historico;
        const char* mensagem;
        const char* foco;
    } casos[] = {
        {"", "10,00", "X", "Falta Nome Cliente !!!", "edCliente"},
        {"  ", "10,00", "X", "Falta Nome Cliente !!!", "edCliente"},
        {"ANA", "", "X", "Falta Valor !!!", "edValor"},
        {"ANA", "10,00", "", "Falta Descrição !!!", "edHistorico"},
        {"ANA", "0,00", "X", "Valor Inválido !!!", "edValor"},
        {"ANA", "4.294.967.296,00", "X", "Valor Inválido !!!", "edValor"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        // The script is reset for each case, so the messages read belong to that case alone.
        dlg::resetScript();
        preenche(f, QString::fromUtf8(c.cliente), QString::fromUtf8(c.valor), QString::fromUtf8(c.historico));
        f.SbImprime->click();
        ASSERT_EQ(textosMensagens(), QStringList{QString::fromUtf8(c.mensagem)});
        EXPECT_EQ(dlg::lastMessage().caption, "Atenção !!! ");
        EXPECT_EQ(dlg::lastMessage().flags, 16);
        EXPECT_EQ(f.focusWidget() ? f.focusWidget()->objectName() : QString(),
                  QString::fromLatin1(c.foco));
    }
    EXPECT_EQ(recibos(), 0);
    EXPECT_EQ(logs(), 0);
    EXPECT_TRUE(execucoes.isEmpty());
    EXPECT_EQ(f.codigo(), 41); // the same receipt is still being typed
}

TEST_F(Recibo, AmountTypedWithAMisplacedSeparatorIsRefused)
{
    TFrmReciboAvulso f;
    f.show();
    // Activating the window lets the key clicks reach the focused field.
    QApplication::setActiveWindow(&f);
    f.activateWindow();
    f.edCliente->setText("ANA");
    f.edHistorico->setText("SERVICO");
    QTest::mouseClick(f.edValor, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), f.edValor);
    // refused at issue, the text selected so that retyping replaces it
    for (const char* teclas : {"10.50", "10.5", "1.23,4", "1234.5"}) {
        SCOPED_TRACE(teclas);
        dlg::resetScript();
        // After a refusal the field keeps the focus with its text selected, so each pass's keys
        // replace the previous text instead of adding to it.
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(teclas));
        f.SbImprime->click();
        EXPECT_EQ(textosMensagens(), QStringList{"Valor Inválido !!!"});
        EXPECT_EQ(QApplication::focusWidget(), f.edValor);
        EXPECT_EQ(f.edValor->selectedText(), QString::fromLatin1(teclas));
    }
    // a third decimal is typed as it is, and refused as a whole
    dlg::resetScript();
    // "0,001" replaces the selected "1234.5".
    QTest::keyClicks(QApplication::focusWidget(), "0,001");
    EXPECT_EQ(f.edValor->text(), "0,001");
    f.SbImprime->click();
    EXPECT_EQ(textosMensagens(), QStringList{"Valor Inválido !!!"});
    EXPECT_EQ(recibos(), 0);
    EXPECT_TRUE(execucoes.isEmpty());
}

TEST_F(Recibo, ChecksAsATable)
{
    const struct {
        const char* valor;
        FalhaRecibo::Campo campo;
        qint64 centavos;
    } casos[] = {
        {"0,01", FalhaRecibo::Nenhum, 1},
        {"4.294.967.295,99", FalhaRecibo::Nenhum, 429496729599},
        {"1.234,56", FalhaRecibo::Nenhum, 123456},
        {"1234,5", FalhaRecibo::Nenhum, 123450},
        {"12,345", FalhaRecibo::Valor, 0}, // more decimals than a receipt holds
        {"10.50", FalhaRecibo::Valor, 0},
        {"10.5", FalhaRecibo::Valor, 0},
        {"1.23,4", FalhaRecibo::Valor, 0},
        {"-5,00", FalhaRecibo::Valor, 0},
        {"abc", FalhaRecibo::Valor, 0},
        {"0,004", FalhaRecibo::Valor, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        ReciboAvulso r;
        // ConfereRecibo fills r only when every check passes; for a refused amount r is not read.
        // "1234,5" passes with 123450 cents, while "0,004" is refused even though it is below one
        // cent.
        const FalhaRecibo f = ConfereRecibo("ANA", QString::fromUtf8(c.valor), "SERVICO", &r);
        EXPECT_EQ(f.campo, c.campo);
        if (f.ok()) {
            EXPECT_EQ(r.valor, c.centavos);
        }
    }
    // The day is zero-padded and the month is written in lower case.
    EXPECT_EQ(DataRecibo("CAMPINAS", QDate(2024, 12, 1)), "CAMPINAS, 01 de dezembro de 2024");
}

TEST_F(Recibo, ACodeTakenMeanwhileMovesToTheNextOne)
{
    TFrmReciboAvulso f;
    f.show();
    // the code is taken meanwhile (a receipt stored under it elsewhere)
    sql("insert into RECIBO (CODIGO, CLIENTE, VALOR) values (41, 'OUTRO', 1)");
    preenche(f, "ANA", "10,00", "SERVICO");
    f.SbImprime->click();
    EXPECT_TRUE(textosMensagens().isEmpty());
    // The receipt and its audit row both go to the next free code, 42, and the form then moves on
    // to 43.
    EXPECT_EQ(valor("select CLIENTE from RECIBO where CODIGO = 42").toString(), "ANA");
    EXPECT_EQ(valor("select COD_CAD_TABELA from LOG_USUARIO").toString(), "42");
    EXPECT_EQ(logs(), 1);
    ASSERT_EQ(execucoes.size(), 1);
    EXPECT_EQ(texto().simplified().count("Nº 000042"), 2);
    EXPECT_EQ(f.codigo(), 43);
}

TEST_F(Recibo, AFailedSaveStoresNothingAndPrintsNothing)
{
    TFrmReciboAvulso f;
    f.show();
    preenche(f, "ANA", "10,00", "SERVICO");
    // the audit row cannot be written: the receipt is not kept either
    sql("alter table LOG_USUARIO add CHECK_FALHA integer not null");
    f.SbImprime->click();
    ASSERT_EQ(dlg::shownMessages().size(), 1);
    EXPECT_EQ(dlg::lastMessage().flags, 16);
    EXPECT_EQ(recibos(), 0);
    EXPECT_TRUE(execucoes.isEmpty());
    EXPECT_EQ(f.edCliente->text(), "ANA"); // still on screen
    // The code does not advance after a failed save.
    EXPECT_EQ(f.codigo(), 41);
}

TEST_F(Recibo, OpenedFromTheMenu)
{
    RegistraFormsRelatorios();
    bool aberto = false;
    // The callback drives the dialog opened from the menu: it issues one receipt and then leaves
    // with BtnSair.
    dlg::queueModal([&](QDialog* d) {
        auto* f = qobject_cast<TFrmReciboAvulso*>(d);
        ASSERT_NE(f, nullptr);
        aberto = true;
        f->show();
        preenche(*f, "ANA", "150,00", "REVISAO");
        f->SbImprime->click();
        f->BtnSair->click();
    });
    AbreForm("TFrmReciboAvulso", nullptr);
    ASSERT_TRUE(aberto);
    EXPECT_EQ(recibos(), 1);
    ASSERT_EQ(execucoes.size(), 1);
    EXPECT_EQ(texto().simplified().count("( CENTO E CINQÜENTA REAIS )"), 2);
}

} // namespace

namespace {

TEST_F(Recibo, WithoutAPrinterNothingIsIssued)
{
    // No printer: no stand-in file for printed runs, and a spooler that is
    // not there.
    relatorio::DefineObservador({});
    // Pointing CUPS at a socket that does not exist leaves no printer names.
    cupsSetServer(QFile::encodeName(dir.file("no-cupsd.sock")).constData());
    struct Volta {
        // Restores the default server on any exit from the test, including a failed ASSERT.
        ~Volta() { cupsSetServer(nullptr); }
    } volta;
    ASSERT_TRUE(TBRPrinter::printerNames().isEmpty());
    TFrmReciboAvulso f;
    f.show();
    preenche(f, "ANA", "10,00", "SERVICO");
    f.SbImprime->click();
    // The missing printer is reported before anything is stored.
    EXPECT_EQ(textosMensagens(), QStringList{"Nenhuma impressora instalada !!!"});
    EXPECT_EQ(recibos(), 0);
    EXPECT_EQ(f.edCliente->text(), "ANA");

    // the order listing says so too
    dlg::resetScript();
    // The order listing makes the same check.
    TFrmGerRelOS g;
    g.SbImprime->click();
    EXPECT_EQ(textosMensagens(), QStringList{"Nenhuma impressora instalada !!!"});
}

// A click as the window system delivers it: a modal window keeps it from
// the windows below.
void clicaComoUsuario(QWidget* w)
{
    QWindow* janela = w->window()->windowHandle();
    ASSERT_NE(janela, nullptr);
    // Clicks the native window at the widget's centre, in window coordinates, so a modal window
    // can block the click.
    QTest::mouseClick(janela, Qt::LeftButton, {}, janela->mapFromGlobal(w->mapToGlobal(w->rect().center())));
}

// A print cancelled in its progress window printed nothing: the receipt
// stays stored once, on screen and pending, as after a failed print, and
// the next Imprimir prints that same receipt.
TEST_F(Recibo, CancelledPrintKeepsTheReceiptPending)
{
    TFrmReciboAvulso f;
    f.setWindowModality(Qt::ApplicationModal); // as the menu opens it
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    preenche(f, "JOÃO PEREIRA", "1,00", "CONSERTO DE RADIO");
    // The user clicks Cancel as soon as the progress window shows.
    int cancelados = 0;
    // A zero-interval timer fires on each pass of the event loop, so it can act while the print
    // started by the click below is running.
    QTimer vigia;
    vigia.setInterval(0);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* p = qobject_cast<TBRProgressForm*>(w);
            if (p && p->isVisible()) {
                // The timer is stopped before clicking, so Cancel is clicked only once.
                vigia.stop();
                ++cancelados;
                clicaComoUsuario(p->findChild<QPushButton*>(QStringLiteral("CancelButton")));
                return;
            }
        }
    });
    vigia.start();
    clicaComoUsuario(f.SbImprime);
    vigia.stop();
    ASSERT_EQ(cancelados, 1);
    EXPECT_TRUE(textosMensagens().isEmpty()) << textosMensagens().join('\n').toStdString();
    ASSERT_EQ(execucoes.size(), 1);
    // The cancelled run left no PDF file.
    EXPECT_FALSE(QFile::exists(execucoes.last().pdf));
    EXPECT_EQ(recibos(), 1);
    // The stored receipt stays pending on screen: its code is kept, the fields are read-only and
    // the pending label shows.
    EXPECT_EQ(f.reciboPendente(), 41);
    EXPECT_EQ(f.edCodigo->text(), "000041");
    EXPECT_TRUE(f.edCliente->isReadOnly());
    EXPECT_FALSE(f.lbPendente->isHidden());

    // Printed again, to its end: the same receipt, nothing more stored.
    clicaComoUsuario(f.SbImprime);
    EXPECT_TRUE(textosMensagens().isEmpty()) << textosMensagens().join('\n').toStdString();
    EXPECT_EQ(recibos(), 1);
    EXPECT_EQ(logs(), 1);
    ASSERT_EQ(execucoes.size(), 2);
    EXPECT_EQ(texto().simplified().count("Nº 000041"), 2);
    // The completed print clears the pending receipt and advances the code to 42.
    EXPECT_EQ(f.reciboPendente(), 0);
    EXPECT_EQ(f.codigo(), 42);
}

} // namespace

// Esc over a receipt being typed asks first, "Não" by default: Enter keeps
// the typing; "Sim" leaves with nothing stored.  With nothing typed Esc
// leaves at once, as Sair.
TEST_F(Recibo, EscOverATypedReceiptAsksBeforeDroppingIt)
{
    {
        TFrmReciboAvulso f;
        f.show();
        f.edCliente->setFocus();
        QTest::keyClicks(f.edCliente, "JOÃO PEREIRA");
        dlg::resetScript();
        // Enter takes the default answer, "Não", so the form stays open with the text as typed.
        dlg::queueAnswer(dlg::PRESS_ENTER);
        QTest::keyClick(f.edCliente, Qt::Key_Escape);
        EXPECT_EQ(textosMensagens(), QStringList{"O recibo digitado não foi emitido.\nDeseja sair sem emiti-lo?"});
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.edCliente->text(), "JOÃO PEREIRA");
        // Answering "Sim" closes the form without storing anything.
        dlg::queueAnswer(dlg::IDYES);
        QTest::keyClick(f.edCliente, Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(recibos(), 0);
    }
    TFrmReciboAvulso vazio;
    vazio.show();
    vazio.edCliente->setFocus();
    dlg::resetScript();
    // With nothing typed, Esc closes the form without asking.
    QTest::keyClick(vazio.edCliente, Qt::Key_Escape);
    EXPECT_TRUE(textosMensagens().isEmpty()) << textosMensagens().join('\n').toStdString();
    EXPECT_FALSE(vazio.isVisible());
}
