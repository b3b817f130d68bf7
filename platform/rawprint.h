#pragma once
// Raw printing: the spooler's queues (CUPS), the application's current
// printer, printer ports opened as files, and the status of a parallel port.
//
// Port names follow the classic device names: "LPTn" is /dev/lp(n-1),
// "COMn" is /dev/ttyS(n-1) (an optional trailing ':' is accepted); any other
// name is a file path.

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
// "COMn" for a serial one, the path of a file: device, else the device URI
// itself.  Empty when the queue is unknown.
QString printerPort(const QString& printer);

// ---- ports ----
QString devicePath(const QString& port);
// 1-4 for "LPT1".."LPT4" (any case), else 0.
int parallelPortNumber(const QString& port);

// A port or file opened for writing (created or truncated), with its own
// buffer.  Errors are errno values.
class PortFile {
public:
    PortFile() = default;
    ~PortFile();
    PortFile(const PortFile&) = delete;
    PortFile& operator=(const PortFile&) = delete;

    int open(const QString& port);
    bool isOpen() const { return fd_ >= 0; }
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
    QByteArray buffer_;
};

// Status byte of parallel port 1-4, in the layout of the classic firmware
// printer service (0x90 ready, 0x38 out of paper, 0x20 switched off, 0x18
// off line), read from the lp driver; -1 when it cannot be read here.
int parallelPortStatus(int number);
// Replaces the status source (tests); an empty function restores the driver.
void setParallelPortStatusReader(std::function<int(int number)> reader);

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
