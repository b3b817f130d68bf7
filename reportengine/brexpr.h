#pragma once
// The expression language of reports: the text of expression controls,
// group expressions and report variables.
//
// TBREvaluator parses an expression by recursive descent into a queue of
// elements in prefix order (each operator or function before its operands)
// and evaluates it against the current records of the datasets it was given,
// the report's and the application's variables (TBREvEnvironment) and the
// built-in functions of TBRFunctionLibrary.  Aggregate functions (SUM, COUNT,
// AVERAGE, MIN, MAX) keep their running state per call site between Reset()s.
//
//   TBREvaluator ev;
//   ev.Prepare("UPPER(NOME) + ' - ' + STR(QTDE * 2)", datasets, &report.Functions());
//   TBREvResult r = ev.Value();
//
// Grammar:  expression := simple [ relop simple ]       relop: < <= > >= = <>
//           simple     := term { addop term }          addop: + - or
//           term       := factor { mulop factor }      mulop: * / and
//           factor     := number | 'string' | [name] | (expression)
//                       | identifier | identifier(arguments)
//                       | not factor | +factor | -factor
// Parse errors never raise: they become error results with their message.

#include "brexprhook.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TBRFiFo;

// One value during evaluation: the result, and for a float that came from a
// money field, a decimal literal or exact arithmetic on such values, the
// same number as an exact decimal (unscaled * 10^-scale), so that sums and
// comparisons of amounts never pick up binary rounding.
struct TBREvResultClass {
    TBREvResult Result;
    bool Exact = false;
    qint64 Unscaled = 0;
    int Scale = 0;

    TBREvResult::Kind Kind() const { return Result.kind; }
    bool IsNumber() const { return Result.kind == TBREvResult::Integer || Result.kind == TBREvResult::Float; }
    // The number as a double (integer or float).
    double AsDouble() const { return Result.kind == TBREvResult::Integer ? double(Result.intResult) : Result.dblResult; }

    static TBREvResultClass of(const TBREvResult& r)
    {
        TBREvResultClass v;
        v.Result = r;
        return v;
    }
    static TBREvResultClass ofInt(qint32 i) { return of(TBREvResult::ofInt(i)); }
    static TBREvResultClass ofFloat(double d) { return of(TBREvResult::ofFloat(d)); }
    // A float with its exact decimal value.
    static TBREvResultClass ofDecimal(qint64 unscaled, int scale);
    // An integer when it fits 32 bits, else an exact float.
    static TBREvResultClass ofWhole(qint64 v);
    static TBREvResultClass ofString(const QString& s) { return of(TBREvResult::ofString(s)); }
    static TBREvResultClass ofBool(bool b) { return of(TBREvResult::ofBool(b)); }
    static TBREvResultClass ofError(const QString& m) { return of(TBREvResult::ofError(m)); }
};

// A result as text: integer as decimal digits, float through FloatToStr,
// string as is, boolean "True"/"False"; an error raises EBRError with
// "Error in expression : <message>".
QString brResultText(const TBREvResult& r);

// ----------------------------------------------------------------- elements

class TBREvElement {
public:
    virtual ~TBREvElement() = default;
    // The value of this element; operators and functions take their operands
    // from the queue after them.
    virtual TBREvResultClass Value(TBRFiFo& fifo) = 0;
    // Restarts running state (aggregates).
    virtual void Reset() {}
    bool IsAggregate = false;
};

// The element queue of a parsed expression.
class TBRFiFo {
public:
    void Start() { pos_ = 0; }
    // The element at the read position, advancing; null at the end.
    TBREvElement* Next() { return pos_ < elements_.size() ? elements_[pos_++].get() : nullptr; }
    void Put(std::unique_ptr<TBREvElement> e) { elements_.push_back(std::move(e)); }
    size_t Count() const { return elements_.size(); }
    TBREvElement* At(size_t i) const { return elements_[i].get(); }
    // Set while the current record is added to the aggregates.
    bool Aggregate = false;

private:
    std::vector<std::unique_ptr<TBREvElement>> elements_;
    size_t pos_ = 0;
};

// A built-in function: a fresh instance per call in an expression.
class TBREvElementFunction : public TBREvElement {
public:
    // Collects the argument values up to the argument end, lets an
    // aggregate take the current record, then calculates.
    TBREvResultClass Value(TBRFiFo& fifo) override;
    virtual void Aggregate(const QList<TBREvResultClass>& args);
    virtual TBREvResultClass Calculate(const QList<TBREvResultClass>& args);

    virtual QString GetName() const { return QString(); }
    // The syntax, "|", and the help text.
    virtual QString GetDescription() const { return GetName(); }
    virtual QString GetVendor() const { return QString(); }
    // A category digit and one letter per argument (N, S, B, V).
    virtual QString GetArguments() const { return QString(); }
};

// ------------------------------------------------------------------ library

struct TBRLibraryEntry {
    QString Name;
    QString Description;
    QString Vendor;
    QString Arguments;
    std::function<std::unique_ptr<TBREvElementFunction>()> Create;

    // The digit of Arguments as an index into brFunctionCategories().
    int Category() const { return Arguments.isEmpty() ? 0 : Arguments.at(0).digitValue(); }
    // The description is the syntax, a "|" (with blanks round it in some)
    // and the help text; a few have no "|": their syntax ends at its ")".
    QString Syntax() const { return Description.left(syntaxEnd()).trimmed(); }
    QString Help() const
    {
        QString rest = Description.mid(syntaxEnd()).trimmed();
        if (rest.startsWith(QLatin1Char('|')))
            rest = rest.mid(1).trimmed();
        return rest;
    }

private:
    qsizetype syntaxEnd() const
    {
        const qsizetype bar = Description.indexOf(QLatin1Char('|'));
        if (bar >= 0)
            return bar;
        const qsizetype close = Description.indexOf(QLatin1Char(')'));
        return close >= 0 ? close + 1 : Description.size();
    }
};

class TBRFunctionLibrary {
public:
    // Reads the function's name, description, vendor and arguments from an
    // instance and adds it; a name already present stays first.
    void RegisterFunction(std::function<std::unique_ptr<TBREvElementFunction>()> create);
    // Index of the function (any case), or -1.
    int IndexOf(const QString& name) const;
    // A new instance, or an error element "Unknown function : <name>".
    std::unique_ptr<TBREvElement> GetFunction(const QString& name) const;
    const QList<TBRLibraryEntry>& Entries() const { return entries_; }

private:
    QList<TBRLibraryEntry> entries_;
};

// The built-in functions, registered on first use.
const TBRFunctionLibrary& functionLibrary();
// "All", "Date & time", "Math & trig", "Statistical", "Database", "Logical",
// "Information", "Other".
QStringList brFunctionCategories();

// The character between function arguments (initially ',').
QChar brArgumentSeparator();
void setBrArgumentSeparator(QChar c);

// ---------------------------------------------------------------- evaluator

class TBREvaluator : public TBREvaluatorBase {
public:
    TBREvaluator();
    ~TBREvaluator() override;

    // Datasets for field look-up ("FIELD" or "DATASET.FIELD") and the local
    // environment (a report's Functions, or null) used by the next Prepare.
    TBRDataSetList& DataSets() { return dataSets_; }
    void SetDataSets(const TBRDataSetList& list) { dataSets_ = list; }
    TBREvEnvironment* Environment() const { return environment_; }
    void SetEnvironment(TBREvEnvironment* env) { environment_ = env; }

    using TBREvaluatorBase::Prepare;
    // Parses `expression` (an empty one as a one-blank string); starts over
    // when already prepared.
    void Prepare(const QString& expression);
    void Prepare(const QString& expression, const TBRDataSetList& datasets, TBREvEnvironment* local) override;
    void Unprepare() override;
    bool Prepared() const override { return prepared_; }

    // The value for the current records; raises EBRError "Evaluator not
    // prepared" before Prepare.
    TBREvResult Value() override;
    TBREvResultClass Evaluate();
    // Adds the current record to the aggregates of the expression.
    void AddToAggregates();
    void UpdateAggregates() override { AddToAggregates(); }
    // Restarts the aggregates.
    void Reset() override;
    bool HasAggregates() const;
    bool IsAggregate() const override { return HasAggregates(); }

private:
    class Parser;

    TBRDataSetList dataSets_;
    TBREvEnvironment* environment_ = nullptr;
    std::unique_ptr<TBRFiFo> fifo_;
    bool prepared_ = false;
};
