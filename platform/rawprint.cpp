#include "rawprint.h"

#include "inifile.h"

#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <cups/cups.h>
#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rawprint {
namespace {

QString& chosenPrinter()
{
    static QString name;
    return name;
}

QString& queueChoice()
{
    static QString name;
    return name;
}

QString& bindingsFile()
{
    static QString path;
    return path;
}

QString& deviceFolder()
{
    static QString folder = QStringLiteral("/dev");
    return folder;
}

std::function<int(int)>& statusReader()
{
    static std::function<int(int)> reader;
    return reader;
}

// "LPT1", "lpt2:", "COM3", "PRN" -> kind and number ("PRN" is LPT1).
bool splitPort(const QString& port, QString* kind, int* number)
{
    static const QRegularExpression re(QStringLiteral("^(LPT|COM)([1-9][0-9]?):?$"),
                                       QRegularExpression::CaseInsensitiveOption);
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

bool exists(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0;
}

int driverStatus(int number)
{
    const QByteArray dev = QFile::encodeName(devicePath(QStringLiteral("LPT%1").arg(number)));
    const int fd = ::open(dev.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    int raw = 0;
    const int r = ::ioctl(fd, LPGETSTATUS, &raw);
    ::close(fd);
    if (r < 0)
        return -1;
    // The driver gives the port's status register; the firmware service
    // reports it with the acknowledge and error bits inverted and the
    // reserved bits cleared.
    return (raw ^ 0x48) & 0xF8;
}

} // namespace

// ---------------------------------------------------------------- queues

QStringList printerNames()
{
    QStringList names;
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    for (int i = 0; i < n; ++i) {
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

QString printerPort(const QString& printer)
{
    if (printer.isEmpty())
        return {};
    cups_dest_t* dests = nullptr;
    const int n = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    QString uri;
    bool found = false;
    if (cups_dest_t* d = cupsGetDest(printer.toUtf8().constData(), nullptr, n, dests)) {
        found = true;
        if (const char* v = cupsGetOption("device-uri", d->num_options, d->options))
            uri = QString::fromUtf8(v);
    }
    cupsFreeDests(n, dests);
    if (!found)
        return {};
    static const QRegularExpression lp(QStringLiteral("^parallel:/dev/(?:usb/)?lp([0-9]+)$"));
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
    if (fd_ >= 0)
        close();
}

int PortFile::open(const QString& port)
{
    if (fd_ >= 0)
        close();
    error_ = 0;
    buffer_.clear();
    path_ = devicePath(port);
    if (path_.isEmpty())
        return error_ = ENOENT;
    const QByteArray name = QFile::encodeName(path_);
    if (!isPortName(port)) {
        fd_ = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        return fd_ < 0 ? (error_ = errno) : 0;
    }
    // A device: never created, never truncated.  Opened without waiting for
    // a serial line's carrier, then written to in blocking mode.
    fd_ = ::open(name.constData(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return error_ = errno;
    struct stat st;
    if (::fstat(fd_, &st) != 0 || !S_ISCHR(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        return error_ = kNotADevice;
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    return 0;
}

int PortFile::write(const QByteArray& bytes)
{
    if (fd_ < 0)
        return error_ ? error_ : (error_ = EBADF);
    buffer_.append(bytes);
    if (buffer_.size() >= 64 * 1024)
        flush();
    return error_;
}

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

int PortFile::close()
{
    if (fd_ < 0)
        return error_;
    flush();
    if (::close(fd_) != 0 && !error_)
        error_ = errno;
    fd_ = -1;
    return error_;
}

int parallelPortStatus(int number)
{
    if (number < 1 || number > 4)
        return -1;
    if (statusReader())
        return statusReader()(number);
    return driverStatus(number);
}

void setParallelPortStatusReader(std::function<int(int)> reader) { statusReader() = std::move(reader); }

// --------------------------------------------------------------- spooler

namespace {
// The highest job number the spooler knows for `printer` (0: none).
int lastJobOf(const QByteArray& printer)
{
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer.constData(), 0, CUPS_WHICHJOBS_ALL);
    int last = 0;
    for (int i = 0; i < n; ++i)
        last = qMax(last, jobs[i].id);
    cupsFreeJobs(n, jobs);
    return last;
}
} // namespace

int printFile(const QString& printer, const QString& file, const QString& title, QString* error)
{
    const int job = cupsPrintFile(printer.toUtf8().constData(), QFile::encodeName(file).constData(),
                                  title.toUtf8().constData(), 0, nullptr);
    if (job <= 0 && error)
        *error = QString::fromUtf8(cupsLastErrorString());
    return qMax(job, 0);
}

void SpoolerCheck::begin(const QString& printer)
{
    printer_ = printer.toUtf8();
    active_ = !printer_.isEmpty();
    lastJob_ = active_ ? lastJobOf(printer_) : 0;
}

QString SpoolerCheck::end()
{
    if (!active_)
        return {};
    active_ = false;
    // The print system's own request is the last one this thread made.
    const ipp_status_t status = cupsLastError();
    const QString reason = QString::fromUtf8(cupsLastErrorString());
    if (status > IPP_STATUS_OK_CONFLICTING)
        return reason.isEmpty() ? QString::fromUtf8(ippErrorString(status)) : reason;
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer_.constData(), 0, CUPS_WHICHJOBS_ALL);
    bool found = false;
    ipp_jstate_t state = IPP_JSTATE_PENDING;
    for (int i = 0; i < n; ++i) {
        if (jobs[i].id > lastJob_) {
            found = true;
            state = jobs[i].state;
        }
    }
    cupsFreeJobs(n, jobs);
    // A job already done may have left the list: only a job the queue holds
    // as stopped short counts as failed.
    if (!found)
        return {};
    if (state == IPP_JSTATE_ABORTED)
        return QStringLiteral("o trabalho foi interrompido pela fila");
    if (state == IPP_JSTATE_CANCELED)
        return QStringLiteral("o trabalho foi cancelado");
    return {};
}

SpoolJob::~SpoolJob()
{
    if (job_ > 0)
        cancel();
}

bool SpoolJob::start(const QString& printer, const QString& title)
{
    error_.clear();
    buffer_.clear();
    started_ = false;
    printer_ = printer.toUtf8();
    const QByteArray t = title.isEmpty() ? QByteArrayLiteral("TextPrint") : title.toUtf8();
    if (printer_.isEmpty()) {
        error_ = QStringLiteral("Nenhuma impressora selecionada");
        return false;
    }
    job_ = cupsCreateJob(CUPS_HTTP_DEFAULT, printer_.constData(), t.constData(), 0, nullptr);
    if (job_ <= 0) {
        job_ = 0;
        error_ = QString::fromUtf8(cupsLastErrorString());
        return false;
    }
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, printer_.constData(), job_, t.constData(), CUPS_FORMAT_RAW, 1)
        != HTTP_STATUS_CONTINUE) {
        error_ = QString::fromUtf8(cupsLastErrorString());
        cancel();
        return false;
    }
    started_ = true;
    return true;
}

bool SpoolJob::send()
{
    if (buffer_.isEmpty())
        return true;
    const http_status_t st = cupsWriteRequestData(CUPS_HTTP_DEFAULT, buffer_.constData(), size_t(buffer_.size()));
    buffer_.clear();
    if (st != HTTP_STATUS_CONTINUE) {
        error_ = QString::fromUtf8(cupsLastErrorString());
        return false;
    }
    return true;
}

bool SpoolJob::write(const QByteArray& bytes)
{
    if (!started_)
        return false;
    buffer_.append(bytes);
    if (buffer_.size() >= 64 * 1024)
        return send();
    return true;
}

bool SpoolJob::finish()
{
    if (!started_)
        return false;
    const bool sent = send();
    const ipp_status_t st = cupsFinishDocument(CUPS_HTTP_DEFAULT, printer_.constData());
    started_ = false;
    job_ = 0;
    if (!sent)
        return false;
    if (st > IPP_STATUS_OK_CONFLICTING) {
        error_ = QString::fromUtf8(cupsLastErrorString());
        return false;
    }
    return true;
}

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
