#include "bandrpt.h"

#include "brexport.h"
#include "brprogress.h"
#include "brshapes.h"
#include "database.h"
#include "formatos.h"
#include "recordsource.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QHash>
#include <QPrinter>
#include <cmath>
#include <dialogs.h>

// ================================================================ names

QString bandTypeName(TBRBandType type)
{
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
    QString n = bandTypeName(type);
    n.remove(QLatin1Char(' '));
    return n + QStringLiteral("Band");
}

// ================================================================ base panel

void TBRBasePanel::SetZoom(int z)
{
    zoom_ = z;
    for (TBRPrintable* p : Printables())
        p->Size().Zoom = z;
}

QFont TBRBasePanel::Font() const
{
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
    ParentFont = false;
}

QList<TBRPrintable*> TBRBasePanel::Printables() const
{
    return findChildren<TBRPrintable*>(QString(), Qt::FindDirectChildrenOnly);
}

// ================================================================ bands

TBRCustomBand::TBRCustomBand(TCustomBandReport* report, TBRBandType type)
    : TBRBasePanel(report), report_(report), type_(type)
{
    size_.SetUnits(report ? report->Units() : defaultUnit());
    size_.FontSize = [this] { return Font().pointSizeF(); };
    // Created 40 pixels high.
    size_.SetNative(TBRBandSize::HeightIndex, size_.ToNative(TBRUnit::Pixels, false, 40));
    if (report) {
        setObjectName(report->UniqueName(bandNameStem(type)));
        report->AddBand(this);
    }
}

TBRCustomBand::~TBRCustomBand()
{
    if (report_)
        report_->RemoveBand(this);
}

const TBRBasePanel* TBRCustomBand::FontParent() const { return report_; }

bool TBRCustomBand::SetLinkBand(TBRCustomBand* band)
{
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
    if (includeLinks && link_)
        h += link_->NeededHeight(true);
    return h;
}

bool TBRCustomBand::ExpandBand(double extra, double& newExpanded, bool& hasExpanded, const TBRPrintable* requester)
{
    if (!report_ || brRound(size_.Native(TBRBandSize::HeightIndex) + Expanded + extra) > report_->AvailableSpace())
        return false;
    hasExpanded = true;
    bool firstRequest = !expandRequests_.contains(requester);
    expandRequests_.insert(requester);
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
    int bandPixels = brRound(size_.FromNative(TBRUnit::Pixels, false, height));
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
    if (extra < 0)
        extra = 0;
    return base + extra;
}

void TBRCustomBand::MakeSpace()
{
    TCustomBandReport* r = report_;
    int needed = brRound(NeededHeight(true));
    bool detail = type_ == TBRBandType::rbDetail;
    // Bands printed while a column is being opened (page header, column
    // header, reprinted group headers) never ask for another break: a new
    // column would only open with them again.
    if (type_ != TBRBandType::rbPageFooter && !r->atColumnStart_ && needed > r->AvailableSpace()) {
        double pageRoom = r->page_.Native(TBRPage::LengthIndex)
                          - (r->page_.Native(TBRPage::BottomMarginIndex) + r->page_.Native(TBRPage::TopMarginIndex));
        if (needed <= pageRoom && r->PageNumber > 0) {
            if (detail)
                r->BreakInProgress = true;
            r->EndColumn();
            return;
        }
        // A band taller than a whole page is printed where it is.
    }
    if (r->PageNumber == 0) {
        if (detail)
            r->BreakInProgress = true;
        r->EndColumn();
    } else if (detail) {
        r->BreakInProgress = false;
    }
}

void TBRCustomBand::PrintContent()
{
    TCustomBandReport* r = report_;
    TBRPrinter* pr = r->ReportPrinter();
    bool printBand = Enabled;
    if (Enabled && BeforePrint)
        BeforePrint(this, printBand);
    if (printBand) {
        bool breakable = type_ != TBRBandType::rbTitle && type_ != TBRBandType::rbPageHeader
                         && type_ != TBRBandType::rbPageFooter && type_ != TBRBandType::rbOverlay;
        if (breakable && r->PageNumber > 0 && ForceNewPage && !r->BreakInProgress)
            r->NewPage();
        else if (breakable && r->PageNumber > 0 && ForceNewColumn)
            r->NewColumn();
        // After a forced break the band still needs room (the request may
        // have been skipped once after the title).
        MakeSpace();

        if (OwnerController)
            OwnerController->UpdateAggregates();

        if (KeepOnOnePage && PrecalculatedHeight() > r->AvailableSpace())
            r->EndColumn();

        const double savedHeight = size_.Native(TBRBandSize::HeightIndex);
        double height = PreCaluculateBandHeight ? PrecalculatedHeight() : savedHeight;
        if (PreCaluculateBandHeight)
            size_.SetNative(TBRBandSize::HeightIndex, height);
        const double width = size_.Native(TBRBandSize::WidthIndex);
        if (height > 0 && Enabled) {
            if (r->ExportFilter && !TransparentBand)
                brExportFill(r->ExportFilter, Color, pr->XPos(r->CurrentX), pr->YPos(r->CurrentY),
                             pr->XPos(r->CurrentX + width), pr->YPos(r->CurrentY + height), pr->XScale, pr->YScale);
            if (r->PrintToDevice && !TransparentBand && pr->Canvas()) {
                TBRCanvas* c = pr->Canvas();
                c->setBrush(Color, true);
                c->fillRect(pr->XPos(r->CurrentX), pr->YPos(r->CurrentY), pr->XPos(r->CurrentX + width),
                            pr->YPos(r->CurrentY + height));
            }
            Expanded = 0;
            bool firstPass = true;
            const QList<TBRPrintable*> controls = Printables();
            for (;;) {
                expandRequests_.clear();
                bool allDone = true;
                bool advanced = false;
                for (TBRPrintable* p : controls) {
                    if (!p->Enabled())
                        continue;
                    if (!firstPass && p->PrintFinished)
                        continue;
                    p->ContentAdvanced = false;
                    p->Print(r->CurrentX, r->CurrentY);
                    if (!p->PrintFinished)
                        allDone = false;
                    if (p->ContentAdvanced)
                        advanced = true;
                }
                if ((r->PrintToDevice || r->ExportFilter) && frame_.AnyFrame()) {
                    const int fl = pr->XPos(r->CurrentX), ft = pr->YPos(r->CurrentY);
                    const int fr = pr->XPos(r->CurrentX + width);
                    const int fb = pr->YPos(r->CurrentY + size_.Native(TBRBandSize::HeightIndex) + Expanded + 1);
                    if (r->PrintToDevice && pr->Canvas())
                        frame_.Draw(pr->Canvas(), fl, ft, fr, fb, pr->XScale, pr->YScale);
                    if (r->ExportFilter)
                        brExportFrame(r->ExportFilter, frame_, fl, ft, fr, fb, pr->XScale, pr->YScale);
                }
                if (allDone)
                    break;
                if (!firstPass && !advanced) {
                    // Nothing more fits even on a fresh column: drop the rest
                    // rather than open pages without end.
                    for (TBRPrintable* p : controls)
                        p->PrintFinished = true;
                    break;
                }
                r->BreakInProgress = true;
                r->EndColumn();
                r->BreakInProgress = false;
                size_.SetNative(TBRBandSize::HeightIndex, height);
                Expanded = 0;
                firstPass = false;
            }
            r->CurrentY += brRound(size_.Native(TBRBandSize::HeightIndex) + Expanded);
        }
        size_.SetNative(TBRBandSize::HeightIndex, savedHeight);
    } else if (!Enabled && OwnerController) {
        OwnerController->UpdateAggregates();
    }
    if (AfterPrint)
        AfterPrint(this, printBand);
    if (TBRChildBand* child = ChildBand()) {
        if (type_ == TBRBandType::rbPageFooter) {
            child->SetBandType(TBRBandType::rbPageFooter);
            r->PrintBand(child);
            child->SetBandType(TBRBandType::rbChild);
        } else {
            r->PrintBand(child);
        }
    }
    r->BreakInProgress = false;
}

TBRChildBand::TBRChildBand(TCustomBandReport* report, TBRCustomBand* parentBand)
    : TBRCustomBand(report, TBRBandType::rbChild)
{
    SetParentBand(parentBand);
}

bool TBRChildBand::SetParentBand(TBRCustomBand* band)
{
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
    footer_ = band;
    if (band)
        band->SetBandType(TBRBandType::rbGroupFooter);
}

bool TBRGroup::SetMaster(QObject* master)
{
    if (!qobject_cast<TCustomBandReport*>(master) && !qobject_cast<TBRControllerBand*>(master))
        return false;
    master_ = master;
    return true;
}

void TBRGroup::Prepare()
{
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
    TBREvResult r = evaluator_ ? evaluator_->Value() : TBREvResult::ofError(QString());
    if (!EvaluatedOnce) {
        previous_ = r;
        Broken = true;
        EvaluatedOnce = true;
        return;
    }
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

// ================================================================ controllers

TBRCustomController::TBRCustomController(TCustomBandReport* report, QObject* master)
    : QObject(report), Master(master), report_(report)
{
}

void TBRCustomController::CollectChildren()
{
    PrintBeforeList.clear();
    PrintAfterList.clear();
    Groups.clear();
    for (TBRCustomBand* b : report_->BandList()) {
        if (auto* g = qobject_cast<TBRGroup*>(b)) {
            if (g->Master() == owner_)
                Groups << g;
        } else if (auto* cb = qobject_cast<TBRControllerBand*>(b)) {
            if (cb->Master() != owner_ || cb == owner_)
                continue;
            auto* sd = qobject_cast<TBRSubDetail*>(cb);
            if (sd && sd->PrintBefore)
                PrintBeforeList << cb;
            else
                PrintAfterList << cb;
        }
    }
    for (TBRControllerBand* cb : PrintBeforeList + PrintAfterList)
        cb->Controller()->CollectChildren();
}

void TBRCustomController::Prepare()
{
    Aggregates.clear();
    for (TBRGroup* g : Groups)
        g->Prepare();
    for (TBRControllerBand* cb : PrintBeforeList + PrintAfterList)
        cb->Controller()->Prepare();
}

void TBRCustomController::Unprepare()
{
    for (TBRGroup* g : Groups)
        g->Unprepare();
    for (TBRControllerBand* cb : PrintBeforeList + PrintAfterList)
        cb->Controller()->Unprepare();
    Aggregates.clear();
}

void TBRCustomController::ExecuteBeforeList()
{
    for (TBRControllerBand* cb : PrintBeforeList)
        cb->Controller()->Execute();
}

void TBRCustomController::ExecuteAfterList()
{
    for (TBRControllerBand* cb : PrintAfterList)
        cb->Controller()->Execute();
}

void TBRCustomController::PrintAll()
{
    report_->PrintBand(Header);
    ExecuteBeforeList();
    report_->PrintBand(Detail);
    ExecuteAfterList();
    report_->PrintBand(Footer);
}

void TBRCustomController::UpdateAggregates()
{
    for (TBRAggregateClient* a : Aggregates)
        a->AggregateStep();
}

bool TBRCustomController::CheckGroups()
{
    bool broke = false;
    for (TBRGroup* g : Groups) {
        if (broke) {
            g->Evaluate();
            g->Broken = true;
        } else {
            g->Evaluate();
            broke = g->Broken;
        }
    }
    return broke;
}

void TBRCustomController::PrintGroupHeaders()
{
    for (TBRGroup* g : Groups) {
        if (!g->Broken)
            continue;
        report_->PrintBand(g);
        g->HeaderOpen = true;
        g->HeaderPage = report_->PageNumber;
    }
}

void TBRCustomController::PrintGroupFooters()
{
    for (int i = Groups.size() - 1; i >= 0; --i) {
        TBRGroup* g = Groups[i];
        if (!g->Broken)
            continue;
        report_->PrintBand(g->FooterBand());
        g->HeaderOpen = false;
    }
}

void TBRCustomController::ReprintGroupHeaders()
{
    for (TBRControllerBand* cb : PrintBeforeList)
        cb->Controller()->ReprintGroupHeaders();
    bool anyBroken = false;
    for (TBRGroup* g : Groups)
        anyBroken = anyBroken || g->Broken;
    if (!anyBroken) {
        int first = -1;
        for (int i = 0; i < Groups.size(); ++i) {
            TBRGroup* g = Groups[i];
            if (g->ReprintOnNewPage && g->HeaderOpen && g->HeaderPage != report_->PageNumber) {
                first = i;
                break;
            }
        }
        if (first >= 0) {
            for (int i = first; i < Groups.size(); ++i)
                Groups[i]->Broken = true;
            for (int i = first; i < Groups.size(); ++i) {
                report_->PrintBand(Groups[i]);
                Groups[i]->HeaderOpen = true;
                Groups[i]->HeaderPage = report_->PageNumber;
            }
        }
    }
    for (TBRControllerBand* cb : PrintAfterList)
        cb->Controller()->ReprintGroupHeaders();
}

namespace {
// The value a query parameter takes from a report variable's result, when
// the kinds fit: a text parameter takes a string, an integer one an
// integer, a Boolean one a Boolean, a float or exact decimal one a float,
// and a date, time or date-time one a string in the program's format.
// Anything else leaves the parameter as it is (an invalid QVariant).
QVariant parameterValue(const QVariant& current, const TBREvResult& r)
{
    switch (current.typeId()) {
    case QMetaType::QString:
        return r.kind == TBREvResult::String ? QVariant(r.strResult) : QVariant();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return r.kind == TBREvResult::Integer ? QVariant::fromValue<qint64>(r.intResult) : QVariant();
    case QMetaType::Bool:
        return r.kind == TBREvResult::Boolean ? QVariant(r.booResult) : QVariant();
    case QMetaType::Double:
    case QMetaType::Float:
        return r.kind == TBREvResult::Float ? QVariant(r.dblResult) : QVariant();
    case QMetaType::QDate: {
        if (r.kind != TBREvResult::String)
            return {};
        const QDate d = formatos::StrToDate(r.strResult.trimmed());
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case QMetaType::QTime: {
        if (r.kind != TBREvResult::String)
            return {};
        for (const char* f : {"hh:mm:ss", "h:mm:ss", "hh:mm", "h:mm"})
            if (const QTime t = QTime::fromString(r.strResult.trimmed(), QLatin1String(f)); t.isValid())
                return t;
        return {};
    }
    case QMetaType::QDateTime: {
        if (r.kind != TBREvResult::String)
            return {};
        const QString text = r.strResult.trimmed();
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        const QDate d = formatos::StrToDate(blank < 0 ? text : text.left(blank));
        if (!d.isValid())
            return {};
        if (blank < 0)
            return QDateTime(d, QTime(0, 0));
        for (const char* f : {"hh:mm:ss", "h:mm:ss", "hh:mm", "h:mm"})
            if (const QTime t = QTime::fromString(text.mid(blank + 1).trimmed(), QLatin1String(f)); t.isValid())
                return QDateTime(d, t);
        return {};
    }
    default:
        break;
    }
    if (current.metaType() == QMetaType::fromType<Decimal>() && r.kind == TBREvResult::Float) {
        const int scale = current.value<Decimal>().scale;
        return QVariant::fromValue(Decimal{qRound64(r.dblResult * std::pow(10.0, scale)), scale});
    }
    return {};
}

// The record count of a source for the progress; a count that fails is 1.
int countOf(RecordSource* source)
{
    try {
        return source->recordCount();
    } catch (...) {
        return 1;
    }
}
} // namespace

// Parameters of the dataset's query named like a variable of the report (or
// of the program) take the variable's value before the records are read.
void TBRController::FillParameters()
{
    const QVariantMap params = DataSet->parameters();
    if (params.isEmpty())
        return;
    TCustomBandReport* r = report_;
    QVariantMap values;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        TBREvEnvironment* env = nullptr;
        if (r && r->Functions().HasVariable(it.key()))
            env = &r->Functions();
        else if (globalEnvironment().HasVariable(it.key()))
            env = &globalEnvironment();
        if (!env)
            continue;
        TBREvResult result;
        if (env->IsText(it.key())) {
            result = TBREvResult::ofString(env->Text(it.key()));
        } else {
            auto ev = createEvaluator();
            ev->Prepare(env->Variable(it.key()), r ? r->DataSetList() : TBRDataSetList(), r ? &r->Functions() : nullptr);
            result = ev->Value();
            ev->Unprepare();
        }
        const QVariant v = parameterValue(it.value(), result);
        if (v.isValid() && v != it.value())
            values.insert(it.key(), v);
    }
    if (!values.isEmpty())
        DataSet->requery(values);
}

void TBRController::Execute()
{
    TCustomBandReport* r = report_;
    for (TBRGroup* g : Groups)
        g->EvaluatedOnce = false;
    const bool active = DataSet && DataSet->isActive();
    if (!active && !OnNeedData) {
        RecordCount = 1;
        if (PrintIfEmpty)
            PrintAll();
        return;
    }
    bool moreData = true;
    if (active) {
        FillParameters();
        DataSet->first();
        moreData = !DataSet->eof();
        RecordCount = countOf(DataSet);
        if (!moreData && PrintIfEmpty)
            PrintAll();
    } else {
        RecordCount = 1;
        OnNeedData(Master, moreData);
    }
    DetailNumber = 0;
    if (Detail)
        Detail->OwnerController = this;
    if (!moreData)
        return;

    auto cancelled = [r] { return r->Cancelled || (r->ReportPrinter() && r->ReportPrinter()->Cancelled()); };
    QCoreApplication::processEvents();
    if (cancelled())
        return;
    r->PrintBand(Header);
    if (Master == r)
        r->SkipNextNewPage = true;
    if (r->PageNumber < 2 && Master == r) {
        TBRCustomBand* ch = r->Bands().Band(TBRBandType::rbColumnHeader);
        if (ch && ch->Enabled) {
            r->PrintBand(ch);
            r->SkipNextNewPage = true;
        }
    }
    CheckGroups();
    const bool reportsProgress = Master == r && qobject_cast<TBandReport*>(r)
                                 && static_cast<TBandReport*>(r)->DataSet() == DataSet && DataSet;
    while (moreData) {
        QCoreApplication::processEvents();
        if (cancelled())
            break;
        ++DetailNumber;
        PrintGroupHeaders();
        ExecuteBeforeList();
        r->PrintBand(Detail);
        ExecuteAfterList();
        if (active) {
            DataSet->next();
            moreData = !DataSet->eof();
        } else {
            moreData = false;
            if (OnNeedData)
                OnNeedData(Master, moreData);
        }
        if (CheckGroups()) {
            if (active)
                DataSet->prior();
            PrintGroupFooters();
            if (active)
                DataSet->next();
        }
        // a source that reads a block at a time tells about how many rows
        // it has: past that the progress stays full
        if (reportsProgress && RecordCount != 0 && r->ReportPrinter())
            r->ReportPrinter()->SetProgress(std::min(100, DetailNumber * 100 / RecordCount));
    }
    if (cancelled())
        return;
    for (TBRGroup* g : Groups)
        g->Broken = !g->Broken;
    PrintGroupFooters();
    if (Footer) {
        if (r->PageNumber == 0)
            r->EndColumn();
        if (brRound(Footer->Size().Native(TBRBandSize::HeightIndex)) > r->AvailableSpace())
            r->EndColumn();
        r->PrintBand(Footer);
    }
}

// ================================================================ controller bands

TBRControllerBand::TBRControllerBand(TCustomBandReport* report, TBRBandType type)
    : TBRCustomBand(report, type), master_(report)
{
    controller_ = new TBRController(report, this);
    controller_->setParent(this);
    controller_->SetOwner(this);
    controller_->Detail = this;
}

bool TBRControllerBand::SetMaster(QObject* master)
{
    if (!qobject_cast<TCustomBandReport*>(master) && !qobject_cast<TBRControllerBand*>(master))
        return false;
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
    for (TBRCustomBand* b : report_->BandList())
        if (b->BandType() == t && qobject_cast<TBRBand*>(b))
            return b;
    return nullptr;
}

TBRCustomBand* TBandReportBands::GetBand(int kind) const
{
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
        if (probe.PrinterSettings().PaperSize != TBRPaperSize::Default)
            page_.SetPaperSize(probe.PrinterSettings().PaperSize);
    }
}

TCustomBandReport::~TCustomBandReport()
{
    printer_.reset();
    // Bands go first so that they do not call back into a half-gone report.
    const QList<TBRCustomBand*> bands = bandList_;
    for (TBRCustomBand* b : bands)
        b->report_ = nullptr;
    bandList_.clear();
}

void TCustomBandReport::SetUnits(TBRUnit u)
{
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
    if (z < 1 || z > 300)
        return;
    SetZoom(z);
    for (TBRCustomBand* b : bandList_)
        b->SetZoom(z);
}

void TCustomBandReport::AddDataSet(const QString& name, RecordSource* source) { dataSets_.append({name, source}); }

TBRDataSetList TCustomBandReport::DataSetList() const { return idle_ ? dataSets_ : runDataSets_; }

int TCustomBandReport::RecordCount() const { return controller_ ? controller_->RecordCount : 0; }

void TCustomBandReport::AddBand(TBRCustomBand* band)
{
    bandList_.append(band);
    ArrangeBands();
}

void TCustomBandReport::RemoveBand(TBRCustomBand* band)
{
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
    const double column = std::trunc((w - l - rm - cs * (cols - 1)) / cols);
    for (TBRCustomBand* b : bandList_) {
        TBRCustomBand* root = b;
        for (int guard = 0; guard < 100; ++guard) {
            auto* c = qobject_cast<TBRChildBand*>(root);
            if (!c || !c->ParentBand())
                break;
            root = c->ParentBand();
        }
        TBRBandType t = root->BandType();
        bool wide = t == TBRBandType::rbTitle || t == TBRBandType::rbPageHeader || t == TBRBandType::rbPageFooter
                    || t == TBRBandType::rbSummary || t == TBRBandType::rbOverlay;
        double width = wide ? full : column;
        if (b->Size().Native(TBRBandSize::WidthIndex) != width) {
            b->Size().SetNative(TBRBandSize::WidthIndex, width);
            for (TBRPrintable* p : b->Printables())
                p->ParentResized(2);
        }
    }
}

double TCustomBandReport::PaperLength() const
{
    if (printer_)
        return printer_->PaperLength();
    return page_.Native(TBRPage::LengthIndex);
}

int TCustomBandReport::AvailableSpace() const
{
    if (idle_ || CurrentY == -1)
        return 0;
    return brRound(PaperLength() - page_.Native(TBRPage::BottomMarginIndex) - PageFooterSpace - CurrentY);
}

int TCustomBandReport::TextWidth(const QFont& font, const QString& text) const
{
    return QFontMetrics(font, measuringDevice()).horizontalAdvance(text) + 1;
}

int TCustomBandReport::TextHeight(const QFont& font) const
{
    return QFontMetrics(font, measuringDevice()).height();
}

double TCustomBandReport::computeFooterSpace() const
{
    double space = 0;
    for (TBRCustomBand* b : bandList_) {
        if (b->BandType() != TBRBandType::rbPageFooter || !b->Enabled || qobject_cast<TBRChildBand*>(b))
            continue;
        space += b->Size().Native(TBRBandSize::HeightIndex);
        int guard = 0;
        for (TBRChildBand* c = b->ChildBand(); c && guard < 100; c = c->ChildBand(), ++guard)
            space += c->Size().Native(TBRBandSize::HeightIndex);
    }
    return space;
}

QList<TBRPrintable*> TCustomBandReport::allPrintables() const
{
    QList<TBRPrintable*> all = Printables();
    for (TBRCustomBand* b : bandList_)
        all += b->Printables();
    return all;
}

void TCustomBandReport::applySettings(TBRPrinter* p)
{
    TPrinterSettings& s = p->PrinterSettings();
    s.OutputFileName = PrinterSettings.OutputFileName;
    p->SetPrinterIndex(PrinterSettings.PrinterIndex);
    s.OnGetSettings = OnGetPrinterSettings;
    s.OnApplySettings = OnApplyPrinterSettings;
    if (page_.PaperSize() == TBRPaperSize::Custom) {
        s.PaperWidth = brRound(page_.Native(TBRPage::WidthIndex));
        s.PaperLength = brRound(page_.Native(TBRPage::LengthIndex));
        if (page_.Orientation() == TPrinterOrientation::poLandscape)
            std::swap(s.PaperWidth, s.PaperLength);
    }
    p->SetPaperSize(page_.PaperSize());
    p->SetOrientation(page_.Orientation());
    s.Copies = PrinterSettings.Copies;
    s.OutputBin = PrinterSettings.OutputBin;
    p->FirstPage = PrinterSettings.FirstPage;
    p->LastPage = PrinterSettings.LastPage;
    s.Duplex = PrinterSettings.Duplex;
    s.UseStandardPrinter = PrinterSettings.UseStandardPrinter;
    s.PrintMetaFile = PrinterSettings.PrintMetaFile;
    s.UseCustomBinCode = PrinterSettings.UseCustomBinCode;
    s.CustomBinCode = PrinterSettings.CustomBinCode;
    s.UseCustomPaperCode = PrinterSettings.UseCustomPaperCode;
    s.CustomPaperCode = PrinterSettings.CustomPaperCode;
    s.PrintQuality = PrinterSettings.PrintQuality;
    s.Collate = PrinterSettings.Collate;
    s.ColorOption = PrinterSettings.ColorOption;
    s.ExtendedDuplex = PrinterSettings.ExtendedDuplex;
    s.MemoryLimit = PrinterSettings.MemoryLimit;
    p->Title = ReportTitle;
    p->SetCompression(Options.Compression);
}

void TCustomBandReport::unprepareAll()
{
    for (TBRPrintable* p : allPrintables())
        p->Unprepare();
    if (controller_)
        controller_->Unprepare();
    functions_.Unprepare();
    globalEnvironment().Unprepare();
}

void TCustomBandReport::CreateReport(bool composite)
{
    if (!idle_)
        return;
    // Margins that leave no room are dropped in pairs.
    if (page_.Native(TBRPage::WidthIndex) - page_.Native(TBRPage::LeftMarginIndex)
            - page_.Native(TBRPage::RightMarginIndex) < 0) {
        page_.SetNative(TBRPage::LeftMarginIndex, 0);
        page_.SetNative(TBRPage::RightMarginIndex, 0);
    }
    if (page_.Native(TBRPage::LengthIndex) - page_.Native(TBRPage::TopMarginIndex)
            - page_.Native(TBRPage::BottomMarginIndex) < 0) {
        page_.SetNative(TBRPage::TopMarginIndex, 0);
        page_.SetNative(TBRPage::BottomMarginIndex, 0);
    }
    idle_ = false;
    Cancelled = Finished = SkipNextNewPage = ColumnRequestSeen = BreakInProgress = false;
    atColumnStart_ = false;
    runDataSets_ = dataSets_;
    if (auto* br = qobject_cast<TBandReport*>(this)) {
        bool listed = false;
        for (const auto& d : runDataSets_)
            listed = listed || d.second == br->DataSet();
        if (br->DataSet() && !listed)
            runDataSets_.append({QStringLiteral("DataSet"), br->DataSet()});
    }

    const TBRUnit savedUnits = units_;
    bool prepared = false;
    try {
        bool printReport = true;
        if (BeforePrint)
            BeforePrint(this, printReport);
        if (printReport) {
            SetUnits(TBRUnit::Native);
            if (!printer_ || (!composite && printer_->Status() != TBRPrinter::StatusReady))
                printer_ = std::make_unique<TBRPrinter>(this);
            TBRPrinter* pr = printer_.get();
            if (composite) {
                page_.SetOrientation(pr->PrinterSettings().Orientation);
                page_.SetPaperSize(pr->PrinterSettings().PaperSize);
                ColumnNumber = 1;
            } else {
                applySettings(pr);
                pr->BeginDoc();
                CurrentY = -1;
                PageNumber = 0;
                ColumnNumber = page_.Columns();
            }
            if (ExportFilter && !ExportFilter->Active)
                ExportFilter->Start(brRound(page_.Native(TBRPage::WidthIndex)),
                                    brRound(page_.Native(TBRPage::LengthIndex)), Font());
            ArrangeBands();
            PageFooterSpace = computeFooterSpace();
            CurrentX = brRound(page_.Native(TBRPage::LeftMarginIndex));

            prepared = true;
            controller_->CollectChildren();
            globalEnvironment().Prepare(runDataSets_);
            functions_.Prepare(runDataSets_);
            functions_.SetVariable(QStringLiteral("PAGENUMBER"), QStringLiteral("0"));
            functions_.SetVariable(QStringLiteral("COLUMNNUMBER"), QStringLiteral("0"));
            functions_.SetText(QStringLiteral("REPORTTITLE"), ReportTitle);
            controller_->Prepare();
            for (TBRPrintable* p : allPrintables())
                p->Prepare();

            RunBody();

            // Stopped through its printer (the progress window, the preview
            // closed while the pages come) is cancelled as by Cancel: the
            // export filter leaves its file alone and the caller can tell.
            if (pr->Cancelled())
                Cancelled = true;
            const bool cancelled = Cancelled;
            if (composite) {
                if (Tag == 999) {
                    Finished = true;
                    EndPage();
                    if (ExportFilter)
                        ExportFilter->Finish();
                }
            } else {
                CurrentX = brRound(page_.Native(TBRPage::LeftMarginIndex));
                Finished = true;
                if (!cancelled)
                    EndPage();
                if (ExportFilter)
                    ExportFilter->Finish();
            }
            SetUnits(savedUnits);
            prepared = false;
            unprepareAll();
            if (cancelled)
                pr->Abort();
            if (!composite) {
                if (PrintToDevice)
                    pr->EndDoc();
                else
                    pr->Abort();
            }
        }
    } catch (...) {
        // A failing run leaves the report ready for the next one: units and
        // controls restored, the document aborted, the filter closed.
        SetUnits(savedUnits);
        if (prepared) {
            try {
                unprepareAll();
            } catch (...) {
            }
        }
        if (printer_ && printer_->Status() == TBRPrinter::StatusBusy)
            printer_->Abort();
        if (ExportFilter && ExportFilter->Active)
            ExportFilter->Finish();
        runDataSets_.clear();
        atColumnStart_ = false;
        idle_ = true;
        throw;
    }
    runDataSets_.clear();
    idle_ = true;
}

void TCustomBandReport::PrintBand(TBRCustomBand* band)
{
    if (!band)
        return;
    if (band->AlignToBottom) {
        if (band->BandType() == TBRBandType::rbSummary && !Options.LastPageFooter)
            PageFooterSpace = 0;
        const double paper = PaperLength();
        const double h = band->Size().Native(TBRBandSize::HeightIndex);
        const double bottom = page_.Native(TBRPage::BottomMarginIndex);
        if (brRound(bottom + h + PageFooterSpace) <= paper - CurrentY)
            CurrentY = brRound(paper) - brRound(h) - brRound(bottom + PageFooterSpace);
    }
    band->PrintContent();
}

void TCustomBandReport::StartNewPage()
{
    EndPage();
    if (ExportFilter)
        ExportFilter->NewPage();
    ++PageNumber;
    functions_.SetVariable(QStringLiteral("PAGENUMBER"), QString::number(PageNumber));
    if (PrintToDevice || PageNumber == 1)
        printer_->NewPage();
    CurrentY = brRound(page_.Native(TBRPage::TopMarginIndex));
    if (OnStartPage)
        OnStartPage(this);
    if (PageNumber > 1 || Options.FirstPageHeader) {
        bool was = atColumnStart_;
        atColumnStart_ = true;
        PrintBand(bands_.Band(TBRBandType::rbPageHeader));
        atColumnStart_ = was;
    }
    ColumnTop = CurrentY;
    if (PageNumber == 1)
        if (TBRCustomBand* title = bands_.Band(TBRBandType::rbTitle))
            ColumnTop += brRound(title->Size().Native(TBRBandSize::HeightIndex));
}

void TCustomBandReport::EndColumn()
{
    if (ColumnNumber != page_.Columns()) {
        int width;
        if (TBRCustomBand* d = bands_.Band(TBRBandType::rbDetail))
            width = brRound(d->Size().Native(TBRBandSize::WidthIndex));
        else
            width = brDiv(brRound(page_.Native(TBRPage::WidthIndex)
                                  - (page_.Native(TBRPage::RightMarginIndex) + page_.Native(TBRPage::LeftMarginIndex)))
                              - brRound(page_.Native(TBRPage::ColumnSpaceIndex)) * (page_.Columns() - 1),
                          page_.Columns());
        CurrentX += width + brRound(page_.Native(TBRPage::ColumnSpaceIndex));
        CurrentY = ColumnTop;
        ++ColumnNumber;
    } else {
        ColumnNumber = 1;
        CurrentX = brRound(page_.Native(TBRPage::LeftMarginIndex));
        StartNewPage();
    }
    functions_.SetVariable(QStringLiteral("COLUMNNUMBER"), QString::number(ColumnNumber));
    if (!(ColumnNumber == 1 && PageNumber == 1)) {
        bool was = atColumnStart_;
        atColumnStart_ = true;
        PrintBand(bands_.Band(TBRBandType::rbColumnHeader));
        if (controller_)
            controller_->ReprintGroupHeaders();
        atColumnStart_ = was;
    }
}

void TCustomBandReport::EndPage()
{
    if (PageNumber <= 0)
        return;
    TBRPrinter* pr = printer_.get();
    CurrentY = brRound(page_.Native(TBRPage::LengthIndex) - page_.Native(TBRPage::BottomMarginIndex) - PageFooterSpace);
    CurrentX = brRound(page_.Native(TBRPage::LeftMarginIndex));
    if (!(Finished && !Options.LastPageFooter))
        PrintBand(bands_.Band(TBRBandType::rbPageFooter));
    for (TBRPrintable* p : Printables())
        p->Print(0, 0);
    if ((PrintToDevice || ExportFilter) && frame_.AnyFrame()) {
        const int fl = pr->XPos(page_.Native(TBRPage::LeftMarginIndex));
        const int ft = pr->YPos(page_.Native(TBRPage::TopMarginIndex));
        const int fr = pr->XPos(page_.Native(TBRPage::WidthIndex) - page_.Native(TBRPage::RightMarginIndex));
        const int fb = pr->YPos(page_.Native(TBRPage::LengthIndex) - page_.Native(TBRPage::BottomMarginIndex));
        if (PrintToDevice && pr->Canvas())
            frame_.Draw(pr->Canvas(), fl, ft, fr, fb, pr->XScale, pr->YScale);
        if (ExportFilter)
            brExportFrame(ExportFilter, frame_, fl, ft, fr, fb, pr->XScale, pr->YScale);
    }
    if (OnEndPage)
        OnEndPage(this);
    if (ExportFilter)
        ExportFilter->EndPage();
}

void TCustomBandReport::NewPage()
{
    if (idle_)
        return;
    if (SkipNextNewPage) {
        SkipNextNewPage = false;
        return;
    }
    do {
        EndColumn();
    } while (ColumnNumber != 1);
}

void TCustomBandReport::NewColumn()
{
    if (idle_)
        return;
    if (!ColumnRequestSeen && ColumnNumber < 2) {
        ColumnRequestSeen = true;
        return;
    }
    EndColumn();
}

void TCustomBandReport::Cancel()
{
    if (idle_)
        return;
    Cancelled = true;
    if (printer_)
        printer_->Cancel();
}

void TCustomBandReport::Preview()
{
    QCoreApplication::processEvents();
    if (!idle_)
        return;
    printer_ = std::make_unique<TBRPrinter>(this);
    TBRPrinter* pr = printer_.get();
    pr->Destination = TBRPrinter::PageStoreDestination;
    pr->OnPrintSetup = [this] { PrintSetupCallback(); };
    pr->OnRunExport = [this](TBRExportFilter* f) { ExportToFilter(f); };
    pr->Title = ReportTitle;
    if (OnPreview)
        pr->OnPreview = OnPreview;
    pr->OnPreviewDone = [this] {
        if (AfterPreview)
            AfterPreview(this);
    };
    applySettings(pr);
    pr->Preview();
    // The preview, when one opened, shows the pages as they come.
    auto closePreview = [pr] {
        if (QWidget* form = pr->PreviewForm())
            form->close();
        if (pr->InPreview())
            pr->PreviewClosed();
    };
    try {
        CreateReport(false);
    } catch (...) {
        closePreview();
        throw;
    }
    if (Cancelled || pr->Cancelled()) {
        closePreview();
        printer_.reset();
        return;
    }
    QCoreApplication::processEvents();
    // Stay until the preview lets the printer go.
    if (pr->InPreview()) {
        if (auto* dialog = qobject_cast<QDialog*>(pr->PreviewForm())) {
            dlg::execModal(dialog);
        } else {
            QEventLoop loop;
            QObject::connect(pr, &TBRPrinter::previewClosed, &loop, &QEventLoop::quit);
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
            if (pr->InPreview())
                loop.exec();
        }
        if (printer_.get() == pr && pr->InPreview())
            closePreview();
    }
}

void TCustomBandReport::Print()
{
    if (!idle_)
        return;
    auto pr = std::make_unique<TBRPrinter>(this);
    if (!pr->PrinterInstalled())
        return;
    pr->Destination = TBRPrinter::PrinterDestination;
    pr->AfterPrint = [this] {
        if (AfterPrint)
            AfterPrint(this);
    };
    std::unique_ptr<TBRPrinter> previous = std::move(printer_);
    printer_ = std::move(pr);
    std::unique_ptr<TBRProgressForm> progress(ShowProgress ? TBRProgressForm::ShowFor(printer_.get()) : nullptr);
    try {
        CreateReport(false);
    } catch (...) {
        progress.reset();
        printer_ = std::move(previous);
        throw;
    }
    progress.reset();
    printer_ = std::move(previous);
}

void TCustomBandReport::ExportToFilter(TBRExportFilter* filter)
{
    if (!idle_ || !filter)
        return;
    ExportFilter = filter;
    filter->Report = this;
    PrintToDevice = false;
    std::unique_ptr<TBRPrinter> previous = std::move(printer_);
    printer_ = std::make_unique<TBRPrinter>(this);
    std::unique_ptr<TBRProgressForm> progress(ShowProgress ? TBRProgressForm::ShowFor(printer_.get()) : nullptr);
    auto restore = [&] {
        progress.reset();
        printer_ = std::move(previous);
        filter->Report = nullptr;
        ExportFilter = nullptr;
        PrintToDevice = true;
    };
    try {
        CreateReport(false);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TCustomBandReport::PrintSetupCallback()
{
    TBRPrinter* pr = printer_.get();
    if (!pr)
        return;
    TBRPrintDialog dialog(pr->Printer());
    dialog.Copies = PrinterSettings.Copies;
    dialog.Orientation = page_.Orientation() == TPrinterOrientation::poLandscape ? 2 : 1;
    dialog.MinPage = 0;
    dialog.MaxPage = 9999;
    if (pr->Status() == TBRPrinter::StatusFinished) {
        dialog.MinPage = 1;
        dialog.MaxPage = pr->PageCount();
        dialog.PrintRange = TBRPrintDialog::prPageNums;
        dialog.FromPage = 1;
        dialog.ToPage = pr->PageCount();
    }
    if (dialog.Execute()) {
        PrinterSettings.Copies = dialog.Copies;
        QStringList names = TBRPrinter::printerNames();
        int index = names.indexOf(pr->Printer()->printerName());
        if (index >= 0)
            PrinterSettings.PrinterIndex = index;
        // "Print to file" writes the PDF the dialog named; a printer chosen
        // afterwards prints on paper again.
        PrinterSettings.OutputFileName = dialog.PrintToFile ? pr->Printer()->outputFileName() : QString();
        page_.SetOrientation(dialog.Orientation == 2 ? TPrinterOrientation::poLandscape
                                                     : TPrinterOrientation::poPortrait);
        PrinterSettings.Collate = dialog.Collate;
        PrinterSettings.Duplex = dialog.Duplex;
        if (dialog.PrintRange == TBRPrintDialog::prPageNums) {
            PrinterSettings.FirstPage = dialog.FromPage;
            PrinterSettings.LastPage = dialog.ToPage;
        } else {
            PrinterSettings.FirstPage = PrinterSettings.LastPage = 0;
        }
        LastPrinterSettings = PrinterSettings;
        Tag = 0;
    } else {
        Tag = 1;
    }
}

bool TCustomBandReport::FindTextInPage(const QString& text, const TBRRecordedPage& page, bool matchCase)
{
    // One search at a time.
    while (searching_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    searching_ = true;
    bool found = page.containsText(text, matchCase);
    searching_ = false;
    return found;
}

// ================================================================ TBandReport

TBandReport::TBandReport(QObject* parent) : TCustomBandReport(parent)
{
    auto* c = new TBRController(this, this);
    c->SetOwner(this);
    SetController(c);
}

RecordSource* TBandReport::DataSet() const { return Controller()->DataSet; }

void TBandReport::SetDataSet(RecordSource* ds) { Controller()->DataSet = ds; }

void TBandReport::RunBody()
{
    TBRCustomController* c = Controller();
    c->Header = Bands().Band(TBRBandType::rbTitle);
    c->Detail = Bands().Band(TBRBandType::rbDetail);
    c->Footer = Bands().Band(TBRBandType::rbSummary);
    c->OnNeedData = OnNeedData;
    c->PrintIfEmpty = PrintIfEmpty;
    c->Execute();
}
