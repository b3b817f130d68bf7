#pragma once
// More queues on the tests' private CUPS server (privatecupsd.h): a queue
// whose backend fails, one that keeps its jobs printing until the test lets
// them go, the administration commands that stop, start, refuse and accept
// a queue with a reason, and the user's Cancel while a run waits for the
// spooler.

#include "privatecupsd.h"
#include "rawprint.h"
#include "spoolwatch.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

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
    const QString script = "#!/bin/sh\n"
                           "if [ $# -eq 0 ]; then echo 'direct tpfail \"Unknown\" \"Always fails\"'; exit 0; fi\n"
                           "cat > /dev/null\n"
                           "echo \"ERROR: " + message + "\" >&2\n"
                           "exit 1\n";
    if (!writeBackend(s.dir->path(), "tpfail", script))
        return false;
    return cupsAdmin("/usr/sbin/lpadmin", {"-p", queue, "-E", "-v", "tpfail:/x", "-m", "raw", "-o",
                                           "printer-error-policy=abort-job"});
}

// A queue whose backend keeps each job until the file heldRelease(output)
// exists (a minute at most), then copies it to `output`: meanwhile the job
// is being printed on a queue that runs, as by a printer still busy with it.
inline QString heldRelease(const QString& output) { return output + ".release"; }

inline bool addHoldingQueue(const QString& queue, const QString& output)
{
    PrivateCupsd& s = server();
    const QString script = "#!/bin/sh\n"
                           "if [ $# -eq 0 ]; then echo 'direct tphold \"Unknown\" \"Holds each job\"'; exit 0; fi\n"
                           "out=\"${DEVICE_URI#tphold:}\"\n"
                           "if [ -n \"$6\" ]; then cat \"$6\" > \"$out.tmp\"; else cat > \"$out.tmp\"; fi\n"
                           "n=0\n"
                           "while [ ! -e \"$out.release\" ] && [ $n -lt 600 ]; do sleep 0.1; n=$((n+1)); done\n"
                           "mv \"$out.tmp\" \"$out\"\n";
    if (!writeBackend(s.dir->path(), "tphold", script))
        return false;
    return cupsAdmin("/usr/sbin/lpadmin", {"-p", queue, "-E", "-v", "tphold:" + output, "-m", "raw"});
}

// A queue whose backend keeps each job until heldRelease(output) exists (a
// minute at most), then reports `message` as its error and fails: the job
// is aborted, as by a printer switched off in the middle of it.
inline bool addHoldingFailingQueue(const QString& queue, const QString& output, const QString& message)
{
    PrivateCupsd& s = server();
    const QString script = "#!/bin/sh\n"
                           "if [ $# -eq 0 ]; then echo 'direct tpholdfail \"Unknown\" \"Holds, then fails\"'; exit 0; fi\n"
                           "out=\"${DEVICE_URI#tpholdfail:}\"\n"
                           "cat > /dev/null\n"
                           "n=0\n"
                           "while [ ! -e \"$out.release\" ] && [ $n -lt 600 ]; do sleep 0.1; n=$((n+1)); done\n"
                           "echo \"ERROR: " + message + "\" >&2\n"
                           "exit 1\n";
    if (!writeBackend(s.dir->path(), "tpholdfail", script))
        return false;
    return cupsAdmin("/usr/sbin/lpadmin", {"-p", queue, "-E", "-v", "tpholdfail:" + output, "-m", "raw", "-o",
                                           "printer-error-policy=abort-job"});
}

// The newest job the scheduler knows for `queue` (0: none).
inline int newestJob(const QString& queue)
{
    const QList<int> jobs = queueJobs(queue.toUtf8().constData());
    return jobs.isEmpty() ? 0 : jobs.last();
}

// The program's wait for a job it handed over, shortened while this exists:
// what happens once the wait is over, without waiting 30 s.
struct ShortFollow {
    explicit ShortFollow(int ms = 300) { rawprint::setFollowTime(ms); }
    ~ShortFollow() { rawprint::setFollowTime(0); }
    ShortFollow(const ShortFollow&) = delete;
    ShortFollow& operator=(const ShortFollow&) = delete;
};

// Has the program's job watcher look at its jobs until it no longer follows
// `job` (30 s at most): the queue completed or failed it.  True when it let
// go of it.
inline bool watcherLetGo(int job)
{
    return waitFor(
        [job] {
            rawprint::JobWatcher::instance().poll();
            return !rawprint::JobWatcher::instance().watching(job);
        },
        30000);
}

// The jobs of `queue` not yet done, with their states, asked through a
// connection of their own: the program's may be in the middle of sending
// a job.
struct ActiveJob {
    int id;
    ipp_jstate_t state;
};
inline QList<ActiveJob> activeJobs(const QString& queue)
{
    QList<ActiveJob> out;
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1,
                                10000, nullptr);
    if (!http)
        return out;
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(http, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    for (int i = 0; i < n; ++i)
        out.append({jobs[i].id, jobs[i].state});
    cupsFreeJobs(n, jobs);
    httpClose(http);
    return out;
}

// Lets the held jobs of a holding queue go and waits until it has printed
// them all (up to 15 s); true when it did.
inline bool releaseHeldJobs(const QString& queue, const QString& output)
{
    if (!writeText(heldRelease(output), QString()))
        return false;
    return waitFor([&] { return activeJobs(queue).isEmpty(); }, 15000);
}

// The user's Cancel while a run waits for the spooler: once `queue` prints
// a job newer than those it had when this was made (the run handed the job
// over and follows it), the button `cancel` gives is clicked once, as the
// window system delivers a click (a modal window keeps it from the others).
// Runs whenever the run lets events through.
class CancelWhilePrinting {
public:
    CancelWhilePrinting(const QString& queue, std::function<QAbstractButton*()> cancel)
        : queue_(queue), cancel_(std::move(cancel))
    {
        for (int id : queueJobs(queue_.toUtf8().constData()))
            newest_ = qMax(newest_, id);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(50);
    }
    bool clicked() const { return job_ > 0; }
    // The job being printed when Cancel was clicked.
    int job() const { return job_; }
    qint64 msSinceClick() const { return sinceClick_.elapsed(); }

private:
    void look()
    {
        QAbstractButton* button = cancel_();
        if (!button || !button->isVisible())
            return;
        for (const ActiveJob& j : activeJobs(queue_)) {
            if (j.id > newest_ && j.state == IPP_JSTATE_PROCESSING) {
                timer_.stop();
                job_ = j.id;
                QWindow* window = button->window()->windowHandle();
                sinceClick_.start();
                QTest::mouseClick(window, Qt::LeftButton, {},
                                  window->mapFromGlobal(button->mapToGlobal(button->rect().center())));
                return;
            }
        }
    }
    QString queue_;
    std::function<QAbstractButton*()> cancel_;
    QTimer timer_;
    QElapsedTimer sinceClick_;
    int newest_ = 0;
    int job_ = 0;
};

} // namespace testsupport
