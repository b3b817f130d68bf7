#pragma once
// The banded report: a vertical stack of bands over a dataset, run record by
// record into the pages of a report printer.  Reports are built in code:
//
//   TBandReport rep;
//   rep.SetDataSet(&source);
//   auto* title = rep.Bands().SetHasTitle(true);
//   auto* detail = rep.Bands().SetHasDetail(true);
//   detail->Size().SetHeight(5);                    // in the report's units (mm)
//   auto* name = new TBRDBText(detail);
//   name->SetDataSet(&source); name->SetDataField("NOME");
//   name->SetBounds(0, 0, 80, 5);
//   rep.Preview();  // or rep.Print()
//
// Bands, groups and printables are QObject children of the report (bands)
// and of their band (printables); the report owns them all.

#include "brexprhook.h"
#include "brglobals.h"
#include "brprinter.h"
#include "brprintable.h"
#include "brunits.h"

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

class RecordSource;
class TBRExportFilter;
class TCustomBandReport;
class TBRCustomController;
class TBRController;
class TBRChildBand;
class TBRGroup;
class TBRControllerBand;
class TBRSubDetail;

enum class TBRBandType {
    rbTitle, rbPageHeader, rbDetail, rbPageFooter, rbSummary, rbGroupHeader, rbGroupFooter, rbSubDetail,
    rbColumnHeader, rbOverlay, rbChild
};
QString bandTypeName(TBRBandType type);
QString bandNameStem(TBRBandType type);

enum class TBRZoomState { qrZoomToFit, qrZoomToWidth, qrZoomOther };
// Style and initial state of the preview window: fsStayOnTop keeps it above
// the program's other windows (the child-window styles have no parent frame
// in this program and show as fsNormal).
enum class TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

// Something that takes one aggregate step per printed detail record.
class TBRAggregateClient {
public:
    virtual ~TBRAggregateClient() = default;
    virtual void AggregateStep() = 0;
};

// A panel that holds printables: the report and every band.
class TBRBasePanel : public QObject {
    Q_OBJECT
public:
    explicit TBRBasePanel(QObject* parent = nullptr) : QObject(parent) {}

    TBRFrame& Frame() { return frame_; }
    int Zoom() const { return zoom_; }
    void SetZoom(int z);

    // The font of the panel: its own, or the parent's while ParentFont.
    QFont Font() const;
    QColor FontColor() const;
    void SetFont(const QFont& f, const QColor& color = Qt::black);
    bool ParentFont = true;

    QList<TBRPrintable*> Printables() const;

protected:
    virtual const TBRBasePanel* FontParent() const { return nullptr; }

    TBRFrame frame_;
    int zoom_ = 100;
    QFont font_;
    QColor fontColor_ = Qt::black;
};

class TBRCustomBand : public TBRBasePanel {
    Q_OBJECT
public:
    TBRCustomBand(TCustomBandReport* report, TBRBandType type);
    ~TBRCustomBand() override;

    std::function<void(TBRCustomBand* sender, bool bandPrinted)> AfterPrint;
    std::function<void(TBRCustomBand* sender, bool& printBand)> BeforePrint;
    bool AlignToBottom = false;
    QColor Color = Qt::white;
    bool Enabled = true;
    bool TransparentBand = false;
    bool ForceNewColumn = false;
    bool ForceNewPage = false;
    bool PreCaluculateBandHeight = false;
    bool KeepOnOnePage = false;

    TBRBandSize& Size() { return size_; }
    const TBRBandSize& Size() const { return size_; }
    TBRBandType BandType() const { return type_; }
    virtual void SetBandType(TBRBandType t) { type_ = t; }

    TBRCustomBand* LinkBand() const { return link_; }
    // Refused (false) when the chain would lead back to this band.
    bool SetLinkBand(TBRCustomBand* band);
    bool HasChild() const { return ChildBand() != nullptr; }
    TBRChildBand* SetHasChild(bool on);
    TBRChildBand* ChildBand() const;

    TCustomBandReport* ParentReport() const { return report_; }
    QString GetBandTypeName() const { return bandTypeName(type_); }
    QString GetBandNameStem() const { return bandNameStem(type_); }
    virtual void ParentResized() {}

    // Run state.
    TBRCustomController* OwnerController = nullptr;
    double Expanded = 0; // growth asked by stretching controls in this print

    // Height in 0.1 mm that the band needs, with its linked bands.
    double NeededHeight(bool includeLinks) const;
    // A stretching control asks for `extra` more 0.1 mm.
    bool ExpandBand(double extra, double& newExpanded, bool& hasExpanded, const TBRPrintable* requester);
    // The height the band's data-bound controls need for the current record.
    double PrecalculatedHeight();

    // Prints the band at the report's current position (after the report's
    // bottom alignment); use TCustomBandReport::PrintBand.
    void PrintContent();

    virtual void Prepare() {}
    virtual void Unprepare() {}

protected:
    const TBRBasePanel* FontParent() const override;
    void MakeSpace();

    TCustomBandReport* report_;
    TBRBandType type_;
    TBRBandSize size_;
    QPointer<TBRCustomBand> link_;
    QSet<const TBRPrintable*> expandRequests_;

    friend class TCustomBandReport;
};

class TBRBand : public TBRCustomBand {
    Q_OBJECT
public:
    TBRBand(TCustomBandReport* report, TBRBandType type) : TBRCustomBand(report, type) {}
};

class TBRChildBand : public TBRCustomBand {
    Q_OBJECT
public:
    TBRChildBand(TCustomBandReport* report, TBRCustomBand* parentBand = nullptr);
    TBRCustomBand* ParentBand() const { return parentBand_; }
    // Refused (false) when the chain would lead back to this band.
    bool SetParentBand(TBRCustomBand* band);

private:
    QPointer<TBRCustomBand> parentBand_;
};

// A group header that breaks when its expression changes.
class TBRGroup : public TBRCustomBand {
    Q_OBJECT
public:
    explicit TBRGroup(TCustomBandReport* report);
    ~TBRGroup() override;

    QString Expression;
    TBRBand* FooterBand() const { return footer_; }
    void SetFooterBand(TBRBand* band);
    // The report (default) or a sub-detail.
    QObject* Master() const { return master_; }
    bool SetMaster(QObject* master);
    bool ReprintOnNewPage = false;

    // Run state.
    bool Broken = false;
    bool EvaluatedOnce = false;
    bool HeaderOpen = false;
    int HeaderPage = 1;
    void Evaluate();
    void Prepare() override;
    void Unprepare() override;

private:
    QPointer<TBRBand> footer_;
    QPointer<QObject> master_;
    std::unique_ptr<TBREvaluatorBase> evaluator_;
    TBREvResult previous_;
};

class TBRCustomController : public QObject {
    Q_OBJECT
public:
    TBRCustomController(TCustomBandReport* report, QObject* master);

    RecordSource* DataSet = nullptr;
    TBRCustomBand* Header = nullptr;
    TBRCustomBand* Detail = nullptr;
    TBRCustomBand* Footer = nullptr;
    std::function<void(QObject* master, bool& moreData)> OnNeedData;
    bool PrintIfEmpty = false;
    QObject* Master = nullptr;
    int DetailNumber = 0;
    int RecordCount = 0;
    QList<TBRControllerBand*> PrintBeforeList;
    QList<TBRControllerBand*> PrintAfterList;
    QList<TBRGroup*> Groups;
    QList<TBRAggregateClient*> Aggregates;

    // The object whose sub-details and groups this controller runs.
    QObject* Owner() const { return owner_; }
    void SetOwner(QObject* o) { owner_ = o; }

    virtual void CollectChildren();
    virtual void Execute() = 0;
    virtual void Prepare();
    virtual void Unprepare();
    virtual void ExecuteAfterList();
    virtual void ExecuteBeforeList();
    virtual void PrintAll();

    void UpdateAggregates();
    // Evaluates the groups; true when any broke.
    bool CheckGroups();
    void PrintGroupHeaders();
    void PrintGroupFooters();
    // After a column or page break: headers of groups that reprint.
    void ReprintGroupHeaders();

protected:
    TCustomBandReport* report_;
    QObject* owner_ = nullptr;
};

class TBRController : public TBRCustomController {
    Q_OBJECT
public:
    using TBRCustomController::TBRCustomController;
    void Execute() override;

private:
    void FillParameters();
};

// A band that runs its own detail loop.
class TBRControllerBand : public TBRCustomBand {
    Q_OBJECT
public:
    TBRControllerBand(TCustomBandReport* report, TBRBandType type);
    TBRController* Controller() const { return controller_; }
    // The report (default) or another controller band.
    QObject* Master() const { return master_; }
    bool SetMaster(QObject* master);

private:
    TBRController* controller_;
    QPointer<QObject> master_;
};

class TBRSubDetail : public TBRControllerBand {
    Q_OBJECT
public:
    explicit TBRSubDetail(TCustomBandReport* report);

    RecordSource* DataSet() const;
    void SetDataSet(RecordSource* ds);
    TBRBand* HeaderBand() const { return header_; }
    TBRBand* FooterBand() const { return footer_; }
    void SetHeaderBand(TBRBand* b);
    void SetFooterBand(TBRBand* b);
    // Creates or frees the header and footer bands.
    TBRBand* SetHasHeader(bool on);
    TBRBand* SetHasFooter(bool on);
    bool HasHeader() const { return header_ != nullptr; }
    bool HasFooter() const { return footer_ != nullptr; }
    void SetOnNeedData(std::function<void(QObject*, bool&)> f);
    bool PrintBefore = false;
    bool PrintIfEmpty() const;
    void SetPrintIfEmpty(bool on);

private:
    QPointer<TBRBand> header_;
    QPointer<TBRBand> footer_;
};

struct TBandReportOptions {
    bool FirstPageHeader = true;
    bool LastPageFooter = true;
    bool Compression = false;
};

// Which standard bands a report has.
class TBandReportBands {
public:
    explicit TBandReportBands(TCustomBandReport* report) : report_(report) {}
    TBRBand* SetHasTitle(bool on) { return set(TBRBandType::rbTitle, on); }
    TBRBand* SetHasPageHeader(bool on) { return set(TBRBandType::rbPageHeader, on); }
    TBRBand* SetHasColumnHeader(bool on) { return set(TBRBandType::rbColumnHeader, on); }
    TBRBand* SetHasDetail(bool on) { return set(TBRBandType::rbDetail, on); }
    TBRBand* SetHasPageFooter(bool on) { return set(TBRBandType::rbPageFooter, on); }
    TBRBand* SetHasSummary(bool on) { return set(TBRBandType::rbSummary, on); }
    bool HasTitle() const { return has(TBRBandType::rbTitle); }
    bool HasPageHeader() const { return has(TBRBandType::rbPageHeader); }
    bool HasColumnHeader() const { return has(TBRBandType::rbColumnHeader); }
    bool HasDetail() const { return has(TBRBandType::rbDetail); }
    bool HasPageFooter() const { return has(TBRBandType::rbPageFooter); }
    bool HasSummary() const { return has(TBRBandType::rbSummary); }
    // Kinds: 1 title, 2 page header, 3 column header, 4 detail, 6 page
    // footer, 7 summary; any other gives null.
    TBRCustomBand* GetBand(int kind) const;
    TBRCustomBand* Band(TBRBandType type) const;

private:
    bool has(TBRBandType t) const { return Band(t) != nullptr; }
    TBRBand* set(TBRBandType t, bool on);
    TCustomBandReport* report_;
};

class TCustomBandReport : public TBRBasePanel {
    Q_OBJECT
public:
    explicit TCustomBandReport(QObject* parent = nullptr);
    ~TCustomBandReport() override;

    // ---- properties
    std::function<void(TCustomBandReport* sender)> AfterPrint;
    std::function<void(TCustomBandReport* sender)> AfterPreview;
    QString BackImageControl;
    TBandReportBands& Bands() { return bands_; }
    std::function<void(TCustomBandReport* sender, bool& printReport)> BeforePrint;
    QStringList Description;
    TBREvEnvironment& Functions() { return functions_; }
    std::function<void(TCustomBandReport* sender)> OnEndPage;
    std::function<void(TCustomBandReport* sender)> OnStartPage;
    std::function<void(QObject* sender, bool& moreData)> OnNeedData;
    std::function<void()> OnPreview;
    TBandReportOptions Options;
    TBRPage& Page() { return page_; }
    TBRPrinterSettings PrinterSettings;
    TBRPrinterSettings LastPrinterSettings; // what the user last chose in the print dialog
    bool PrintIfEmpty = false;
    QString ReportTitle;
    bool ShowProgress = true;
    bool SnapToGrid = true;
    TBRUnit Units() const { return units_; }
    void SetUnits(TBRUnit u);
    void SetReportZoom(int z);
    TPrinterSettings::SettingsEvent OnGetPrinterSettings;
    TPrinterSettings::SettingsEvent OnApplyPrinterSettings;
    int PreviewWidth = 500;
    int PreviewHeight = 500;
    bool PrevShowThumbs = true;
    bool PrevShowSearch = true;
    TBRZoomState PrevInitialZoom = TBRZoomState::qrZoomToFit;
    TFormStyle PrevFormStyle = TFormStyle::fsNormal;
    TWindowState PreviewInitialState = TWindowState::wsNormal;
    int Tag = 0;

    // Named datasets that expressions may read, besides the master.
    void AddDataSet(const QString& name, RecordSource* source);
    TBRDataSetList DataSetList() const;

    // ---- run state
    int CurrentX = 0;
    int CurrentY = -1;
    int PageNumber = 0;
    int ColumnNumber = 1;
    int ColumnTop = 0;
    double PageFooterSpace = 0;
    bool Idle() const { return idle_; }
    // The run was cancelled, by Cancel or through its printer (also by the
    // progress window's Cancel while the spooler was being waited for, the
    // job then staying in its queue); kept after the run until the next one
    // starts.
    bool Cancelled = false;
    bool Finished = false;
    bool PrintToDevice = true;
    TBRExportFilter* ExportFilter = nullptr;
    bool SkipNextNewPage = false;
    bool ColumnRequestSeen = false;
    bool BreakInProgress = false;
    // The report printer of the current run, or of the last preview.
    TBRPrinter* ReportPrinter() const { return printer_.get(); }
    TBRCustomController* Controller() const { return controller_; }
    // Records of the master dataset in this run.
    int RecordCount() const;

    // ---- operations
    void Preview();
    void Print();
    virtual void CreateReport(bool composite);
    void NewPage();
    void NewColumn();
    void Cancel();
    void ExportToFilter(TBRExportFilter* filter);
    void PrintSetupCallback();
    bool FindTextInPage(const QString& text, const TBRRecordedPage& page, bool matchCase);

    void PrintBand(TBRCustomBand* band);
    int AvailableSpace() const;
    void EndColumn();
    void StartNewPage();
    void EndPage();

    // Text measurement on the screen measuring device.
    int TextWidth(const QFont& font, const QString& text) const;
    int TextHeight(const QFont& font) const;

    // Bands of the report, in creation order.
    const QList<TBRCustomBand*>& BandList() const { return bandList_; }
    // Gives every band its width from the page and the columns.
    void ArrangeBands();
    void AddBand(TBRCustomBand* band);
    void RemoveBand(TBRCustomBand* band);
    // A unique object name: stem + the first free number from 1.
    QString UniqueName(const QString& stem) const;

    // Paper length of the run in 0.1 mm.
    double PaperLength() const;

protected:
    virtual void RunBody() = 0;
    void SetController(TBRCustomController* c) { controller_ = c; }

private:
    void applySettings(TBRPrinter* printer);
    double computeFooterSpace() const;
    QList<TBRPrintable*> allPrintables() const;
    void unprepareAll();

    TBandReportBands bands_;
    TBREvEnvironment functions_;
    TBRPage page_;
    TBRUnit units_;
    TBRCustomController* controller_ = nullptr;
    QList<TBRCustomBand*> bandList_;
    TBRDataSetList dataSets_;
    TBRDataSetList runDataSets_;
    bool idle_ = true;
    bool atColumnStart_ = false;
    std::unique_ptr<TBRPrinter> printer_;
    bool searching_ = false;

    friend class TBRCustomBand;
};

class TBandReport : public TCustomBandReport {
    Q_OBJECT
public:
    explicit TBandReport(QObject* parent = nullptr);

    RecordSource* DataSet() const;
    void SetDataSet(RecordSource* ds);

protected:
    void RunBody() override;
};
