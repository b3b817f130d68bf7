/*
 * Follows spooler jobs that were not yet done, asking jobNow about each one on a timer until the
 * queue reports it Done or Failed, then drops it and emits completed or failed, with a message box
 * for each failure. JobWatcher is one instance that lives as long as the program. watchJob feeds
 * it and also appends the job to every UnprintedJobs alive on the calling thread, chained from
 * innermost() through outer_. withdrawJob stops following a job and cancels it through CUPS.
 */
#include "spoolwatch.h"

#include "dialogs.h"

#include <QCoreApplication>
#include <cups/cups.h>

namespace rawprint {
namespace {

constexpr int kIntervalMs = 2000;

// Head of a per-thread stack of UnprintedJobs: each constructor pushes itself and its destructor
// restores the outer one, so they must end in the reverse order of creation.
UnprintedJobs*& innermost()
{
    thread_local UnprintedJobs* current = nullptr;
    return current;
}

} // namespace

JobWatcher& JobWatcher::instance()
{
    static JobWatcher* w = new JobWatcher; // lives as long as the program
    return *w;
}

JobWatcher::JobWatcher()
{
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &JobWatcher::poll);
}

void JobWatcher::watch(const JobOutcome& job)
{
    if (job.job <= 0 || watching(job.job))
        return;
    jobs_.append(job);
    // The timer is started only when an application object exists; without one, jobs wait until
    // poll() is called.
    if (QCoreApplication::instance() && !timer_.isActive())
        timer_.start();
}

void JobWatcher::forget(int job)
{
    jobs_.removeIf([job](const JobOutcome& j) { return j.job == job; });
    if (jobs_.isEmpty())
        timer_.stop();
}

bool JobWatcher::watching(int job) const
{
    for (const JobOutcome& j : jobs_)
        if (j.job == job)
            return true;
    return false;
}

void JobWatcher::setInterval(int ms) { timer_.setInterval(ms > 0 ? ms : kIntervalMs); }

void JobWatcher::poll()
{
    // A message box shown below lets the timer run again meanwhile.
    if (polling_)
        return;
    polling_ = true;
    QList<JobOutcome> done, failedJobs;
    // The index advances only when the job stays, because takeAt shifts the following jobs down.
    for (qsizetype i = 0; i < jobs_.size();) {
        const JobOutcome now = jobNow(jobs_[i].printer, jobs_[i].job, true);
        if (now.state == JobOutcome::Done || now.state == JobOutcome::Failed) {
            JobOutcome j = jobs_.takeAt(i);
            j.state = now.state;
            j.message = now.message;
            j.reason = now.reason;
            (now.state == JobOutcome::Done ? done : failedJobs).append(j);
        } else {
            ++i;
        }
    }
    if (jobs_.isEmpty())
        timer_.stop();
    for (const JobOutcome& j : done)
        emit completed(j.printer, j.job);
    for (const JobOutcome& j : failedJobs) {
        // For title "Recibo" and job 12 the first line reads: O trabalho "Recibo" (nº 12) não foi
        // impresso.
        const QString name = j.title.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(j.title);
        const QString message = QStringLiteral("O trabalho%1 (nº %2) não foi impresso.\n%3")
                                    .arg(name, QString::number(j.job), j.message);
        emit failed(j.printer, j.job, message);
        dlg::messageBox(message, QStringLiteral("Impressão"), dlg::MB_ICONSTOP);
    }
    polling_ = false;
}

UnprintedJobs::UnprintedJobs() : outer_(innermost()) { innermost() = this; }

UnprintedJobs::~UnprintedJobs() { innermost() = outer_; }

void watchJob(const JobOutcome& job)
{
    // Finished jobs and jobs without a number are neither followed nor added to any UnprintedJobs.
    if (job.state == JobOutcome::Done || job.state == JobOutcome::Failed || job.job <= 0)
        return;
    JobWatcher::instance().watch(job);
    for (UnprintedJobs* u = innermost(); u; u = u->outer_)
        u->jobs_.append(job);
}

void withdrawJob(const QString& printer, int job)
{
    JobWatcher::instance().forget(job);
    // Forgetting first means that a later poll never looks at this job, so its cancellation is not
    // reported as a failure.
    cupsCancelJob2(CUPS_HTTP_DEFAULT, printer.toUtf8().constData(), job, 0);
}

} // namespace rawprint
