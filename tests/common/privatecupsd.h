#pragma once
// A private CUPS scheduler for tests: its own socket, spool and configuration
// in a scratch folder, and one RAW queue whose backend copies every job to a
// file.  Started once per test suite and stopped afterwards; where that is
// not possible (not root, CUPS missing) startServer() gives the reason and
// the tests skip.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cups/cups.h>
#include <functional>
#include <memory>
#include <unistd.h>

namespace testsupport {

inline const char* const kQueue = "TPQ";

struct PrivateCupsd {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QProcess> cupsd;
    QString socket;
    QString output;
    QString skipReason;
};

inline PrivateCupsd& server()
{
    static PrivateCupsd s;
    return s;
}

inline bool writeText(const QString& path, const QString& text, QFile::Permissions perms = {})
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(text.toUtf8());
    f.close();
    return perms == QFile::Permissions() || f.setPermissions(perms);
}

// A backend `name` of the server whose files are under `root`: `script`,
// executable by the scheduler's user.
inline bool writeBackend(const QString& root, const QString& name, const QString& script)
{
    return writeText(root + "/bin/backend/" + name, script,
                     QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                         | QFile::ReadOther | QFile::ExeOther);
}

inline bool waitFor(const std::function<bool()>& done, int ms)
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

// The numbers of the jobs the scheduler holds for the test queue, finished
// ones too (it keeps their history): a job refused by the queue never gets
// one, so an unchanged list proves that nothing was queued, where waiting
// for a file not to appear would prove nothing.
inline QList<int> queueJobs(const char* queue = kQueue)
{
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
    QList<int> ids;
    for (int i = 0; i < n; ++i)
        ids << jobs[i].id;
    cupsFreeJobs(n, jobs);
    std::sort(ids.begin(), ids.end());
    return ids;
}

inline QString startServer(PrivateCupsd& s)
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
    if (!writeBackend(d, "tpfile", backend))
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

inline void stopServer(PrivateCupsd& s)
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

// The suite-wide spooler of the tests that print to it: started once per
// suite; when it cannot start, every test of the suite is skipped with the
// reason (OS_SKIP_WITHOUT_SPOOLER in SetUp).
inline void startSuiteServer()
{
    PrivateCupsd& s = server();
    s.skipReason = startServer(s);
    if (!s.skipReason.isEmpty())
        stopServer(s);
}
inline void stopSuiteServer() { stopServer(server()); }

} // namespace testsupport

#define OS_SKIP_WITHOUT_SPOOLER()                                                      \
    do {                                                                               \
        if (!testsupport::server().skipReason.isEmpty())                               \
            GTEST_SKIP() << testsupport::server().skipReason.toStdString();            \
    } while (0)
