// Port names: only an existing character device is opened, never a file
// created or truncated in its place.  The devices live in a folder of the
// test's own; a pseudo-terminal stands in for a printer on a port.

#include "output.h"
#include "rawprint.h"
#include "samplejob.h"
#include "textprinttest.h"

#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

using namespace sample;

// Fixture whose SetUp makes a `dev` folder inside the scratch directory and hands it to
// rawprint::setDeviceFolder. Each test then expects port names to resolve to files under that
// folder, such as dev + "/lp0".
class Ports : public TextPrintTest {
protected:
    void SetUp() override
    {
        // The base fixture's SetUp runs first, before `dir.file` is used to name the device
        // folder.
        TextPrintTest::SetUp();
        dev = dir.file("dev");
        ASSERT_TRUE(QDir().mkpath(dev));
        rawprint::setDeviceFolder(dev);
    }
    // QDir::System is included so that device nodes, fifos and sockets are listed too. The tests
    // use this list to show that nothing was created in the device folder.
    QStringList devFiles() const { return QDir(dev).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System); }
    QString dev;
};

// From the preview its "Configuração" is at hand; printed without one, the
// settings file (named when the program has one) is the way out.
QString missing(const QString& port, const QString& device, bool fromPreview = false, const QString& ini = {})
{
    // Builds the expected message. The head names the port as the message spells it and the device
    // path it maps to. For example, missing("LPT1", dev + "/lp0") starts "Erro #03 - A porta LPT1
    // não existe neste computador (<dev>/lp0).".
    const QString head = "Erro #03 - A porta " + port + " não existe neste computador (" + device + ").\n";
    // The preview form points to "Configuração" and never quotes the settings file, even when
    // `ini` is given.
    if (fromPreview)
        return head + "Para imprimir numa fila de impressão, escolha a impressora em \"Configuração\" na "
                      "visualização, ou ligue a porta a uma fila no arquivo de configuração: seção [IMPRESSORAS], "
            + port + "=nome da fila.";
    // The settings file name is inserted, with a leading space, only when `ini` is non-empty;
    // otherwise the sentence runs straight on to the colon.
    return head + "Para imprimir numa fila de impressão, ligue a porta a uma fila no arquivo de configuração"
        + (ini.isEmpty() ? QString() : " " + ini) + ": seção [IMPRESSORAS], " + port + "=nome da fila.";
}

TEST_F(Ports, PortWithoutADeviceIsReportedAndNothingIsWritten)
{
    // Each case gives the port as set, the name the message uses, and the device file it maps to.
    // For example, "lpt2:" is reported as LPT2 on lp1, COM3 goes to ttyS2, and PRN goes to lp0
    // like LPT1.
    const struct {
        const char* port;
        const char* name; // as the message names it
        const char* device;
    } cases[] = {
        {"LPT1", "LPT1", "lp0"},
        {"lpt2:", "LPT2", "lp1"},
        {"PRN", "PRN", "lp0"},
        {"COM3", "COM3", "ttyS2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        // Cleared on every round, so each case must produce exactly one message.
        errors.clear();
        tp.PortaComunicacao = c.port;
        // Opening succeeds with no device present; the missing device is reported only at Fechar,
        // which still returns true.
        ASSERT_TRUE(tp.Abrir());
        placeSample(tp);
        EXPECT_TRUE(tp.Fechar());
        EXPECT_EQ(errors, QStringList{missing(c.name, dev + "/" + c.device)});
        // An empty folder shows that no file was created where the device should be; the stream
        // prints whatever was left behind.
        EXPECT_TRUE(devFiles().isEmpty()) << devFiles().join(' ').toStdString();
    }
    // Nothing anywhere else either: the scratch folder holds only the
    // device folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"dev"});
}

TEST_F(Ports, MissingPortNamesTheWayOutAtHand)
{
    // The settings file is named but never created; the message only quotes its path.
    const QString ini = dir.file("Banco.ini");
    rawprint::setSettingsFile(ini);
    tp.PortaComunicacao = "LPT1";
    ASSERT_TRUE(tp.Abrir());
    placeSample(tp);
    EXPECT_TRUE(tp.Fechar());
    EXPECT_EQ(errors, QStringList{missing("LPT1", dev + "/lp0", false, ini)});

    // Printed from the preview.
    errors.clear();
    // With Preview on, Fechar opens a modal dialog. The queued handler clicks IMPRIMIR and then
    // rejects the dialog so that Fechar can return. The message then takes the preview form, with
    // no settings file, even though one is still set.
    tp.OpcoesPreview.Preview = true;
    ASSERT_TRUE(tp.Abrir());
    placeSample(tp);
    dlg::queueModal([](QDialog* d) {
        auto* b = d->findChild<QPushButton*>("IMPRIMIR");
        ASSERT_NE(b, nullptr);
        b->click();
        d->reject();
    });
    EXPECT_TRUE(tp.Fechar());
    EXPECT_EQ(errors, QStringList{missing("LPT1", dev + "/lp0", true)});
}

TEST_F(Ports, PlainFileInPlaceOfADeviceIsLeftAlone)
{
    // A regular file holding an older job sits where the lp0 device would be.
    QFile old(dev + "/lp0");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("older job");
    old.close();
    tp.PortaComunicacao = "LPT1";
    ASSERT_TRUE(tp.Abrir());
    placeSample(tp);
    EXPECT_TRUE(tp.Fechar());
    EXPECT_EQ(errors, QStringList{"Erro #03 - " + dev + "/lp0 não é um dispositivo de impressora (porta LPT1); "
                                  "nada foi gravado."});
    // The unchanged contents show that the file was neither truncated nor appended to.
    EXPECT_EQ(readFile(dev + "/lp0"), "older job");
}

TEST_F(Ports, MessagesOfPortsAndFiles)
{
    // Permission is not refused to root, who runs these tests: the message
    // is checked on its own, for a device file of group lp.
    const group* lp = getgrnam("lp");
    if (!lp)
        GTEST_SKIP() << "this machine has no group lp";
    const QString device = dev + "/lp0";
    QFile f(device);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // A uid of -1 leaves the owner unchanged; only the group becomes lp.
    ASSERT_EQ(::chown(QFile::encodeName(device).constData(), uid_t(-1), lp->gr_gid), 0);
    // Each case gives the port, the device path, the errno and the message. Port devices are named
    // as devices. Plain paths name the folder (ENOENT, EACCES) or the disk (ENOSPC) and add "nada
    // foi gravado". EIO instead quotes the port and errno number 5.
    const struct {
        QString port, device;
        int code;
        QString message;
    } cases[] = {
        {"LPT1", device, EACCES,
         "Erro #03 - Sem permissão para gravar no dispositivo " + device + " (porta LPT1). "
         "O usuário precisa pertencer ao grupo lp."},
        {"com1:", "/no/such/ttyS0", EPERM,
         "Erro #03 - Sem permissão para gravar no dispositivo /no/such/ttyS0 (porta COM1)."},
        {"LPT1", device, EIO, "Erro #03 - I/O LPT1 5: falha de comunicação com a impressora"},
        {"/tmp/x/out.prn", "/tmp/x/out.prn", ENOENT, "Erro #03 - I/O /tmp/x/out.prn 2: /tmp/x não existe; nada foi gravado."},
        {"/loja/Ordem.PRN", "/loja/Ordem.PRN", EACCES,
         "Erro #03 - I/O /loja/Ordem.PRN 13: sem permissão para gravar em /loja; nada foi gravado."},
        {"/loja/Ordem.PRN", "/loja/Ordem.PRN", ENOSPC, "Erro #03 - I/O /loja/Ordem.PRN 28: não há espaço no disco; nada foi gravado."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(textprint::portErrorMessage(c.port, c.device, c.code), c.message) << c.port.toStdString();
}

// A pseudo-terminal in raw mode: what the port is sent arrives unchanged.
struct Terminal {
    // The master side is read by the test; `slave` is the path that the port's link points to.
    int master = -1;
    QString slave;
    bool open()
    {
        // O_NOCTTY keeps the pseudo-terminal from becoming the test process's controlling
        // terminal.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
            return false;
        slave = QString::fromLocal8Bit(ptsname(master));
        const int fd = ::open(slave.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        if (fd < 0)
            return false;
        termios t;
        tcgetattr(fd, &t);
        // cfmakeraw turns off echo and newline translation, so "\r\n" in the job is not rewritten
        // on its way to the master.
        cfmakeraw(&t);
        const bool ok = tcsetattr(fd, TCSANOW, &t) == 0;
        // `keep` is set even when tcsetattr fails, so the destructor still closes the slave
        // descriptor.
        keep = fd; // the settings stay while a descriptor is open
        return ok;
    }
    QByteArray read(int expected)
    {
        QByteArray out;
        // Stops at `expected` bytes, after 2 seconds with no data, or on a read error or end of
        // file. A short result is returned as is, and the hex comparison then shows what was
        // missing.
        while (out.size() < expected) {
            pollfd p {master, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0)
                break;
            char buf[4096];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, int(n));
        }
        return out;
    }
    ~Terminal()
    {
        if (keep >= 0)
            ::close(keep);
        if (master >= 0)
            ::close(master);
    }
    // -1 means there is no slave descriptor to close.
    int keep = -1;
};

TEST_F(Ports, ExistingDeviceGetsTheJob)
{
    Terminal term;
    ASSERT_TRUE(term.open()) << "no pseudo-terminal: " << strerror(errno);
    const struct {
        const char* port;
        const char* device;
    } cases[] = {{"LPT1", "lp0"}, {"COM2:", "ttyS1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        // Each case links its own device name to the same slave, so an existing character device
        // is reached through a symlink.
        ASSERT_TRUE(QFile::link(term.slave, dev + "/" + c.device));
        tp.PortaComunicacao = c.port;
        ASSERT_TRUE(tp.Abrir());
        placeSample(tp);
        ASSERT_TRUE(tp.Fechar());
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
        // The bytes expected are the sample job for the Epson table with CR LF line ends. They are
        // compared as hex so that a mismatch is readable.
        const QByteArray expected = sampleJob(kEpson, "\r\n");
        EXPECT_EQ(term.read(int(expected.size())).toHex(' '), expected.toHex(' '));
    }
}

} // namespace
