#pragma once
// The seam between the report and its expression language.  Expression
// controls, groups and report variables hold a TBREvaluatorBase made by
// createEvaluator(): the report engine's own evaluator (brexpr.h), unless
// another one was installed through setEvaluatorFactory().

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

class RecordSource;

// The value of an expression.
struct TBREvResult {
    enum Kind : quint8 { Integer = 0, Float = 1, String = 2, Boolean = 3, Error = 4 };
    Kind kind = Error;
    qint32 intResult = 0;
    double dblResult = 0;
    QString strResult;
    bool booResult = false;

    static TBREvResult ofInt(qint32 v) { TBREvResult r; r.kind = Integer; r.intResult = v; return r; }
    static TBREvResult ofFloat(double v) { TBREvResult r; r.kind = Float; r.dblResult = v; return r; }
    static TBREvResult ofString(const QString& v) { TBREvResult r; r.kind = String; r.strResult = v; return r; }
    static TBREvResult ofBool(bool v) { TBREvResult r; r.kind = Boolean; r.booResult = v; return r; }
    static TBREvResult ofError(const QString& v) { TBREvResult r; r.kind = Error; r.strResult = v; return r; }
};

// Named datasets an expression may read ("NAME.FIELD").
using TBRDataSetList = QList<QPair<QString, RecordSource*>>;

// Variables of a report (its `Functions`) or of the application: each a name
// in upper case and the expression text that gives its value.
class TBREvEnvironment {
public:
    void SetVariable(const QString& name, const QString& expression)
    {
        vars_[name.toUpper()] = expression;
        texts_.remove(name.toUpper());
    }
    // A variable whose value is `text` itself, never parsed (a string literal
    // has no escapes, so a title with quotes could not be written as one).
    // Variable() shows it quoted.
    void SetText(const QString& name, const QString& text)
    {
        vars_[name.toUpper()] = QLatin1Char('\'') + text + QLatin1Char('\'');
        texts_[name.toUpper()] = text;
    }
    bool IsText(const QString& name) const { return texts_.contains(name.toUpper()); }
    QString Text(const QString& name) const { return texts_.value(name.toUpper()); }
    bool HasVariable(const QString& name) const { return vars_.contains(name.toUpper()); }
    QString Variable(const QString& name) const { return vars_.value(name.toUpper()); }
    void RemoveVariable(const QString& name)
    {
        vars_.remove(name.toUpper());
        texts_.remove(name.toUpper());
    }
    QStringList Names() const { return vars_.keys(); }

    // Set for the duration of a run.
    void Prepare(const TBRDataSetList& datasets) { datasets_ = datasets; ++prepared_; }
    void Unprepare() { if (prepared_ > 0 && --prepared_ == 0) datasets_.clear(); }
    const TBRDataSetList& DataSets() const { return datasets_; }
    bool IsPrepared() const { return prepared_ > 0; }

private:
    QMap<QString, QString> vars_;
    QMap<QString, QString> texts_;
    TBRDataSetList datasets_;
    int prepared_ = 0;
};

// The application-wide environment; holds AppStartTime, AppStartDate and
// AppName (texts) from the start.
TBREvEnvironment& globalEnvironment();

class TBREvaluatorBase {
public:
    virtual ~TBREvaluatorBase() = default;
    // Parses `expression` against the datasets and the local environment
    // (may be null) and the global one.
    virtual void Prepare(const QString& expression, const TBRDataSetList& datasets, TBREvEnvironment* local) = 0;
    virtual void Unprepare() = 0;
    virtual bool Prepared() const = 0;
    // The value for the current records.
    virtual TBREvResult Value() = 0;
    // Whether the expression holds an aggregate (SUM, COUNT ...).
    virtual bool IsAggregate() const = 0;
    // One aggregate step for the current record.
    virtual void UpdateAggregates() = 0;
    // Restarts the aggregates.
    virtual void Reset() = 0;
};

using TBREvaluatorFactory = std::function<std::unique_ptr<TBREvaluatorBase>()>;
// Installs another evaluator of the expression language; an empty function
// restores the engine's own.
void setEvaluatorFactory(TBREvaluatorFactory factory);
std::unique_ptr<TBREvaluatorBase> createEvaluator();
