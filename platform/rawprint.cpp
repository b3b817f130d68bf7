#include "rawprint.h"

#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <cups/cups.h>
#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace rawprint {
namespace {

QString& chosenPrinter()
{
    static QString name;
    return name;
}

std::function<int(int)>& statusReader()
{
    static std::function<int(int)> reader;
    return reader;
}

// "LPT1", "lpt2:", "COM3" -> kind and number.
bool splitPort(const QString& port, QString* kind, int* number)
{
    static const QRegularExpression re(QStringLiteral("^(LPT|COM)([1-9][0-9]?):?$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(port.trimmed());
    if (!m.hasMatch())
        return false;
    *kind = m.captured(1).toUpper();
    *number = m.captured(2).toInt();
    return true;
}

int driverStatus(int number)
{
    const QByteArray dev = "/dev/lp" + QByteArray::number(number - 1);
    const int fd = ::open(dev.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
    if (uri.startsWith(QLatin1String("file://")))
        return uri.mid(7);
    if (uri.startsWith(QLatin1String("file:")))
        return uri.mid(5);
    return uri.isEmpty() ? printer : uri;
}

// ----------------------------------------------------------------- ports

QString devicePath(const QString& port)
{
    QString kind;
    int number = 0;
    if (splitPort(port, &kind, &number))
        return kind == QLatin1String("LPT") ? QStringLiteral("/dev/lp%1").arg(number - 1)
                                            : QStringLiteral("/dev/ttyS%1").arg(number - 1);
    return port;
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
    const QString path = devicePath(port);
    if (path.isEmpty())
        return error_ = ENOENT;
    fd_ = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0)
        return error_ = errno;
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
