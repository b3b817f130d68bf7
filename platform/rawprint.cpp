/*
 * Sends raw bytes to printers in two ways: straight to a port device or a file through PortFile,
 * or through the CUPS spooler with printFile, SpoolJob and SpoolerCheck, and tells in Portuguese
 * what became of each job. The settings live in function-local statics that setters fill and the
 * routing functions read: queueForPort takes the chosen queue first, then the current printer for
 * an empty port, then the port's binding in the ini file. A job handed to the spooler is followed
 * by followJob, which polls jobNow until the job is done, failed or stopped, or the follow time
 * runs out, and hands any unfinished job to watchJob. Port status comes from replaceable readers,
 * and decodePortStatus decodes it.
 */
#include "rawprint.h"

#include "cursorespera.h"
#include "gravacaosegura.h"
#include "inifile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <cerrno>
#include <cups/cups.h>
#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rawprint {
namespace {

// The queue set by setCurrentPrinter. Empty means no choice, and currentPrinter then falls back to
// the spooler's own.
QString& chosenPrinter()
{
    static QString name;
    return name;
}

// When not empty, queueForPort returns this queue for every port, ahead of the current printer and
// any binding.
QString& queueChoice()
{
    static QString name;
    return name;
}

// Path of the ini file that portBinding reads. While it is empty no port has a binding and
// portBinding returns "".
QString& bindingsFile()
{
    static QString path;
    return path;
}

// The folder under which port names become devices. devicePath builds its paths from it and
// portKind compares against it, so both must see the same value; setDeviceFolder puts "/dev" back
// when given "".
QString& deviceFolder()
{
    static QString folder = QStringLiteral("/dev");
    return folder;
}

// When set, parallelPortStatus returns what this gives, and the device driver is never asked.
std::function<int(int)>& statusReader()
{
    static std::function<int(int)> reader;
    return reader;
}

// When set, it replaces ioctlStatus in driverStatus; its raw byte still goes through
// decodePortStatus for the device's kind.
std::function<int(const QString&)>& rawReader()
{
    static std::function<int(const QString&)> reader;
    return reader;
}

// The longest a job is followed after the hand-over.
constexpr int kFollowMs = 30000;

// The deadline of followJob in milliseconds. setFollowTime keeps it positive by putting kFollowMs
// back for zero or less.
int& followMs()
{
    static int ms = kFollowMs;
    return ms;
}

// "LPT1", "lpt2:", "COM3", "PRN" -> kind and number ("PRN" is LPT1).
bool splitPort(const QString& port, QString* kind, int* number)
{
    // One or two digits with no leading zero, so LPT1 to LPT99 and COM1 to COM99, with an optional
    // colon and in any case: "com3:" gives "COM" and 3, while "LPT0" and "LPT100" give no match.
    static const QRegularExpression re(QStringLiteral("^(LPT|COM)([1-9][0-9]?):?$"),
                                       QRegularExpression::CaseInsensitiveOption);
    // Trimmed first, so " lpt2 " is still a port name.
    const QString p = port.trimmed();
    if (p.compare(QLatin1String("PRN"), Qt::CaseInsensitive) == 0
        || p.compare(QLatin1String("PRN:"), Qt::CaseInsensitive) == 0) {
        *kind = QStringLiteral("LPT");
        *number = 1;
        return true;
    }
    const auto m = re.match(p);
    if (!m.hasMatch())
        return false;
    *kind = m.captured(1).toUpper();
    *number = m.captured(2).toInt();
    return true;
}

// Any kind of file counts; stat follows symbolic links.
bool exists(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

// The raw status byte the device's driver gives (LPGETSTATUS, which both
// the lp and the usblp driver answer); -1 when it cannot be read.
int ioctlStatus(const QString& device)
{
    const QByteArray dev = QFile::encodeName(device);
    // Opened only to ask its status, and non-blocking so that the open itself does not wait on the
    // device.
    const int fd = ::open(dev.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    int raw = 0;
    const int r = ::ioctl(fd, LPGETSTATUS, &raw);
    ::close(fd);
    // Only the low byte is kept, e.g. a reading of 0x1DF gives 0xDF.
    return r < 0 ? -1 : raw & 0xFF;
}

int driverStatus(int number)
{
    // devicePath may pick the USB path for this number, and portKind then chooses the decoding
    // that matches it.
    const QString device = devicePath(QStringLiteral("LPT%1").arg(number));
    const int raw = rawReader() ? rawReader()(device) : ioctlStatus(device);
    if (raw < 0)
        return -1;
    return decodePortStatus(portKind(device), raw);
}

} // namespace

// ---------------------------------------------------------------- queues

QStringList printerNames()
{
    QStringList names;
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < n; ++i) {
        // Named instances are skipped, so each queue appears once, under its own name.
        if (!dests[i].instance)
            names << QString::fromUtf8(dests[i].name);
    }
    cupsFreeDests(n, dests);
    return names;
}

QString defaultPrinter()
{
    const char* name = cupsGetDefault2(CUPS_HTTP_DEFAULT);
    return name ? QString::fromUtf8(name) : QString();
}

// Order of choice: the queue set by setCurrentPrinter, then the system default, then the first
// queue listed; "" when the spooler has none.
QString currentPrinter()
{
    if (!chosenPrinter().isEmpty())
        return chosenPrinter();
    QString d = defaultPrinter();
    if (d.isEmpty()) {
        const QStringList all = printerNames();
        if (!all.isEmpty())
            d = all.first();
    }
    return d;
}

void setCurrentPrinter(const QString& name) { chosenPrinter() = name; }

// Maps the queue's device-uri back to a port name, with device numbers counted from 0 and port
// numbers from 1: "parallel:/dev/usb/lp0" gives "LPT1" and "serial:/dev/ttyS2" gives "COM3". It
// returns "" for an unknown queue or for any other URI.
QString printerPort(const QString& printer)
{
    if (printer.isEmpty())
        return {};
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QString uri;
    bool found = false;
    // A null instance finds the queue itself, not one of its named instances.
    if (cups_dest_t* d = cupsGetDest(printer.toUtf8().constData(), nullptr, n, dests)) {
        found = true;
        if (const char* v = cupsGetOption("device-uri", d->num_options, d->options))
            uri = QString::fromUtf8(v);
    }
    cupsFreeDests(n, dests);
    if (!found)
        return {};
    static const QRegularExpression lp(QStringLiteral("^parallel:/dev/(?:usb/)?lp([0-9]+)$"));
    // Not anchored at the end, so options after the number still match:
    // "serial:/dev/ttyS0?baud=9600" gives "COM1".
    static const QRegularExpression tty(QStringLiteral("^serial:/dev/ttyS([0-9]+)"));
    if (auto m = lp.match(uri); m.hasMatch())
        return QStringLiteral("LPT%1").arg(m.captured(1).toInt() + 1);
    if (auto m = tty.match(uri); m.hasMatch())
        return QStringLiteral("COM%1").arg(m.captured(1).toInt() + 1);
    return {};
}

// ----------------------------------------------------------------- routing

void chooseQueue(const QString& queue) { queueChoice() = queue; }
QString chosenQueue() { return queueChoice(); }

void setSettingsFile(const QString& path) { bindingsFile() = path; }
QString settingsFile() { return bindingsFile(); }

// Reads the queue bound to a port from the bindings file. The key is the port trimmed, in upper
// case and without its colon, so " lpt2: " looks up "LPT2". PRN with no entry of its own falls
// back to LPT1's. Names that are not ports get "".
QString portBinding(const QString& port)
{
    QString kind;
    int number = 0;
    if (bindingsFile().isEmpty() || !splitPort(port, &kind, &number))
        return {};
    const IniFile ini(bindingsFile());
    const QString section = QString::fromLatin1(kBindingSection);
    QString key = port.trimmed().toUpper();
    if (key.endsWith(QLatin1Char(':')))
        key.chop(1);
    QString queue = ini.readString(section, key, QString()).trimmed();
    if (queue.isEmpty() && key == QLatin1String("PRN"))
        queue = ini.readString(section, QStringLiteral("LPT1"), QString()).trimmed();
    return queue;
}

// Only an empty port stands for the current printer; a port with no binding gets "", not the
// current printer.
QString queueForPort(const QString& port)
{
    if (!queueChoice().isEmpty())
        return queueChoice();
    if (port.trimmed().isEmpty())
        return currentPrinter();
    return portBinding(port);
}

// ----------------------------------------------------------------- ports

bool isPortName(const QString& port)
{
    QString kind;
    int number = 0;
    return splitPort(port, &kind, &number);
}

// Names that are not ports come back unchanged, and PortFile::open then writes them as a file.
// COM3 gives <folder>/ttyS2. LPT1 gives <folder>/lp0 unless that path is missing and
// <folder>/usb/lp0 exists.
QString devicePath(const QString& port)
{
    QString kind;
    int number = 0;
    if (!splitPort(port, &kind, &number))
        return port;
    const QString dev = deviceFolder();
    if (kind == QLatin1String("COM"))
        return QStringLiteral("%1/ttyS%2").arg(dev).arg(number - 1);
    const QString parallel = QStringLiteral("%1/lp%2").arg(dev).arg(number - 1);
    const QString usb = QStringLiteral("%1/usb/lp%2").arg(dev).arg(number - 1);
    return !exists(parallel) && exists(usb) ? usb : parallel;
}

void setDeviceFolder(const QString& folder)
{
    deviceFolder() = folder.isEmpty() ? QStringLiteral("/dev") : folder;
}

// Only LPT1 to LPT4 (or PRN) written without a colon count: "LPT2" gives 2, while "LPT2:" and
// "LPT5" give 0.
int parallelPortNumber(const QString& port)
{
    QString kind;
    int number = 0;
    if (splitPort(port, &kind, &number) && kind == QLatin1String("LPT") && number <= 4
        && !port.trimmed().endsWith(QLatin1Char(':')))
        return number;
    return 0;
}

PortFile::~PortFile()
{
    // Only an open device is closed here, with its buffer flushed first.
    if (fd_ >= 0)
        close();
}

// Each open starts over: the previous device is closed, and the error, its cause and the buffer
// are cleared. A name that is not a port is written through gravacao::ArquivoNovo. The result is 0
// or an error number, and error_ keeps that number for later calls.
int PortFile::open(const QString& port)
{
    if (fd_ >= 0)
        close();
    error_ = 0;
    cause_.clear();
    buffer_.clear();
    path_ = devicePath(port);
    // devicePath returns a non-port name unchanged, so this is reached only for an empty port.
    if (path_.isEmpty())
        return error_ = ENOENT;
    const QByteArray name = QFile::encodeName(path_);
    if (!isPortName(port)) {
        novo_ = std::make_unique<gravacao::ArquivoNovo>(path_);
        if (novo_->abre())
            return 0;
        error_ = novo_->codigo();
        cause_ = novo_->causa();
        novo_.reset();
        return error_;
    }
    // A device: never created, never truncated.  Opened without waiting for
    // a serial line's carrier, then written to in blocking mode.
    fd_ = ::open(name.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return error_ = errno;
    struct stat st;
    // Only character devices are accepted; any other kind of file found at the device path gives
    // kNotADevice and is left untouched.
    if (::fstat(fd_, &st) != 0 || !S_ISCHR(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return error_ = kNotADevice;
    }
    // Back to blocking mode, so writes wait for the printer instead of failing with EAGAIN.
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    return 0;
}

// A file gets its bytes at once. A device collects them and writes them out in blocks of 64 KiB or
// more. After the first error, later calls return that same error.
int PortFile::write(const QByteArray& bytes)
{
    if (novo_) {
        if (!error_ && !novo_->grava(bytes)) {
            error_ = novo_->codigo();
            cause_ = novo_->causa();
        }
        return error_;
    }
    // Not open, or already closed: the earlier error when there is one, else EBADF.
    if (fd_ < 0)
        return error_ ? error_ : (error_ = EBADF);
    buffer_.append(bytes);
    if (buffer_.size() >= 64 * 1024)
        flush();
    return error_;
}

// Writes until the whole buffer is out, because write may take only part of it; calls interrupted
// by a signal are retried. The buffer is emptied even after an error, so those bytes are never
// sent twice.
int PortFile::flush()
{
    if (fd_ < 0)
        return error_;
    const char* p = buffer_.constData();
    qsizetype left = buffer_.size();
    while (left > 0 && !error_) {
        const ssize_t w = ::write(fd_, p, size_t(left));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            error_ = errno;
            break;
        }
        p += w;
        left -= w;
    }
    buffer_.clear();
    return error_;
}

// For a file, conclui completes the new file. For a device, the buffer is flushed and the
// descriptor closed. Either way the first error met is the one returned.
int PortFile::close()
{
    if (novo_) {
        if (!error_ && !novo_->conclui()) {
            error_ = novo_->codigo();
            cause_ = novo_->causa();
        }
        novo_.reset(); // after a failure the old file stays
        return error_;
    }
    if (fd_ < 0)
        return error_;
    flush();
    if (::close(fd_) != 0 && !error_)
        error_ = errno;
    fd_ = -1;
    return error_;
}

// A file is dropped with cancela. A device is closed as usual, so bytes still in the buffer are
// flushed to it.
void PortFile::cancel()
{
    if (novo_) {
        novo_->cancela();
        novo_.reset();
        return;
    }
    close();
}

int parallelPortStatus(int number)
{
    // Only ports 1 to 4 have a status; a reader set with setParallelPortStatusReader comes before
    // the driver.
    if (number < 1 || number > 4)
        return -1;
    if (statusReader())
        return statusReader()(number);
    return driverStatus(number);
}

void setParallelPortStatusReader(std::function<int(int)> reader) { statusReader() = std::move(reader); }

PortKind portKind(const QString& device)
{
    // Decided by the path alone: whatever lies under <folder>/usb/ counts as USB.
    return device.startsWith(deviceFolder() + QStringLiteral("/usb/")) ? PortKind::Usb : PortKind::Parallel;
}

int decodePortStatus(PortKind kind, int raw)
{
    // On a parallel port the raw byte is reshaped: XOR with 0x48 flips bits 6 and 3, and the mask
    // clears the low three bits. For example, 0xDF gives 0x97 after the XOR and 0x90 after the
    // mask.
    if (kind == PortKind::Parallel) {
        // The firmware service reports the status register with the
        // acknowledge and error bits inverted and the reserved bits cleared.
        return (raw ^ 0x48) & 0xF8;
    }
    // On USB only the three named bits are read, and they map to fixed results. Paper empty wins
    // over everything else, and selected with no error gives the same 0x90 as a ready parallel
    // port.
    constexpr int paperEmpty = 0x20, selected = 0x10, notError = 0x08;
    if (raw & paperEmpty)
        return 0x38;
    if ((raw & selected) && (raw & notError))
        return 0x90;
    return 0x18;
}

void setRawStatusReader(std::function<int(const QString&)> reader) { rawReader() = std::move(reader); }

// On the application's thread, a local event loop keeps the window painting during the wait, and
// user input is held back unless `userInput`. Off that thread, or with no application, the thread
// simply sleeps.
void waitResponsive(int ms, bool userInput)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->thread() != QThread::currentThread()) {
        QThread::msleep(ulong(ms));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(userInput ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

// --------------------------------------------------------------- spooler

namespace {
// The highest job number the spooler knows for `printer` (0: none).
int lastJobOf(const QByteArray& printer)
{
    cups_job_t* jobs = nullptr;
    // CUPS_WHICHJOBS_ALL counts jobs that are already finished but still listed, so a job done
    // just now still raises the mark.
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer.constData(), 0, CUPS_WHICHJOBS_ALL);
    int last = 0;
    for (int i = 0; i < n; ++i)
        last = qMax(last, jobs[i].id);
    cupsFreeJobs(n, jobs);
    return last;
}
} // namespace

namespace {

// The spooler's last failure on this thread, in Portuguese: its own words
// are English, so the status is told instead (with its number when it is
// an unusual one).
QString lastSpoolerError()
{
    const ipp_status_t st = cupsLastError();
    // A status no worse than IPP_STATUS_OK_CONFLICTING is no refusal by the spooler, so the
    // failure is told as a broken connection.
    if (st <= IPP_STATUS_OK_CONFLICTING)
        return QStringLiteral("a comunicação com o serviço de impressão (CUPS) foi interrompida");
    switch (st) {
    case IPP_STATUS_ERROR_NOT_FOUND:
        return QStringLiteral("a fila não existe neste computador");
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
        return QStringLiteral("este usuário não tem permissão para imprimir nela");
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        return QStringLiteral("a fila não está aceitando trabalhos");
    case IPP_STATUS_ERROR_BUSY:
    case IPP_STATUS_ERROR_TOO_MANY_JOBS:
    case IPP_STATUS_ERROR_TEMPORARY:
        return QStringLiteral("a fila está ocupada; tente novamente em instantes");
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
        return QStringLiteral("a fila não aceita documentos deste formato");
    case IPP_STATUS_ERROR_REQUEST_ENTITY:
        return QStringLiteral("o documento é grande demais para a fila");
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_INTERNAL:
        return QStringLiteral("o serviço de impressão (CUPS) não respondeu");
    default:
        // The status goes in hex, padded to four digits: 0x40A shows as "0x040a".
        return QStringLiteral("o serviço de impressão recusou o pedido (código 0x%1)")
            .arg(int(st), 4, 16, QLatin1Char('0'));
    }
}

// The address of a queue ("printers") or a class of queues ("classes"), or
// of a job ("jobs", by number).
QByteArray ippUri(const char* kind, const QByteArray& name)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/%s/%s", kind,
                     name.constData());
    return QByteArray(uri);
}

QString textOf(ipp_t* response, const char* name)
{
    // IPP_TAG_ZERO takes the attribute whatever its value tag. Only the first value is read,
    // trimmed, and an absent attribute gives "".
    ipp_attribute_t* a = ippFindAttribute(response, name, IPP_TAG_ZERO);
    const char* v = a ? ippGetString(a, 0, nullptr) : nullptr;
    return v ? QString::fromUtf8(v).trimmed() : QString();
}


// `answered` separates no response at all from a response with an error status. `known` stays
// false in that second case, and jobNow takes that as a job already printed and purged.
struct JobState {
    bool answered = false; // the print server answered
    bool known = false;
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    QString message; // job-printer-state-message
    QString name;    // job-name
};

// Asks as the current CUPS user. The job's attributes are read only from a successful response,
// and the response is freed in every case.
JobState jobState(http_t* http, int job)
{
    JobState j;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
                 ippUri("jobs", QByteArray::number(job)).constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ipp_t* response = cupsDoRequest(http, request, "/");
    j.answered = response != nullptr;
    if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
        if (ipp_attribute_t* a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) {
            j.known = true;
            j.state = ipp_jstate_t(ippGetInteger(a, 0));
        }
        j.message = textOf(response, "job-printer-state-message");
        j.name = textOf(response, "job-name");
    }
    ippDelete(response);
    return j;
}

QString withReason(const QString& text, const QString& reason)
{
    // ": reason" is added only when there is a reason.
    return reason.isEmpty() ? text : text + QStringLiteral(": ") + reason;
}

QString sentence(const QString& text)
{
    // A text already ending in '.' is kept as it is, so sentences never end in "..".
    return text.endsWith(QLatin1Char('.')) ? text : text + QLatin1Char('.');
}

// What keeps `printer` from taking a job: a phrase to follow "não aceitou o
// trabalho: " and the whole sentence; both empty when it takes jobs.
struct Problem {
    QString phrase, message;
};

// Checked in order: the server, then the queue's existence, then whether it accepts jobs. A
// stopped queue that still accepts jobs gives no problem here.
Problem problemOf(const QString& printer)
{
    const QueueState q = queueState(printer);
    if (!q.serverUp)
        return {QStringLiteral("o serviço de impressão (CUPS) não está funcionando neste computador"),
                QStringLiteral("O serviço de impressão (CUPS) não está funcionando neste computador "
                               "(fila \"%1\").")
                    .arg(printer)};
    if (!q.exists)
        return {QStringLiteral("a fila não existe neste computador"),
                QStringLiteral("A fila de impressão \"%1\" não existe neste computador.").arg(printer)};
    if (!q.accepting)
        return {withReason(QStringLiteral("a fila não está aceitando trabalhos"), q.message),
                sentence(withReason(
                    QStringLiteral("A fila de impressão \"%1\" não está aceitando trabalhos").arg(printer),
                    q.message))};
    return {};
}

// The queue's problem, else the spooler's own words for a refusal.
Problem refusalOf(const QString& printer)
{
    Problem p = problemOf(printer);
    // When the queue itself looks fine, the spooler's own status is told as the phrase.
    if (p.message.isEmpty()) {
        p.phrase = lastSpoolerError();
        p.message = sentence(withReason(QStringLiteral("A fila de impressão \"%1\" recusou o trabalho").arg(printer),
                                        p.phrase));
    }
    return p;
}

} // namespace

namespace {
// Asks for the name as a printer, and again as a class when the server says it is not found, so
// class names work too. Only an absent response marks the server down; any other error status
// leaves the rest of QueueState as constructed.
QueueState queueStateOn(http_t* http, const QString& printer)
{
    QueueState q;
    const QByteArray name = printer.toUtf8();
    auto ask = [&name, http](const char* kind) {
        ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, ippUri(kind, name).constData());
        static const char* const wanted[] = {"printer-state", "printer-state-message", "printer-is-accepting-jobs"};
        // The count, 3, must match the entries of `wanted`.
        ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
        return cupsDoRequest(http, request, "/");
    };
    ipp_t* response = ask("printers");
    if (response && ippGetStatusCode(response) == IPP_STATUS_ERROR_NOT_FOUND) {
        ippDelete(response);
        response = ask("classes");
    }
    if (!response) {
        // No answer at all: the server is not there (a missing socket, a
        // refused connection).
        q.serverUp = false;
        return q;
    }
    if (ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
        q.exists = true;
        if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
            q.stopped = ippGetInteger(a, 0) == IPP_PSTATE_STOPPED;
        if (ipp_attribute_t* a = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
            q.accepting = ippGetBoolean(a, 0);
        q.message = textOf(response, "printer-state-message");
    }
    ippDelete(response);
    return q;
}
} // namespace

// Uses this thread's default connection.
QueueState queueState(const QString& printer) { return queueStateOn(CUPS_HTTP_DEFAULT, printer); }

QString queueProblem(const QString& printer)
{
    // An empty name gets its own message. Otherwise the result is "" while the queue takes jobs.
    if (printer.isEmpty())
        return QStringLiteral("Nenhuma impressora selecionada.");
    return problemOf(printer).message;
}

namespace {
// What the user is told of a job not printed yet when the wait ended.
QString stillQueued(const QString& printer, const QString& reason)
{
    // Two lines: the reason as a sentence, then the promise that a later failure will be told.
    return sentence(QStringLiteral("O trabalho ainda está na fila de impressão \"%1\", motivo: %2").arg(printer, reason))
        + QStringLiteral("\nEle ainda não foi impresso; se falhar, você será avisado.");
}
} // namespace

int followTime() { return followMs(); }
// Zero or a negative value puts back the default of 30 s.
void setFollowTime(int ms) { followMs() = ms > 0 ? ms : kFollowMs; }

// Reads a job's state once and turns it into an outcome. No answer counts as Pending. A completed
// or unlisted job leaves the state as constructed. An aborted or cancelled job is Failed. A held
// job or a stopped queue is Stopped. Anything else on a running queue is Pending. With `separate`,
// the request goes over a connection of its own that is closed at the end.
JobOutcome jobNow(const QString& printer, int job, bool separate)
{
    http_t* http = CUPS_HTTP_DEFAULT;
    if (separate) {
        // Blocking, with a 10 s timeout; a refused connection is not an error here but a job to be
        // looked at again.
        http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 10000, nullptr);
        if (!http) {
            // No answer now: as a job still waiting, looked at again later.
            JobOutcome out;
            out.state = JobOutcome::Pending;
            out.printer = printer;
            out.job = job;
            out.reason = QStringLiteral("o serviço de impressão (CUPS) não respondeu");
            out.message = stillQueued(printer, out.reason);
            return out;
        }
    }
    JobOutcome out;
    out.printer = printer;
    out.job = job;
    auto finish = [&](JobOutcome::State state, const QString& phrase, const QString& message) {
        out.state = state;
        out.reason = phrase;
        out.message = message;
    };
    const JobState j = jobState(http, job);
    // The title is kept whatever the state, so later messages can name the job.
    out.title = j.name;
    if (!j.answered) {
        // No word from the print server: nothing known of the job yet.
        const QString reason = QStringLiteral("o serviço de impressão (CUPS) não respondeu");
        finish(JobOutcome::Pending, QStringLiteral("o trabalho ainda está na fila, motivo: %1").arg(reason),
               stillQueued(printer, reason));
    } else if (!j.known || j.state == IPP_JSTATE_COMPLETED) {
        // printed (a job no longer listed was purged when done)
    } else if (j.state == IPP_JSTATE_ABORTED || j.state == IPP_JSTATE_CANCELED) {
        // The queue's own reason first: a backend's error line lands there.
        const QueueState q = queueStateOn(http, printer);
        const QString reason = q.message.isEmpty() ? j.message : q.message;
        if (j.state == IPP_JSTATE_ABORTED)
            finish(JobOutcome::Failed, withReason(QStringLiteral("o trabalho falhou"), reason),
                   sentence(withReason(QStringLiteral("A impressão na fila \"%1\" falhou").arg(printer), reason)));
        else
            finish(JobOutcome::Failed, withReason(QStringLiteral("o trabalho foi cancelado"), reason),
                   sentence(withReason(QStringLiteral("O trabalho foi cancelado na fila \"%1\"").arg(printer),
                                       reason)));
    } else {
        // Every job still in the queue needs the queue's state, to tell a held job or a stopped
        // queue from one merely waiting.
        const QueueState q = queueStateOn(http, printer);
        if (j.state == IPP_JSTATE_HELD) {
            const QString reason = q.message.isEmpty() ? j.message : q.message;
            finish(JobOutcome::Stopped, withReason(QStringLiteral("o trabalho ficou retido"), reason),
                   sentence(withReason(
                       QStringLiteral("O trabalho ficou retido na fila de impressão \"%1\"").arg(printer), reason)));
        } else if (q.stopped) {
            finish(JobOutcome::Stopped, withReason(QStringLiteral("a fila está parada"), q.message),
                   sentence(withReason(QStringLiteral("A fila de impressão \"%1\" está parada").arg(printer),
                                       q.message))
                       + QStringLiteral("\nO trabalho ficou na fila e será impresso quando ela for reativada."));
        } else {
            // Waiting for its turn, or being printed, on a running queue:
            // what the printer said of this job first.
            QString reason = j.message.isEmpty() ? q.message : j.message;
            // With neither the job nor the queue giving a reason, the job's state chooses the
            // words.
            if (reason.isEmpty())
                reason = j.state == IPP_JSTATE_PROCESSING
                    ? QStringLiteral("a impressora ainda não terminou de imprimi-lo")
                    : QStringLiteral("aguardando a vez de ser impresso");
            finish(JobOutcome::Pending, QStringLiteral("o trabalho ainda está na fila, motivo: %1").arg(reason),
                   stillQueued(printer, reason));
        }
    }
    // Only the connection opened here is closed; the thread's default one stays open.
    if (separate)
        httpClose(http);
    return out;
}

// Polls jobNow until the job is done or failed, or until a stopped queue, the deadline or the user
// ends the wait. A job still unfinished at that point goes to watchJob. Polls come every 50 ms for
// the first ten rounds (half a second), then every 200 ms. User input is let through during the
// waits only when `keepWaiting` is given.
JobOutcome followJob(const QString& printer, int job, const std::function<bool()>& keepWaiting)
{
    const QDeadlineTimer deadline(followMs());
    CursorEspera cursor(CursorEspera::Depois);
    for (int round = 0;; ++round) {
        JobOutcome out = jobNow(printer, job);
        if (out.state == JobOutcome::Done || out.state == JobOutcome::Failed)
            return out;
        if (out.state == JobOutcome::Stopped) {
            watchJob(out);
            return out;
        }
        // Still waiting or printing on a running queue: look again shortly,
        // until the follow time is over or the user ends the wait.  The job
        // is not printed yet: it is followed on, and a failure found later
        // is told then.
        const bool userEnded = keepWaiting && !keepWaiting();
        if (deadline.hasExpired() || userEnded) {
            out.endedByUser = userEnded;
            watchJob(out);
            return out;
        }
        cursor.mostra();
        waitResponsive(round < 10 ? 50 : 200, bool(keepWaiting));
    }
}

// Returns the job's number only when the job printed within the follow time; otherwise it returns
// 0, with the message in `error`. `refusal` gets the short phrase when the queue or the spooler
// turned the job down. `pending` is true when the job is still queued or stopped.
int printFile(const QString& printer, const QString& file, const QString& title, QString* error,
              QString* refusal, bool* pending)
{
    if (pending)
        *pending = false;
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return 0;
    };
    auto refused = [&](const Problem& p) {
        if (refusal)
            *refusal = p.phrase;
        return fail(p.message);
    };
    if (refusal)
        refusal->clear();
    if (printer.isEmpty())
        return fail(queueProblem(printer));
    // The queue is checked before submitting, so a closed or missing queue is told in its own
    // words rather than the spooler's.
    if (const Problem p = problemOf(printer); !p.message.isEmpty())
        return refused(p);
    const int job = cupsPrintFile(printer.toUtf8().constData(), QFile::encodeName(file).constData(),
                                  title.toUtf8().constData(), 0, nullptr);
    // A job number of 0 or less means the spooler did not take the file.
    if (job <= 0)
        return refused(refusalOf(printer));
    const JobOutcome o = followJob(printer, job);
    if (pending)
        *pending = o.state == JobOutcome::Pending || o.state == JobOutcome::Stopped;
    if (o.state != JobOutcome::Done)
        return fail(o.message);
    return job;
}

// Marks the highest job number before something else prints through CUPS on this thread; end()
// then finds the job that came after it. Calls go begin(), the printing, then end(). An empty
// printer makes end() a no-op.
void SpoolerCheck::begin(const QString& printer)
{
    printer_ = printer.toUtf8();
    active_ = !printer_.isEmpty();
    held_ = refused_ = false;
    message_.clear();
    lastJob_ = active_ ? lastJobOf(printer_) : 0;
}

QString SpoolerCheck::end(const std::function<bool()>& keepWaiting)
{
    if (!active_)
        return {};
    active_ = false;
    const QString printer = QString::fromUtf8(printer_);
    // The print system's own request is the last one this thread made.
    if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        const Problem p = refusalOf(printer);
        refused_ = true;
        message_ = p.message;
        return p.phrase;
    }
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer_.constData(), 0, CUPS_WHICHJOBS_ALL);
    int job = 0;
    // Only jobs above the mark count, and the highest of them is followed: with a mark of 40 and
    // jobs 38, 41 and 42, job 42.
    for (int i = 0; i < n; ++i) {
        if (jobs[i].id > lastJob_)
            job = qMax(job, jobs[i].id);
    }
    cupsFreeJobs(n, jobs);
    // A job already done may have left the list.
    if (job == 0)
        return {};
    const JobOutcome o = followJob(printer, job, keepWaiting);
    // Held counts both a stopped job and one still waiting when the follow ended.
    held_ = o.state == JobOutcome::Stopped || o.state == JobOutcome::Pending;
    // A wait the user ended is no failure to tell: the job is followed on.
    message_ = o.endedByUser ? QString() : o.message;
    return o.endedByUser ? QString() : o.reason;
}

SpoolJob::~SpoolJob()
{
    // A job created but never finished is cancelled, so none is left open in the spooler.
    if (job_ > 0)
        cancel();
}

// Creates a raw job and opens its only document, titled "TextPrint" when no title is given. Use
// write() any number of times, then finish() or cancel(). On failure error_ holds the message and
// no job stays created.
bool SpoolJob::start(const QString& printer, const QString& title)
{
    error_.clear();
    buffer_.clear();
    started_ = false;
    printer_ = printer.toUtf8();
    const QByteArray t = title.isEmpty() ? QByteArrayLiteral("TextPrint") : title.toUtf8();
    error_ = queueProblem(printer);
    if (!error_.isEmpty())
        return false;
    // Whatever the spooler says, the queue's problem when there is one.
    auto failure = [this] { return refusalOf(QString::fromUtf8(printer_)).message; };
    job_ = cupsCreateJob(CUPS_HTTP_DEFAULT, printer_.constData(), t.constData(), 0, nullptr);
    if (job_ <= 0) {
        job_ = 0;
        error_ = failure();
        return false;
    }
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, printer_.constData(), job_, t.constData(), CUPS_FORMAT_RAW, 1)
        != HTTP_STATUS_CONTINUE) {
        error_ = failure();
        cancel();
        return false;
    }
    started_ = true;
    return true;
}

// Sends the collected bytes as part of the open document. The buffer is emptied whether or not the
// send succeeded.
bool SpoolJob::send()
{
    if (buffer_.isEmpty())
        return true;
    const http_status_t st = cupsWriteRequestData(CUPS_HTTP_DEFAULT, buffer_.constData(), size_t(buffer_.size()));
    buffer_.clear();
    if (st != HTTP_STATUS_CONTINUE) {
        error_ = sentence(withReason(QStringLiteral("A fila de impressão \"%1\" não recebeu o trabalho")
                                         .arg(QString::fromUtf8(printer_)),
                                     lastSpoolerError()));
        return false;
    }
    return true;
}

bool SpoolJob::write(const QByteArray& bytes)
{
    // Writes are refused before start() succeeds and after finish() or cancel().
    if (!started_)
        return false;
    buffer_.append(bytes);
    if (buffer_.size() >= 64 * 1024)
        return send();
    return true;
}

// Sends what is left, closes the document, then follows the job. The job number is cleared first,
// so neither cancel() nor the destructor will touch a job already handed over. A failed send keeps
// send()'s message rather than a refusal.
bool SpoolJob::finish(const std::function<bool()>& keepWaiting)
{
    if (!started_)
        return false;
    const bool sent = send();
    const ipp_status_t st = cupsFinishDocument(CUPS_HTTP_DEFAULT, printer_.constData());
    started_ = false;
    const int job = job_;
    job_ = 0;
    if (!sent)
        return false;
    const QString printer = QString::fromUtf8(printer_);
    if (st > IPP_STATUS_OK_CONFLICTING) {
        error_ = refusalOf(printer).message;
        return false;
    }
    const JobOutcome o = followJob(printer, job, keepWaiting);
    // A wait the user ended leaves no message; the result is true only when the job printed.
    error_ = o.endedByUser ? QString() : o.message;
    return o.state == JobOutcome::Done;
}

// An open document is finished first, then the job, if one was created, is cancelled; bytes still
// in the buffer are dropped.
void SpoolJob::cancel()
{
    if (started_) {
        cupsFinishDocument(CUPS_HTTP_DEFAULT, printer_.constData());
        started_ = false;
    }
    if (job_ > 0)
        cupsCancelJob2(CUPS_HTTP_DEFAULT, printer_.constData(), job_, 0);
    job_ = 0;
    buffer_.clear();
}

} // namespace rawprint
