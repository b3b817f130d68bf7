// A RAW job through the spooler reaching a queue whose backend copies it to
// a file.  The test runs a private cupsd of its own (socket, spool and
// configuration in a scratch folder) and stops it afterwards; where that is
// not possible the tests are skipped.

#include "cupsfilas.h"
#include "dfmprogr.h"
#include "dfmsetup.h"
#include "privatecupsd.h"
#include "rawprint.h"
#include "samplejob.h"
#include "textprinttest.h"

#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QPushButton>

namespace {

using namespace testsupport;
using namespace sample;

class CupsQueue : public TextPrintTest {
protected:
    static void SetUpTestSuite() { testsupport::startSuiteServer(); }
    static void TearDownTestSuite() { testsupport::stopSuiteServer(); }

    void SetUp() override
    {
        TextPrintTest::SetUp();
        OS_SKIP_WITHOUT_SPOOLER();
        QFile::remove(server().output);
        rawprint::setCurrentPrinter(kQueue);
    }
    void TearDown() override
    {
        rawprint::setCurrentPrinter(QString());
        TextPrintTest::TearDown();
    }
    // What the backend wrote, once it is there.
    QByteArray received()
    {
        waitFor([] { return QFile::exists(server().output); }, 10000);
        return readFile(server().output);
    }
};

TEST_F(CupsQueue, QueueIsListedWithoutAPort)
{
    EXPECT_TRUE(rawprint::printerNames().contains(kQueue));
    // Its device address belongs to the spooler: it is no port of ours.
    EXPECT_EQ(rawprint::printerPort(kQueue), QString());
    EXPECT_EQ(rawprint::printerPort("NO-SUCH-QUEUE"), QString());
}

// A port routed to the queue: the set-up's choice, the settings file's
// binding, or an empty port with the queue as the current printer.  The
// job arrives as the spooler path sends it; no device is touched.
TEST_F(CupsQueue, RoutedPortReachesTheQueueByteExact)
{
    const QString dev = dir.file("dev");
    ASSERT_TRUE(QDir().mkpath(dev));
    rawprint::setDeviceFolder(dev);
    const QString ini = dir.file("Banco.ini");
    const struct {
        const char* name;
        const char* port;
        const char* settings; // the settings file's text
        const char* chosen;   // queue chosen in the set-up
    } cases[] = {
        {"binding", "LPT1", "[IMPRESSORAS]\nLPT1=TPQ\n", ""},
        {"binding in lower case with colon", "lpt1:", "[impressoras]\nLPT1=TPQ\n", ""},
        {"PRN takes LPT1's binding", "PRN", "[IMPRESSORAS]\nLPT1=TPQ\n", ""},
        {"serial port", "COM2", "[IMPRESSORAS]\nCOM2=TPQ\nLPT1=NO-SUCH-QUEUE\n", ""},
        {"set-up choice over a binding", "LPT1", "[IMPRESSORAS]\nLPT1=NO-SUCH-QUEUE\n", "TPQ"},
        {"set-up choice, no binding", "LPT3", "", "TPQ"},
        {"empty port, current printer", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(server().output);
        errors.clear();
        ASSERT_TRUE(writeText(ini, QString::fromUtf8(c.settings)));
        rawprint::setSettingsFile(ini);
        rawprint::chooseQueue(QString::fromUtf8(c.chosen));
        tp.PortaComunicacao = c.port;
        ASSERT_TRUE(tp.Abrir());
        EXPECT_EQ(tp.PortaComunicacao, QString::fromUtf8(c.port)); // an empty port stays empty
        placeSample(tp);
        ASSERT_TRUE(tp.Fechar());
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_EQ(received().toHex(' '), sampleJob(kEpson, "\n\r").toHex(' '));
        EXPECT_TRUE(QDir(dev).isEmpty());
    }
}

TEST_F(CupsQueue, BindingToAnUnknownQueueIsReported)
{
    const QString ini = dir.file("Banco.ini");
    ASSERT_TRUE(writeText(ini, "[IMPRESSORAS]\nLPT1=NO-SUCH-QUEUE\n"));
    rawprint::setSettingsFile(ini);
    rawprint::setDeviceFolder(dir.file("dev"));
    tp.PortaComunicacao = "LPT1";
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "x");
    ASSERT_TRUE(tp.Fechar());
    EXPECT_EQ(errors, QStringList{"A fila de impressão \"NO-SUCH-QUEUE\" não existe neste computador."});
}

// What keeps a queue from taking a job is said in Portuguese, naming the
// queue: no such queue, a queue refusing jobs (with its reason), no print
// server at all.  Nothing is printed.
TEST_F(CupsQueue, SpoolerRefusalsAreToldInPortuguese)
{
    const QString noServer = dir.file("no-cupsd.sock");
    const struct {
        const char* name;
        const char* queue;
        const char* rejectReason; // the queue refuses jobs with this reason
        bool serverDown;
        const char* message;
    } cases[] = {
        {"no such queue", "MATRIX", nullptr, false, "A fila de impressão \"MATRIX\" não existe neste computador."},
        {"refusing queue", kQueue, "Sem formulário contínuo", false,
         "A fila de impressão \"TPQ\" não está aceitando trabalhos: Sem formulário contínuo."},
        {"no print server", kQueue, nullptr, true,
         "O serviço de impressão (CUPS) não está funcionando neste computador (fila \"TPQ\")."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        if (c.rejectReason)
            ASSERT_TRUE(cupsAdmin("/usr/sbin/cupsreject", {"-r", c.rejectReason, kQueue}));
        if (c.serverDown)
            cupsSetServer(noServer.toUtf8().constData());
        rawprint::setCurrentPrinter(c.queue);
        tp.UsaGerenciadorImpr = true;
        ASSERT_TRUE(tp.Abrir());
        tp.ImpF(1, 1, "x");
        ASSERT_TRUE(tp.Fechar());
        cupsSetServer(server().socket.toUtf8().constData());
        if (c.rejectReason)
            ASSERT_TRUE(cupsAdmin("/usr/sbin/cupsaccept", {kQueue}));
        EXPECT_EQ(errors, QStringList{QString::fromUtf8(c.message)});
        EXPECT_FALSE(QFile::exists(server().output));
    }
}

// The set-up's port entry shows a binding that cannot print.
TEST_F(CupsQueue, SetupShowsABindingThatCannotPrint)
{
    const QString ini = dir.file("Banco.ini");
    rawprint::setSettingsFile(ini);
    rawprint::setDeviceFolder(dir.file("dev"));
    const struct {
        const char* settings;
        bool refusing;
        const char* entry;
    } cases[] = {
        {"[IMPRESSORAS]\nLPT1=TPQ\n", false, "Porta LPT1 (fila TPQ)"},
        {"[IMPRESSORAS]\nLPT1=MATRIX\n", false, "Porta LPT1 (fila MATRIX: não existe)"},
        {"[IMPRESSORAS]\nLPT1=TPQ\n", true, "Porta LPT1 (fila TPQ: não aceita trabalhos)"},
        {"", false, "Porta LPT1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        ASSERT_TRUE(writeText(ini, QString::fromUtf8(c.settings)));
        if (c.refusing)
            ASSERT_TRUE(cupsAdmin("/usr/sbin/cupsreject", {kQueue}));
        tp.PortaComunicacao = "LPT1";
        ASSERT_TRUE(tp.Abrir());
        QString entry;
        dlg::queueModal([&](QDialog* d) {
            auto* f = qobject_cast<TDFMsetup*>(d);
            ASSERT_NE(f, nullptr);
            entry = f->IMPRESSORAS->itemText(0);
            f->OK->click();
        });
        tp.Setup();
        tp.Abortar();
        if (c.refusing)
            ASSERT_TRUE(cupsAdmin("/usr/sbin/cupsaccept", {kQueue}));
        EXPECT_EQ(entry, QString::fromUtf8(c.entry));
    }
}

// A job the spooler took is followed: a backend that fails and a queue
// stopped with a reason are each told with the queue's own reason, for the
// raw and the graphic models.  The job of a stopped queue stays there and
// prints once the queue is started again.
TEST_F(CupsQueue, JobsThatDoNotPrintAreReportedWithTheQueuesReason)
{
    ASSERT_TRUE(addFailingQueue("TPFAIL", "Impressora sem comunicação"));
    const struct {
        const char* name;
        TModelo modelo;
    } models[] = {{"raw", TModelo::Epson}, {"graphic", TModelo::Grafico}};
    for (const auto& m : models) {
        SCOPED_TRACE(m.name);
        tp.Impressora = m.modelo;
        tp.UsaGerenciadorImpr = m.modelo != TModelo::Grafico;

        errors.clear();
        rawprint::setCurrentPrinter("TPFAIL");
        ASSERT_TRUE(tp.Abrir());
        placeSample(tp);
        ASSERT_TRUE(tp.Fechar());
        EXPECT_EQ(errors, QStringList{"A impressão na fila \"TPFAIL\" falhou: Impressora sem comunicação."});

        errors.clear();
        QFile::remove(server().output);
        rawprint::setCurrentPrinter(kQueue);
        ASSERT_TRUE(cupsAdmin("/usr/sbin/cupsdisable", {"-r", "Papel atolado", kQueue}));
        ASSERT_TRUE(tp.Abrir());
        placeSample(tp);
        ASSERT_TRUE(tp.Fechar());
        EXPECT_EQ(errors, QStringList{"A fila de impressão \"TPQ\" está parada: Papel atolado.\n"
                                      "O trabalho ficou na fila e será impresso quando ela for reativada."});
        ASSERT_TRUE(cupsAdmin("/usr/sbin/cupsenable", {kQueue}));
        const QByteArray out = received();
        if (m.modelo == TModelo::Grafico)
            EXPECT_TRUE(out.startsWith("%PDF"));
        else
            EXPECT_EQ(out.toHex(' '), sampleJob(kEpson, "\n\r").toHex(' '));
    }
}

// The queue still prints the job the run handed over, and the run follows
// it (for up to 30 s): Cancel in the progress window, confirmed, ends that
// wait at once and nothing is told; the job stays with the spooler and
// prints.  The raw and the graphic models alike.
TEST_F(CupsQueue, CancelWhileTheSpoolerPrintsEndsTheWaitWithoutAMessage)
{
    const QString output = server().dir->path() + "/out/held.prn";
    ASSERT_TRUE(addHoldingQueue("TPHOLD", output));
    auto progressCancel = []() -> QAbstractButton* {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<TDFMProgr*>(w);
            if (form && form->isVisible())
                return form->SpeedButton1;
        }
        return nullptr;
    };
    const struct {
        const char* name;
        TModelo modelo;
    } models[] = {{"raw", TModelo::Epson}, {"graphic", TModelo::Grafico}};
    for (const auto& m : models) {
        SCOPED_TRACE(m.name);
        QFile::remove(output);
        QFile::remove(heldRelease(output));
        errors.clear();
        dlg::resetScript();
        tp.Impressora = m.modelo;
        tp.UsaGerenciadorImpr = m.modelo != TModelo::Grafico;
        rawprint::setCurrentPrinter("TPHOLD");
        ASSERT_TRUE(tp.Abrir());
        placeSample(tp);
        dlg::queueAnswer(dlg::IDYES); // "Deseja realmente Cancelar ?"
        CancelWhilePrinting user("TPHOLD", progressCancel);
        tp.Fechar();
        ASSERT_TRUE(user.clicked()) << "the progress window was gone while the spooler printed";
        EXPECT_LT(user.msSinceClick(), 15000) << "the wait went on after Cancel";
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        EXPECT_EQ(boxTexts(), QStringList{"Deseja realmente Cancelar ?"});
        bool queued = false;
        for (const ActiveJob& j : activeJobs("TPHOLD"))
            queued = queued || j.id == user.job();
        EXPECT_TRUE(queued);

        ASSERT_TRUE(releaseHeldJobs("TPHOLD", output));
        const QByteArray out = readFile(output);
        if (m.modelo == TModelo::Grafico)
            EXPECT_TRUE(out.startsWith("%PDF"));
        else
            EXPECT_EQ(out.toHex(' '), sampleJob(kEpson, "\n\r").toHex(' '));
    }
}

// A job the queue has not completed when the wait for it ends is not
// printed: the run says it is still in the queue, with the reason, and the
// job is followed on.  A queue that then completes it says nothing more;
// one that then fails it (the printer switched off halfway) is told, naming
// the job and the queue's reason.  The raw and the graphic models alike.
TEST_F(CupsQueue, JobStillInTheQueueWhenTheWaitEndsIsToldAndFollowedOn)
{
    ShortFollow shortWait;
    const QString completes = server().dir->path() + "/out/completa.prn";
    const QString fails = server().dir->path() + "/out/desliga.prn";
    ASSERT_TRUE(addHoldingQueue("TPHOLD", completes));
    ASSERT_TRUE(addHoldingFailingQueue("TPDESLIGA", fails, "Impressora desligada durante a impressão"));
    const struct {
        const char* name;
        TModelo modelo;
        const char* queue;
        const QString& output;
        bool printed;
    } cases[] = {{"raw, completed", TModelo::Epson, "TPHOLD", completes, true},
                 {"raw, failed", TModelo::Epson, "TPDESLIGA", fails, false},
                 {"graphic, completed", TModelo::Grafico, "TPHOLD", completes, true},
                 {"graphic, failed", TModelo::Grafico, "TPDESLIGA", fails, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(c.output);
        QFile::remove(heldRelease(c.output));
        errors.clear();
        dlg::resetScript();
        tp.Impressora = c.modelo;
        tp.UsaGerenciadorImpr = c.modelo != TModelo::Grafico;
        tp.TitulodoRelatorio = "Ordem 00000042";
        rawprint::setCurrentPrinter(c.queue);
        const int before = newestJob(c.queue);
        ASSERT_TRUE(tp.Abrir());
        placeSample(tp);
        tp.Fechar();
        const int job = newestJob(c.queue);
        ASSERT_GT(job, before);
        ASSERT_EQ(errors.size(), 1);
        const QString told = errors.first();
        EXPECT_TRUE(told.startsWith(QString("O trabalho ainda está na fila de impressão \"%1\", motivo: ").arg(c.queue)))
            << told.toStdString();
        EXPECT_TRUE(told.endsWith(".\nEle ainda não foi impresso; se falhar, você será avisado."))
            << told.toStdString();
        EXPECT_TRUE(rawprint::JobWatcher::instance().watching(job));
        EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('\n').toStdString();

        ASSERT_TRUE(writeText(heldRelease(c.output), QString()));
        ASSERT_TRUE(watcherLetGo(job));
        EXPECT_EQ(errors.size(), 1);
        if (c.printed) {
            EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join('\n').toStdString();
            EXPECT_TRUE(QFile::exists(c.output));
        } else {
            EXPECT_EQ(boxTexts(),
                      QStringList{QString("O trabalho \"Ordem 00000042\" (nº %1) não foi impresso.\n"
                                          "A impressão na fila \"TPDESLIGA\" falhou: "
                                          "Impressora desligada durante a impressão.")
                                      .arg(job)});
        }
    }
}

// A file handed to a queue (the term's PDF) is followed the same way.
TEST_F(CupsQueue, FileHandedToAQueueIsFollowed)
{
    ASSERT_TRUE(addFailingQueue("TPFAIL", "Impressora sem comunicação"));
    const QString file = dir.file("doc.txt");
    ASSERT_TRUE(writeText(file, "termo\n"));
    QString error;
    EXPECT_GT(rawprint::printFile(kQueue, file, "doc", &error), 0) << error.toStdString();
    EXPECT_EQ(received(), "termo\n");
    EXPECT_EQ(rawprint::printFile("TPFAIL", file, "doc", &error), 0);
    EXPECT_EQ(error, "A impressão na fila \"TPFAIL\" falhou: Impressora sem comunicação.");
    EXPECT_EQ(rawprint::printFile("MATRIX", file, "doc", &error), 0);
    EXPECT_EQ(error, "A fila de impressão \"MATRIX\" não existe neste computador.");
    // A class of queues is a queue too.
    ASSERT_TRUE(cupsAdmin("/usr/sbin/lpadmin", {"-p", kQueue, "-c", "TPCLASSE"}));
    ASSERT_TRUE(cupsAdmin("/usr/sbin/cupsenable", {"TPCLASSE"}));
    ASSERT_TRUE(cupsAdmin("/usr/sbin/cupsaccept", {"TPCLASSE"}));
    QFile::remove(server().output);
    EXPECT_EQ(rawprint::queueProblem("TPCLASSE"), QString());
    EXPECT_GT(rawprint::printFile("TPCLASSE", file, "doc", &error), 0) << error.toStdString();
    EXPECT_EQ(received(), "termo\n");
}

// The queue chosen once in the set-up form takes this job and every later
// one, from any component; choosing the port entry gives the ports back.
TEST_F(CupsQueue, QueueChosenInTheSetupTakesLaterJobs)
{
    rawprint::setDeviceFolder(dir.file("dev"));
    rawprint::setCurrentPrinter(QString());
    tp.PortaComunicacao = "LPT1";
    ASSERT_TRUE(tp.Abrir());
    placeSample(tp);
    dlg::queueModal([](QDialog* d) {
        auto* f = qobject_cast<TDFMsetup*>(d);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->IMPRESSORAS->itemText(0), "Porta LPT1");
        EXPECT_EQ(f->IMPRESSORAS->currentIndex(), 0);
        const int i = f->IMPRESSORAS->findText(kQueue);
        ASSERT_GT(i, 0);
        f->IMPRESSORAS->setFocus();
        f->IMPRESSORAS->setCurrentIndex(i);
        f->OK->click();
    });
    ASSERT_TRUE(tp.Setup());
    EXPECT_EQ(tp.PortaComunicacao, "LPT1");
    ASSERT_TRUE(tp.Fechar());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(received().toHex(' '), sampleJob(kEpson, "\n\r").toHex(' '));

    // Another form's component, port LPT1 as designed.
    QFile::remove(server().output);
    TTextPrint other;
    other.OnErro = [this](TTextPrint*, const QString& m) { errors << m; };
    ASSERT_TRUE(other.Abrir());
    placeSample(other);
    ASSERT_TRUE(other.Fechar());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(received().toHex(' '), sampleJob(kEpson, "\n\r").toHex(' '));

    // Back to the port: it has no device here.
    ASSERT_TRUE(tp.Abrir());
    dlg::queueModal([](QDialog* d) {
        auto* f = qobject_cast<TDFMsetup*>(d);
        EXPECT_EQ(f->IMPRESSORAS->currentText(), kQueue);
        f->IMPRESSORAS->setCurrentIndex(0);
        f->OK->click();
    });
    ASSERT_TRUE(tp.Setup());
    EXPECT_EQ(rawprint::chosenQueue(), QString());
    tp.Abortar();
}

struct SpoolCase {
    const char* name;
    TModelo modelo;
    const sample::ModelBytes* bytes;
};
void PrintTo(const SpoolCase& c, std::ostream* os) { *os << c.name; }

class CupsModels : public CupsQueue, public ::testing::WithParamInterface<SpoolCase> {};

TEST_P(CupsModels, RawJobReachesTheQueueByteExact)
{
    tp.UsaGerenciadorImpr = true;
    tp.Impressora = GetParam().modelo;
    tp.TitulodoRelatorio = "Ordem 00000042";
    ASSERT_TRUE(tp.ImpressoraPersonalizada.setAvancaSextos("1 6"));
    ASSERT_TRUE(tp.ImpressoraPersonalizada.setReset("9 9"));
    ASSERT_TRUE(tp.ImpressoraPersonalizada.setNegrito("200 201"));
    ASSERT_TRUE(tp.ImpressoraPersonalizada.setSaltoPagina("12 12"));
    ASSERT_TRUE(tp.Abrir());
    sample::placeSample(tp);
    ASSERT_TRUE(tp.Fechar());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(received().toHex(' '), sample::sampleJob(*GetParam().bytes, "\n\r").toHex(' '));
}

const SpoolCase kSpoolModels[] = {
    {"Epson", TModelo::Epson, &sample::kEpson},
    {"Rima", TModelo::Rima, &sample::kRima},
    {"HP", TModelo::HP, &sample::kHp},
    {"Personalizado", TModelo::Personalizado, &sample::kCustom},
};
INSTANTIATE_TEST_SUITE_P(TextPrint, CupsModels, ::testing::ValuesIn(kSpoolModels),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CupsQueue, GraphicModelPrintsThroughTheQueue)
{
    tp.Impressora = TModelo::Grafico;
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "Gráfico");
    tp.Box(2, 1, 5, 20, false);
    ASSERT_TRUE(tp.Fechar());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(received().startsWith("%PDF"));
}

TEST_F(CupsQueue, GraphicModelRefusedByTheQueueIsReported)
{
    auto admin = [](const char* program) {
        QProcess p;
        p.start(program, {"-h", server().socket, kQueue});
        return p.waitForFinished(10000) && p.exitCode() == 0;
    };
    ASSERT_TRUE(admin("/usr/sbin/cupsreject"));
    tp.Impressora = TModelo::Grafico;
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "Gráfico");
    ASSERT_TRUE(tp.Fechar());
    ASSERT_TRUE(admin("/usr/sbin/cupsaccept"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith("A fila de impressão \"TPQ\" não aceitou o trabalho: "))
        << errors.first().toStdString();
    EXPECT_FALSE(QFile::exists(server().output));
}


} // namespace
