/*
 * Implements the print run's output back ends and the message text for port failures. PortOutput
 * writes bytes to a port device or a file through rawprint::PortFile, and SpoolOutput sends a RAW
 * job to a spooler queue through rawprint::SpoolJob. GraphicOutput paints each page with a
 * QPainter, either on a QPrinter or on the PDF file set process-wide by setGraphicOutputFile. Each
 * back end is driven as open, then send or drawPage calls, then close, or abort in place of close.
 * A failure goes to the ErrorReporter given at creation and is signalled by a false return.
 */
#include "output.h"

#include "gravacaosegura.h"
#include "jobstate.h"
#include "printermodel.h"
#include "rawprint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <cerrno>
#include <cmath>
#include <grp.h>
#include <sys/stat.h>

namespace textprint {
namespace {

QString& pdfTarget()
{
    // The PDF target lives in a function-local static, so it is built on first use and shared by
    // the whole process. Empty means the graphic output goes to a printer.
    static QString path;
    return path;
}

// The group that may write to `device`, when it is not root's.
QString deviceGroup(const QString& device)
{
    struct stat st;
    // The result is empty when stat fails or the device's group is gid 0, so the message then adds
    // no group hint. A gid with no group entry also gives empty.
    if (::stat(QFile::encodeName(device).constData(), &st) != 0 || st.st_gid == 0)
        return {};
    const struct group* g = ::getgrgid(st.st_gid);
    return g ? QString::fromLocal8Bit(g->gr_name) : QString();
}

class PortOutput : public ByteOutput {
public:
    PortOutput(QString port, QByteArray lineEnd, ErrorReporter report)
        : port_(std::move(port)), lineEnd_(std::move(lineEnd)), report_(std::move(report))
    {
    }
    bool open(const QByteArray& header) override
    {
        // A blank port means no printer is configured, and this is reported without touching any
        // device.
        if (port_.trimmed().isEmpty()) {
            report_(QStringLiteral("Nenhuma impressora instalada !!!"));
            return false;
        }
        int e = file_.open(port_);
        if (e == 0) {
            file_.write(header);
            // The header is flushed at once, so a port that opens but cannot be written fails here
            // rather than at a later send.
            e = file_.flush();
        }
        if (e != 0) {
            // The file is closed before the message is built; the message still reads the path and
            // cause from it.
            file_.close();
            fail(e);
            return false;
        }
        return true;
    }
    // send checks nothing. Only open's flush and close's result are turned into reports.
    void send(const QByteArray& bytes) override { file_.write(bytes); }
    bool close(const QByteArray& trailer) override
    {
        file_.write(trailer);
        const int e = file_.close();
        if (e != 0) {
            fail(e);
            return false;
        }
        return true;
    }
    // The output is cancelled without writing the trailer.
    void abort() override { file_.cancel(); }
    QByteArray lineEnd() const override { return lineEnd_; }

private:
    // previewShowing decides whether the message points to the preview's "Configuração" as well as
    // the settings file.
    void fail(int code) { report_(portErrorMessage(port_, file_.path(), code, previewShowing(), file_.cause())); }
    QString port_;
    QByteArray lineEnd_;
    ErrorReporter report_;
    rawprint::PortFile file_;
};

class SpoolOutput : public ByteOutput {
public:
    SpoolOutput(QString printer, QString title, ErrorReporter report, std::function<bool()> keepWaiting)
        : printer_(std::move(printer)), title_(std::move(title)), report_(std::move(report)),
          keepWaiting_(std::move(keepWaiting))
    {
    }
    bool open(const QByteArray& header) override
    {
        // When starting the job or writing the header fails, the failure is reported and then the
        // partial job is cancelled.
        if (!job_.start(printer_, title_) || !job_.write(header)) {
            fail();
            job_.cancel();
            return false;
        }
        return true;
    }
    void send(const QByteArray& bytes) override
    {
        // After the first failed write, later sends are skipped. The failure is kept so that close
        // reports it and cancels the job.
        if (!failed_ && !job_.write(bytes))
            failed_ = true;
    }
    bool close(const QByteArray& trailer) override
    {
        if (failed_ || !job_.write(trailer)) {
            fail();
            job_.cancel();
            return false;
        }
        // The job belongs to the spooler from here on: a failure is told,
        // never cancelled (a stopped queue prints it once started again).
        if (!job_.finish(keepWaiting_)) {
            fail();
            return false;
        }
        return true;
    }
    void abort() override { job_.cancel(); }
    QByteArray lineEnd() const override { return QByteArrayLiteral("\n\r"); }

private:
    // The spooler's reason, a sentence of its own naming the queue (none
    // when the user ended the wait for a job still in the queue).
    void fail()
    {
        if (!job_.errorText().isEmpty())
            report_(job_.errorText());
    }
    QString printer_;
    QString title_;
    ErrorReporter report_;
    std::function<bool()> keepWaiting_;
    rawprint::SpoolJob job_;
    bool failed_ = false;
};

} // namespace

// The message depends on the kind of target and the error code: a file, a missing port (ENOENT,
// ENODEV, ENXIO), missing permission, not a device, or anything else. Every message starts "Erro
// #03".
QString portErrorMessage(const QString& port, const QString& device, int code, bool fromPreview, const QString& cause)
{
    // A file: the old one of that name stays as it was.
    if (!rawprint::isPortName(port))
        return QStringLiteral("Erro #03 - I/O %1 %2: %3; nada foi gravado.")
            .arg(port)
            .arg(code)
            .arg(cause.isEmpty() ? gravacao::causa(code, QFileInfo(device).absolutePath()) : cause);
    // The port is shown trimmed, in upper case and without a trailing colon, so " lpt1: " becomes
    // "LPT1". That is the form the message offers as the key of the binding line.
    QString name = port.trimmed().toUpper();
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    if (code == ENOENT || code == ENODEV || code == ENXIO) {
        if (fromPreview)
            return QStringLiteral("Erro #03 - A porta %1 não existe neste computador (%2).\n"
                                  "Para imprimir numa fila de impressão, escolha a impressora em \"Configuração\" "
                                  "na visualização, ou ligue a porta a uma fila no arquivo de configuração: "
                                  "seção [%3], %1=nome da fila.")
                .arg(name, device, QString::fromLatin1(rawprint::kBindingSection));
        // Printed without a preview: the settings file is the way.
        const QString file = rawprint::settingsFile();
        return QStringLiteral("Erro #03 - A porta %1 não existe neste computador (%2).\n"
                              "Para imprimir numa fila de impressão, ligue a porta a uma fila no arquivo de "
                              "configuração%3: seção [%4], %1=nome da fila.")
            .arg(name, device,
                 file.isEmpty() ? QString() : QStringLiteral(" %1").arg(QDir::toNativeSeparators(file)),
                 QString::fromLatin1(rawprint::kBindingSection));
    }
    if (code == EACCES || code == EPERM) {
        QString m =
            QStringLiteral("Erro #03 - Sem permissão para gravar no dispositivo %1 (porta %2).").arg(device, name);
        // A group hint is added only when the device belongs to a group other than gid 0.
        const QString group = deviceGroup(device);
        if (!group.isEmpty())
            m += QStringLiteral(" O usuário precisa pertencer ao grupo %1.").arg(group);
        return m;
    }
    if (code == rawprint::PortFile::kNotADevice)
        return QStringLiteral("Erro #03 - %1 não é um dispositivo de impressora (porta %2); nada foi gravado.")
            .arg(device, name);
    // EIO is reported as a communication failure. Any other code gets its cause from
    // gravacao::causa with the device path.
    return QStringLiteral("Erro #03 - I/O %1 %2: %3")
        .arg(port)
        .arg(code)
        .arg(code == EIO ? QStringLiteral("falha de comunicação com a impressora") : gravacao::causa(code, device));
}

std::unique_ptr<ByteOutput> makePortOutput(const QString& port, QByteArray lineEnd, ErrorReporter report)
{
    return std::make_unique<PortOutput>(port, std::move(lineEnd), std::move(report));
}

std::unique_ptr<ByteOutput> makeSpoolOutput(const QString& printer, const QString& title, ErrorReporter report,
                                            std::function<bool()> keepWaiting)
{
    return std::make_unique<SpoolOutput>(printer, title, std::move(report), std::move(keepWaiting));
}

void setGraphicOutputFile(const QString& pdfPath) { pdfTarget() = pdfPath; }
QString graphicOutputFile() { return pdfTarget(); }

// The state of one graphic job. painter is declared after printer, so painter is destroyed first
// and never outlives the device it paints on. pageDrawn tells drawPage whether it must start a new
// sheet.
struct GraphicOutput::Impl {
    QString printerName;
    QString title;
    QPageLayout::Orientation orientation;
    ErrorReporter report;
    std::unique_ptr<QPrinter> printer;
    QPainter painter;
    rawprint::SpoolerCheck spooler;
    std::function<bool()> keepWaiting;
    bool pageDrawn = false;
    TAcento acento = TAcento::Transliterate;
};

GraphicOutput::GraphicOutput(const QString& printer, const QString& title, QPageLayout::Orientation orientation,
                             ErrorReporter report, TAcento acento, std::function<bool()> keepWaiting)
    : d(std::make_unique<Impl>())
{
    d->acento = acento;
    d->keepWaiting = std::move(keepWaiting);
    d->printerName = printer;
    d->title = title;
    d->orientation = orientation;
    d->report = std::move(report);
}

GraphicOutput::~GraphicOutput()
{
    // A painter still active, because neither close nor abort ran, is ended here before the
    // printer goes away.
    if (d->painter.isActive())
        d->painter.end();
}

bool GraphicOutput::open()
{
    // A new QPrinter is made on each open. A PDF target wins over the printer name, and with
    // neither set the QPrinter's default printer is used.
    d->printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!pdfTarget().isEmpty()) {
        d->printer->setOutputFormat(QPrinter::PdfFormat);
        d->printer->setOutputFileName(pdfTarget());
    } else if (!d->printerName.isEmpty()) {
        d->printer->setPrinterName(d->printerName);
    }
    // Full-page mode puts the origin at the paper's corner, which is the coordinate system that
    // placement works in.
    d->printer->setFullPage(true);
    d->printer->setPageOrientation(d->orientation);
    d->printer->setDocName(d->title);
    d->pageDrawn = false;
    // The spooler check is started before painting and gets a printer name only for native output.
    // A PDF target passes it an empty name.
    d->spooler.begin(d->printer->outputFormat() == QPrinter::NativeFormat ? d->printer->printerName() : QString());
    if (!d->painter.begin(d->printer.get())) {
        d->report(QStringLiteral("Não foi possível iniciar a impressão em %1.")
                      .arg(d->printerName.isEmpty() ? pdfTarget() : d->printerName));
        return false;
    }
    return true;
}

GraphicOutput::Placement GraphicOutput::placement(const PageLook& look) const
{
    QPrinter& pr = *d->printer;
    const QRect paper = pr.paperRect(QPrinter::DevicePixel).toRect();
    const QRect page = pr.pageRect(QPrinter::DevicePixel).toRect();
    const int resX = pr.logicalDpiX();
    const int resY = pr.logicalDpiY();
    const int offX = page.left() - paper.left();
    const int offY = page.top() - paper.top();
    Placement pl;
    // The margin is 50/254 inch, which is 5 mm, plus the printable area's inset from the paper
    // edge. At 1200 dpi with no inset, 1200 × 50 / 254 = 236.2 rounds to 236 px.
    pl.marginX = int(std::nearbyint(resX * 50.0 / 254.0)) + offX;
    pl.marginY = int(std::nearbyint(resY * 50.0 / 254.0)) + offY;
    const int usableW = paper.width() - 2 * pl.marginX;
    const int usableH = paper.height() - 2 * pl.marginY;
    // The natural size comes from the text's pitch and line spacing. For example, 80 columns at 10
    // per inch give 9600 px, and 66 lines at 6 per inch give 13200 px at 1200 dpi.
    double w = std::trunc(double(resX) * look.colunas / look.defaultPitch);
    double h = std::trunc(double(resY) * look.linhas / look.linhasPorPolegada);
    double scale = 1.0;
    // A single factor shrinks both sides, keeping the page's proportions. On A4 at 1200 dpi, the
    // usable width is 9921 − 472 = 9449, so the scale is 9600 / 9449 ≈ 1.016 and the height
    // becomes 13200 / 1.016 ≈ 12992.
    if (w > usableW && usableW > 0)
        scale = w / usableW;
    if (h > usableH && usableH > 0 && h / usableH > scale)
        scale = h / usableH;
    if (scale > 1.0) {
        w = std::nearbyint(w / scale);
        h = std::nearbyint(h / scale);
    }
    pl.width = int(w);
    pl.height = int(h);
    return pl;
}

void GraphicOutput::drawPage(const RecordBuffer& buffer, int page, const PageLook& look)
{
    // Nothing is drawn when open failed or the job was already ended.
    if (!d->painter.isActive())
        return;
    if (d->pageDrawn)
        d->printer->newPage();
    d->pageDrawn = true;
    const Placement pl = placement(look);
    const QSize natural = printedPageSize(look.colunas, look.linhas);
    d->painter.save();
    d->painter.translate(pl.marginX, pl.marginY);
    // Scaling maps the page's natural size in text units onto the placement. save and restore keep
    // this transform from carrying into the next page.
    d->painter.scale(double(pl.width) / natural.width(), double(pl.height) / natural.height());
    PageLook pageLook = look;
    // With printer set, the renderer draws no sheet, margins or zebra stripes, and paints letters
    // in black.
    pageLook.printer = true;
    // Only the page's records are copied. A 'T' record keeps its first 14 characters and loses the
    // accents of the rest, while shorter records and other types are copied unchanged.
    if (d->acento == TAcento::SemAcento) {
        // The page's texts without accents, as the text models send them.
        RecordBuffer plain;
        QStringList records;
        const auto [first, last] = buffer.pageRange(page);
        for (int i = first; i < last; ++i) {
            const QString& r = buffer.at(i);
            constexpr int kTypeAt = 13; // the record's type letter; its text follows
            records << (r.size() > kTypeAt && r.at(kTypeAt) == QLatin1Char('T')
                            ? r.left(kTypeAt + 1) + removeAccents(r.mid(kTypeAt + 1))
                            : r);
        }
        plain.assign(records);
        renderPage(d->painter, plain, page, pageLook);
    } else {
        renderPage(d->painter, buffer, page, pageLook);
    }
    d->painter.restore();
}

bool GraphicOutput::close()
{
    // Nothing is left to finish when the job was never opened or was already aborted, and that
    // counts as success.
    if (!d->painter.isActive())
        return true;
    d->painter.end();
    // Ending the painter finishes the document. The spooler check then follows the job, asking
    // keepWaiting between looks, and an empty reason means no failure.
    const QString reason = d->spooler.end(d->keepWaiting);
    if (reason.isEmpty())
        return true;
    // A refusal names the queue and the spooler's reason. Any other failure uses the check's own
    // message.
    d->report(d->spooler.refused() ? QStringLiteral("A fila de impressão \"%1\" não aceitou o trabalho: %2")
                                         .arg(d->printer->printerName(), reason)
                                   : d->spooler.message());
    return false;
}

void GraphicOutput::abort()
{
    // printer is null when open never ran. Ending the painter afterwards leaves it inactive, so a
    // later close returns true without following the spooler.
    if (d->printer)
        d->printer->abort();
    if (d->painter.isActive())
        d->painter.end();
}

} // namespace textprint
