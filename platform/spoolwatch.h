#pragma once
// Jobs handed to the spooler that had not printed when the wait for them
// ended (still waiting or printing, or kept by a stopped queue) are
// followed on in the background until the queue completes or fails them.
// A failure found then is told to the user (a message box naming the job,
// the queue and its reason); a form that keeps something unprinted (a
// receipt) hears of the outcome through the signals.

#include "rawprint.h"

#include <QList>
#include <QObject>
#include <QTimer>

namespace rawprint {

class JobWatcher : public QObject {
    Q_OBJECT
public:
    static JobWatcher& instance();

    void watch(const JobOutcome& job);
    // Stops following a job (withdrawn by its owner).
    void forget(int job);
    bool watching(int job) const;
    int count() const { return int(jobs_.size()); }
    // Looks at every job followed, now; the timer does it every interval.
    void poll();
    // Between two looks (2 s); tests shorten it (0 restores it).
    void setInterval(int ms);

signals:
    void completed(const QString& printer, int job);
    void failed(const QString& printer, int job, const QString& message);

private:
    JobWatcher();
    QList<JobOutcome> jobs_;
    QTimer timer_;
    bool polling_ = false;
};

// The unprinted jobs handed over on this thread while one of these exists
// (every one that exists gets them), in order: how a form printing
// something that must not be lost learns which jobs to wait for.
class UnprintedJobs {
public:
    UnprintedJobs();
    ~UnprintedJobs();
    UnprintedJobs(const UnprintedJobs&) = delete;
    UnprintedJobs& operator=(const UnprintedJobs&) = delete;
    const QList<JobOutcome>& jobs() const { return jobs_; }

private:
    friend void watchJob(const JobOutcome&);
    UnprintedJobs* outer_;
    QList<JobOutcome> jobs_;
};

// Cancels a job still in its queue and stops following it (the document is
// printed anew, and must not come out twice).
void withdrawJob(const QString& printer, int job);

} // namespace rawprint
