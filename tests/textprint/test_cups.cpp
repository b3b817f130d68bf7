// A RAW job through the spooler reaching a queue whose backend copies it to
// a file.  The test runs a private cupsd of its own (socket, spool and
// configuration in a scratch folder) and stops it afterwards; where that is
// not possible the tests are skipped.

#include "rawprint.h"
#include "samplejob.h"
#include "textprinttest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cups/cups.h>
#include <unistd.h>

namespace {

const char* const kQueue = "TPQ";

struct PrivateCupsd {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QProcess> cupsd;
    QString socket;
    QString output;
    QString skipReason;
};

PrivateCupsd& server()
{
    static PrivateCupsd s;
    return s;
}

bool writeText(const QString& path, const QString& text, QFile::Permissions perms = {})
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(text.toUtf8());
    f.close();
    return perms == QFile::Permissions() || f.setPermissions(perms);
}

bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(20);
    }
    return true;
}

QString startServer(PrivateCupsd& s)
{
    if (geteuid() != 0)
        return "running cupsd and adding a queue needs root";
    if (!QFile::exists("/usr/sbin/cupsd") || !QFile::exists("/usr/sbin/lpadmin"))
        return "cupsd or lpadmin is not installed";
    if (!QFile::exists("/usr/lib/cups/daemon/cups-exec"))
        return "the CUPS helper programs are missing";
    s.dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/tpcups-XXXXXX");
    if (!s.dir->isValid())
        return "no scratch folder";
    const QString d = s.dir->path();
    // The backend runs as the spooler's user: it must reach the output folder.
    QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                 | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    QDir root(d);
    for (const char* sub : {"bin/backend", "spool", "tmp", "cache", "state", "conf", "log", "out"})
        root.mkpath(sub);
    QFile::setPermissions(d + "/out", QFile::Permissions(0x7777));
    for (const char* link : {"daemon", "filter", "notifier", "cgi-bin", "monitor", "driver"})
        QFile::link(QString("/usr/lib/cups/") + link, d + "/bin/" + link);
    const QString backend = "#!/bin/sh\n"
                            "# copies the job to the path of its device URI\n"
                            "if [ $# -eq 0 ]; then echo 'direct tpfile \"Unknown\" \"Copy to a file\"'; exit 0; fi\n"
                            "out=\"${DEVICE_URI#tpfile:}\"\n"
                            "if [ -n \"$6\" ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi\n"
                            "mv \"$out.part\" \"$out\"\n";
    if (!writeText(d + "/bin/backend/tpfile", backend,
                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                       | QFile::ReadOther | QFile::ExeOther))
        return "cannot write the backend";
    s.socket = d + "/cups.sock";
    const QString conf = QString("Listen %1\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                 "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                                 "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                             .arg(s.socket);
    const QString files = QString("ServerRoot %1/conf\nServerBin %1/bin\nRequestRoot %1/spool\nTempDir %1/tmp\n"
                                  "CacheDir %1/cache\nStateDir %1/state\nErrorLog %1/log/error_log\n"
                                  "AccessLog %1/log/access_log\nPageLog %1/log/page_log\n")
                              .arg(d);
    if (!writeText(d + "/cupsd.conf", conf) || !writeText(d + "/cups-files.conf", files))
        return "cannot write the configuration";

    s.cupsd = std::make_unique<QProcess>();
    s.cupsd->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    s.cupsd->start("/usr/sbin/cupsd", {"-f", "-c", d + "/cupsd.conf", "-s", d + "/cups-files.conf"});
    if (!s.cupsd->waitForStarted(5000))
        return "cupsd did not start";
    if (!waitFor([&] { return QFile::exists(s.socket) || s.cupsd->state() != QProcess::Running; }, 5000)
        || s.cupsd->state() != QProcess::Running)
        return "cupsd did not open its socket";
    cupsSetServer(s.socket.toUtf8().constData());

    s.output = d + "/out/job.prn";
    QProcess admin;
    admin.setProcessChannelMode(QProcess::MergedChannels);
    admin.start("/usr/sbin/lpadmin", {"-h", s.socket, "-p", kQueue, "-E", "-v", "tpfile:" + s.output, "-m", "raw"});
    if (!admin.waitForFinished(10000) || admin.exitCode() != 0)
        return "lpadmin could not add the queue: " + QString::fromLocal8Bit(admin.readAll());
    return {};
}

void stopServer(PrivateCupsd& s)
{
    cupsSetServer(nullptr);
    if (s.cupsd && s.cupsd->state() != QProcess::NotRunning) {
        s.cupsd->terminate();
        if (!s.cupsd->waitForFinished(5000)) {
            s.cupsd->kill();
            s.cupsd->waitForFinished(2000);
        }
    }
    s.cupsd.reset();
    s.dir.reset();
}

class CupsQueue : public TextPrintTest {
protected:
    static void SetUpTestSuite()
    {
        PrivateCupsd& s = server();
        s.skipReason = startServer(s);
        if (!s.skipReason.isEmpty())
            stopServer(s);
    }
    static void TearDownTestSuite() { stopServer(server()); }

    void SetUp() override
    {
        TextPrintTest::SetUp();
        if (!server().skipReason.isEmpty())
            GTEST_SKIP() << server().skipReason.toStdString();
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

TEST_F(CupsQueue, QueueIsListedWithItsPort)
{
    EXPECT_TRUE(rawprint::printerNames().contains(kQueue));
    EXPECT_EQ(rawprint::printerPort(kQueue), "tpfile:" + server().output);
    EXPECT_EQ(rawprint::printerPort("NO-SUCH-QUEUE"), QString());
    // A job without a port takes the current printer's.
    tp.PortaComunicacao.clear();
    ASSERT_TRUE(tp.Abrir());
    EXPECT_EQ(tp.PortaComunicacao, "tpfile:" + server().output);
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

TEST_F(CupsQueue, UnknownQueueIsReported)
{
    rawprint::setCurrentPrinter("NO-SUCH-QUEUE");
    tp.UsaGerenciadorImpr = true;
    ASSERT_TRUE(tp.Abrir());
    tp.ImpF(1, 1, "x");
    ASSERT_TRUE(tp.Fechar());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().startsWith("Error ")) << errors.first().toStdString();
}

} // namespace
