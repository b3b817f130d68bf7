#pragma once
// More queues on the tests' private CUPS server (privatecupsd.h): a queue
// whose backend fails, and the administration commands that stop, start,
// refuse and accept a queue with a reason.

#include "privatecupsd.h"

#include <QProcess>
#include <QStringList>

namespace testsupport {

// Runs a CUPS administration command (cupsdisable, cupsenable, cupsreject,
// cupsaccept, lpadmin) against the private server.
inline bool cupsAdmin(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, QStringList{"-h", server().socket} + args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The suite's private server with its queue as the default printer (where
// reports and documents print); the reason when it cannot be had.
inline void startSuiteServerAsDefault()
{
    PrivateCupsd& s = server();
    s.skipReason = startServer(s);
    if (s.skipReason.isEmpty() && !cupsAdmin("/usr/sbin/lpadmin", {"-d", kQueue}))
        s.skipReason = "lpadmin could not make the queue the default printer";
    if (!s.skipReason.isEmpty())
        stopServer(s);
}

// A queue whose backend reports `message` as its error and fails; the
// queue aborts the job (rather than stopping itself) on a backend error.
inline bool addFailingQueue(const QString& queue, const QString& message)
{
    PrivateCupsd& s = server();
    const QString backend = s.dir->path() + "/bin/backend/tpfail";
    const QString script = "#!/bin/sh\n"
                           "if [ $# -eq 0 ]; then echo 'direct tpfail \"Unknown\" \"Always fails\"'; exit 0; fi\n"
                           "cat > /dev/null\n"
                           "echo \"ERROR: " + message + "\" >&2\n"
                           "exit 1\n";
    if (!writeText(backend, script,
                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                       | QFile::ReadOther | QFile::ExeOther))
        return false;
    return cupsAdmin("/usr/sbin/lpadmin", {"-p", queue, "-E", "-v", "tpfail:/x", "-m", "raw", "-o",
                                           "printer-error-policy=abort-job"});
}

} // namespace testsupport
