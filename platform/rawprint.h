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

    int open(const QString& port);
    bool isOpen() const { return fd_ >= 0; }
    // The device or file that open() tried last.
    QString path() const { return path_; }
    // Buffers the bytes; returns the first error met so far (0 when none).
    int write(const QByteArray& bytes);
    int flush();
    // Flushes and closes; returns the first error of the whole life of the
    // file (0 when none).
    int close();
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
    QString path_;
    QByteArray buffer_;
};

// Status byte of parallel port 1-4, in the layout of the classic firmware
// printer service (0x90 ready, 0x38 out of paper, 0x20 switched off, 0x18
// off line), read from the lp driver; -1 when it cannot be read here.
int parallelPortStatus(int number);
// Replaces the status source (tests); an empty function restores the driver.
void setParallelPortStatusReader(std::function<int(int number)> reader);

// Hands a file (a PDF, a PostScript or a raw job) to a spooler queue: the
// job number, or 0 with the spooler's reason in `error`.
int printFile(const QString& printer, const QString& file, const QString& title, QString* error);

// Whether the spooler took a document that the print system (a QPrinter on a
// CUPS queue) handed over: begin() before the document starts, end() right
// after it was handed over.  end() gives an empty text when the queue took
// the job, else the spooler's reason.
class SpoolerCheck {
public:
    void begin(const QString& printer);
    QString end();

private:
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
    bool finish();
    void cancel();
    int jobId() const { return job_; }
    bool isOpen() const { return job_ > 0; }
    // The spooler's text for the last failure.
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
