/*
 * Drives one report run to a printer or to an in-memory page store, then previews, saves, reloads
 * and reprints stored pages. Settings move between TPrinterSettings and a QPrinter in both
 * directions, with hooks that can replace either step. A run is BeginDoc, NewPage for each page
 * and EndDoc or Abort; status goes Ready, Busy, Finished and back to Ready through ResetStore.
 * Pages outside FirstPage..LastPage, and every store page, are drawn on a recording canvas. PDF
 * output is written to a temporary file beside the target and renamed only after it proves
 * complete and synced.
 */
#include "brprinter.h"

#include "bandrpt.h"
#include "brexport.h"
#include "brprogress.h"
#include "gravacaosegura.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <QTreeWidget>
#include <QWidget>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <dialogs.h>

namespace {
QPrinter* applicationPrinter()
{
    // One printer is created on first use and shared by every TBRPrinter that uses the standard
    // printer, so their settings affect each other.
    static std::unique_ptr<QPrinter> p;
    if (!p)
        p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return p.get();
}

TBRPreviewInterfaceFactory& previewFactory()
{
    static TBRPreviewInterfaceFactory f;
    return f;
}

// Bin codes are the printer paper-source numbers plus one, cassette aside.
int sourceToBinCode(QPrinter::PaperSource s)
{
    // Cassette maps to 14; OnlyOne gives 1 and LargeCapacity gives 11; any other source falls back
    // to 1.
    if (s == QPrinter::Cassette)
        return 14;
    if (s >= QPrinter::OnlyOne && s <= QPrinter::LargeCapacity)
        return int(s) + 1;
    return 1;
}

bool binCodeToSource(int code, QPrinter::PaperSource* s)
{
    if (code == 14) {
        *s = QPrinter::Cassette;
        return true;
    }
    // The inverse of the mapping above; a code outside 1..11 and other than 14 returns false and
    // leaves the source unchanged.
    if (code >= 1 && code <= 11) {
        *s = QPrinter::PaperSource(code - 1);
        return true;
    }
    return false;
}

// A job that the spooler did not take, or took and then did not print: a
// job kept by a stopped queue prints once the queue runs again, so it is
// not to be printed again.
EBRError refused(const QString& printer, const QString& reason, const rawprint::SpoolerCheck& check)
{
    // A held job gets the spooler's message alone, because it will still print when the queue
    // resumes; a job that ended without printing gets a reprint note; a refused job, or one with
    // no message, gets the generic text with the reason.
    if (!check.refused() && !check.message().isEmpty())
        return EBRError(check.held() ? check.message() : check.message() + QStringLiteral("\nImprima novamente."));
    return EBRError(QStringLiteral("A fila de impressão \"%1\" não aceitou o trabalho: %2\nImprima novamente.")
                        .arg(printer, reason));
}

// The printer (or the file) would not start the document.
EBRError cannotStart(const QPrinter& p)
{
    // The file name is named when output goes to a file, otherwise the printer.
    const QString target = p.outputFileName().isEmpty() ? p.printerName() : p.outputFileName();
    return EBRError(QStringLiteral("Não foi possível iniciar a impressão em %1.").arg(target));
}

QPageSize pageSizeFor(const TPrinterSettings& s)
{
    // Sizes are kept in tenths of a millimetre, so a PaperWidth of 2100 becomes 210 mm here.
    int code = s.UseCustomPaperCode ? s.CustomPaperCode : paperCode(s.PaperSize);
    const TBRPaperInfo& info = paperInfo(s.PaperSize);
    QSizeF custom = s.PaperSize == TBRPaperSize::Custom || s.UseCustomPaperCode || info.width <= 0
                        ? QSizeF(s.PaperWidth / 10.0, s.PaperLength / 10.0)
                        : QSizeF(info.width, info.length);
    // A code of 256 skips the lookup and always gives an exact custom size.
    if (code != 256) {
        QPageSize::PageSizeId id = QPageSize::id(code);
        if (id != QPageSize::Custom) {
            QSizeF known = QPageSize::size(id, QPageSize::Millimeter);
            // The standard size is used only when it is within 1 mm of the wanted one on both
            // sides; otherwise the exact custom size is used.
            if (std::abs(known.width() - custom.width()) < 1.0 && std::abs(known.height() - custom.height()) < 1.0)
                return QPageSize(id);
        }
    }
    return QPageSize(custom, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
}
} // namespace

void setPreviewInterfaceFactory(TBRPreviewInterfaceFactory factory) { previewFactory() = std::move(factory); }

// ---------------------------------------------------------------- settings

TPrinterSettings::TPrinterSettings()
{
    // All paper sizes count as supported until a printer has been read.
    for (bool& b : Supported)
        b = true;
}

void TPrinterSettings::ReadFromPrinter()
{
    if (!Printer)
        return;
    QPrinter& p = *Printer;
    Device = p.printerName();
    Port = p.outputFileName();
    bool skip = false;
    // The hook may fill the settings itself and set skip to keep the printer's values out.
    if (OnGetSettings)
        OnGetSettings(*this, skip, p);
    if (skip)
        return;
    XResolution = YResolution = p.resolution();
    Copies = qMax(1, p.copyCount());
    int bin = sourceToBinCode(p.paperSource());
    OutputBin = TBRBin::First;
    // The first bin whose code matches wins; no match leaves the first bin.
    for (int i = 0; i <= int(TBRBin::Last); ++i)
        if (binCode(TBRBin(i)) == bin) {
            OutputBin = TBRBin(i);
            break;
        }
    switch (p.duplex()) {
    // Duplex is kept both as a flag and as a code: 1 for none, 2 for long side, 3 for short side,
    // with automatic treated as long side.
    case QPrinter::DuplexNone: Duplex = false; ExtendedDuplex = 1; break;
    case QPrinter::DuplexLongSide: Duplex = true; ExtendedDuplex = 2; break;
    case QPrinter::DuplexShortSide: Duplex = true; ExtendedDuplex = 3; break;
    case QPrinter::DuplexAuto: Duplex = true; ExtendedDuplex = 2; break;
    }
    QPageLayout layout = p.pageLayout();
    layout.setUnits(QPageLayout::Millimeter);
    QMarginsF minimum = layout.minimumMargins();
    // Offsets are the printer's minimum margins in tenths of a millimetre.
    TopOffset = brRound(minimum.top() * 10);
    LeftOffset = brRound(minimum.left() * 10);
    int code = layout.pageSize().windowsId();
    PaperSize = TBRPaperSize::Default;
    for (int i = 0; i < kPaperSizeCount; ++i)
        if (paperCode(TBRPaperSize(i)) == code) {
            PaperSize = TBRPaperSize(i);
            break;
        }
    QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
    PaperWidth = brRound(mm.width() * 10);
    PaperLength = brRound(mm.height() * 10);
    QPrinterInfo info(p);
    // A printer that lists no page sizes is treated as accepting them all.
    if (info.isNull() || info.supportedPageSizes().isEmpty()) {
        for (bool& b : Supported)
            b = true;
    } else {
        for (bool& b : Supported)
            b = false;
        // The first and last entries are left out of the matching and set afterwards: Custom is
        // always allowed, and Default is allowed in both branches.
        for (const QPageSize& ps : info.supportedPageSizes())
            for (int i = 1; i < kPaperSizeCount - 1; ++i)
                if (paperCode(TBRPaperSize(i)) == ps.windowsId())
                    Supported[i] = true;
        Supported[int(TBRPaperSize::Custom)] = true;
    }
    Supported[int(TBRPaperSize::Default)] = true;
    PrintQuality = p.resolution();
    Collate = p.collateCopies() ? 1 : 0;
    // 2 means colour and 1 means grayscale, the codes WriteToPrinter reads back.
    ColorOption = p.colorMode() == QPrinter::Color ? 2 : 1;
}

void TPrinterSettings::WriteToPrinter()
{
    if (!Printer)
        return;
    QPrinter& p = *Printer;
    bool skip = false;
    // The hook may set the printer itself and set skip so that none of the fields below are
    // applied.
    if (OnApplySettings)
        OnApplySettings(*this, skip, p);
    if (skip)
        return;
    // A non-empty output file name always switches the printer to PDF output.
    if (!OutputFileName.isEmpty()) {
        p.setOutputFormat(QPrinter::PdfFormat);
        p.setOutputFileName(OutputFileName);
    }
    if (PrintQuality > 0 && p.resolution() != PrintQuality)
        p.setResolution(PrintQuality);
    if (PaperSize != TBRPaperSize::Default)
        p.setPageSize(pageSizeFor(*this));
    p.setPageOrientation(Orientation == TPrinterOrientation::poLandscape ? QPageLayout::Landscape
                                                                          : QPageLayout::Portrait);
    p.setCopyCount(qMax(1, Copies));
    // ExtendedDuplex wins when set; otherwise the Duplex flag alone asks for short-side printing.
    int duplex = ExtendedDuplex != 0 ? ExtendedDuplex : (Duplex ? 3 : 1);
    p.setDuplex(duplex == 2 ? QPrinter::DuplexLongSide
                            : duplex == 3 ? QPrinter::DuplexShortSide : QPrinter::DuplexNone);
    QPrinter::PaperSource src;
    if (binCodeToSource(UseCustomBinCode ? CustomBinCode : binCode(OutputBin), &src))
        p.setPaperSource(src);
    // Collate 0 leaves the printer's choice, 1 turns collation on and any other value turns it
    // off; ColorOption values other than 1 and 2 also leave the printer as it is.
    if (Collate != 0)
        p.setCollateCopies(Collate == 1);
    if (ColorOption == 1)
        p.setColorMode(QPrinter::GrayScale);
    else if (ColorOption == 2)
        p.setColorMode(QPrinter::Color);
    // Drawing starts at the printable area, whose offset from the paper
    // corner is TopOffset/LeftOffset.
    p.setFullPage(false);
    QPageLayout layout = p.pageLayout();
    layout.setUnits(QPageLayout::Millimeter);
    // Margins are set to the printer's minimum so that the printable area starts as close to the
    // corner as the device allows; the offsets recorded below tell the layout where that is.
    p.setPageMargins(layout.minimumMargins(), QPageLayout::Millimeter);
    TopOffset = brRound(layout.minimumMargins().top() * 10);
    LeftOffset = brRound(layout.minimumMargins().left() * 10);
    XResolution = YResolution = p.resolution();
}

// ---------------------------------------------------------------- printer

TBRPrinter::TBRPrinter(TCustomBandReport* owner, QObject* parent) : QObject(parent), owner_(owner)
{
    // Only these three settings come from the report; the rest are read from the printer in
    // attachPrinter.
    if (owner) {
        settings_.UseStandardPrinter = owner->PrinterSettings.UseStandardPrinter;
        settings_.MemoryLimit = owner->PrinterSettings.MemoryLimit;
        settings_.OutputFileName = owner->PrinterSettings.OutputFileName;
    }
    attachPrinter();
}

TBRPrinter::~TBRPrinter()
{
    // A store still holding pages is cleared, and a printer job still open is aborted rather than
    // finished.
    if (status_ != StatusReady)
        ResetStore();
    if (painter_.isActive())
        endPrinterJob(true);
}

QStringList TBRPrinter::printerNames() { return QPrinterInfo::availablePrinterNames(); }

bool TBRPrinter::PrinterInstalled() const
{
    return !settings_.OutputFileName.isEmpty() || !printerNames().isEmpty();
}

void TBRPrinter::attachPrinter()
{
    // The shared printer is used when asked; otherwise a printer owned by this object is created
    // once and kept across calls.
    if (settings_.UseStandardPrinter) {
        printer_ = applicationPrinter();
    } else {
        if (!ownPrinter_)
            ownPrinter_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_ = ownPrinter_.get();
    }
    settings_.Printer = printer_;
    // Reading is skipped when no printer is installed, leaving the default settings in place.
    if (!printerNames().isEmpty())
        settings_.ReadFromPrinter();
}

void TBRPrinter::SetPrinterIndex(int index)
{
    QStringList names = printerNames();
    // A shared printer keeps its own choice; an index is not applied to it.
    if (names.isEmpty() || settings_.UseStandardPrinter)
        return;
    printerIndex_ = index;
    // An index out of range selects the system default printer; if there is none, nothing changes.
    QString name = index >= 0 && index < names.size() ? names[index] : QPrinterInfo::defaultPrinterName();
    if (name.isEmpty())
        return;
    printer_->setPrinterName(name);
    settings_.ReadFromPrinter();
}

void TBRPrinter::SetPaperSize(TBRPaperSize size)
{
    // A size the current printer does not support is ignored without notice.
    if (size == TBRPaperSize::Default || settings_.Supported[int(size)])
        settings_.PaperSize = size;
}

void TBRPrinter::SetOrientation(TPrinterOrientation o) { settings_.Orientation = o; }

int TBRPrinter::PaperWidth() const
{
    const TBRPaperInfo& info = paperInfo(settings_.PaperSize);
    bool listed = settings_.PaperSize != TBRPaperSize::Default && settings_.PaperSize != TBRPaperSize::Custom;
    // Listed sizes come from the paper table in millimetres, scaled to tenths; Default and Custom
    // use the stored width and length. Landscape swaps the two.
    int w = listed ? brRound(info.width * 10) : settings_.PaperWidth;
    int l = listed ? brRound(info.length * 10) : settings_.PaperLength;
    return settings_.Orientation == TPrinterOrientation::poLandscape ? l : w;
}

int TBRPrinter::PaperLength() const
{
    const TBRPaperInfo& info = paperInfo(settings_.PaperSize);
    bool listed = settings_.PaperSize != TBRPaperSize::Default && settings_.PaperSize != TBRPaperSize::Custom;
    int w = listed ? brRound(info.width * 10) : settings_.PaperWidth;
    int l = listed ? brRound(info.length * 10) : settings_.PaperLength;
    return settings_.Orientation == TPrinterOrientation::poLandscape ? w : l;
}

void TBRPrinter::screenScales()
{
    // Scales are pixels per tenth of a millimetre, 254 tenths to the inch; the screen uses one
    // scale for both axes.
    YScale = screenPixelsPerInch() / 254.0;
    XScale = YScale;
}

void TBRPrinter::printerScales()
{
    XScale = printer_->logicalDpiX() / 254.0;
    YScale = printer_->logicalDpiY() / 254.0;
}

void TBRPrinter::SetProgress(int percent)
{
    if (percent == progress_)
        return;
    progress_ = percent;
    emit progressChanged(percent);
}

void TBRPrinter::bumpPagesReady()
{
    ++pagesReady_;
    emit pagesReadyChanged(pagesReady_);
}

void TBRPrinter::BeginDoc()
{
    if (status_ != StatusReady)
        throw EBRError(QStringLiteral("BRPrinter not ready"));
    canvas_.reset();
    recorder_ = nullptr;
    pagesReady_ = 0;
    cancelled_ = false;
    printerPageOpen_ = false;
    printerNeedsNewPage_ = false;
    // Offsets apply only on paper; stored pages start at the page corner.
    if (Destination == PrinterDestination) {
        settings_.WriteToPrinter();
        topOffset_ = settings_.TopOffset;
        leftOffset_ = settings_.LeftOffset;
    } else {
        topOffset_ = leftOffset_ = 0;
    }
    pageCount_ = 0;
    pageNumber_ = 0;
    setStatus(StatusBusy);
    if (Destination == PageStoreDestination) {
        pages_.Start(settings_.MemoryLimit);
        screenScales();
    } else {
        printerScales();
    }
}

bool TBRPrinter::pageInRange() const
{
    // A bound of zero or less means no limit. Example: FirstPage 3 and LastPage 5 send only pages
    // 3 to 5 to the printer.
    return (FirstPage <= 0 || pageCount_ >= FirstPage) && (LastPage <= 0 || pageCount_ <= LastPage);
}

void TBRPrinter::NewPage()
{
    if (status_ != StatusBusy)
        throw EBRError(QStringLiteral("Illegal call to NewPage"));
    // The first call has no page to close yet.
    if (pageNumber_ > 0)
        closePage();
    ++pageCount_;
    ++pageNumber_;
    openPage();
}

void TBRPrinter::openPage()
{
    // Store pages, and pages outside the range, are drawn on a recording canvas at screen
    // resolution, sized to the paper.
    if (Destination == PageStoreDestination || !pageInRange()) {
        screenScales();
        auto rec = std::make_unique<TBRRecordingCanvas>(QSize(XSize(PaperWidth()), YSize(PaperLength())),
                                                        screenPixelsPerInch());
        recorder_ = rec.get();
        canvas_ = std::move(rec);
        return;
    }
    // The printer job starts only with the first page that reaches the printer, so a run with no
    // page in range never opens one.
    if (!painter_.isActive()) {
        printer_->setDocName(Title);
        startSpoolerCheck();
        beginFileJob();
        if (!painter_.begin(printer_)) {
            endFileJob(false);
            throw cannotStart(*printer_);
        }
    } else if (printerNeedsNewPage_) {
        printer_->newPage();
    }
    printerNeedsNewPage_ = false;
    printerPageOpen_ = true;
    printerScales();
    recorder_ = nullptr;
    canvas_ = std::make_unique<TBRPainterCanvas>(&painter_, QSize(printer_->width(), printer_->height()),
                                                 printer_->logicalDpiY());
}

void TBRPrinter::closePage()
{
    // Out-of-range pages on a printer run are recorded and then dropped here, and the printer
    // scales are restored for the next page.
    if (recorder_) {
        // The page leaves the canvas before it is stored, so that a store
        // that cannot be written is not asked to take it twice.
        const TBRRecordedPage page = recorder_->page();
        recorder_ = nullptr;
        canvas_.reset();
        if (Destination == PageStoreDestination)
            pages_.AddPage(page);
        else
            printerScales();
    } else if (printerPageOpen_) {
        canvas_.reset();
        printerPageOpen_ = false;
        printerNeedsNewPage_ = true;
    }
    // Every closed page counts as ready, including pages skipped by the range.
    bumpPagesReady();
}

namespace {
// The process's file creation mask, read without changing it (umask()
// would change it for every thread of the program while it is read).
mode_t mascaraDoProcesso()
{
    // Reads the Umask line of the process status as an octal number; if it cannot be read, 022 is
    // assumed.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& linha : status.readAll().split('\n'))
            if (linha.startsWith("Umask:")) {
                bool ok = false;
                const uint mascara = linha.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mascara);
            }
    }
    return 022;
}
} // namespace

void TBRPrinter::beginFileJob()
{
    fileTarget_.clear();
    // Only PDF output to a named file is redirected; printer output is left alone.
    if (printer_->outputFormat() != QPrinter::PdfFormat || printer_->outputFileName().isEmpty())
        return;
    const QString target = printer_->outputFileName();
    // The temporary file sits beside the target so that the final rename stays in one directory; a
    // rename across file systems would fail.
    QTemporaryFile temp(target + QStringLiteral(".XXXXXX"));
    // The file must survive this object: the printer writes to it by name and endFileJob renames
    // or removes it.
    temp.setAutoRemove(false);
    if (!temp.open())
        throw EBRError(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                           .arg(target, gravacao::causa(errno, QFileInfo(target).absolutePath())));
    // the permissions the file has, or those of a new file
    if (QFile::exists(target)) {
        temp.setPermissions(QFile::permissions(target));
    } else {
        ::fchmod(temp.handle(), 0666 & ~mascaraDoProcesso());
    }
    temp.close();
    fileTarget_ = target;
    // The printer now writes to the temporary name; endFileJob restores the real one.
    printer_->setOutputFileName(temp.fileName());
}

void TBRPrinter::endFileJob(bool whole)
{
    // Nothing to do when beginFileJob did not redirect the output.
    if (fileTarget_.isEmpty())
        return;
    const QString temp = printer_->outputFileName();
    const QString target = fileTarget_;
    fileTarget_.clear();
    // The real name is restored first, so the printer points at the target on every path below,
    // including the throw.
    printer_->setOutputFileName(target);
    if (!whole) {
        QFile::remove(temp);
        return;
    }
    // The printer reports no failed write: the document must end as a whole
    // one does and reach the disk before it replaces the older file.
    QString why;
    QFile written(temp);
    if (!written.open(QIODevice::ReadOnly)) {
        why = gravacao::causaLeitura(errno, temp);
    } else {
        // Only the last 32 bytes are read to look for the PDF end marker.
        written.seek(qMax<qint64>(0, written.size() - 32));
        const bool complete = written.readAll().contains("%%EOF");
        if (!complete) {
            struct statvfs disco {};
            // A missing marker on a file system with no free blocks is reported as out of space;
            // otherwise the document is reported as incomplete.
            why = ::fstatvfs(written.handle(), &disco) == 0 && disco.f_bavail == 0
                ? gravacao::causa(ENOSPC)
                : QStringLiteral("o documento ficou incompleto");
        } else if (::fsync(written.handle()) != 0) {
            why = gravacao::causa(errno, target);
        }
    }
    written.close();
    // The rename replaces any older file in one step, so readers see either the old file or the
    // whole new one.
    if (why.isEmpty() && std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0)
        why = gravacao::causa(errno, QFileInfo(target).absolutePath());
    if (!why.isEmpty()) {
        QFile::remove(temp);
        throw EBRError(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(target, why));
    }
}

void TBRPrinter::startSpoolerCheck()
{
    // Only a job for a spooler queue: a file is written by the printer itself.
    const bool queue = printer_->outputFormat() == QPrinter::NativeFormat && !printer_->printerName().isEmpty();
    // An empty name starts a check that follows no queue.
    spoolerCheck_.begin(queue ? printer_->printerName() : QString());
}

QString TBRPrinter::followSpoolerJob()
{
    // With a progress window shown, its Cancel can stop the wait; without one the wait runs to its
    // end.
    if (!progressForm_)
        return spoolerCheck_.end();
    return spoolerCheck_.end([this] { return !cancelled_; });
}

QString TBRPrinter::endPrinterJob(bool aborted)
{
    if (!painter_.isActive())
        return {};
    // An aborted job resets the spooler check so that no refusal is reported, and drops the
    // temporary file.
    if (aborted) {
        printer_->abort();
        painter_.end();
        spoolerCheck_.begin(QString());
        endFileJob(false);
        return {};
    }
    painter_.end();
    endFileJob(true);
    // A non-empty result is the spooler's reason for not printing the job.
    return followSpoolerJob();
}

void TBRPrinter::EndDoc()
{
    if (status_ != StatusBusy)
        return;
    // A page still open is closed so that its content is stored or printed.
    if (pageNumber_ > 0 && (recorder_ || printerPageOpen_))
        closePage();
    QString refusal;
    if (Destination == PrinterDestination)
        refusal = endPrinterJob(false);
    // The status is Finished before events are processed and before any throw, so the run cannot
    // stay Busy after a refusal.
    setStatus(StatusFinished);
    QCoreApplication::processEvents();
    if (Destination == PageStoreDestination)
        pages_.Finish();
    else if (refusal.isEmpty() && AfterPrint)
        AfterPrint(); // also after a Cancel that only ended the wait for the spooler: the job is handed over
    // The refusal is thrown only after the page store and status are settled.
    if (!refusal.isEmpty())
        throw refused(printer_->printerName(), refusal, spoolerCheck_);
}

void TBRPrinter::Abort()
{
    if (Destination == PageStoreDestination) {
        // A store page still being drawn is kept if it can be stored; a store that fails loses
        // only that page.
        if (recorder_) {
            try {
                closePage();
            } catch (const EBRError&) {
                // The page is lost; the run is ending anyway.
            }
        }
    } else {
        // The printer page is dropped without closing it, and the job is aborted.
        recorder_ = nullptr;
        canvas_.reset();
        printerPageOpen_ = false;
        endPrinterJob(true);
    }
    setStatus(StatusFinished);
}

// Only sets the flag; PrintPages and the spooler wait check it.
void TBRPrinter::Cancel() { cancelled_ = true; }

void TBRPrinter::ResetStore()
{
    // A running report is asked to stop before its pages are cleared.
    if (status_ == StatusBusy)
        Cancel();
    canvas_.reset();
    recorder_ = nullptr;
    pages_.Clear();
    pageCount_ = 0;
    pageNumber_ = 0;
    loadedFromFile_ = false;
    setStatus(StatusReady);
}

void TBRPrinter::setStatus(quint8 status)
{
    if (status_ == status)
        return;
    status_ = status;
    emit statusChanged(status);
}

bool TBRPrinter::Save(const QString& fileName)
{
    // Pages can be saved only after a finished run or a load.
    if (status_ != StatusFinished)
        return false;
    pages_.SaveToFile(fileName);
    return true;
}

void TBRPrinter::Load(const QString& fileName)
{
    // Loading during a run would replace pages that are still being added.
    if (status_ == StatusBusy)
        throw EBRError(QStringLiteral("The report is still running"));
    // Checked whole before anything shown is replaced.
    pages_.LoadFromFile(fileName);
    canvas_.reset();
    recorder_ = nullptr;
    cancelled_ = false;
    pageCount_ = pages_.PageCount();
    // A loaded file shows its first page, or none when it is empty.
    pageNumber_ = pageCount_ > 0 ? 1 : 0;
    screenScales();
    if (auto first = pages_.GetPage(1)) {
        // The paper whose size, in steps of 4 mm, matches the first page;
        // the last match wins.
        const double scale = (first->dpi() > 0 ? first->dpi() : screenPixelsPerInch()) / 254.0;
        const int w = int(first->size().width() / scale / 40);
        const int h = int(first->size().height() / scale / 40);
        // Each paper in the range is tested in portrait and, with the sides swapped, in landscape.
        for (int i = 1; i <= 26; ++i) {
            const TBRPaperInfo& info = paperInfo(TBRPaperSize(i));
            const int pw = int(info.width / 4), pl = int(info.length / 4);
            if (w == pw && h == pl) {
                settings_.PaperSize = TBRPaperSize(i);
                settings_.Orientation = TPrinterOrientation::poPortrait;
            }
            if (h == pw && w == pl) {
                settings_.PaperSize = TBRPaperSize(i);
                settings_.Orientation = TPrinterOrientation::poLandscape;
            }
        }
    }
    loadedFromFile_ = true;
    // setStatus emits only on a change, so the signal is sent here when the status is already
    // Finished, letting listeners show the newly loaded pages.
    if (status_ == StatusFinished)
        emit statusChanged(status_);
    setStatus(StatusFinished);
    pagesReady_ = pageCount_;
    emit pagesReadyChanged(pagesReady_);
}

QWidget* TBRPrinter::PreviewForm() const { return previewForm_.data(); }

void TBRPrinter::SetProgressForm(QWidget* form) { progressForm_ = form; }

QTreeWidget* TBRPrinter::OutlineView() const { return outlineView_.data(); }

void TBRPrinter::SetOutlineView(QTreeWidget* tree)
{
    outlineView_ = tree;
    if (tree)
        pages_.Outline().FillTree(tree);
}

std::optional<TBRRecordedPage> TBRPrinter::GetPage(int n) const
{
    // Pages are numbered from 1; none is available before a run or after a reset.
    if (status_ == StatusReady || n < 1 || n > pageCount_)
        return std::nullopt;
    return pages_.GetPage(n);
}

void TBRPrinter::PrintPages()
{
    // With RerunWindow set, a finished run that came from neither a file nor a stored file run is
    // printed by asking for the report to run again.
    if (RerunWindow && !loadedFromFile_ && !settings_.PrintMetaFile && status_ == StatusFinished) {
        emit rerunRequested();
        return;
    }
    if (status_ != StatusFinished || !PrinterInstalled())
        return;
    // A printer job left open is aborted before this one starts.
    if (painter_.isActive())
        endPrinterJob(true);
    printer_->setDocName(Title);
    settings_.WriteToPrinter();
    int first = 1, last = pages_.PageCount();
    // The range is clamped to the stored pages. Example: FirstPage 0 and LastPage 0 print pages 1
    // to PageCount; FirstPage 5 with three pages prints nothing.
    if (FirstPage > 0)
        first = qMax(first, FirstPage);
    if (LastPage > 0)
        last = qMin(last, LastPage);
    if (first > last)
        return;
    cancelled_ = false;
    QPainter painter;
    startSpoolerCheck();
    beginFileJob();
    if (!painter.begin(printer_)) {
        endFileJob(false);
        throw cannotStart(*printer_);
    }
    std::unique_ptr<TBRProgressForm> progress(TBRProgressForm::ShowFor(this));
    bool aborted = false;
    for (int p = first; p <= last; ++p) {
        QCoreApplication::processEvents();
        // Cancel is checked before and after each page, so a page already sent finishes but no
        // further page starts.
        if (cancelled_) {
            aborted = true;
            break;
        }
        // Example: printing pages 1 to 4, page 2 reports 50 percent.
        SetProgress(brRound(double(p - first + 1) / (last - first + 1) * 100));
        if (p >= 1 && p <= pageCount_)
            pageNumber_ = p;
        if (auto page = pages_.GetPage(p))
            page->replay(&painter, QRectF(0, 0, printer_->width(), printer_->height()));
        // No new page after the last one, or the printer would add a blank sheet.
        if (p < last)
            printer_->newPage();
        if (cancelled_) {
            aborted = true;
            break;
        }
    }
    // After an abort the painter is no longer active, so the normal ending below is skipped.
    if (aborted) {
        // Stop at once: nothing more reaches the printer once it aborted.
        printer_->abort();
        painter.end();
        endFileJob(false);
        spoolerCheck_.begin(QString());
    }
    QString refusal;
    if (painter.isActive()) {
        painter.end();
        endFileJob(true);
        // the progress window stays while the spooler is waited for: its
        // Cancel ends that wait
        refusal = followSpoolerJob();
    }
    // The progress window closes only after the spooler wait, before any refusal is thrown.
    progress.reset();
    if (!refusal.isEmpty())
        throw refused(printer_->printerName(), refusal, spoolerCheck_);
    // AfterPrint runs also after a Cancel, since the pages already sent were handed over.
    if (AfterPrint)
        AfterPrint();
}

void TBRPrinter::Preview()
{
    // A preview handler replaces the preview window entirely.
    if (OnPreview) {
        OnPreview();
        return;
    }
    if (!previewFactory())
        return;
    // The factory may give no interface, in which case no window is shown.
    if (auto iface = previewFactory()())
        previewForm_ = iface->Show(this);
}

void TBRPrinter::RunExport(TBRExportFilter* filter)
{
    if (OnRunExport)
        OnRunExport(filter);
}

void TBRPrinter::PrintSetup()
{
    if (OnPrintSetup)
        OnPrintSetup();
}

void TBRPrinter::SetInPreview(bool on)
{
    bool was = inPreview_;
    inPreview_ = on;
    // Only leaving the preview counts: a running report is cancelled and OnPreviewDone runs once
    // per exit.
    if (was && !on) {
        if (status_ == StatusBusy)
            Cancel();
        if (OnPreviewDone)
            OnPreviewDone();
    }
}

void TBRPrinter::PreviewClosed()
{
    SetInPreview(false);
    emit previewClosed(this);
}

// ---------------------------------------------------------------- print dialog

bool TBRPrintDialog::Execute()
{
    if (!printer_)
        return false;
    printer_->setCopyCount(qMax(1, Copies));
    // A range left from an earlier dialog is cleared before the page numbers below are set.
    printer_->setFromTo(0, 0);
    QPrintDialog dialog(printer_);
    // Bounds are kept at 1 or more with the maximum at least the minimum; MinPage 0 with MaxPage 0
    // gives 1 to 1.
    dialog.setMinMax(qMax(1, MinPage), qMax(qMax(1, MinPage), MaxPage));
    if (PrintRange == prPageNums && FromPage > 0)
        printer_->setFromTo(FromPage, qMax(FromPage, ToPage));
    dialog.setPrintRange(PrintRange == prPageNums ? QAbstractPrintDialog::PageRange
                         : PrintRange == prSelection ? QAbstractPrintDialog::Selection
                                                     : QAbstractPrintDialog::AllPages);
    if (dlg::execModal(&dialog) != QDialog::Accepted)
        return false;
    // A file name set in the dialog means the user chose to print to a file.
    PrintToFile = !printer_->outputFileName().isEmpty();
    switch (dialog.printRange()) {
    case QAbstractPrintDialog::PageRange: PrintRange = prPageNums; break;
    case QAbstractPrintDialog::Selection: PrintRange = prSelection; break;
    default: PrintRange = prAllPages; break;
    }
    FromPage = printer_->fromPage();
    ToPage = printer_->toPage();
    Copies = qMax(1, printer_->copyCount());
    PrintQuality = printer_->resolution();
    ColorOption = printer_->colorMode() == QPrinter::Color ? 2 : 1;
    OutputBin = sourceToBinCode(printer_->paperSource());
    PaperSize = printer_->pageLayout().pageSize().windowsId();
    QSizeF mm = printer_->pageLayout().pageSize().size(QPageSize::Millimeter);
    // Paper size is returned in tenths of a millimetre, like the printer settings.
    Paperwidth = mm.width() * 10;
    Paperlength = mm.height() * 10;
    // Orientation and duplex use codes: 1 for portrait or no duplex, 2 for landscape or long side,
    // 3 for short side.
    Orientation = printer_->pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
    DuplexCode = printer_->duplex() == QPrinter::DuplexLongSide ? 2
                 : printer_->duplex() == QPrinter::DuplexShortSide ? 3 : 1;
    Duplex = DuplexCode != 1;
    Collate = printer_->collateCopies() ? 1 : 0;
    return true;
}
