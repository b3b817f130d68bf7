/*
 * Parses an expression text into a flat queue of elements in prefix order, then evaluates it by
 * walking that queue. The Parser descends from comparisons through the additive and multiplicative
 * levels to factors. It puts each operator before its two operands, and each function before its
 * arguments followed by an end marker. Evaluate rewinds the queue and asks the first element for
 * its value; operators and functions pull the elements they need with Next, so one pass consumes
 * the whole tree. Fields read the current record of a dataset and variables run a nested evaluator
 * of their own. Errors travel as Error values, and become exceptions only when turned into text.
 */
#include "brexpr.h"

#include "brexprdecimal.h"
#include "brglobals.h"
#include "database.h"
#include "formatos.h"
#include "recordsource.h"

#include <QPair>
#include <cmath>

namespace {

// Parsing nests (parentheses, operands, unary signs) at most this deep, and
// variables call variables at most this deep; beyond, the expression is an
// error instead of a stack overflow.
constexpr int kMaxParseDepth = 400;
// Each variable whose expression names another variable adds one entry to activeVariables; this
// caps that list's length.
constexpr int kMaxVariableDepth = 64;

QString fmt(const char* pattern, const QString& a)
{
    return QString::fromLatin1(pattern).arg(a);
}
QString fmt(const char* pattern, const QString& a, const QString& b)
{
    return QString::fromLatin1(pattern).arg(a, b);
}

// Names a kind for error messages; Integer and Float both read as numeric.
QString kindName(TBREvResult::Kind k)
{
    switch (k) {
    case TBREvResult::Integer:
    case TBREvResult::Float: return QStringLiteral("numeric");
    case TBREvResult::String: return QStringLiteral("string");
    case TBREvResult::Boolean: return QStringLiteral("boolean");
    case TBREvResult::Error: break;
    }
    return QStringLiteral("error");
}

// ------------------------------------------------------------- elements

class ConstantElement : public TBREvElement {
public:
    // Holds the value built at parse time and returns it on every evaluation without reading the
    // queue.
    explicit ConstantElement(TBREvResultClass v) : value_(std::move(v)) {}
    TBREvResultClass Value(TBRFiFo&) override { return value_; }

private:
    TBREvResultClass value_;
};

// TBREvElementConstant and TBREvElementString are constants of their kind.
class TBREvElementConstant : public ConstantElement {
    using ConstantElement::ConstantElement;
};
class TBREvElementString : public ConstantElement {
public:
    explicit TBREvElementString(const QString& s) : ConstantElement(TBREvResultClass::ofString(s)) {}
};

// Parse errors become this element in place of the bad part, so Prepare does not fail on bad text
// and the message appears when the expression is evaluated.
class TBREvElementError : public TBREvElement {
public:
    explicit TBREvElementError(QString message) : message_(std::move(message)) {}
    TBREvResultClass Value(TBRFiFo&) override { return TBREvResultClass::ofError(message_); }

private:
    QString message_;
};

// Marks where a function's arguments stop. Function elements stop reading at it, operand treats
// meeting it as a missing operand, and its own value is an error with an empty message.
class TBREvElementArgumentEnd : public TBREvElement {
public:
    TBREvResultClass Value(TBRFiFo&) override { return TBREvResultClass::ofError(QString()); }
};

// Takes the next element and evaluates it, which in turn consumes that element's own operands.
// Running out of elements, or reaching the end of a function's arguments, gives the Missing
// operand error.
TBREvResultClass operand(TBRFiFo& fifo)
{
    TBREvElement* e = fifo.Next();
    if (!e || dynamic_cast<TBREvElementArgumentEnd*>(e))
        return TBREvResultClass::ofError(QStringLiteral("Missing operand"));
    return e->Value(fifo);
}

// The values index opText, so both lists must keep the same order; the parser also uses opMinus
// for unary minus.
enum OpCode { opLess, opLessEq, opGreater, opGreaterEq, opEqual, opNotEqual, opPlus, opMinus, opOr, opTimes,
              opDivide, opAnd };

const char* opText(int code)
{
    static const char* const texts[] = {"<", "<=", ">", ">=", "=", "<>", "+", "-", "OR", "*", "/", "AND"};
    return texts[code];
}

// -1, 0, 1 for two numbers, exactly when both are exact.
int compareNumbers(const TBREvResultClass& l, const TBREvResultClass& r)
{
    const auto a = brdec::of(l), b = brdec::of(r);
    if (a && b)
        return brdec::compare(*a, *b);
    const double x = l.AsDouble(), y = r.AsDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Division always gives a float and is refused when the divisor reads as zero. Two integers use
// 64-bit arithmetic and ofWhole. Otherwise exact decimals are tried through brdec, and the doubles
// are used when either side is not exact or brdec gives no result. Example: 7 / 2 gives the float
// 3.5, while 7 - 2 gives the integer 5.
TBREvResultClass arithmetic(int code, const TBREvResultClass& l, const TBREvResultClass& r)
{
    const bool ints = l.Kind() == TBREvResult::Integer && r.Kind() == TBREvResult::Integer;
    if (code == opDivide) {
        if (r.AsDouble() == 0)
            return TBREvResultClass::ofError(QStringLiteral("Cannot divide by 0"));
        return TBREvResultClass::ofFloat(l.AsDouble() / r.AsDouble());
    }
    if (ints) {
        // Integers stay integers while they fit 32 bits; past that the
        // result is the exact value as a float, never a wrapped-around one.
        const qint64 a = l.Result.intResult, b = r.Result.intResult;
        const qint64 x = code == opPlus ? a + b : code == opMinus ? a - b : a * b;
        return TBREvResultClass::ofWhole(x);
    }
    const auto a = brdec::of(l), b = brdec::of(r);
    if (a && b) {
        const auto x = code == opPlus ? brdec::add(*a, *b) : code == opMinus ? brdec::sub(*a, *b) : brdec::mul(*a, *b);
        if (x)
            return brdec::value(*x);
    }
    const double x = l.AsDouble(), y = r.AsDouble();
    return TBREvResultClass::ofFloat(code == opPlus ? x + y : code == opMinus ? x - y : x * y);
}

// Errors win first, the left one before the right. Operands of different kinds that are not both
// numbers are both turned into text: 'A' + 1 gives 'A1', and True = 1 compares the strings True
// and 1. Both operands are already evaluated here, so OR and AND never skip their right side.
TBREvResultClass applyOperator(int code, TBREvResultClass l, TBREvResultClass r)
{
    if (l.Kind() == TBREvResult::Error)
        return l;
    if (r.Kind() == TBREvResult::Error)
        return r;
    if (l.Kind() != r.Kind()) {
        if (l.IsNumber() && r.IsNumber()) {
            // Mixed numbers compute as floats; exact values stay exact.
        } else {
            l = TBREvResultClass::ofString(brResultText(l.Result));
            r = TBREvResultClass::ofString(brResultText(r.Result));
        }
    }
    // After the conversion above, two numbers of different kinds count as Float; in every other
    // case the left kind equals the right kind.
    const TBREvResult::Kind kind = l.IsNumber() && r.IsNumber() && l.Kind() != r.Kind() ? TBREvResult::Float : l.Kind();
    const QString op = QString::fromLatin1(opText(code));
    switch (code) {
    case opLess:
    case opLessEq:
    case opGreater:
    case opGreaterEq:
    case opEqual:
    case opNotEqual: {
        int c = 0;
        // Strings compare case-sensitively by character code, so 'a' < 'B' is false.
        if (kind == TBREvResult::String) {
            c = l.Result.strResult.compare(r.Result.strResult, Qt::CaseSensitive);
        } else if (kind == TBREvResult::Boolean) {
            if (code != opEqual && code != opNotEqual)
                return TBREvResultClass::ofError(
                    fmt("Operator %1 is not compatible with %2 expressions", op, QStringLiteral("boolean")));
            // False counts as 0 and True as 1 for = and <>.
            c = int(l.Result.booResult) - int(r.Result.booResult);
        } else {
            c = compareNumbers(l, r);
        }
        switch (code) {
        case opLess: return TBREvResultClass::ofBool(c < 0);
        case opLessEq: return TBREvResultClass::ofBool(c <= 0);
        case opGreater: return TBREvResultClass::ofBool(c > 0);
        case opGreaterEq: return TBREvResultClass::ofBool(c >= 0);
        case opEqual: return TBREvResultClass::ofBool(c == 0);
        default: return TBREvResultClass::ofBool(c != 0);
        }
    }
    case opPlus:
    case opMinus:
    case opTimes:
    case opDivide: {
        // Indexed in the order plus, minus, times, divide for the messages below.
        static const char* const verbs[] = {"add", "subtract", "multiply", "divide"};
        const QString verb = QString::fromLatin1(
            verbs[code == opPlus ? 0 : code == opMinus ? 1 : code == opTimes ? 2 : 3]);
        if (kind == TBREvResult::String) {
            // the expressions' strings are short strings: 255 characters
            if (code == opPlus)
                return TBREvResultClass::ofString((l.Result.strResult + r.Result.strResult).left(255));
            return TBREvResultClass::ofError(fmt("Cannot %1 %2 expressions", verb, QStringLiteral("string")));
        }
        if (kind == TBREvResult::Boolean)
            return TBREvResultClass::ofError(fmt("Cannot %1 %2 expressions", verb, QStringLiteral("boolean")));
        return arithmetic(code, l, r);
    }
    case opOr:
    case opAnd:
        // On integers OR and AND work bit by bit, so 6 OR 3 gives 7 and 6 AND 3 gives 2. On
        // booleans they are logical; on any other kind they are an error.
        if (kind == TBREvResult::Integer)
            return TBREvResultClass::ofInt(code == opOr ? (l.Result.intResult | r.Result.intResult)
                                                        : (l.Result.intResult & r.Result.intResult));
        if (kind == TBREvResult::Boolean)
            return TBREvResultClass::ofBool(code == opOr ? (l.Result.booResult || r.Result.booResult)
                                                         : (l.Result.booResult && r.Result.booResult));
        return TBREvResultClass::ofError(fmt("Operator %1 is not compatible with %2 expressions", op, kindName(kind)));
    }
    // Reached only for a code that is not in the list above.
    return TBREvResultClass::ofError(QString());
}

// The parser puts the operator before its left and then its right operand, so Value reads them in
// that order.
class TBREvElementOperator : public TBREvElement {
public:
    explicit TBREvElementOperator(int code) : code_(code) {}
    TBREvResultClass Value(TBRFiFo& fifo) override
    {
        TBREvResultClass l = operand(fifo);
        TBREvResultClass r = operand(fifo);
        return applyOperator(code_, std::move(l), std::move(r));
    }

private:
    int code_;
};

// "not" before a boolean operand.
class TBREvElementNot : public TBREvElement {
public:
    // Errors pass through unchanged, and any other non-boolean operand is an error, so NOT has no
    // bitwise form.
    TBREvResultClass Value(TBRFiFo& fifo) override
    {
        TBREvResultClass v = operand(fifo);
        if (v.Kind() == TBREvResult::Error)
            return v;
        if (v.Kind() != TBREvResult::Boolean)
            return TBREvResultClass::ofError(QStringLiteral("Invalid use of NOT"));
        return TBREvResultClass::ofBool(!v.Result.booResult);
    }
};

// A field of a dataset, read for the current record.  The field is looked
// up again by name whenever its index no longer names it.
class TBREvElementDataField : public TBREvElement {
public:
    // The field name is read from the source at construction, so the index must name an existing
    // field then; the parser passes only indexes that fieldIndex found.
    TBREvElementDataField(QString dataSetName, RecordSource* source, int index)
        : dataSetName_(std::move(dataSetName)), source_(source), index_(index), name_(source->fieldName(index))
    {
    }

    TBREvResultClass Value(TBRFiFo&) override
    {
        if (!source_->isActive())
            return TBREvResultClass::ofError(fmt("Dataset %1 is not open", dataSetName_));
        // The index is a cache. An index out of range, or one that now names another field, makes
        // the element search by name again, ignoring case.
        if (index_ < 0 || index_ >= source_->fieldCount()
            || source_->fieldName(index_).compare(name_, Qt::CaseInsensitive) != 0)
            index_ = source_->fieldIndex(name_);
        if (index_ < 0)
            return TBREvResultClass::ofError(fmt("Field %1 not found", name_));
        const QVariant v = source_->fieldValue(index_);
        // An invalid or null value gives the kind's empty value: empty text, 0, exact zero or
        // false.
        const bool null = !v.isValid() || v.isNull();
        switch (source_->fieldKind(index_)) {
        case FieldKind::String:
        case FieldKind::Memo: return TBREvResultClass::ofString(null ? QString() : v.toString());
        case FieldKind::Integer:
            // An integer field holding a Decimal is rescaled to scale 0 before it becomes a whole
            // number; otherwise a null integer reads as 0.
            if (v.metaType() == QMetaType::fromType<Decimal>())
                return TBREvResultClass::ofWhole(v.value<Decimal>().rescaled(0));
            return TBREvResultClass::ofWhole(null ? 0 : v.toLongLong());
        case FieldKind::Float:
        case FieldKind::Currency: {
            if (null)
                return brdec::value(brdec::Dec{0, 0});
            if (v.metaType() == QMetaType::fromType<Decimal>()) {
                const Decimal d = v.value<Decimal>();
                return TBREvResultClass::ofDecimal(d.unscaled, d.scale);
            }
            // A double from a currency field becomes an exact decimal through brdec::fromMoney
            // when that gives a value; a float field keeps the double.
            const double x = v.toDouble();
            if (source_->fieldKind(index_) == FieldKind::Currency)
                if (const auto d = brdec::fromMoney(x))
                    return brdec::value(*d);
            return TBREvResultClass::ofFloat(x);
        }
        case FieldKind::Boolean: return TBREvResultClass::ofBool(!null && v.toBool());
        // Dates and times reach expressions as text formatted by formatos, so comparing them
        // compares strings.
        case FieldKind::Date: return TBREvResultClass::ofString(null ? QString() : formatos::DateToStr(v.toDate()));
        case FieldKind::Time: return TBREvResultClass::ofString(null ? QString() : formatos::TimeToStr(v.toTime()));
        case FieldKind::DateTime:
            return TBREvResultClass::ofString(null ? QString() : formatos::DateTimeToStr(v.toDateTime()));
        // Blob fields, and any kind not handled above, end in the unknown type error.
        case FieldKind::Blob: break;
        }
        return TBREvResultClass::ofError(fmt("Field %1 is of unknown type", name_));
    }

private:
    QString dataSetName_;
    RecordSource* source_;
    int index_;
    QString name_;
};

// Variables being evaluated on this thread, innermost last.
thread_local QList<QPair<const TBREvEnvironment*, QString>> activeVariables;

// Stands for a variable of an environment: evaluates the variable's
// expression with an evaluator of its own, parsed again whenever the
// expression changes (the report updates PAGENUMBER and COLUMNNUMBER as it
// runs).
class TBREvElementWrapper : public TBREvElement {
public:
    // The fallback datasets are those of the evaluator whose expression named the variable. They
    // are used only while the environment has no datasets of its own.
    TBREvElementWrapper(TBREvEnvironment* env, QString name, TBRDataSetList fallback)
        : env_(env), name_(std::move(name)), fallback_(std::move(fallback))
    {
    }

    TBREvResultClass Value(TBRFiFo&) override
    {
        // A name the environment no longer holds gives the same error as a name that is unknown at
        // parse time.
        if (!env_->HasVariable(name_))
            return TBREvResultClass::ofError(fmt("Unknown function : %1", name_));
        // Text variables are returned as they are, without parsing, and take no part in the
        // recursion check.
        if (env_->IsText(name_))
            return TBREvResultClass::ofString(env_->Text(name_));
        const QPair<const TBREvEnvironment*, QString> key(env_, name_);
        // A variable is identified by its environment and name together. A calling B calling A
        // fails at the second A, while equal names in the local and global environments do not
        // clash.
        if (activeVariables.contains(key))
            return TBREvResultClass::ofError(QStringLiteral("Recursive calls not allowed"));
        if (activeVariables.size() >= kMaxVariableDepth)
            return TBREvResultClass::ofError(QStringLiteral("Expression too complex"));
        const QString text = env_->Variable(name_);
        const TBRDataSetList datasets = env_->DataSets().isEmpty() ? fallback_ : env_->DataSets();
        // The nested evaluator is rebuilt only when the expression text or the datasets changed
        // since the last evaluation. Otherwise its parsed queue, and any aggregate state its
        // elements hold, is reused.
        if (!evaluator_ || text != text_ || datasets != dataSets_) {
            evaluator_ = std::make_unique<TBREvaluator>();
            evaluator_->Prepare(text, datasets, env_);
            text_ = text;
            dataSets_ = datasets;
        }
        // The mark is pushed only once the evaluator is ready and is popped by its destructor, so
        // activeVariables is restored even when the evaluation throws.
        struct Mark {
            explicit Mark(const QPair<const TBREvEnvironment*, QString>& k) { activeVariables.append(k); }
            ~Mark() { activeVariables.removeLast(); }
        } mark(key);
        return evaluator_->Evaluate();
    }

    // Before the first evaluation there is no nested evaluator and nothing happens.
    void Reset() override
    {
        if (evaluator_)
            evaluator_->Reset();
    }

private:
    TBREvEnvironment* env_;
    QString name_;
    TBRDataSetList fallback_;
    std::unique_ptr<TBREvaluator> evaluator_;
    QString text_;
    TBRDataSetList dataSets_;
};

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

} // namespace

// ------------------------------------------------------------------ values

QString brResultText(const TBREvResult& r)
{
    // Numbers and booleans become their display text, floats through formatos::FloatToStr. An
    // Error value throws EBRError with its message, so callers that may hold errors check the kind
    // first, as applyOperator does.
    switch (r.kind) {
    case TBREvResult::Integer: return QString::number(r.intResult);
    case TBREvResult::Float: return formatos::FloatToStr(r.dblResult);
    case TBREvResult::String: return r.strResult;
    case TBREvResult::Boolean: return r.booResult ? QStringLiteral("True") : QStringLiteral("False");
    case TBREvResult::Error: break;
    }
    throw EBRError(fmt("Error in expression : %1", r.strResult));
}

// --------------------------------------------------------------- functions

TBREvResultClass TBREvElementFunction::Value(TBRFiFo& fifo)
{
    // Reads argument values until the end marker or until the queue is empty. Each argument's
    // Value consumes its own sub-elements first, so the next element is always the start of the
    // next argument.
    QList<TBREvResultClass> args;
    while (TBREvElement* e = fifo.Next()) {
        if (dynamic_cast<TBREvElementArgumentEnd*>(e))
            break;
        args << e->Value(fifo);
    }
    // While AddToAggregates runs, the arguments also go to Aggregate before Calculate gives the
    // value.
    if (fifo.Aggregate)
        Aggregate(args);
    return Calculate(args);
}

void TBREvElementFunction::Aggregate(const QList<TBREvResultClass>&) {}

// A function element that overrides neither method keeps no aggregate and evaluates to an error
// with an empty message.
TBREvResultClass TBREvElementFunction::Calculate(const QList<TBREvResultClass>&)
{
    return TBREvResultClass::ofError(QString());
}

namespace {
// One function-local static holds the separator for the whole program. Changing it affects how
// later Prepare calls split arguments and detect signs, not queues that are already parsed.
QChar& separator()
{
    static QChar c = QLatin1Char(',');
    return c;
}
} // namespace

QChar brArgumentSeparator() { return separator(); }
void setBrArgumentSeparator(QChar c) { separator() = c; }

// ------------------------------------------------------------------ parser

class TBREvaluator::Parser {
public:
    Parser(TBREvaluator& ev, TBRFiFo& fifo) : ev_(ev), fifo_(fifo) {}

    // Splits at the leftmost comparison outside strings, brackets and parentheses, starting from
    // the second character. The operator goes before both sides, and each side is parsed at the
    // additive level. Example: a <= b + 1 finds '<' at 2 and '=' after it, then puts opLessEq, a,
    // and b + 1.
    void expression(const QString& text)
    {
        Depth d(*this);
        const QString s = text.trimmed();
        if (d.tooDeep())
            return error(QStringLiteral("Expression too complex"));
        const std::vector<bool> top = topLevel(s);
        for (qsizetype i = 1; i < s.size(); ++i) {
            if (!top[size_t(i)])
                continue;
            const QChar c = s[i];
            int code = -1, len = 1;
            if (c == QLatin1Char('<')) {
                code = opLess;
                // '<>' and '<=' are two characters long, so len moves the right side past both.
                if (i + 1 < s.size() && s[i + 1] == QLatin1Char('>'))
                    code = opNotEqual, len = 2;
                else if (i + 1 < s.size() && s[i + 1] == QLatin1Char('='))
                    code = opLessEq, len = 2;
            } else if (c == QLatin1Char('>')) {
                code = opGreater;
                if (i + 1 < s.size() && s[i + 1] == QLatin1Char('='))
                    code = opGreaterEq, len = 2;
            } else if (c == QLatin1Char('=')) {
                code = opEqual;
            }
            if (code < 0)
                continue;
            put(std::make_unique<TBREvElementOperator>(code));
            simple(s.left(i));
            simple(s.mid(i + len));
            return;
        }
        simple(s);
    }

    // The additive and multiplicative levels split at their rightmost
    // operator, so that a - b + c and a / b * c group to the left.
    void simple(const QString& text)
    {
        Depth d(*this);
        const QString s = text.trimmed();
        if (d.tooDeep())
            return error(QStringLiteral("Expression too complex"));
        const std::vector<bool> top = topLevel(s);
        // Example: in 5 - 2 + 1 the scan from the right meets '+' first, so the queue is +, then 5
        // - 2, then 1, giving 4. A sign that isBinarySign rejects, as in 2 * -3, is left to the
        // lower levels.
        for (qsizetype i = s.size() - 1; i >= 1; --i) {
            if (!top[size_t(i)])
                continue;
            // OR counts only as a word with a space on each side.
            int code = -1, len = 1;
            if ((s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')) && isBinarySign(s, i))
                code = s[i] == QLatin1Char('+') ? opPlus : opMinus;
            else if (isWordOperator(s, top, i, QLatin1String(" or ")))
                code = opOr, len = 4;
            if (code < 0)
                continue;
            put(std::make_unique<TBREvElementOperator>(code));
            simple(s.left(i));
            term(s.mid(i + len));
            return;
        }
        term(s);
    }

    void term(const QString& text)
    {
        Depth d(*this);
        const QString s = text.trimmed();
        if (d.tooDeep())
            return error(QStringLiteral("Expression too complex"));
        const std::vector<bool> top = topLevel(s);
        // AND also needs a space on each side. Splitting at the rightmost * or / makes 8 / 4 * 2
        // give 4.
        for (qsizetype i = s.size() - 1; i >= 1; --i) {
            if (!top[size_t(i)])
                continue;
            int code = -1, len = 1;
            if (s[i] == QLatin1Char('*'))
                code = opTimes;
            else if (s[i] == QLatin1Char('/'))
                code = opDivide;
            else if (isWordOperator(s, top, i, QLatin1String(" and ")))
                code = opAnd, len = 5;
            if (code < 0)
                continue;
            put(std::make_unique<TBREvElementOperator>(code));
            term(s.left(i));
            factor(s.mid(i + len));
            return;
        }
        factor(s);
    }

    void factor(const QString& text)
    {
        Depth d(*this);
        const QString s = text.trimmed();
        if (d.tooDeep())
            return error(QStringLiteral("Expression too complex"));
        // An empty operand, as on the right side of 1 +, is reported here.
        if (s.isEmpty())
            return error(QStringLiteral("Missing operand"));
        const QChar c = s[0];
        // Only ASCII digits start a number; other digits fall through to the error at the end.
        if (c.isDigit() && c.unicode() < 128)
            return number(s);
        if (c == QLatin1Char('\'')) {
            if (s.size() < 2 || !s.endsWith(QLatin1Char('\'')))
                return error(fmt("Missing %1", QStringLiteral("'")));
            // Everything between the first and the last quote, as written
            // (a literal has no escapes).
            return put(std::make_unique<TBREvElementString>(s.mid(1, s.size() - 2)));
        }
        if (c == QLatin1Char('[')) {
            if (!s.endsWith(QLatin1Char(']')))
                return error(fmt("Missing %1", QStringLiteral("]")));
            // Brackets let a field or variable name contain spaces or operator characters, because
            // topLevel ignores everything inside them.
            return fieldOrVariable(s.mid(1, s.size() - 2).trimmed());
        }
        if (c == QLatin1Char('(')) {
            // The inside starts again at the comparison level, so (a = b) AND c is accepted.
            if (!s.endsWith(QLatin1Char(')')))
                return error(fmt("Missing %1", QStringLiteral(")")));
            return expression(s.mid(1, s.size() - 2));
        }
        if (c.isLetter()) {
            // "not" only as a word of its own: NOTA is a name.
            if (s.size() > 3 && s.left(3).compare(QLatin1String("not"), Qt::CaseInsensitive) == 0
                && !isNameChar(s[3])) {
                // The NOT element goes before the factor it applies to, so NOT NOT X nests two of
                // them.
                put(std::make_unique<TBREvElementNot>());
                return factor(s.mid(3));
            }
            return identifier(s);
        }
        // A leading plus is dropped.
        if (c == QLatin1Char('+'))
            return factor(s.mid(1));
        // Unary minus becomes 0 minus the operand. Example: -5 puts opMinus, the constant 0 and
        // then 5, which evaluates to the integer -5.
        if (c == QLatin1Char('-')) {
            put(std::make_unique<TBREvElementOperator>(opMinus));
            put(std::make_unique<TBREvElementConstant>(TBREvResultClass::ofInt(0)));
            return factor(s.mid(1));
        }
        // Any other first character, such as '*' or '#', ends as a parse error element.
        error(fmt("Error in expression : %1", s));
    }

private:
    // Counts the nesting of the current parse calls. The count goes up before tooDeep is asked and
    // back down when the calling method returns, whether or not it reported an error.
    struct Depth {
        explicit Depth(Parser& p) : p_(p) { ++p_.depth_; }
        ~Depth() { --p_.depth_; }
        bool tooDeep() const { return p_.depth_ > kMaxParseDepth; }
        Parser& p_;
    };

    void put(std::unique_ptr<TBREvElement> e) { fifo_.Put(std::move(e)); }
    void error(const QString& message) { put(std::make_unique<TBREvElementError>(message)); }

    // Which characters stand outside strings, brackets and parentheses.
    static std::vector<bool> topLevel(const QString& s)
    {
        // Quote, bracket and parenthesis characters are never marked, nor is anything between
        // quotes or brackets. A quote inside brackets and a bracket inside quotes are plain text.
        // Brackets do not nest, but parentheses do.
        std::vector<bool> top(size_t(s.size()), false);
        bool inString = false, inBracket = false;
        int depth = 0;
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s[i];
            if (c == QLatin1Char('\'') && !inBracket) {
                inString = !inString;
                continue;
            }
            if (inString)
                continue;
            if (inBracket) {
                if (c == QLatin1Char(']'))
                    inBracket = false;
                continue;
            }
            if (c == QLatin1Char('[')) {
                inBracket = true;
                continue;
            }
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')'))
                --depth;
            else
                top[size_t(i)] = depth == 0;
        }
        return top;
    }

    static bool isWordOperator(const QString& s, const std::vector<bool>& top, qsizetype i, QLatin1String word)
    {
        // The whole word, including its spaces, must lie outside strings, brackets and
        // parentheses.
        if (i + word.size() > s.size())
            return false;
        for (qsizetype k = 0; k < word.size(); ++k)
            if (!top[size_t(i + k)])
                return false;
        return QStringView(s).mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0;
    }

    // Whether the sign at i joins two operands, rather than being the sign
    // of the operand after it (after another operator, an opening
    // parenthesis, or in the exponent of a number such as 1E-3).
    static bool isBinarySign(const QString& s, qsizetype i)
    {
        // Looks back past spaces to the previous character. In 1E-3 the character before '-' is E,
        // directly after digits that start the token, so the sign belongs to the number. In X1E-3
        // those digits follow a name character, so the minus is binary.
        qsizetype j = i - 1;
        while (j >= 0 && s[j].isSpace())
            --j;
        if (j < 0)
            return false;
        const QChar p = s[j];
        if (QStringLiteral("+-*/<>=(,").contains(p) || p == brArgumentSeparator())
            return false;
        // An OR, AND or NOT that begins the text, or follows a space or '(', is an operator word,
        // so the sign after it is unary, as in A OR -1.
        if (isNameChar(p)) {
            qsizetype k = j;
            while (k >= 0 && isNameChar(s[k]))
                --k;
            const QString word = s.mid(k + 1, j - k).toUpper();
            if ((word == QLatin1String("OR") || word == QLatin1String("AND") || word == QLatin1String("NOT"))
                && (k < 0 || s[k].isSpace() || s[k] == QLatin1Char('(')))
                return false;
        }
        if ((p == QLatin1Char('e') || p == QLatin1Char('E')) && j == i - 1) {
            qsizetype k = j - 1;
            while (k >= 0 && ((s[k].isDigit() && s[k].unicode() < 128) || s[k] == QLatin1Char('.')))
                --k;
            const bool digitsBefore = k + 1 < j && s[k + 1].isDigit();
            const bool startsToken = k < 0 || !(isNameChar(s[k]) || s[k] == QLatin1Char('.'));
            if (digitsBefore && startsToken)
                return false;
        }
        return true;
    }

    // Leading ASCII digits are counted first. After them only digits, signs, a dot or an exponent
    // letter are allowed, so 12a is rejected here.
    void number(const QString& s)
    {
        qsizetype i = 0;
        while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128)
            ++i;
        for (qsizetype k = i; k < s.size(); ++k)
            if (!QStringLiteral("0123456789+-.Ee").contains(s[k]))
                return error(QStringLiteral("Illegal character in numeric contant \"%1\"").arg(s));
        // Digits alone become a whole number; digits too long for 64 bits fail toLongLong and go
        // on to the float path.
        if (i == s.size()) {
            bool ok = false;
            const qint64 v = s.toLongLong(&ok);
            if (ok)
                return put(std::make_unique<TBREvElementConstant>(TBREvResultClass::ofWhole(v)));
        }
        // The text writes its decimal point as '.', so the dot is replaced by the decimal
        // separator of formatos::ptBR() before StrToFloat checks it. A failed or infinite result
        // is an error.
        const formatos::FormatSettings& fs = formatos::ptBR();
        QString local = s;
        local.replace(QLatin1Char('.'), fs.decimalSeparator);
        const std::optional<double> v = formatos::StrToFloat(local, fs);
        if (!v || !std::isfinite(*v))
            return error(QStringLiteral("'%1' is not a valid floating point value").arg(s));
        // Plain decimals ("12.50") are kept exact as well.
        const qsizetype dot = s.indexOf(QLatin1Char('.'));
        // Example: 12.50 gives the digits 1250 and scale 2. Digits that do not read as a 64-bit
        // integer, such as those with an exponent, keep the double, as do more than 18 digits or a
        // scale above brdec::kMaxScale.
        const QString digits = dot < 0 ? s : s.left(dot) + s.mid(dot + 1);
        const int scale = dot < 0 ? 0 : int(s.size() - dot - 1);
        bool ok = false;
        const qint64 unscaled = digits.toLongLong(&ok);
        if (ok && scale <= brdec::kMaxScale && digits.size() <= 18)
            return put(std::make_unique<TBREvElementConstant>(TBREvResultClass::ofDecimal(unscaled, scale)));
        put(std::make_unique<TBREvElementConstant>(TBREvResultClass::ofFloat(*v)));
    }

    // The text before the first '(' is the name, and the text up to the final ')' holds the
    // arguments; empty parentheses count as no arguments.
    void identifier(const QString& s)
    {
        const qsizetype paren = s.indexOf(QLatin1Char('('));
        QString name = s;
        QStringList args;
        bool hasArgs = false;
        if (paren >= 0) {
            if (!s.endsWith(QLatin1Char(')')))
                return error(fmt("Missing %1", QStringLiteral(")")));
            name = s.left(paren).trimmed();
            const QString inside = s.mid(paren + 1, s.size() - paren - 2);
            hasArgs = !inside.trimmed().isEmpty();
            if (hasArgs)
                args = splitArguments(inside);
        }
        const QString upper = name.toUpper();
        // Function names match in upper case, and a function takes precedence over a field or
        // variable of the same name.
        const TBRFunctionLibrary& lib = functionLibrary();
        if (lib.IndexOf(upper) >= 0) {
            // Each argument is parsed as a full expression, after the function element and before
            // the end marker at which TBREvElementFunction::Value stops.
            put(lib.GetFunction(upper));
            for (const QString& a : args)
                expression(a);
            put(std::make_unique<TBREvElementArgumentEnd>());
            return;
        }
        if (hasArgs)
            return error(fmt("Unknown function : %1", upper));
        // A name without arguments, or with empty parentheses, is looked up as a field or
        // variable.
        fieldOrVariable(name);
    }

    // Splits at the separator only outside strings, brackets and parentheses. Example: with a
    // comma, 'a,b', F(1,2), 3 gives three pieces. The pieces are not trimmed here; expression
    // trims each one.
    static QStringList splitArguments(const QString& s)
    {
        QStringList out;
        bool inString = false, inBracket = false;
        int depth = 0;
        qsizetype start = 0;
        const QChar sep = brArgumentSeparator();
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s[i];
            if (c == QLatin1Char('\'') && !inBracket)
                inString = !inString;
            else if (inString)
                continue;
            else if (c == QLatin1Char('[') && !inBracket)
                inBracket = true;
            else if (c == QLatin1Char(']') && inBracket)
                inBracket = false;
            else if (inBracket)
                continue;
            else if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')'))
                --depth;
            else if (c == sep && depth == 0) {
                out << s.mid(start, i - start);
                start = i + 1;
            }
        }
        out << s.mid(start);
        return out;
    }

    void fieldOrVariable(const QString& name)
    {
        // An empty name, as in [], is reported as an unknown function with no name.
        if (name.isEmpty())
            return error(fmt("Unknown function : %1", name));
        // DS.FIELD limits the search to the dataset named DS, ignoring case. Without a dot, every
        // dataset is tried in list order and the first one with the field wins. Entries with no
        // record source are skipped.
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        const QString dsPart = dot < 0 ? QString() : name.left(dot).trimmed().toUpper();
        const QString fieldPart = (dot < 0 ? name : name.mid(dot + 1)).trimmed().toUpper();
        for (const auto& d : ev_.dataSets_) {
            if (!d.second)
                continue;
            if (dot >= 0 && d.first.compare(dsPart, Qt::CaseInsensitive) != 0)
                continue;
            const int index = d.second->fieldIndex(fieldPart);
            if (index >= 0)
                return put(std::make_unique<TBREvElementDataField>(d.first, d.second, index));
        }
        const QString upper = name.toUpper();
        // The evaluator's own environment is searched before the global one, so a local variable
        // hides a global of the same name. The lookup uses the name in upper case.
        for (TBREvEnvironment* env : {ev_.environment_, &globalEnvironment()})
            if (env && env->HasVariable(upper))
                return put(std::make_unique<TBREvElementWrapper>(env, upper, ev_.dataSets_));
        error(fmt("Unknown function : %1", upper));
    }

    TBREvaluator& ev_;
    TBRFiFo& fifo_;
    int depth_ = 0;
};

// --------------------------------------------------------------- evaluator

TBREvaluator::TBREvaluator() = default;

TBREvaluator::~TBREvaluator() { Unprepare(); }

// Any previous queue is discarded before parsing. Bad text becomes error elements, so the
// evaluator is prepared even then. An empty or blank expression is parsed as a string literal
// holding one space.
void TBREvaluator::Prepare(const QString& expression)
{
    if (prepared_)
        Unprepare();
    fifo_ = std::make_unique<TBRFiFo>();
    Parser p(*this, *fifo_);
    p.expression(expression.trimmed().isEmpty() ? QStringLiteral("' '") : expression);
    prepared_ = true;
}

// The datasets and environment are stored before parsing because fieldOrVariable reads them while
// building the queue. Variable elements keep the environment as a plain pointer, so it has to stay
// alive while they are evaluated.
void TBREvaluator::Prepare(const QString& expression, const TBRDataSetList& datasets, TBREvEnvironment* local)
{
    dataSets_ = datasets;
    environment_ = local;
    Prepare(expression);
}

void TBREvaluator::Unprepare()
{
    fifo_.reset();
    prepared_ = false;
}

// Evaluating before Prepare throws. Otherwise the queue is rewound first, so one prepared
// expression can be evaluated again for each record.
TBREvResultClass TBREvaluator::Evaluate()
{
    if (!prepared_)
        throw EBRError(QStringLiteral("Evaluator not prepared"));
    fifo_->Start();
    TBREvElement* first = fifo_->Next();
    if (!first)
        return TBREvResultClass::ofError(QStringLiteral("Empty expression"));
    return first->Value(*fifo_);
}

TBREvResult TBREvaluator::Value() { return Evaluate().Result; }

// Does nothing before Prepare. The guard's destructor clears the flag even if the evaluation
// throws, for instance through brResultText on an error value. The result itself is discarded.
void TBREvaluator::AddToAggregates()
{
    if (!prepared_)
        return;
    fifo_->Aggregate = true;
    struct Clear {
        TBRFiFo* f;
        ~Clear() { f->Aggregate = false; }
    } clear{fifo_.get()};
    Evaluate();
}

// Each element resets itself; before the first Prepare, or after Unprepare, there is no queue.
void TBREvaluator::Reset()
{
    if (!fifo_)
        return;
    for (size_t i = 0; i < fifo_->Count(); ++i)
        fifo_->At(i)->Reset();
}

// True when any element of the parsed queue is marked as an aggregate; false when there is no
// queue.
bool TBREvaluator::HasAggregates() const
{
    if (!fifo_)
        return false;
    for (size_t i = 0; i < fifo_->Count(); ++i)
        if (fifo_->At(i)->IsAggregate)
            return true;
    return false;
}
