#pragma once
// The report printer: the output device of one report run.  Report controls
// draw on its canvas in device pixels obtained from report coordinates
// (0.1 mm) through XPos/YPos/XSize/YSize.  Finished pages go either into the
// page list as recorded pages (preview destination) or straight to a
// QPrinter (printer destination: a CUPS printer, or a PDF file when the
// settings name an output file).
//
// Progress and page counts are announced by signals; receivers in other
// windows connect with Qt::QueuedConnection, in the manner of posted
// messages.

#include "brcanvas.h"
#include "brglobals.h"
#include "brpagestore.h"
#include "rawprint.h"

#include <QObject>
#include <QPainter>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPrinter;
class QTreeWidget;
class QWidget;
class TCustomBandReport;
class TBRExportFilter;
class TBRPrinter;

// The settings of one run, read from and written into the QPrinter.
class TPrinterSettings {
public:
    using SettingsEvent = std::function<void(TPrinterSettings& settings, bool& skip, QPrinter& printer)>;

    QString Device, Driver, Port;
    int Copies = 1;
    bool Duplex = false;
    bool PrintMetaFile = false;
    bool UseStandardPrinter = false;
    SettingsEvent OnGetSettings;
    SettingsEvent OnApplySettings;
    int ExtendedDuplex = 0;
    bool UseCustomBinCode = false;
    int CustomBinCode = 0;
    int PrintQuality = 0; // dots per inch; 0 keeps the printer's
    int Collate = 0;
    int ColorOption = 0; // 1 monochrome, 2 colour, 0 keeps the printer's
    int MemoryLimit = 250000;
    bool UseCustomPaperCode = false;
    int CustomPaperCode = 0;
    TPrinterOrientation Orientation = TPrinterOrientation::poPortrait;
    TBRBin OutputBin = TBRBin::First;
    TBRPaperSize PaperSize = TBRPaperSize::A4;
    bool Supported[kPaperSizeCount];
    int PaperWidth = 2100; // 0.1 mm, portrait
    int PaperLength = 2970;
    int XResolution = 1200, YResolution = 1200;
    int TopOffset = 0, LeftOffset = 0; // 0.1 mm
    // Printing to a file: a PDF written in place of a printer job.
    QString OutputFileName;
    QPrinter* Printer = nullptr;

    TPrinterSettings();
    void ReadFromPrinter();
    void WriteToPrinter();
};

// The printer settings a report keeps between runs and hands to each run.
class TBRPrinterSettings {
public:
    int Copies = 1;
    bool Duplex = false;
    TBRBin OutputBin = TBRBin::Auto;
    int PrinterIndex = -1; // -1: the system's default printer
    int FirstPage = 0;
    int LastPage = 0;
    int MemoryLimit = 250000;
    bool UseStandardPrinter = false;
    bool UseCustomBinCode = false;
    int CustomBinCode = 0;
    int ExtendedDuplex = 0;
    bool UseCustomPaperCode = false;
    int CustomPaperCode = 0;
    bool PrintMetaFile = false;
    int PrintQuality = 600;
    int Collate = 0;
    int ColorOption = 0;
    // When set, printing writes this PDF file instead of using a printer.
    QString OutputFileName;
};

// The factory through which the printer opens a preview window.  Without an
// installed interface a preview run only records its pages; the program
// installs the standard preview (brpreview.h, BRInstallStandardPreview).
class TBRPreviewInterface {
public:
    virtual ~TBRPreviewInterface() = default;
    virtual QWidget* Show(TBRPrinter* printer) = 0;
    virtual QWidget* ShowModal(TBRPrinter* printer) = 0;
};
using TBRPreviewInterfaceFactory = std::function<std::unique_ptr<TBRPreviewInterface>()>;
void setPreviewInterfaceFactory(TBRPreviewInterfaceFactory factory);

class TBRPrinter : public QObject {
    Q_OBJECT
public:
    enum Destinations { PageStoreDestination = 0, PrinterDestination = 1 };
    enum Statuses : quint8 { StatusReady = 0, StatusBusy = 1, StatusFinished = 2 };

    explicit TBRPrinter(TCustomBandReport* owner = nullptr, QObject* parent = nullptr);
    ~TBRPrinter() override;

    QPrinter* Printer() const { return printer_; }
    TCustomBandReport* OwnerReport() const { return owner_; }
    TPrinterSettings& PrinterSettings() { return settings_; }
    TBRPageList& PageList() { return pages_; }
    const TBRPageList& PageList() const { return pages_; }
    TBRCanvas* Canvas() const { return canvas_.get(); }

    // Events.
    std::function<void()> AfterPrint;
    std::function<void()> OnPreviewDone;
    std::function<void()> OnPreview;
    std::function<void()> OnPrintSetup;
    std::function<void(TBRExportFilter*)> OnRunExport;

    // Run state.
    int PagesReady() const { return pagesReady_; }
    bool Cancelled() const { return cancelled_; }
    int Destination = PageStoreDestination;
    int FirstPage = 0, LastPage = 0;
    int LeftOffset() const { return leftOffset_; }
    int TopOffset() const { return topOffset_; }
    int PageCount() const { return pageCount_; }
    int PageNumber() const { return pageNumber_; }
    void SetPageNumber(int n) { pageNumber_ = n; }
    bool PrinterInstalled() const;
    int Progress() const { return progress_; }
    void SetProgress(int percent);
    QString Title;
    bool InPreview() const { return inPreview_; }
    void SetInPreview(bool on);
    quint8 Status() const { return status_; }
    bool LoadedFromFile() const { return loadedFromFile_; }
    // A window that runs the report again to the printer when the preview
    // prints (rerunRequested is emitted instead of printing stored pages).
    QPointer<QObject> RerunWindow;

    double XScale = 1.0, YScale = 1.0;
    int XPos(double x) const { return brRound((x - leftOffset_) * XScale); }
    int YPos(double y) const { return brRound((y - topOffset_) * YScale); }
    int XSize(double w) const { return brRound(w * XScale); }
    int YSize(double h) const { return brRound(h * YScale); }

    // Paper of the run in 0.1 mm, following the orientation.
    int PaperWidth() const;
    int PaperLength() const;

    // Settings the report applies before a run.
    void SetPrinterIndex(int index);
    int PrinterIndex() const { return printerIndex_; }
    void SetPaperSize(TBRPaperSize size);
    void SetOrientation(TPrinterOrientation o);
    void SetCompression(bool on) { pages_.Compression = on; }

    void BeginDoc();
    void NewPage();
    void EndDoc();
    void Abort();
    void Cancel();
    void ResetStore();
    std::optional<TBRRecordedPage> GetPage(int n) const;
    void PrintPages();
    void Preview();
    void RunExport(TBRExportFilter* filter);
    void PrintSetup();
    void PreviewClosed();
    // Writes the stored pages as a saved-report file; only when finished
    // (false otherwise).  Throws EBRError when the file cannot be written.
    bool Save(const QString& fileName);
    // Shows the pages of a saved-report file: checks the whole file first
    // and throws EBRError, leaving the printer as it was, when it cannot be
    // read.  Refused (EBRError) while a run is busy.
    void Load(const QString& fileName);
    // The preview window opened by Preview(), while it exists.
    QWidget* PreviewForm() const;
    // The progress window of the run, while it exists (TBRProgressForm sets
    // it): its Cancel also ends the wait for the spooler after the pages
    // were handed over, and the run counts as cancelled (the job stays in
    // the queue).  Without one that wait takes no clicks or keys.
    void SetProgressForm(QWidget* form);
    // The tree that shows the outline of the pages.
    QTreeWidget* OutlineView() const;
    void SetOutlineView(QTreeWidget* tree);

    // The names of the installed printers, in index order.
    static QStringList printerNames();

signals:
    void progressChanged(int progress);
    void pagesReadyChanged(int pagesReady);
    void rerunRequested();
    void previewClosed(TBRPrinter* printer);
    // Status went from ready to busy, to finished, or back to ready.
    void statusChanged(int status);

private:
    bool pageInRange() const;
    void openPage();
    void closePage();
    void attachPrinter();
    void screenScales();
    void printerScales();
    // Ends the printer's document; a finished one handed to a spooler queue
    // gives the spooler's reason when the queue did not take it (else empty).
    QString endPrinterJob(bool aborted);
    void startSpoolerCheck();
    // Follows the job handed over to the spooler (SpoolerCheck::end) until
    // the progress window's Cancel, if there is one.
    QString followSpoolerJob();
    // A job printed to a file is written to a temporary file of its folder
    // and put in the file's place only when it ended whole: a cancelled or
    // failed job leaves an older file as it was.
    void beginFileJob();
    void endFileJob(bool whole);
    void bumpPagesReady();
    void setStatus(quint8 status);

    TCustomBandReport* owner_;
    QPrinter* printer_ = nullptr;
    std::unique_ptr<QPrinter> ownPrinter_;
    TPrinterSettings settings_;
    TBRPageList pages_;
    QPainter painter_;
    std::unique_ptr<TBRCanvas> canvas_;
    TBRRecordingCanvas* recorder_ = nullptr; // canvas_ when the page is being recorded
    bool printerPageOpen_ = false;
    bool printerNeedsNewPage_ = false;
    int pagesReady_ = 0;
    bool cancelled_ = false;
    int leftOffset_ = 0, topOffset_ = 0;
    int pageCount_ = 0, pageNumber_ = 0;
    int progress_ = 0;
    bool inPreview_ = false;
    quint8 status_ = StatusReady;
    bool loadedFromFile_ = false;
    int printerIndex_ = -1;
    rawprint::SpoolerCheck spoolerCheck_;
    QString fileTarget_; // the file a file job is for (the printer writes a temporary one)
    QPointer<QWidget> previewForm_;
    QPointer<QWidget> progressForm_;
    QPointer<QTreeWidget> outlineView_;
};

// The print set-up dialog over QPrintDialog.
class TBRPrintDialog {
public:
    explicit TBRPrintDialog(QPrinter* printer) : printer_(printer) {}
    enum TPrintRange { prAllPages, prSelection, prPageNums };

    bool Duplex = false;
    int DuplexCode = 1;
    int OutputBin = 0;
    int PaperSize = 0;
    double Paperwidth = 0, Paperlength = 0;
    int Collate = 0;
    int Copies = 1;
    int FromPage = 0, ToPage = 0, MinPage = 0, MaxPage = 0;
    int PrintQuality = 0;
    int ColorOption = 0;
    bool PrintToFile = false;
    TPrintRange PrintRange = prAllPages;
    int Orientation = 1;

    // Shows the dialog (through the modal-form layer); true when confirmed.
    bool Execute();

private:
    QPrinter* printer_;
};
