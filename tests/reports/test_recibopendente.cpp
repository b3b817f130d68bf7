// A free receipt that the spooler does not print stays on screen, stored
// once, and is printed again from there: one payment, one receipt.

#include "brprogress.h"
#include "campodata.h"
#include "cupsfilas.h"
#include "reciboavulso.h"
#include "relatorioteste.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

class ReciboPendente : public RelatorioTeste {
protected:
    static void SetUpTestSuite() { testsupport::startSuiteServerAsDefault(); }
    static void TearDownTestSuite() { testsupport::stopServer(testsupport::server()); }
    void SetUp() override
    {
        RelatorioTeste::SetUp();
        OS_SKIP_WITHOUT_SPOOLER();
        relatorio::DefineObservador({}); // the runs go to the queue
        sql("alter sequence RECIBO_CONT restart with 40");
    }
    void TearDown() override
    {
        if (testsupport::server().skipReason.isEmpty()) {
            testsupport::cupsAdmin("/usr/sbin/cupsaccept", {testsupport::kQueue});
            testsupport::cupsAdmin("/usr/sbin/cupsenable", {testsupport::kQueue});
        }
        RelatorioTeste::TearDown();
    }
    static int recibos() { return valor("select count(*) from RECIBO").toInt(); }
    // Shows the form and types a receipt into it.
    static void digita(TFrmReciboAvulso& f, const QString& cliente, const QString& valor, const QString& historico)
    {
        f.show();
        f.edCliente->setFocus();
        QTest::keyClicks(f.edCliente, cliente);
        QTest::keyClicks(f.edValor, valor);
        QTest::keyClicks(f.edHistorico, historico);
    }
    static int logs() { return valor("select count(*) from LOG_USUARIO where TABELA = 'VRecibo'").toInt(); }
};

TEST_F(ReciboPendente, RefusedReceiptIsPrintedAgainWithoutASecondOne)
{
    const QString capturado = testsupport::server().output;
    QFile::remove(capturado);
    ASSERT_TRUE(testsupport::cupsAdmin("/usr/sbin/cupsreject", {"-r", "Sem papel", testsupport::kQueue}));
    TFrmReciboAvulso f;
    digita(f, "JOÃO PEREIRA", "1,00", "CONSERTO DE RADIO");
    ASSERT_EQ(f.codigo(), 41);
    f.SbImprime->click();
    ASSERT_EQ(textosMensagens().size(), 1);
    EXPECT_TRUE(textosMensagens().first().endsWith("\nImprima novamente.")) << textosMensagens().first().toStdString();
    EXPECT_EQ(recibos(), 1);
    // The stored receipt stays on screen, locked, with its number.
    EXPECT_EQ(f.reciboPendente(), 41);
    EXPECT_EQ(f.edCodigo->text(), "000041");
    EXPECT_EQ(f.edCliente->text(), "JOÃO PEREIRA");
    EXPECT_TRUE(f.edCliente->isReadOnly());
    EXPECT_TRUE(f.edValor->isReadOnly());
    EXPECT_TRUE(f.edHistorico->isReadOnly());
    EXPECT_FALSE(f.lbPendente->isHidden());
    EXPECT_EQ(f.lbPendente->text(), "O recibo Nº 000041 está gravado e não foi impresso: use Imprimir "
                                    "(ou Visualizar) para imprimi-lo novamente.");

    // Still refused: still the one receipt.
    dlg::resetScript();
    f.SbImprime->click();
    EXPECT_EQ(textosMensagens().size(), 1);
    EXPECT_EQ(recibos(), 1);
    EXPECT_EQ(f.reciboPendente(), 41);

    // The queue takes jobs again: the same receipt prints, nothing more is
    // stored, and the form goes on to the next receipt.
    ASSERT_TRUE(testsupport::cupsAdmin("/usr/sbin/cupsaccept", {testsupport::kQueue}));
    dlg::resetScript();
    f.SbImprime->click();
    EXPECT_TRUE(textosMensagens().isEmpty()) << textosMensagens().join('\n').toStdString();
    EXPECT_EQ(recibos(), 1);
    EXPECT_EQ(logs(), 1);
    ASSERT_TRUE(testsupport::waitFor([&] { return QFile::exists(capturado); }, 15000));
    const QString t = pdfPageText(capturado, 1).simplified();
    EXPECT_EQ(t.count("Nº 000041"), 2);
    EXPECT_TRUE(t.contains("JOÃO PEREIRA"));
    EXPECT_EQ(f.reciboPendente(), 0);
    EXPECT_EQ(f.codigo(), 42);
    EXPECT_TRUE(f.edCliente->text().isEmpty());
    EXPECT_FALSE(f.edCliente->isReadOnly());
    EXPECT_TRUE(f.lbPendente->isHidden());
}

// Leaving with a receipt stored but not printed asks first.
TEST_F(ReciboPendente, LeavingWithAnUnprintedReceiptAsks)
{
    ASSERT_TRUE(testsupport::cupsAdmin("/usr/sbin/cupsreject", {testsupport::kQueue}));
    TFrmReciboAvulso f;
    digita(f, "JOÃO PEREIRA", "1,00", "CONSERTO DE RADIO");
    f.SbImprime->click();
    ASSERT_EQ(f.reciboPendente(), 41);
    dlg::resetScript();
    dlg::queueAnswer(dlg::IDNO);
    f.BtnSair->click();
    EXPECT_EQ(textosMensagens(), QStringList{"O recibo Nº 000041 está gravado e não foi impresso.\n"
                                             "Deseja sair sem imprimi-lo?"});
    EXPECT_TRUE(f.isVisible());
    dlg::queueAnswer(dlg::IDYES);
    f.BtnSair->click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(recibos(), 1);
}

// A job that the queue took and whose backend then failed: told with the
// queue's reason, and the receipt stays to be printed again.
TEST_F(ReciboPendente, FailedJobKeepsTheReceiptToPrintAgain)
{
    ASSERT_TRUE(testsupport::addFailingQueue("TPFAIL", "Impressora sem comunicação"));
    ASSERT_TRUE(testsupport::cupsAdmin("/usr/sbin/lpadmin", {"-d", "TPFAIL"}));
    TFrmReciboAvulso f;
    digita(f, "ANA", "2,00", "PILHAS");
    f.SbImprime->click();
    ASSERT_TRUE(testsupport::cupsAdmin("/usr/sbin/lpadmin", {"-d", testsupport::kQueue}));
    EXPECT_EQ(textosMensagens(), QStringList{"A impressão na fila \"TPFAIL\" falhou: Impressora sem comunicação.\n"
                                             "Imprima novamente."});
    EXPECT_EQ(recibos(), 1);
    EXPECT_EQ(f.reciboPendente(), 41);

    // Printed again, now on the working queue: the same receipt.
    const QString capturado = testsupport::server().output;
    QFile::remove(capturado);
    dlg::resetScript();
    f.SbImprime->click();
    EXPECT_TRUE(textosMensagens().isEmpty()) << textosMensagens().join('\n').toStdString();
    EXPECT_EQ(recibos(), 1);
    ASSERT_TRUE(testsupport::waitFor([&] { return QFile::exists(capturado); }, 15000));
    EXPECT_EQ(pdfPageText(capturado, 1).simplified().count("Nº 000041"), 2);
    EXPECT_EQ(f.reciboPendente(), 0);
}

// A receipt whose job waits in a stopped queue is told with the queue's
// reason; its job prints once the queue runs again.
TEST_F(ReciboPendente, StoppedQueueIsToldWithItsReason)
{
    const QString capturado = testsupport::server().output;
    QFile::remove(capturado);
    ASSERT_TRUE(testsupport::cupsAdmin("/usr/sbin/cupsdisable", {"-r", "Papel atolado", testsupport::kQueue}));
    TFrmReciboAvulso f;
    digita(f, "ANA", "2,00", "PILHAS");
    f.SbImprime->click();
    EXPECT_EQ(textosMensagens(),
              QStringList{"A fila de impressão \"TPQ\" está parada: Papel atolado.\n"
                          "O trabalho ficou na fila e será impresso quando ela for reativada."});
    EXPECT_EQ(recibos(), 1);
    ASSERT_TRUE(testsupport::cupsAdmin("/usr/sbin/cupsenable", {testsupport::kQueue}));
    ASSERT_TRUE(testsupport::waitFor([&] { return QFile::exists(capturado); }, 15000));
    EXPECT_EQ(pdfPageText(capturado, 1).simplified().count("Nº 000041"), 2);
}

// Cancel in the progress window while the spooler is still printing the
// receipt (the run follows the job for up to 30 s): the wait ends at once
// and nothing is told.  The job stays in the queue, which prints it, so the
// receipt is not left pending (printing it again would give a second one).
TEST_F(ReciboPendente, CancelWhileTheSpoolerPrintsEndsTheWaitWithoutAMessage)
{
    const QString saida = testsupport::server().dir->path() + "/out/retido.prn";
    ASSERT_TRUE(testsupport::addHoldingQueue("TPHOLD", saida));
    ASSERT_TRUE(testsupport::cupsAdmin("/usr/sbin/lpadmin", {"-d", "TPHOLD"}));
    struct Devolve {
        QString saida;
        ~Devolve()
        {
            testsupport::releaseHeldJobs("TPHOLD", saida);
            testsupport::cupsAdmin("/usr/sbin/lpadmin", {"-d", testsupport::kQueue});
        }
    } devolve{saida};
    auto cancelar = []() -> QAbstractButton* {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* p = qobject_cast<TBRProgressForm*>(w);
            if (p && p->isVisible())
                return p->findChild<QPushButton*>(QStringLiteral("CancelButton"));
        }
        return nullptr;
    };
    TFrmReciboAvulso f;
    digita(f, "ANA", "2,00", "PILHAS");
    ASSERT_EQ(f.codigo(), 41);
    testsupport::CancelWhilePrinting usuario("TPHOLD", cancelar);
    QTest::mouseClick(f.SbImprime, Qt::LeftButton);
    ASSERT_TRUE(usuario.clicked()) << "the progress window was gone while the spooler printed";
    EXPECT_LT(usuario.msSinceClick(), 15000) << "the wait went on after Cancel";
    EXPECT_TRUE(textosMensagens().isEmpty()) << textosMensagens().join('\n').toStdString();
    EXPECT_EQ(recibos(), 1);
    EXPECT_EQ(f.reciboPendente(), 0);
    EXPECT_TRUE(f.lbPendente->isHidden());
    bool naFila = false;
    for (const testsupport::ActiveJob& j : testsupport::activeJobs("TPHOLD"))
        naFila = naFila || j.id == usuario.job();
    EXPECT_TRUE(naFila);

    ASSERT_TRUE(testsupport::releaseHeldJobs("TPHOLD", saida));
    EXPECT_EQ(pdfPageText(saida, 1).simplified().count("Nº 000041"), 2);
}

} // namespace
