#pragma once
// Mutation tests of the readers of files that come from outside (saved
// reports, text prints, pictures, the settings file, the term's template).
//
// Each reader starts from small valid files the test makes itself; every
// mutated input is read in a child process (fork) with a cap on its address
// space and a limit of CPU time (one second unless the test says otherwise).
// The work of an input is measured by the CPU time it takes, not the wall
// time, so a busy machine does not make a sound input fail; a wall-clock
// limit many times the CPU limit still ends one that waits forever.  The
// test fails when a child crashes, goes over a limit, fails an allocation or
// ends any other way than a clean load or a clean refusal.  Nothing is
// forgiven: an input over a limit is a fault, and is kept like any other.
//
// The run is deterministic: a fixed seed and a fixed number of inputs per
// reader.  By hand, a longer run:
//     OS_FUZZ_ITERATIONS=200000 OS_FUZZ_SEED=7 build/tests/<x>/test_<x> --gtest_filter='*Fuzz*'
// OS_FUZZ_KEEP=<folder> keeps every failing input there.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QThreadPool>
#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <ctime>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define OS_FUZZ_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define OS_FUZZ_SANITIZED 1
#endif
#endif
#ifdef OS_FUZZ_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace fuzzing {

// What a child reports through its exit status.
enum Exit : int {
    ExitLoaded = 0,      // read and used without a fault
    ExitRefused = 1,     // refused, with the reader's message
    ExitWrong = 2,       // neither: a refusal without the message, a result that makes no sense
    ExitException = 3,   // an exception escaped the reader
    ExitOutOfMemory = 4, // an allocation failed (over the cap)
    ExitSanitizer = 5,   // a sanitizer reported a fault (sanitizer builds)
};

// The CPU time an input may take, in ms, from the limit a test gives:
// instrumented code (a sanitizer build) runs a few times slower.
inline int cpuLimitMs(int limitMs)
{
#ifdef OS_FUZZ_SANITIZED
    return limitMs * 4;
#else
    return limitMs;
#endif
}

// The wall time an input may take: generous enough for a machine whose every
// core is busy many times over, only there to end an input that waits.
inline int wallLimitMs(int limitMs) { return qMax(30000, cpuLimitMs(limitMs) * 30); }

// The CPU time (user and system, every thread) of this process, in µs.
inline qint64 cpuMicros()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// Arms (or, with 0, disarms) the child's two limits for one input: SIGPROF
// after `limitMs` of CPU time, SIGALRM after the wall limit.  Both end it.
inline void armLimits(int limitMs)
{
    itimerval cpu{}, wall{};
    if (limitMs > 0) {
        const int c = cpuLimitMs(limitMs), w = wallLimitMs(limitMs);
        cpu.it_value.tv_sec = c / 1000;
        cpu.it_value.tv_usec = (c % 1000) * 1000;
        wall.it_value.tv_sec = w / 1000;
        wall.it_value.tv_usec = (w % 1000) * 1000;
    }
    setitimer(ITIMER_PROF, &cpu, nullptr);
    setitimer(ITIMER_REAL, &wall, nullptr);
}

inline int envInt(const char* name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

// Inputs per reader: `ciCount` unless OS_FUZZ_ITERATIONS says otherwise.
inline int iterations(int ciCount) { return envInt("OS_FUZZ_ITERATIONS", ciCount); }

inline quint32 seed() { return quint32(envInt("OS_FUZZ_SEED", 20261212)); }

// Set by the child's message handler when Qt reports a failed allocation
// (QImage and friends return null objects instead of throwing).
inline std::atomic<bool>& allocationFailed()
{
    static std::atomic<bool> flag{false};
    return flag;
}

inline void childMessageHandler(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (text.contains(QLatin1String("out of memory"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("allocation failed"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("exceeds limit"), Qt::CaseInsensitive))
        allocationFailed() = true;
}

// Address space in use by this process, in bytes.
inline qint64 addressSpace()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const qint64 pages = f.readAll().split(' ').value(0).toLongLong();
    return pages * qint64(sysconf(_SC_PAGESIZE));
}

struct Outcome {
    int exitCode = -1; // when it exited
    int signal = 0;    // when a signal ended it
    bool overCpu = false;  // ended at its limit of CPU time
    bool overWall = false; // ended at its limit of wall time
    qint64 ms = 0;

    bool timedOut() const { return overCpu || overWall; }
    bool clean() const { return !timedOut() && signal == 0 && (exitCode == ExitLoaded || exitCode == ExitRefused); }
    // Fills the fields from a status of waitpid.
    void setStatus(int status)
    {
        if (WIFEXITED(status)) {
            exitCode = WEXITSTATUS(status);
        } else if (WIFSIGNALED(status)) {
            signal = WTERMSIG(status);
            overCpu = signal == SIGPROF;
            overWall = signal == SIGALRM;
            if (timedOut())
                signal = 0;
        }
    }
    std::string describe() const
    {
        if (overCpu)
            return "used more CPU time than its limit";
        if (overWall)
            return "took longer than its wall-clock limit (waiting?)";
        if (signal != 0)
            return std::string("ended by signal ") + std::to_string(signal) + " (" + strsignal(signal) + ")";
        switch (exitCode) {
        case ExitWrong:
            return "wrong result (a refusal without the reader's message)";
        case ExitException:
            return "an exception escaped the reader";
        case ExitOutOfMemory:
            return "an allocation over the memory cap";
        case ExitSanitizer:
            return "a sanitizer report (run it again with OS_FUZZ_VERBOSE=1 to see it)";
        default:
            return "exit code " + std::to_string(exitCode);
        }
    }
};

// Runs `body` in a child process whose address space may grow by at most
// `budget` bytes and which is killed after `limitMs` of CPU time (or the
// generous wall limit).  The body's return value is the child's exit code.
// Forks the calling process.  The child has this thread only: Qt's shared
// thread pool (the painter hands large fills to it) must have no threads
// then, or the child would hand work to threads that exist only in the
// parent and wait for it forever.
inline pid_t forkAlone()
{
    QThreadPool::globalInstance()->waitForDone();
    std::fflush(stdout);
    std::fflush(stderr);
    return fork();
}

// The child's limits: `budget` bytes of address space above what it has,
// the SIGPROF and SIGALRM of its timers ending it.  The threads of Qt's pool and their
// malloc arenas would take address space of their own (an arena reserves
// 64 MiB), so the child keeps one arena and two pool threads: the cap then
// measures the reader's allocations.
inline void limitChild(qint64 budget)
{
    std::signal(SIGALRM, SIG_DFL);
    std::signal(SIGPROF, SIG_DFL);
#ifdef OS_FUZZ_SANITIZED
    // A sanitizer's report ends the child with an exit code of its own, not
    // one that could pass for a refusal.
    __sanitizer_set_death_callback([] { _exit(ExitSanitizer); });
#endif
    mallopt(M_ARENA_MAX, 1);
    QThreadPool::globalInstance()->setMaxThreadCount(2);
#ifdef OS_FUZZ_SANITIZED
    // the sanitizer's own address space per allocation (red zones, freed
    // blocks held back) comes on top: a picture within the decoder's limit
    // (80 million pixels, 320 MB) must still fit
    budget += qint64(1) << 30;
#endif
    const qint64 used = addressSpace();
    if (used > 0) {
        rlimit cap{};
        cap.rlim_cur = cap.rlim_max = rlim_t(used + budget);
        setrlimit(RLIMIT_AS, &cap);
    }
    qInstallMessageHandler(childMessageHandler);
}

// The exit code of one reading in a child: the reader's own, or what went
// wrong (an escaped exception, an allocation over the cap).
inline int guarded(const std::function<int()>& body)
{
    int code;
    try {
        code = body();
    } catch (const std::bad_alloc&) {
        code = ExitOutOfMemory;
    } catch (...) {
        code = ExitException;
    }
    if (allocationFailed())
        code = ExitOutOfMemory;
    return code;
}

inline Outcome runIsolated(const std::function<int()>& body, int limitMs = 1000,
                           qint64 budget = qint64(512) << 20)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = forkAlone();
    if (pid == 0) {
        // The child: no way back into the test framework, only _exit.
        limitChild(budget);
        armLimits(limitMs);
        _exit(guarded(body));
    }
    Outcome out;
    if (pid < 0) {
        out.exitCode = 127;
        return out;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    out.ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    out.setStatus(status);
    return out;
}

// One mutation of `seed`: 1 to 4 edits among bit flips, random bytes,
// boundary 32-bit values written at a random offset, and truncation.
inline QByteArray mutate(const QByteArray& seed, std::mt19937& rng)
{
    static const quint32 boundary[] = {0u, 1u, 2u, 0x7fu, 0x80u, 0xffu, 0xffffu, 0x10000u,
                                       0x7fffffffu, 0x80000000u, 0xfffffffeu, 0xffffffffu};
    QByteArray b = seed;
    auto below = [&rng](qint64 n) { return n <= 0 ? qint64(0) : qint64(rng() % quint64(n)); };
    const int edits = 1 + int(below(4));
    for (int e = 0; e < edits && !b.isEmpty(); ++e) {
        switch (below(10)) {
        case 0:
        case 1:
        case 2: { // bit flip
            const qint64 at = below(b.size());
            b[at] = char(quint8(b[at]) ^ (1u << below(8)));
            break;
        }
        case 3:
        case 4: { // random byte
            b[below(b.size())] = char(below(256));
            break;
        }
        case 5:
        case 6:
        case 7:
        case 8: { // boundary value, little-endian, aligned or not
            if (b.size() < 4)
                break;
            qint64 at = below(b.size() - 3);
            if (below(2) == 0)
                at &= ~qint64(3);
            quint32 v = boundary[below(std::size(boundary))];
            if (below(4) == 0)
                v = quint32(rng());
            for (int k = 0; k < 4; ++k)
                b[at + k] = char((v >> (8 * k)) & 0xff);
            break;
        }
        default: // truncation
            b.truncate(below(b.size()));
            break;
        }
    }
    return b;
}

namespace detail {
// What a batch child tells the parent, one record per event.
struct Report {
    qint32 index;  // input number
    qint32 code;   // -1: started; otherwise its Exit code
    qint64 micros; // CPU time taken (finished inputs)
};

inline void writeReport(int fd, const Report& r)
{
    const char* p = reinterpret_cast<const char*>(&r);
    size_t left = sizeof r;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n <= 0 && errno != EINTR)
            return;
        if (n > 0) {
            p += n;
            left -= size_t(n);
        }
    }
}

inline bool readReport(int fd, Report* r)
{
    char* p = reinterpret_cast<char*>(r);
    size_t left = sizeof *r;
    while (left > 0) {
        const ssize_t n = ::read(fd, p, left);
        if (n == 0 || (n < 0 && errno != EINTR))
            return false;
        if (n > 0) {
            p += n;
            left -= size_t(n);
        }
    }
    return true;
}
} // namespace detail

// Reads `ciIterations` mutations of the seeds (OS_FUZZ_ITERATIONS to change
// it).  `read` gets the path of a file holding the input and returns an Exit
// code.  The inputs go to children in batches (a fork per input would cost
// more than most inputs take); within a child every input has its own
// limits, and a child that dies names the input it was reading.  Fails the
// current test on the first few faults.
inline void campaign(const QString& what, const QList<QByteArray>& seeds, const QString& scratchFile,
                     int ciIterations, const std::function<int(const QString& file)>& read, int limitMs = 1000,
                     qint64 budget = qint64(512) << 20)
{
    ASSERT_FALSE(seeds.isEmpty());
    auto store = [&scratchFile](const QByteArray& bytes) {
        QFile f(scratchFile);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        return f.write(bytes) == bytes.size();
    };
    // The seeds themselves must load.
    for (int i = 0; i < seeds.size(); ++i) {
        ASSERT_TRUE(store(seeds[i]));
        const Outcome o = runIsolated([&] { return read(scratchFile); }, limitMs, budget);
        ASSERT_EQ(o.exitCode, int(ExitLoaded)) << what.toStdString() << ": seed " << i << " does not load: "
                                               << o.describe();
    }

    quint32 h = 2166136261u; // each reader its own sequence
    for (QChar c : what)
        h = (h ^ c.unicode()) * 16777619u;
    std::mt19937 rng(seed() ^ h);
    const int n = iterations(ciIterations);
    QList<QByteArray> inputs;
    inputs.reserve(n);
    for (int i = 0; i < n; ++i)
        inputs << mutate(seeds[int(rng() % quint32(seeds.size()))], rng);

    const QString keep = qEnvironmentVariable("OS_FUZZ_KEEP");
    const bool verbose = qEnvironmentVariableIsSet("OS_FUZZ_VERBOSE");
    int faults = 0, refused = 0, loaded = 0;
    qint64 slowest = 0;
    auto fault = [&](int i, const std::string& why) {
        if (++faults > 5)
            return; // the first few tell enough
        QString kept;
        if (!keep.isEmpty()) {
            QDir().mkpath(keep);
            kept = QDir(keep).filePath(QStringLiteral("%1-%2.bin").arg(what).arg(i));
            QFile k(kept);
            if (k.open(QIODevice::WriteOnly))
                k.write(inputs[i]);
        }
        ADD_FAILURE() << what.toStdString() << ": input " << i << " (" << inputs[i].size() << " bytes) " << why
                      << (kept.isEmpty() ? "" : ", kept as " + kept.toStdString())
                      << "\n  first bytes: " << inputs[i].left(64).toHex(' ').toStdString();
    };

    constexpr int kBatch = 100;
    int next = 0;
    while (next < n && faults < 5) { // a batch may add more; they are counted
        const int first = next, end = qMin(n, next + kBatch);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = forkAlone();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            if (!verbose) {
                // the readers' libraries talk on stderr about every damaged input
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 1);
                ::dup2(null, 2);
            }
            limitChild(budget);
            for (int i = first; i < end; ++i) {
                detail::writeReport(fds[1], {i, -1, 0});
                if (!store(inputs[i]))
                    _exit(126);
                const qint64 start = cpuMicros();
                armLimits(limitMs);
                allocationFailed() = false;
                const int code = guarded([&] { return read(scratchFile); });
                armLimits(0);
                detail::writeReport(fds[1], {i, code, cpuMicros() - start});
            }
            _exit(0);
        }
        ::close(fds[1]);
        int current = -1;
        detail::Report r{};
        next = end;
        while (detail::readReport(fds[0], &r)) {
            if (r.code < 0) {
                current = r.index;
                continue;
            }
            current = -1;
            slowest = qMax(slowest, r.micros / 1000);
            if (r.code == ExitLoaded)
                ++loaded;
            else if (r.code == ExitRefused)
                ++refused;
            else {
                Outcome o;
                o.exitCode = r.code;
                fault(r.index, o.describe());
            }
        }
        ::close(fds[0]);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (current >= 0) {
            // The child died reading `current`; the next child goes on after it.
            Outcome o;
            o.setStatus(status);
            next = current + 1;
            if (o.overCpu)
                slowest = qMax<qint64>(slowest, cpuLimitMs(limitMs));
            fault(current, o.describe());
        } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            ADD_FAILURE() << what.toStdString() << ": a reading process ended badly between inputs";
            break;
        }
    }
    std::printf("[ fuzz     ] %s: %d inputs, %d loaded, %d refused, %d faults, slowest %lld ms of CPU (limit %d)\n",
                qPrintable(what), n, loaded, refused, faults, (long long)slowest, cpuLimitMs(limitMs));
}

} // namespace fuzzing
