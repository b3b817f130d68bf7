// The model of the banded report: band kinds and names, panels and their
// fonts, bands, child bands, groups, controller bands and sub-details, the
// report's standard bands and the report's properties.  The detail loop is
// in bandctrl.cpp, the run that makes the pages in bandrun.cpp.
#include "bandrpt.h"

#include <QFontMetrics>
#include <cmath>

// ================================================================ names

QString bandTypeName(TBRBandType type)
{
    // Display names of the band kinds; bandNameStem builds object names from them.
    switch (type) {
    case TBRBandType::rbTitle: return QStringLiteral("Title");
    case TBRBandType::rbPageHeader: return QStringLiteral("Page Header");
    case TBRBandType::rbDetail: return QStringLiteral("Detail");
    case TBRBandType::rbPageFooter: return QStringLiteral("Page Footer");
    case TBRBandType::rbSummary: return QStringLiteral("Summary");
    case TBRBandType::rbGroupHeader: return QStringLiteral("Group Header");
    case TBRBandType::rbGroupFooter: return QStringLiteral("Group Footer");
    case TBRBandType::rbSubDetail: return QStringLiteral("Sub Detail");
    case TBRBandType::rbColumnHeader: return QStringLiteral("Column Header");
    case TBRBandType::rbOverlay: return QStringLiteral("Overlay");
    case TBRBandType::rbChild: return QStringLiteral("Child");
    }
    return {};
}

QString bandNameStem(TBRBandType type)
{
    // Example: rbPageHeader gives "PageHeaderBand", which UniqueName then numbers.
    QString n = bandTypeName(type);
    n.remove(QLatin1Char(' '));
    return n + QStringLiteral("Band");
}

// ================================================================ base panel

void TBRBasePanel::SetZoom(int z)
{
    // The zoom reaches only this panel's direct printables; SetReportZoom passes it on to each
    // band separately.
    zoom_ = z;
    for (TBRPrintable* p : Printables())
        p->Size().Zoom = z;
}

QFont TBRBasePanel::Font() const
{
    // With ParentFont set the font comes from FontParent, recursively; the report clears
    // ParentFont in its constructor, so a chain through it ends there.
    if (ParentFont)
        if (const TBRBasePanel* p = FontParent())
            return p->Font();
    return font_;
}

QColor TBRBasePanel::FontColor() const
{
    if (ParentFont)
        if (const TBRBasePanel* p = FontParent())
            return p->FontColor();
    return fontColor_;
}

void TBRBasePanel::SetFont(const QFont& f, const QColor& color)
{
    font_ = f;
    fontColor_ = color;
    // An explicit font detaches the panel from its parent's font.
    ParentFont = false;
}

QList<TBRPrintable*> TBRBasePanel::Printables() const
{
    // Only direct children count, so printables nested deeper under a printable are not included.
    return findChildren<TBRPrintable*>(QString(), Qt::FindDirectChildrenOnly);
}

// ================================================================ bands

TBRCustomBand::TBRCustomBand(TCustomBandReport* report, TBRBandType type)
    : TBRBasePanel(report), report_(report), type_(type)
{
    size_.SetUnits(report ? report->Units() : defaultUnit());
    // Sizes relative to the font follow the panel's current font, including one inherited from the
    // report.
    size_.FontSize = [this] { return Font().pointSizeF(); };
    // Created 40 pixels high.
    size_.SetNative(TBRBandSize::HeightIndex, size_.ToNative(TBRUnit::Pixels, false, 40));
    if (report) {
        // The band gets a numbered name such as DetailBand1, and AddBand sets its width from the
        // page layout.
        setObjectName(report->UniqueName(bandNameStem(type)));
        report->AddBand(this);
    }
}

TBRCustomBand::~TBRCustomBand()
{
    // The report's destructor clears report_ on every band, so bands destroyed afterwards do not
    // touch the report.
    if (report_)
        report_->RemoveBand(this);
}

const TBRBasePanel* TBRCustomBand::FontParent() const { return report_; }

bool TBRCustomBand::SetLinkBand(TBRCustomBand* band)
{
    // The candidate's link chain is followed; if it reaches this band the link would form a cycle
    // and is refused, keeping the old link.
    for (TBRCustomBand* b = band; b; b = b->LinkBand())
        if (b == this)
            return false;
    link_ = band;
    return true;
}

TBRChildBand* TBRCustomBand::ChildBand() const
{
    if (!report_)
        return nullptr;
    // The child is not stored but found by scanning the report's band list; the first child band
    // naming this band as parent is returned.
    for (TBRCustomBand* b : report_->BandList())
        if (auto* c = qobject_cast<TBRChildBand*>(b))
            if (c->BandType() == TBRBandType::rbChild && c->ParentBand() == this)
                return c;
    return nullptr;
}

TBRChildBand* TBRCustomBand::SetHasChild(bool on)
{
    TBRChildBand* child = ChildBand();
    if (on) {
        if (!child)
            child = new TBRChildBand(report_, this);
        return child;
    }
    // Removing a child moves the grandchild up to this band, so the rest of the chain survives.
    if (child) {
        if (TBRChildBand* grandChild = child->ChildBand())
            grandChild->SetParentBand(this);
        delete child;
    }
    return nullptr;
}

double TBRCustomBand::NeededHeight(bool includeLinks) const
{
    // A linked band counts once, with its own links, in 0.1 mm.
    double h = size_.Native(TBRBandSize::HeightIndex);
    // The recursion ends because SetLinkBand refuses cycles.
    if (includeLinks && link_)
        h += link_->NeededHeight(true);
    return h;
}

bool TBRCustomBand::ExpandBand(double extra, double& newExpanded, bool& hasExpanded, const TBRPrintable* requester)
{
    // A request that would make the band taller than the space left is refused, changing nothing
    // and leaving hasExpanded as it was.
    if (!report_ || brRound(size_.Native(TBRBandSize::HeightIndex) + Expanded + extra) > report_->AvailableSpace())
        return false;
    hasExpanded = true;
    bool firstRequest = !expandRequests_.contains(requester);
    expandRequests_.insert(requester);
    // A printable's first request smaller than the current expansion fits inside it: Expanded
    // stays, newExpanded reports it and true is returned. Otherwise the request is added. Example:
    // Expanded 30 and a first request of 20 from P give true with 30; a second 20 from P makes
    // Expanded 50 and returns false.
    if (firstRequest && extra < Expanded) {
        newExpanded = Expanded;
        return true;
    }
    Expanded += extra;
    newExpanded = Expanded;
    return false;
}

double TBRCustomBand::PrecalculatedHeight()
{
    const double pxPerNative = 0.37795; // pixels per 0.1 mm at 96 pixels per inch
    double height = size_.Native(TBRBandSize::HeightIndex);
    double base = height;
    double extra = 0;
    // The band's height in pixels, used to measure the empty gap below each printable in the
    // layout.
    int bandPixels = brRound(size_.FromNative(TBRUnit::Pixels, false, height));
    // Each enabled printable that counts for height fetches its content and reports its expanded
    // height. The lowest bottom edge becomes the base, and the gap the layout left under that
    // printable is kept as padding. Example: band 40 px, printable top 10 px and height 20 px give
    // 40 - 10 - 20 + 1 = 11 px, about 29.1 tenths of a millimetre.
    for (TBRPrintable* p : Printables()) {
        if (!p->Enabled() || !p->TakesPartInBandHeight())
            continue;
        p->FetchContent();
        double expanded = p->PixelHeight();
        p->GetExpandedHeight(expanded);
        double bottom = (p->PixelTop() + expanded) / pxPerNative;
        if (bottom > base) {
            base = bottom;
            extra = (bandPixels - p->PixelTop() - p->PixelHeight() + 1) / pxPerNative;
        }
    }
    // A printable already reaching past the band's bottom leaves a negative gap, which is dropped.
    if (extra < 0)
        extra = 0;
    return base + extra;
}

TBRChildBand::TBRChildBand(TCustomBandReport* report, TBRCustomBand* parentBand)
    : TBRCustomBand(report, TBRBandType::rbChild)
{
    SetParentBand(parentBand);
}

bool TBRChildBand::SetParentBand(TBRCustomBand* band)
{
    // The ancestry is followed only through child bands; a parent that would make this band its
    // own ancestor is refused.
    for (TBRCustomBand* b = band; b; b = qobject_cast<TBRChildBand*>(b) ? static_cast<TBRChildBand*>(b)->ParentBand()
                                                                        : nullptr)
        if (b == this)
            return false;
    parentBand_ = band;
    return true;
}

// ================================================================ groups

TBRGroup::TBRGroup(TCustomBandReport* report) : TBRCustomBand(report, TBRBandType::rbGroupHeader), master_(report) {}

TBRGroup::~TBRGroup() = default;

void TBRGroup::SetFooterBand(TBRBand* band)
{
    // A band assigned as the group's footer is turned into a group footer.
    footer_ = band;
    if (band)
        band->SetBandType(TBRBandType::rbGroupFooter);
}

bool TBRGroup::SetMaster(QObject* master)
{
    // Only a report or a controller band can be a master; anything else leaves the master
    // unchanged.
    if (!qobject_cast<TCustomBandReport*>(master) && !qobject_cast<TBRControllerBand*>(master))
        return false;
    master_ = master;
    return true;
}

void TBRGroup::Prepare()
{
    // A new evaluator is made for each run, and the state is reset so that the first Evaluate
    // counts as a break and headers start on page 1.
    evaluator_ = createEvaluator();
    evaluator_->Prepare(Expression, report_->DataSetList(), &report_->Functions());
    EvaluatedOnce = false;
    Broken = false;
    HeaderOpen = false;
    HeaderPage = 1;
}

void TBRGroup::Unprepare()
{
    if (evaluator_)
        evaluator_->Unprepare();
    evaluator_.reset();
}

void TBRGroup::Evaluate()
{
    // Without an evaluator the result is an error, which breaks only on the first evaluation.
    TBREvResult r = evaluator_ ? evaluator_->Value() : TBREvResult::ofError(QString());
    if (!EvaluatedOnce) {
        previous_ = r;
        Broken = true;
        EvaluatedOnce = true;
        return;
    }
    // A change of result kind always breaks. Within the same kind the values are compared exactly,
    // floats included, and error against error never breaks.
    if (r.kind != previous_.kind) {
        Broken = true;
    } else {
        switch (r.kind) {
        case TBREvResult::Integer: Broken = r.intResult != previous_.intResult; break;
        case TBREvResult::Float: Broken = r.dblResult != previous_.dblResult; break;
        case TBREvResult::String: Broken = r.strResult != previous_.strResult; break;
        case TBREvResult::Boolean: Broken = r.booResult != previous_.booResult; break;
        case TBREvResult::Error: Broken = false; break;
        }
    }
    if (Broken)
        previous_ = r;
}

// ================================================================ controller bands

TBRControllerBand::TBRControllerBand(TCustomBandReport* report, TBRBandType type)
    : TBRCustomBand(report, type), master_(report)
{
    // Each controller band owns its controller as a Qt child; the band is the controller's detail,
    // so it prints once per record.
    controller_ = new TBRController(report, this);
    controller_->setParent(this);
    controller_->SetOwner(this);
    controller_->Detail = this;
}

bool TBRControllerBand::SetMaster(QObject* master)
{
    if (!qobject_cast<TCustomBandReport*>(master) && !qobject_cast<TBRControllerBand*>(master))
        return false;
    // The master chain is followed upward; a master that leads back to this band would form a
    // cycle and is refused.
    for (QObject* m = master; m;) {
        if (m == this)
            return false;
        auto* cb = qobject_cast<TBRControllerBand*>(m);
        m = cb ? cb->Master() : nullptr;
    }
    master_ = master;
    return true;
}

TBRSubDetail::TBRSubDetail(TCustomBandReport* report) : TBRControllerBand(report, TBRBandType::rbSubDetail) {}

// Sub-detail settings live on its controller, which reads them during Execute.
RecordSource* TBRSubDetail::DataSet() const { return Controller()->DataSet; }
void TBRSubDetail::SetDataSet(RecordSource* ds) { Controller()->DataSet = ds; }
bool TBRSubDetail::PrintIfEmpty() const { return Controller()->PrintIfEmpty; }
void TBRSubDetail::SetPrintIfEmpty(bool on) { Controller()->PrintIfEmpty = on; }
void TBRSubDetail::SetOnNeedData(std::function<void(QObject*, bool&)> f) { Controller()->OnNeedData = std::move(f); }

void TBRSubDetail::SetHeaderBand(TBRBand* b)
{
    header_ = b;
    if (b)
        b->SetBandType(TBRBandType::rbGroupHeader);
    Controller()->Header = b;
}

void TBRSubDetail::SetFooterBand(TBRBand* b)
{
    footer_ = b;
    if (b)
        b->SetBandType(TBRBandType::rbGroupFooter);
    Controller()->Footer = b;
}

TBRBand* TBRSubDetail::SetHasHeader(bool on)
{
    // The band is deleted before the pointer is cleared, and SetHeaderBand(nullptr) also clears
    // the controller's header.
    if (on && !header_)
        SetHeaderBand(new TBRBand(report_, TBRBandType::rbGroupHeader));
    else if (!on && header_) {
        delete header_.data();
        SetHeaderBand(nullptr);
    }
    return header_;
}

TBRBand* TBRSubDetail::SetHasFooter(bool on)
{
    // Same as SetHasHeader, for the footer band.
    if (on && !footer_)
        SetFooterBand(new TBRBand(report_, TBRBandType::rbGroupFooter));
    else if (!on && footer_) {
        delete footer_.data();
        SetFooterBand(nullptr);
    }
    return footer_;
}

// ================================================================ report bands

TBRCustomBand* TBandReportBands::Band(TBRBandType t) const
{
    // The first band of that type in list order, counting only TBRBand instances.
    for (TBRCustomBand* b : report_->BandList())
        if (b->BandType() == t && qobject_cast<TBRBand*>(b))
            return b;
    return nullptr;
}

TBRCustomBand* TBandReportBands::GetBand(int kind) const
{
    // Numeric kinds map to the standard bands; 5 and any other number give null.
    switch (kind) {
    case 1: return Band(TBRBandType::rbTitle);
    case 2: return Band(TBRBandType::rbPageHeader);
    case 3: return Band(TBRBandType::rbColumnHeader);
    case 4: return Band(TBRBandType::rbDetail);
    case 6: return Band(TBRBandType::rbPageFooter);
    case 7: return Band(TBRBandType::rbSummary);
    default: return nullptr;
    }
}

TBRBand* TBandReportBands::set(TBRBandType t, bool on)
{
    // The cast relies on Band returning only TBRBand. Turning a band off deletes it, and its
    // destructor removes it from the report's list; when there is none the delete does nothing.
    auto* existing = static_cast<TBRBand*>(Band(t));
    if (on) {
        if (!existing)
            existing = new TBRBand(report_, t);
        return existing;
    }
    delete existing;
    return nullptr;
}

// ================================================================ report

TCustomBandReport::TCustomBandReport(QObject* parent)
    : TBRBasePanel(parent), bands_(this), units_(defaultUnit())
{
    // The report is the root of the font chain: its own font is Arial 10 and never inherited.
    ParentFont = false;
    font_ = QFont(QStringLiteral("Arial"));
    font_.setPointSize(10);
    page_.SetReport(this);
    page_.FontSize = [this] { return Font().pointSizeF(); };
    functions_.SetVariable(QStringLiteral("PAGENUMBER"), QStringLiteral("0"));
    functions_.SetVariable(QStringLiteral("COLUMNNUMBER"), QStringLiteral("0"));
    functions_.SetVariable(QStringLiteral("REPORTTITLE"), QStringLiteral("''"));
    // The paper of the default printer, when there is one.
    if (!TBRPrinter::printerNames().isEmpty()) {
        TBRPrinter probe(this);
        // Only a paper size other than the default replaces the page's paper.
        if (probe.PrinterSettings().PaperSize != TBRPaperSize::Default)
            page_.SetPaperSize(probe.PrinterSettings().PaperSize);
    }
}

TCustomBandReport::~TCustomBandReport()
{
    // The printer is released before the bands are detached.
    printer_.reset();
    // Bands go first so that they do not call back into a half-gone report.
    const QList<TBRCustomBand*> bands = bandList_;
    // With report_ cleared, a band destroyed later skips RemoveBand on this report.
    for (TBRCustomBand* b : bands)
        b->report_ = nullptr;
    bandList_.clear();
}

void TCustomBandReport::SetUnits(TBRUnit u)
{
    // The unit is applied to the page, every band, the printables in each band and the report's
    // own printables.
    units_ = u;
    page_.SetUnits(u);
    for (TBRCustomBand* b : bandList_) {
        b->Size().SetUnits(u);
        for (TBRPrintable* p : b->Printables())
            p->Size().SetUnits(u);
    }
    for (TBRPrintable* p : Printables())
        p->Size().SetUnits(u);
}

void TCustomBandReport::SetReportZoom(int z)
{
    // A zoom outside 1 to 300 is ignored.
    if (z < 1 || z > 300)
        return;
    SetZoom(z);
    for (TBRCustomBand* b : bandList_)
        b->SetZoom(z);
}

void TCustomBandReport::AddDataSet(const QString& name, RecordSource* source) { dataSets_.append({name, source}); }

// While idle the designed datasets are used, during a run the run's own list.
TBRDataSetList TCustomBandReport::DataSetList() const { return idle_ ? dataSets_ : runDataSets_; }

int TCustomBandReport::RecordCount() const { return controller_ ? controller_->RecordCount : 0; }

void TCustomBandReport::AddBand(TBRCustomBand* band)
{
    bandList_.append(band);
    ArrangeBands();
}

void TCustomBandReport::RemoveBand(TBRCustomBand* band)
{
    // The controller's references to the removed band are also cleared, so it is not printed
    // afterwards.
    bandList_.removeAll(band);
    if (controller_) {
        if (controller_->Header == band)
            controller_->Header = nullptr;
        if (controller_->Detail == band)
            controller_->Detail = nullptr;
        if (controller_->Footer == band)
            controller_->Footer = nullptr;
    }
}

QString TCustomBandReport::UniqueName(const QString& stem) const
{
    // Names of all descendants are collected, and the first unused number from 1 is taken: with
    // DetailBand1 taken, a new detail becomes DetailBand2.
    QSet<QString> used;
    for (QObject* o : findChildren<QObject*>())
        used.insert(o->objectName());
    for (int i = 1;; ++i) {
        QString n = stem + QString::number(i);
        if (!used.contains(n))
            return n;
    }
}

void TCustomBandReport::ArrangeBands()
{
    const double w = page_.Native(TBRPage::WidthIndex);
    const double l = page_.Native(TBRPage::LeftMarginIndex);
    const double rm = page_.Native(TBRPage::RightMarginIndex);
    const double cs = page_.Native(TBRPage::ColumnSpaceIndex);
    const int cols = page_.Columns();
    const double full = w - l - rm;
    // Example: width 2100, margins 100 each, 2 columns and 100 between them give full = 1900 and
    // column = trunc(1800 / 2) = 900.
    const double column = std::trunc((w - l - rm - cs * (cols - 1)) / cols);
    for (TBRCustomBand* b : bandList_) {
        TBRCustomBand* root = b;
        // A child band is sized like the band at the root of its parent chain; the walk stops
        // after 100 steps.
        for (int guard = 0; guard < 100; ++guard) {
            auto* c = qobject_cast<TBRChildBand*>(root);
            if (!c || !c->ParentBand())
                break;
            root = c->ParentBand();
        }
        TBRBandType t = root->BandType();
        // Page-wide kinds take the full width between the margins, and all others one column.
        bool wide = t == TBRBandType::rbTitle || t == TBRBandType::rbPageHeader || t == TBRBandType::rbPageFooter
                    || t == TBRBandType::rbSummary || t == TBRBandType::rbOverlay;
        double width = wide ? full : column;
        // Printables are told of a resize only when the band's width actually changes.
        if (b->Size().Native(TBRBandSize::WidthIndex) != width) {
            b->Size().SetNative(TBRBandSize::WidthIndex, width);
            for (TBRPrintable* p : b->Printables())
                p->ParentResized(2);
        }
    }
}

double TCustomBandReport::PaperLength() const
{
    // With a printer the paper length comes from it, otherwise from the page settings.
    if (printer_)
        return printer_->PaperLength();
    return page_.Native(TBRPage::LengthIndex);
}

int TCustomBandReport::AvailableSpace() const
{
    // No space is reported while idle or before a position exists; otherwise it is the paper
    // length less the bottom margin, the page footer's space and the current position, rounded.
    // Example: 2970 - 100 - 150 - 1000 = 1720.
    if (idle_ || CurrentY == -1)
        return 0;
    return brRound(PaperLength() - page_.Native(TBRPage::BottomMarginIndex) - PageFooterSpace - CurrentY);
}

int TCustomBandReport::TextWidth(const QFont& font, const QString& text) const
{
    // One pixel is added to the measured advance.
    return QFontMetrics(font, measuringDevice()).horizontalAdvance(text) + 1;
}

int TCustomBandReport::TextHeight(const QFont& font) const
{
    return QFontMetrics(font, measuringDevice()).height();
}

// ================================================================ TBandReport

TBandReport::TBandReport(QObject* parent) : TCustomBandReport(parent)
{
    // The report's controller is mastered and owned by the report itself.
    auto* c = new TBRController(this, this);
    c->SetOwner(this);
    SetController(c);
}

RecordSource* TBandReport::DataSet() const { return Controller()->DataSet; }

void TBandReport::SetDataSet(RecordSource* ds) { Controller()->DataSet = ds; }

void TBandReport::RunBody()
{
    TBRCustomController* c = Controller();
    // Title, detail and summary are looked up again on each run, so bands added or removed since
    // construction are picked up; the callback and PrintIfEmpty are copied in at the same time.
    c->Header = Bands().Band(TBRBandType::rbTitle);
    c->Detail = Bands().Band(TBRBandType::rbDetail);
    c->Footer = Bands().Band(TBRBandType::rbSummary);
    c->OnNeedData = OnNeedData;
    c->PrintIfEmpty = PrintIfEmpty;
    c->Execute();
}
