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
// and nothing is told.  The job stays in the queue and is followed on: the
// receipt stays pending until the queue completes it, then the form goes
// on to the next one.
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
    EXPECT_EQ(f.reciboPendente(), 41);
    EXPECT_EQ(f.trabalhoNaFila(), usuario.job());
    EXPECT_FALSE(f.lbPendente->isHidden());
    bool naFila = false;
    for (const testsupport::ActiveJob& j : testsupport::activeJobs("TPHOLD"))
        naFila = naFila || j.id == usuario.job();
    EXPECT_TRUE(naFila);

    ASSERT_TRUE(testsupport::releaseHeldJobs("TPHOLD", saida));
    ASSERT_TRUE(testsupport::watcherLetGo(usuario.job()));
    EXPECT_EQ(pdfPageText(saida, 1).simplified().count("Nº 000041"), 2);
    EXPECT_TRUE(textosMensagens().isEmpty()) << textosMensagens().join('\n').toStdString();
    EXPECT_EQ(f.reciboPendente(), 0);
    EXPECT_EQ(f.codigo(), 42);
    EXPECT_TRUE(f.lbPendente->isHidden());
    EXPECT_EQ(recibos(), 1);
}

// A receipt whose job the queue still holds when the wait ends: told, the
// receipt stays stored and not printed, and it is printed once the queue
// completes the job; the form then goes on to the next receipt.
TEST_F(ReciboPendente, ReceiptStillInTheQueueIsDoneWhenItsJobCompletes)
{
    testsupport::ShortFollow esperaCurta;
    const QString saida = testsupport::server().dir->path() + "/out/completa.prn";
    QFile::remove(saida);
    QFile::remove(testsupport::heldRelease(saida));
    ASSERT_TRUE(testsupport::addHoldingQueue("TPHOLD", saida));
    ASSERT_TRUE(testsupport::cupsAdmin("/usr/sbin/lpadmin", {"-d", "TPHOLD"}));
    TFrmReciboAvulso f;
    digita(f, "ANA", "2,00", "PILHAS");
    f.SbImprime->click();
    ASSERT_TRUE(testsupport::cupsAdmin("/usr/sbin/lpadmin", {"-d", testsupport::kQueue}));
    ASSERT_EQ(textosMensagens().size(), 1);
    EXPECT_TRUE(textosMensagens().first().startsWith("O trabalho ainda está na fila de impressão \"TPHOLD\", motivo: "))
        << textosMensagens().first().toStdString();
    EXPECT_EQ(recibos(), 1);
    EXPECT_EQ(f.reciboPendente(), 41);
    const int job = testsupport::newestJob("TPHOLD");
    EXPECT_EQ(f.trabalhoNaFila(), job);
    EXPECT_FALSE(f.lbPendente->isHidden());
    EXPECT_TRUE(f.SbImprime->isEnabled());

    ASSERT_TRUE(testsupport::writeText(testsupport::heldRelease(saida), QString()));
    ASSERT_TRUE(testsupport::watcherLetGo(job));
    EXPECT_EQ(textosMensagens().size(), 1);
    EXPECT_EQ(f.reciboPendente(), 0);
    EXPECT_EQ(f.codigo(), 42);
    EXPECT_TRUE(f.lbPendente->isHidden());
    EXPECT_EQ(pdfPageText(saida, 1).simplified().count("Nº 000041"), 2);
    EXPECT_EQ(recibos(), 1);
}

// The queue holds the receipt's job, then fails it (the printer switched
// off halfway): the failure found later is told, and the receipt stays to
// be printed again: once, on a working queue.
TEST_F(ReciboPendente, ReceiptWhoseJobFailsLaterIsToldAndPrintedAgain)
{
    testsupport::ShortFollow esperaCurta;
    const QString saida = testsupport::server().dir->path() + "/out/desliga.prn";
    QFile::remove(testsupport::heldRelease(saida));
    ASSERT_TRUE(testsupport::addHoldingFailingQueue("TPDESLIGA", saida, "Impressora desligada durante a impressão"));
    ASSERT_TRUE(testsupport::cupsAdmin("/usr/sbin/lpadmin", {"-d", "TPDESLIGA"}));
    TFrmReciboAvulso f;
    digita(f, "ANA", "2,00", "PILHAS");
    f.SbImprime->click();
    ASSERT_TRUE(testsupport::cupsAdmin("/usr/sbin/lpadmin", {"-d", testsupport::kQueue}));
    ASSERT_EQ(textosMensagens().size(), 1);
    EXPECT_EQ(f.reciboPendente(), 41);
    const int job = testsupport::newestJob("TPDESLIGA");
    EXPECT_EQ(f.trabalhoNaFila(), job);

    ASSERT_TRUE(testsupport::writeText(testsupport::heldRelease(saida), QString()));
    ASSERT_TRUE(testsupport::watcherLetGo(job));
    ASSERT_EQ(textosMensagens().size(), 2);
    EXPECT_EQ(textosMensagens().last(),
              QString("O trabalho \"Recibo Brelmonte Ordem de Serviço\" (nº %1) não foi impresso.\n"
                      "A impressão na fila \"TPDESLIGA\" falhou: Impressora desligada durante a impressão.")
                  .arg(job));
    EXPECT_EQ(f.reciboPendente(), 41);
    EXPECT_EQ(f.trabalhoNaFila(), 0);
    EXPECT_FALSE(f.lbPendente->isHidden());

    const QString capturado = testsupport::server().output;
    QFile::remove(capturado);
    dlg::resetScript();
    f.SbImprime->click();
    EXPECT_TRUE(textosMensagens().isEmpty()) << textosMensagens().join('\n').toStdString();
    ASSERT_TRUE(testsupport::waitFor([&] { return QFile::exists(capturado); }, 15000));
    EXPECT_EQ(pdfPageText(capturado, 1).simplified().count("Nº 000041"), 2);
    EXPECT_EQ(f.reciboPendente(), 0);
    EXPECT_EQ(recibos(), 1);
}

// Printed again while its earlier job still waits in a queue: that job is
// withdrawn, so the receipt comes out once.
TEST_F(ReciboPendente, PrintingAgainWithdrawsTheJobStillInTheQueue)
{
    testsupport::ShortFollow esperaCurta;
    const QString saida = testsupport::server().dir->path() + "/out/retirado.prn";
    QFile::remove(saida);
    QFile::remove(testsupport::heldRelease(saida));
    ASSERT_TRUE(testsupport::addHoldingQueue("TPHOLD", saida));
    ASSERT_TRUE(testsupport::cupsAdmin("/usr/sbin/lpadmin", {"-d", "TPHOLD"}));
    TFrmReciboAvulso f;
    digita(f, "ANA", "2,00", "PILHAS");
    f.SbImprime->click();
    ASSERT_TRUE(testsupport::cupsAdmin("/usr/sbin/lpadmin", {"-d", testsupport::kQueue}));
    const int job = testsupport::newestJob("TPHOLD");
    ASSERT_EQ(f.trabalhoNaFila(), job);

    const QString capturado = testsupport::server().output;
    QFile::remove(capturado);
    dlg::resetScript();
    f.SbImprime->click();
    EXPECT_TRUE(textosMensagens().isEmpty()) << textosMensagens().join('\n').toStdString();
    EXPECT_EQ(f.reciboPendente(), 0);
    EXPECT_FALSE(rawprint::JobWatcher::instance().watching(job));
    ASSERT_TRUE(testsupport::waitFor([&] { return testsupport::activeJobs("TPHOLD").isEmpty(); }, 15000));
    EXPECT_TRUE(testsupport::writeText(testsupport::heldRelease(saida), QString()));
    EXPECT_FALSE(QFile::exists(saida));
    ASSERT_TRUE(testsupport::waitFor([&] { return QFile::exists(capturado); }, 15000));
    EXPECT_EQ(pdfPageText(capturado, 1).simplified().count("Nº 000041"), 2);
    EXPECT_EQ(recibos(), 1);
}

} // namespace
