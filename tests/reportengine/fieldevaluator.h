/*
 * Parses an expression into a plain field, a SUM of a field or a COUNT, then binds the field to a
 * source and column. Value reads the current record for a plain field, or returns the running
 * total for an aggregate. Prepare calls Reset, so each preparation starts its aggregates from
 * zero. FieldEvaluatorScope sets the factory when it is built and clears it when it is destroyed.
 */
#pragma once
// A small stand-in expression language for the report tests: a field name
// ("NAME" or "DATASET.NAME"), SUM(NAME) and COUNT.  Installed through the
// report's evaluator hook for the life of a FieldEvaluatorScope.

#include "brexprhook.h"
#include "recordsource.h"

#include <QRegularExpression>

class FieldEvaluator : public TBREvaluatorBase {
public:
    void Prepare(const QString& expression, const TBRDataSetList& datasets, TBREvEnvironment*) override
    {
        QString e = expression.trimmed();
        // Anchored and case-insensitive: "sum( Total )" captures " Total ", which is trimmed
        // below. "SUM(A)+1" does not match and stays a plain name.
        static const QRegularExpression sum(QStringLiteral("^SUM\\((.*)\\)$"), QRegularExpression::CaseInsensitiveOption);
        auto m = sum.match(e);
        kind_ = Plain;
        // Only the bare word COUNT counts; "COUNT(X)" is looked up as a field name.
        if (e.compare(QLatin1String("COUNT"), Qt::CaseInsensitive) == 0) {
            kind_ = Count;
        } else if (m.hasMatch()) {
            kind_ = Sum;
            e = m.captured(1).trimmed();
        }
        QString ds, field = e;
        // Splits at the first dot: "Clientes.NOME" gives dataset Clientes and field NOME, and
        // "A.B.C" gives dataset A and field "B.C".
        if (e.contains(QLatin1Char('.'))) {
            ds = e.section(QLatin1Char('.'), 0, 0);
            field = e.section(QLatin1Char('.'), 1);
        }
        source_ = nullptr;
        index_ = -1;
        // Without a dataset name, every dataset is searched. Entries with a null source are
        // skipped, and the first one holding the field wins.
        for (const auto& d : datasets) {
            if (!ds.isEmpty() && d.first.compare(ds, Qt::CaseInsensitive) != 0)
                continue;
            int i = d.second ? d.second->fieldIndex(field) : -1;
            if (i >= 0) {
                source_ = d.second;
                index_ = i;
                break;
            }
        }
        prepared_ = true;
        Reset();
    }
    void Unprepare() override { prepared_ = false; }
    bool Prepared() const override { return prepared_; }
    TBREvResult Value() override
    {
        switch (kind_) {
        case Count: return TBREvResult::ofInt(count_);
        case Sum: return TBREvResult::ofFloat(sum_);
        case Plain: break;
        }
        if (!source_)
            return TBREvResult::ofError(QStringLiteral("unknown field"));
        QVariant v = source_->fieldValue(index_);
        switch (source_->fieldKind(index_)) {
        case FieldKind::Integer: return TBREvResult::ofInt(qint32(v.toLongLong()));
        case FieldKind::Float:
        case FieldKind::Currency: return TBREvResult::ofFloat(v.toDouble());
        case FieldKind::Boolean: return TBREvResult::ofBool(v.toBool());
        default: return TBREvResult::ofString(v.toString());
        }
    }
    bool IsAggregate() const override { return kind_ != Plain; }
    void UpdateAggregates() override
    {
        // Every call counts a record. The sum grows only for SUM with a resolved field, so an
        // unknown field sums to 0.
        ++count_;
        if (kind_ == Sum && source_)
            sum_ += source_->fieldValue(index_).toDouble();
    }
    void Reset() override
    {
        count_ = 0;
        sum_ = 0;
    }

private:
    enum Kind { Plain, Sum, Count } kind_ = Plain;
    RecordSource* source_ = nullptr;
    int index_ = -1;
    bool prepared_ = false;
    int count_ = 0;
    double sum_ = 0;
};

struct FieldEvaluatorScope {
    FieldEvaluatorScope() { setEvaluatorFactory([] { return std::make_unique<FieldEvaluator>(); }); }
    // Clears the factory rather than restoring an earlier one, so the end of a nested scope leaves
    // none installed.
    ~FieldEvaluatorScope() { setEvaluatorFactory({}); }
};
