// The controllers: the loop over a dataset's records that prints the
// header, detail and footer of the report or of a sub-detail, breaks its
// groups and fills the query's parameters from the report's variables.
#include "bandrpt.h"

#include "database.h"
#include "formatos.h"
#include "recordsource.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

// ================================================================ controllers

TBRCustomController::TBRCustomController(TCustomBandReport* report, QObject* master)
    : QObject(report), Master(master), report_(report)
{
}

// Rebuilds the three lists from the report's band list, in that list's order, which becomes the
// print order. Groups mastered by this controller's owner are collected, as are controller bands
// mastered by it (the owner itself excluded); sub-details with PrintBefore run before the detail,
// all others after it. Every nested controller then rebuilds its own lists the same way.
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

// Each run starts with empty aggregates and freshly prepared group evaluators, recursing into
// every child controller; Unprepare walks the same tree and releases them.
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

// Every group is evaluated, even after a break, so each keeps its previous value current. Once a
// group breaks, every group after it (the inner ones) is forced broken too. Example: groups A, B,
// C where only B's value changes gives B and C broken, A not.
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
    // Headers print outer to inner; the page is stored so that ReprintGroupHeaders can tell a
    // header left open from an earlier page.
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
    // Footers print inner to outer, the reverse of the headers, and mark each header closed.
    for (int i = Groups.size() - 1; i >= 0; --i) {
        TBRGroup* g = Groups[i];
        if (!g->Broken)
            continue;
        report_->PrintBand(g->FooterBand());
        g->HeaderOpen = false;
    }
}

// Child controllers of the before-list are handled first, then this controller's own groups, then
// the after-list, matching the print order. Own headers are reprinted only when no group broke on
// this record, because PrintGroupHeaders would print them anyway.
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
            // The first group that asks for a reprint and whose header is still open from an
            // earlier page is found; it and every inner group after it are reprinted and marked
            // broken.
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
        // Seconds are optional and the hour may have one or two digits; the first format that
        // parses wins.
        for (const char* f : {"hh:mm:ss", "h:mm:ss", "hh:mm", "h:mm"})
            if (const QTime t = QTime::fromString(r.strResult.trimmed(), QLatin1String(f)); t.isValid())
                return t;
        return {};
    }
    case QMetaType::QDateTime: {
        if (r.kind != TBREvResult::String)
            return {};
        const QString text = r.strResult.trimmed();
        // Text is split at its first blank: the date before it, an optional time after it; with no
        // blank the time is midnight.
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
    // The float is scaled to the parameter's own scale and rounded. Example: scale 1 and 3.25 give
    // qRound64(32.5) = 33, stored as 33 with scale 1, that is 3.3.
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
    // Without parameters nothing is evaluated and the query is left alone.
    const QVariantMap params = DataSet->parameters();
    if (params.isEmpty())
        return;
    TCustomBandReport* r = report_;
    QVariantMap values;
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        TBREvEnvironment* env = nullptr;
        // The report's own variables win over the program's global ones with the same name; a name
        // found in neither leaves its parameter unchanged.
        if (r && r->Functions().HasVariable(it.key()))
            env = &r->Functions();
        else if (globalEnvironment().HasVariable(it.key()))
            env = &globalEnvironment();
        if (!env)
            continue;
        TBREvResult result;
        // Text variables are taken as they are; any other variable is an expression evaluated
        // against the report's datasets and functions.
        if (env->IsText(it.key())) {
            result = TBREvResult::ofString(env->Text(it.key()));
        } else {
            auto ev = createEvaluator();
            ev->Prepare(env->Variable(it.key()), r ? r->DataSetList() : TBRDataSetList(), r ? &r->Functions() : nullptr);
            result = ev->Value();
            ev->Unprepare();
        }
        const QVariant v = parameterValue(it.value(), result);
        // Only values that convert and actually differ are collected, so the query is re-run once
        // with all of them, or not at all.
        if (v.isValid() && v != it.value())
            values.insert(it.key(), v);
    }
    if (!values.isEmpty())
        DataSet->requery(values);
}

void TBRController::Execute()
{
    TCustomBandReport* r = report_;
    // Resetting EvaluatedOnce makes the first CheckGroups treat every group as broken, so all
    // headers print before the first record.
    for (TBRGroup* g : Groups)
        g->EvaluatedOnce = false;
    const bool active = DataSet && DataSet->isActive();
    // With neither an open dataset nor a data callback there is a single pass that prints header,
    // detail and footer only if PrintIfEmpty is set.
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
        // The callback supplies the first record and clears moreData when there is none.
        OnNeedData(Master, moreData);
    }
    DetailNumber = 0;
    if (Detail)
        Detail->OwnerController = this;
    if (!moreData)
        return;

    // Cancellation can come from the report or from its printer; processEvents before each check
    // lets the user interface deliver it.
    auto cancelled = [r] { return r->Cancelled || (r->ReportPrinter() && r->ReportPrinter()->Cancelled()); };
    QCoreApplication::processEvents();
    if (cancelled())
        return;
    r->PrintBand(Header);
    if (Master == r)
        r->SkipNextNewPage = true;
    // Only the report-level controller prints the column header here, and only while the page
    // number is below 2.
    if (r->PageNumber < 2 && Master == r) {
        TBRCustomBand* ch = r->Bands().Band(TBRBandType::rbColumnHeader);
        if (ch && ch->Enabled) {
            r->PrintBand(ch);
            r->SkipNextNewPage = true;
        }
    }
    CheckGroups();
    // Progress is shown only by the report-level controller of a TBandReport that reads the
    // report's own dataset.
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
        // A break is found only after moving to the next record, so the dataset steps back for the
        // footers to print with the last record of the finished group current, then forward again.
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
    // Groups that broke on the final check already printed their footers inside the loop;
    // inverting Broken makes only the remaining open groups print theirs now.
    for (TBRGroup* g : Groups)
        g->Broken = !g->Broken;
    PrintGroupFooters();
    if (Footer) {
        // EndColumn is called before the footer when no page has started yet or when the footer is
        // taller than the space left.
        if (r->PageNumber == 0)
            r->EndColumn();
        if (brRound(Footer->Size().Native(TBRBandSize::HeightIndex)) > r->AvailableSpace())
            r->EndColumn();
        r->PrintBand(Footer);
    }
}
