// Reports printed on a laser printer through the spooler: a free receipt sent
// to a private cupsd whose queue captures the job, and a queue that refuses
// jobs, reported with the spooler's reason.

#include "cupsfilas.h"
#include "privatecupsd.h"
#include "reciboavulso.h"
#include "termo.h"
#include "relatorioteste.h"

#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QToolButton>

namespace {

// One private cupsd serves the whole suite. When it fails to start, or lpadmin cannot make kQueue
// the default, the reason is stored and the server stopped, and each test then skips in SetUp.
class ImpressoraLaser : public RelatorioTeste {
protected:
    static void SetUpTestSuite()
    {
        testsupport::PrivateCupsd& s = testsupport::server();
        s.skipReason = testsupport::startServer(s);
        // lpadmin -d sets the default destination, which is where the forms print.
        if (s.skipReason.isEmpty() && !admin("/usr/sbin/lpadmin", {"-d", testsupport::kQueue}))
            s.skipReason = "lpadmin could not make the queue the default printer";
        if (!s.skipReason.isEmpty())
            testsupport::stopServer(s);
    }
    static void TearDownTestSuite() { testsupport::stopServer(testsupport::server()); }
    void SetUp() override
    {
        RelatorioTeste::SetUp();
        OS_SKIP_WITHOUT_SPOOLER();
        // No stand-in file: the runs go to the printer.
        relatorio::DefineObservador({});
        // Restarts the receipt sequence at 40 for each test.
        sql("alter sequence RECIBO_CONT restart with 40");
    }
    void TearDown() override
    {
        // Only when the server runs. This puts the queue back to accepting after a test that left
        // it rejecting.
        if (testsupport::server().skipReason.isEmpty())
            admin("/usr/sbin/cupsaccept", {testsupport::kQueue});
        RelatorioTeste::TearDown();
    }
    // "-h" with the private socket comes before the arguments, so the tool talks to this cupsd. It
    // succeeds only on exit code 0 within 10 s, and its merged output is not read.
    static bool admin(const QString& program, QStringList args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, QStringList{"-h", testsupport::server().socket} + args);
        return p.waitForFinished(10000) && p.exitCode() == 0;
    }
    static int recibos() { return valor("select count(*) from RECIBO").toInt(); }
};

TEST_F(ImpressoraLaser, ReceiptReachesTheQueueOrTheRefusalIsReported)
{
    const QString capturado = testsupport::server().output;
    const QString recusa = QStringLiteral("A fila de impressão \"%1\" não aceitou o trabalho: ")
                               .arg(QString::fromLatin1(testsupport::kQueue));
    const struct {
        const char* nome;
        bool aceita;
    } casos[] = {{"accepting", true}, {"rejecting", false}, {"accepting again", true}};
    int emitidos = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(admin(c.aceita ? "/usr/sbin/cupsaccept" : "/usr/sbin/cupsreject", {testsupport::kQueue}));
        // Removed first, so a capture that appears can only come from this case's job.
        QFile::remove(capturado);
        const QList<int> trabalhosAntes = testsupport::queueJobs();
        dlg::resetScript();
        TFrmReciboAvulso f;
        f.show();
        const int codigo = f.codigo();
        f.edCliente->setFocus();
        QTest::keyClicks(f.edCliente, "JOÃO PEREIRA");
        QTest::keyClicks(f.edValor, "1,00");
        QTest::keyClicks(f.edHistorico, "CONSERTO DE RADIO");
        f.SbImprime->click();
        // Stored either way: the receipt is issued before it is printed.
        EXPECT_EQ(recibos(), ++emitidos);
        if (c.aceita) {
            EXPECT_TRUE(textosMensagens().isEmpty()) << textosMensagens().join('\n').toStdString();
            ASSERT_TRUE(testsupport::waitFor([&] { return QFile::exists(capturado); }, 15000));
            EXPECT_EQ(testsupport::queueJobs().size(), trabalhosAntes.size() + 1); // one job, kept in the list
            EXPECT_EQ(pdfPageCount(capturado), 1);
            const QString t = pdfPageText(capturado, 1).simplified();
            // Both copies on the page carry the title, the number padded to six digits and the
            // amount's words, which keep their trailing space.
            EXPECT_EQ(t.count("RECIBO"), 2);
            EXPECT_EQ(t.count(QStringLiteral("Nº %1").arg(codigo, 6, 10, QLatin1Char('0'))), 2);
            EXPECT_EQ(t.count("(UM REAL )"), 2);
            EXPECT_TRUE(t.contains("JOÃO PEREIRA"));
        } else {
            const QStringList m = textosMensagens();
            ASSERT_EQ(m.size(), 1);
            EXPECT_TRUE(m.first().startsWith(recusa)) << m.first().toStdString();
            EXPECT_TRUE(m.first().endsWith("\nImprima novamente.")) << m.first().toStdString();
            // The message must be at least 20 characters longer than the prefix, so the spooler's
            // reason is not empty.
            EXPECT_GT(m.first().size(), recusa.size() + 20); // the spooler's reason is there
            // the queue holds no job of it, so nothing will be printed
            EXPECT_EQ(testsupport::queueJobs(), trabalhosAntes);
            EXPECT_FALSE(QFile::exists(capturado));
        }
    }
}

// The discharge term made printable by the office suite and sent to the
// default queue.
TEST_F(ImpressoraLaser, TermPrintsThroughTheOfficeSuite)
{
    if (ProgramaSuiteEscritorio().isEmpty())
        GTEST_SKIP() << "the office suite (soffice) is not installed";
    sql("insert into CLIENTE (CLIENTE, NOMECLI, CNPJCPFCLI) values (5, 'JOSÉ DA SILVA', '123.456.789-09')");
    sql("insert into ORDEM (ORDEM, CLIENTE, APARELHO, MARCA, MODELO, SSN, NNFISCAL) "
        "values (123, 5, 'TELEVISOR', 'SAMSUNG', 'UN40', 'SSN55', 4321)");
    DefineModeloTermo(dir.file("Docs/Doc001.odt"));
    CaminhoDoc = dir.file("termos");
    const QString capturado = testsupport::server().output;
    QFile::remove(capturado);
    {
        TFrmTermo f;
        f.show();
        f.edOrdem->setText("00000123");
        for (auto [campo, texto] : {std::pair{f.edProcesso, "PROC-1"}, std::pair{f.edKit, "KIT A"},
                                    std::pair{f.edSerie, "SER99"}, std::pair{f.edNfiscal, "NF777"}}) {
            campo->setFocus();
            QTest::keyClicks(campo, texto);
        }
        f.SbImprime->click();
        EXPECT_TRUE(f.SbImprime->isEnabled());
        EXPECT_TRUE(textosMensagens().isEmpty()) << textosMensagens().join('\n').toStdString();

        // A queue that takes no jobs: the spooler's reason, never a success.
        ASSERT_TRUE(testsupport::waitFor([&] { return QFile::exists(capturado); }, 15000));
        // The first job's capture is moved aside so the refused print is judged alone. It is then
        // moved back and its first page checked after the form is gone.
        ASSERT_TRUE(QFile::rename(capturado, capturado + ".1"));
        ASSERT_TRUE(admin("/usr/sbin/cupsreject", {testsupport::kQueue}));
        f.SbImprime->click();
        const QStringList m = textosMensagens();
        ASSERT_EQ(m.size(), 1);
        // The document is saved under CaminhoDoc as the order number padded to eight digits, and
        // the message names that file and the queue.
        EXPECT_TRUE(m.first().startsWith("Falha ao imprimir o documento " + dir.file("termos/00000123.odt") + "\n"
                                         + "A fila de impressão \"TPQ\" não aceitou o trabalho: "))
            << m.first().toStdString();
        ASSERT_TRUE(QFile::rename(capturado + ".1", capturado));
    }
    // Cleared before the assertions below, so an early return from a failed ASSERT cannot leave
    // these settings to later tests.
    DefineModeloTermo({});
    CaminhoDoc.clear();
    ASSERT_GE(pdfPageCount(capturado), 1) << "the queue got no PDF";
    const QString t = pdfPageText(capturado, 1).simplified();
    EXPECT_TRUE(t.contains("JOSÉ DA SILVA")) << t.toStdString();
    EXPECT_TRUE(t.contains("Processo: PROC-1")) << t.toStdString();
}

// A term whose job the queue still holds when the wait ends: not printed
// yet, told so (no failure), and the job followed on until it prints.
TEST_F(ImpressoraLaser, TermStillInTheQueueIsToldAsNotPrintedYet)
{
    if (ProgramaSuiteEscritorio().isEmpty())
        GTEST_SKIP() << "the office suite (soffice) is not installed";
    testsupport::ShortFollow esperaCurta;
    const QString saida = testsupport::server().dir->path() + "/out/termo-retido.prn";
    QFile::remove(saida);
    QFile::remove(testsupport::heldRelease(saida));
    // TPHOLD writes to saida, and the test makes it the default so the term goes there and stays
    // held.
    ASSERT_TRUE(testsupport::addHoldingQueue("TPHOLD", saida));
    ASSERT_TRUE(admin("/usr/sbin/lpadmin", {"-d", "TPHOLD"}));
    sql("insert into CLIENTE (CLIENTE, NOMECLI, CNPJCPFCLI) values (5, 'JOSÉ DA SILVA', '123.456.789-09')");
    sql("insert into ORDEM (ORDEM, CLIENTE, APARELHO, MARCA, MODELO, SSN, NNFISCAL) "
        "values (123, 5, 'TELEVISOR', 'SAMSUNG', 'UN40', 'SSN55', 4321)");
    DefineModeloTermo(dir.file("Docs/Doc001.odt"));
    CaminhoDoc = dir.file("termos");
    {
        TFrmTermo f;
        f.show();
        f.edOrdem->setText("00000123");
        for (auto [campo, texto] : {std::pair{f.edProcesso, "PROC-1"}, std::pair{f.edKit, "KIT A"},
                                    std::pair{f.edSerie, "SER99"}, std::pair{f.edNfiscal, "NF777"}}) {
            campo->setFocus();
            QTest::keyClicks(campo, texto);
        }
        f.SbImprime->click();
    }
    DefineModeloTermo({});
    CaminhoDoc.clear();
    // The default goes back to kQueue before any ASSERT can return early.
    ASSERT_TRUE(admin("/usr/sbin/lpadmin", {"-d", testsupport::kQueue}));
    const QStringList m = textosMensagens();
    ASSERT_EQ(m.size(), 1);
    EXPECT_TRUE(m.first().startsWith("O documento " + dir.file("termos/00000123.odt") + " ainda não foi impresso.\n"
                                     + "O trabalho ainda está na fila de impressão \"TPHOLD\", motivo: "))
        << m.first().toStdString();
    const int job = testsupport::newestJob("TPHOLD");
    // After the release file at heldRelease(saida) is written and watcherLetGo(job) succeeds, no
    // second message may appear, and the held job's output must have a page.
    ASSERT_TRUE(testsupport::writeText(testsupport::heldRelease(saida), QString()));
    ASSERT_TRUE(testsupport::watcherLetGo(job));
    EXPECT_EQ(textosMensagens().size(), 1);
    EXPECT_GE(pdfPageCount(saida), 1);
}

} // namespace
