#pragma once
// Raw printing: the spooler's queues (CUPS), the application's current
// printer, printer ports opened as files, and the status of a parallel port.
//
// Port names follow the classic device names: "LPTn" is /dev/lp(n-1) (or,
// when that does not exist, the USB printer /dev/usb/lp(n-1)), "COMn" is
// /dev/ttyS(n-1) (an optional trailing ':' is accepted) and "PRN" is LPT1.
// A port name only ever opens an existing character device; any other name
// is a file path.
//
// A port name can be routed to a spooler queue: by the queue chosen in the
// text-print set-up for this run of the program, or by the settings file,
// section [IMPRESSORAS], one key per port ("LPT1=queue").

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace gravacao {
class ArquivoNovo;
}

namespace rawprint {

// ---- spooler queues and the current printer ----
QStringList printerNames();
QString defaultPrinter();
// The application's current printer: the one last chosen with
// setCurrentPrinter(), else the spooler's default queue.
QString currentPrinter();
void setCurrentPrinter(const QString& name);
// The port of a queue, in the classic form: "LPTn" for a parallel device,
// "COMn" for a serial one.  Empty for any other queue (its device address
// is the spooler's business, never a file of ours) and for an unknown one.
QString printerPort(const QString& printer);

// ---- routing of ports to queues ----
// The queue chosen in the text-print set-up for the rest of this run of the
// program (empty: every job goes to its own port).
void chooseQueue(const QString& queue);
QString chosenQueue();
// The settings file that holds the port bindings (read afresh at each
// look-up, so an edit takes effect at the next print); empty: none.
void setSettingsFile(const QString& path);
QString settingsFile();
inline constexpr const char* kBindingSection = "IMPRESSORAS";
// The queue bound to a port name in the settings file ("PRN" falls back to
// the binding of "LPT1"); empty when unbound or not a port name.
QString portBinding(const QString& port);
// Where a text job for `port` goes: the queue chosen in the set-up, else for
// an empty port the current printer, else the binding of a port name.
// Empty: the port itself (a device or a file).
QString queueForPort(const QString& port);

// ---- ports ----
// "LPTn", "COMn" (n 1-99, optional ':') and "PRN", in any case.
bool isPortName(const QString& port);
// The device of a port name; any other name is returned as it is.
QString devicePath(const QString& port);
// Where the port devices are looked for ("/dev"; the tests use a folder of
// their own).  Empty restores "/dev".
void setDeviceFolder(const QString& folder);
// 1-4 for "LPT1".."LPT4" (any case), else 0.
int parallelPortNumber(const QString& port);

// A port or file opened for writing, with its own buffer.  A port name opens
// only an existing character device, never creating nor truncating a file;
// any other name is a file, created or truncated.  Errors are errno values,
// or kNotADevice for a port whose device path is not a character device.
class PortFile {
public:
    static constexpr int kNotADevice = -2;

    PortFile() = default;
    ~PortFile();
    PortFile(const PortFile&) = delete;
    PortFile& operator=(const PortFile&) = delete;

    // A port's device is written to directly; any other name is a file,
    // written whole beside the old one and put in its place by close().
    int open(const QString& port);
    bool isOpen() const { return fd_ >= 0 || novo_; }
    // The device or file that open() tried last.
    QString path() const { return path_; }
    // Buffers the bytes; returns the first error met so far (0 when none).
    int write(const QByteArray& bytes);
    int flush();
    // Flushes and closes; returns the first error of the whole life of the
    // file (0 when none).
    int close();
    // Closes without finishing: a file being written is dropped and the old
    // one of that name stays as it was.
    void cancel();
    int error() const { return error_; }
    // The last error's cause in Portuguese, for a file (empty for a device).
    QString cause() const { return cause_; }

private:
    std::unique_ptr<gravacao::ArquivoNovo> novo_;
    QString cause_;
    int fd_ = -1;
    int error_ = 0;
    QString path_;
    QByteArray buffer_;
};

// Status byte of parallel port 1-4, in the layout of the classic firmware
// printer service (0x90 ready, 0x38 out of paper, 0x20 switched off, 0x18
// off line), read from the port's driver; -1 when it cannot be read here.
// The port's device tells how its driver answers: a parallel port (lp)
// gives its status register, a USB printer (usb/lp) the USB printer class's
// status byte; each is decoded by its own rule.
int parallelPortStatus(int number);
// Replaces the status source (tests); an empty function restores the driver.
void setParallelPortStatusReader(std::function<int(int number)> reader);

enum class PortKind { Parallel, Usb };
// The kind of printer device at `device` (a path under the device folder).
PortKind portKind(const QString& device);
// A driver's raw status byte in the firmware service's layout.
//  Parallel: the status register (bit 7 not busy, 6 acknowledge, 5 paper
//  end, 4 selected, 3 not error), with acknowledge and error inverted.
//  USB: bit 5 paper empty, bit 4 selected, bit 3 not error; there is no
//  busy line: out of paper gives 0x38, selected without error 0x90, any
//  other state 0x18 (off line).
int decodePortStatus(PortKind kind, int raw);
// Replaces the reading of a device's raw status byte (tests: a fake device
// in a folder of their own); an empty function restores the driver's ioctl.
void setRawStatusReader(std::function<int(const QString& device)> reader);

// Runs the event loop for `ms` milliseconds (the windows stay alive, and
// with `userInput` false the keyboard and mouse wait until it is over), or
// sleeps when there is no application on this thread.
void waitResponsive(int ms, bool userInput = true);

// ---- what the spooler says about a queue ----
struct QueueState {
    bool serverUp = true;  // the print server answered
    bool exists = false;   // it knows the queue
    bool stopped = false;  // the queue is stopped (paused, or by an error)
    bool accepting = true; // it takes new jobs
    QString message;       // printer-state-message: the queue's own reason
};
QueueState queueState(const QString& printer);
// Why a job cannot be handed to `printer`, in Portuguese: no print server,
// no such queue, or a queue not accepting jobs (with its reason).  Empty
// when the queue takes jobs.
QString queueProblem(const QString& printer);

// ---- following a job the spooler took ----
struct JobOutcome {
    enum State {
        Done,     // completed: the only state that counts as printed
        Pending,  // still waiting or printing on a running queue
        Stopped,  // waiting in a stopped queue, or held
        Failed,   // aborted or cancelled by the spooler
    };
    State state = Done;
    QString message; // for the user (Portuguese, naming the queue), empty for Done
    QString reason;  // the same as a phrase ("o trabalho falhou: ...")
    QString printer;
    int job = 0;
    QString title; // the job's name in the queue
    bool endedByUser = false; // Pending: the user ended the wait
};
// How long followJob waits (30 s); tests shorten it (0 restores it).
int followTime();
void setFollowTime(int ms);
// What the spooler says of a job right now.  `separate`: asked through a
// connection of its own, never the one this thread may be sending a job on.
JobOutcome jobNow(const QString& printer, int job, bool separate = false);
// Follows job `job` of `printer` until it completed, failed, or waits in a
// stopped queue, for at most followTime(), under a wait cursor; the event
// loop runs in between.  `keepWaiting` (optional: a progress form with a
// cancel button) is asked between two looks: false ends the wait (the job
// stays with the spooler).  Without it the windows repaint but take no
// clicks or keys until the wait is over.  A job not printed when the wait
// ends (Pending or Stopped) is no job printed: it is handed to the
// JobWatcher, which follows it on and tells a failure found later.
JobOutcome followJob(const QString& printer, int job, const std::function<bool()>& keepWaiting = {});
// Hands an unprinted job to the JobWatcher (spoolwatch.h).
void watchJob(const JobOutcome& job);

// Hands a file (a PDF, a PostScript or a raw job) to a spooler queue and
// follows it: the job number once printed, or 0 with the reason in `error`
// (a sentence naming the queue: its problem, what became of the job, or
// that it is still in the queue).  When the
// queue did not take the job at all, `refusal` gets the reason as a phrase.
// `pending` tells a job handed over and not printed yet (still in the
// queue, followed on) from one refused or failed.
int printFile(const QString& printer, const QString& file, const QString& title, QString* error,
              QString* refusal = nullptr, bool* pending = nullptr);

// Whether the spooler took and printed a document that the print system (a
// QPrinter on a CUPS queue) handed over: begin() before the document starts,
// end() right after it was handed over.  end() follows the job and gives
// an empty text when the queue took it and it printed, else the reason;
// held() tells a job the queue keeps (in a stopped queue, or still waiting
// or printing when the wait ended) from one refused or failed.
class SpoolerCheck {
public:
    void begin(const QString& printer);
    // The reason as a phrase (lower case, without the queue's name).
    // `keepWaiting` as for followJob: the Cancel of the run's progress form
    // ends the wait, the job staying with the spooler and followed on
    // (empty text: the user knows the run was cancelled).
    QString end(const std::function<bool()>& keepWaiting = {});
    // After end(): the whole sentence for the user, naming the queue; whether
    // the queue refused the job at the hand-over; whether it keeps the job.
    QString message() const { return message_; }
    bool refused() const { return refused_; }
    bool held() const { return held_; }

private:
    QString message_;
    bool refused_ = false;
    bool held_ = false;
    QByteArray printer_;
    int lastJob_ = 0;
    bool active_ = false;
};

// A RAW job on a spooler queue.  Data is buffered and streamed to the
// spooler; finish() completes the document, cancel() drops the job.
class SpoolJob {
public:
    SpoolJob() = default;
    ~SpoolJob();
    SpoolJob(const SpoolJob&) = delete;
    SpoolJob& operator=(const SpoolJob&) = delete;

    bool start(const QString& printer, const QString& title);
    bool write(const QByteArray& bytes);
    // Completes the document and follows the job (followJob); false with
    // errorText() when it was refused, failed, waits in a stopped queue or
    // was not printed yet when the wait ended (no text when the user ended
    // the wait).
    bool finish(const std::function<bool()>& keepWaiting = {});
    void cancel();
    int jobId() const { return job_; }
    bool isOpen() const { return job_ > 0; }
    // The reason of the last failure, in Portuguese, naming the queue.
    QString errorText() const { return error_; }

private:
    bool send();
    QByteArray printer_;
    QByteArray buffer_;
    QString error_;
    int job_ = 0;
    bool started_ = false;
};

} // namespace rawprint
