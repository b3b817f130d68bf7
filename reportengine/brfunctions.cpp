// The built-in functions of report expressions and their registry.

#include "brexpr.h"
#include "brexprdecimal.h"
#include "formatos.h"

#include <QDateTime>
#include <cmath>
#include <numbers>

namespace {

using Args = QList<TBREvResultClass>;
using Calc = std::function<TBREvResultClass(const Args&)>;

// Built-ins report every failure as an Error result, never by throwing; the message becomes the
// expression's value.
TBREvResultClass error(const QString& m) { return TBREvResultClass::ofError(m); }
TBREvResultClass wrong(const char* name)
{
    return error(QStringLiteral("Wrong arguments for %1").arg(QLatin1String(name)));
}
TBREvResultClass tooMany() { return error(QStringLiteral("Too many arguments")); }
// Only the first Error is returned, so when two arguments fail the left one's message wins.
const TBREvResultClass* firstError(const Args& a)
{
    for (const TBREvResultClass& v : a)
        if (v.Kind() == TBREvResult::Error)
            return &v;
    return nullptr;
}
bool isInt(const TBREvResultClass& v) { return v.Kind() == TBREvResult::Integer; }
bool isString(const TBREvResultClass& v) { return v.Kind() == TBREvResult::String; }

// name is what IndexOf matches, case-insensitively; syntax, separador and help make the
// description; arguments is handed out unchanged, e.g. "7SNN" for COPY's string and two numbers.
struct Meta {
    const char* name;
    const char* syntax;
    const char* help;
    const char* arguments;
    // between the syntax and the help text in the description: "|" for
    // most, " | " for MIN and DIV, nothing for SIN, COTAN, COSECANT and HYPOT
    const char* separador = "|";
};

// The name, description and arguments come from Meta alone, so RegisterFunction can read them from
// a probe instance.
class Function : public TBREvElementFunction {
public:
    explicit Function(const Meta& meta) : meta_(meta) {}
    QString GetName() const override { return QLatin1String(meta_.name); }
    QString GetDescription() const override
    {
        return QLatin1String(meta_.syntax) + QLatin1String(meta_.separador) + QLatin1String(meta_.help);
    }
    QString GetArguments() const override { return QLatin1String(meta_.arguments); }

protected:
    Meta meta_;
};

// A function computed from its arguments alone.
class PlainFunction : public Function {
public:
    PlainFunction(const Meta& meta, Calc calc) : Function(meta), calc_(std::move(calc)) {}
    // Calc receives already evaluated arguments and does its own count and kind checks.
    TBREvResultClass Calculate(const Args& args) override { return calc_(args); }

private:
    Calc calc_;
};

// One numeric argument (an integer counts as a float) to a float result;
// a result that is not a finite number means the argument was outside the
// function's domain.
TBREvResultClass math1(const char* name, const Args& a, double (*f)(double))
{
    // The count is checked first, so a wrong count reports wrong arguments even when an argument
    // is an Error.
    if (a.size() != 1)
        return wrong(name);
    if (a[0].Kind() == TBREvResult::Error)
        return a[0];
    if (!a[0].IsNumber())
        return wrong(name);
    // E.g. ARCCOS(2) gives NaN and COTAN(0) gives infinity; both become the invalid-argument error
    // below.
    const double r = f(a[0].AsDouble());
    if (!std::isfinite(r))
        return error(QStringLiteral("Invalid argument to %1 function").arg(QLatin1String(name)));
    return TBREvResultClass::ofFloat(r);
}

TBREvResultClass math2(const char* name, const Args& a, double (*f)(double, double))
{
    if (a.size() != 2)
        return wrong(name);
    // Unlike math1, an Error in either argument is reported before the kinds are checked.
    if (const TBREvResultClass* e = firstError(a))
        return *e;
    if (!a[0].IsNumber() || !a[1].IsNumber())
        return wrong(name);
    const double r = f(a[0].AsDouble(), a[1].AsDouble());
    if (!std::isfinite(r))
        return error(QStringLiteral("Invalid argument to %1 function").arg(QLatin1String(name)));
    return TBREvResultClass::ofFloat(r);
}

// ------------------------------------------------------------ aggregates

// A running total: integer while every value is an integer, float (exact
// while every value is) as soon as one is a float.
struct Total {
    // None before any value, Whole while only integers came, Real after the first float, and
    // Failed for good after a string, an error, or a boolean as the first value.
    enum State { None, Whole, Real, Failed } state = None;
    // The sum is 64 bits, so many 32-bit integers add up without overflowing; result() hands it
    // out through ofWhole.
    qint64 whole = 0;
    double real = 0;
    // Whether dec still equals the sum; once a decimal step fails it stays false and only real is
    // used.
    bool exact = true;
    brdec::Dec dec;
    QString message;

    void fail(const QString& m)
    {
        state = Failed;
        message = m;
    }
    // Carries the integer sum into both float tracks, with dec at scale 0 so exact adding goes on;
    // from Real it only sets the state.
    void toReal()
    {
        if (state == Whole) {
            real = double(whole);
            dec = brdec::Dec{whole, 0};
            exact = true;
        }
        state = Real;
    }
    void add(const TBREvResultClass& v)
    {
        if (state == Failed)
            return;
        switch (v.Kind()) {
        case TBREvResult::Error: return fail(v.Result.strResult);
        case TBREvResult::String:
            return fail(QStringLiteral("Cannot %1 %2 expressions").arg(QStringLiteral("add"), QStringLiteral("string")));
        // A boolean fails the total only as the first value; later booleans are skipped and leave
        // the sum unchanged.
        case TBREvResult::Boolean:
            if (state == None)
                fail(QStringLiteral("Cannot %1 %2 expressions").arg(QStringLiteral("add"), QStringLiteral("boolean")));
            return;
        // An integer after a float falls through to the float path below.
        case TBREvResult::Integer:
            if (state == None || state == Whole) {
                state = Whole;
                whole += v.Result.intResult;
                return;
            }
            break;
        case TBREvResult::Float:
            // The first float starts both real and dec at zero.
            if (state == None) {
                state = Real;
                real = 0;
                dec = brdec::Dec{0, 0};
                exact = true;
            } else {
                toReal();
            }
            break;
        }
        // real is always kept up to date, so it is ready when the exact track ends: brdec::of
        // giving no value or brdec::add overflowing sets exact to false for good.
        real += v.AsDouble();
        if (exact) {
            const auto d = brdec::of(v);
            const auto sum = d ? brdec::add(dec, *d) : std::nullopt;
            exact = sum.has_value();
            if (sum)
                dec = *sum;
        }
    }
    bool numeric() const { return state == None || state == Whole || state == Real; }
    // Prefers the exact sum, converted to a double, over the running double.
    double asDouble() const { return state == Whole ? double(whole) : exact ? brdec::toDouble(dec) : real; }
    TBREvResultClass result() const
    {
        // An empty total is the integer 0; a Real total returns the float carrying the exact
        // decimal while it lasted.
        switch (state) {
        case None: return TBREvResultClass::ofInt(0);
        case Whole: return TBREvResultClass::ofWhole(whole);
        case Real: return exact ? brdec::value(dec) : TBREvResultClass::ofFloat(real);
        case Failed: break;
        }
        return error(message);
    }
};

class AggregateFunction : public Function {
public:
    explicit AggregateFunction(const Meta& meta) : Function(meta) { IsAggregate = true; }
};

class SumFunction : public AggregateFunction {
public:
    using AggregateFunction::AggregateFunction;
    // Calls with any other argument count are ignored here; Calculate then reports them.
    void Aggregate(const Args& a) override
    {
        if (a.size() == 1)
            total_.add(a[0]);
    }
    // A wrong argument count fails only when the value is asked for.
    TBREvResultClass Calculate(const Args& a) override { return a.size() == 1 ? total_.result() : wrong("SUM"); }
    void Reset() override { total_ = Total(); }

private:
    Total total_;
};

class AverageFunction : public AggregateFunction {
public:
    using AggregateFunction::AggregateFunction;
    void Aggregate(const Args& a) override
    {
        if (a.size() != 1)
            return;
        total_.add(a[0]);
        // Counted even for a boolean that Total skipped, so such values lower the average.
        ++count_;
    }
    TBREvResultClass Calculate(const Args& a) override
    {
        if (a.size() != 1)
            return wrong("AVERAGE");
        // A failed total hands back its error.
        if (!total_.numeric())
            return total_.result();
        // No values give the float 0, not an error.
        if (count_ == 0)
            return TBREvResultClass::ofFloat(0);
        // Always a float, e.g. integers 1, 2 and 4 give 7 / 3, about 2.333.
        return TBREvResultClass::ofFloat(total_.asDouble() / double(count_));
    }
    void Reset() override
    {
        total_ = Total();
        count_ = 0;
    }

private:
    Total total_;
    qint64 count_ = 0;
};

// MAX (sign 1) and MIN (sign -1): the first value is kept and replaced by
// values strictly beyond it; numbers compare as numbers whatever their
// kinds, other values only with values of their own kind.
class ExtremeFunction : public AggregateFunction {
public:
    ExtremeFunction(const Meta& meta, int sign) : AggregateFunction(meta), sign_(sign) {}
    void Aggregate(const Args& a) override
    {
        // Once an Error is held it sticks, and the first Error seen replaces whatever was best.
        if (a.size() != 1 || (has_ && best_.Kind() == TBREvResult::Error))
            return;
        const TBREvResultClass& v = a[0];
        // The first value is taken whatever its kind, so after a first string every later number
        // is ignored.
        if (!has_ || v.Kind() == TBREvResult::Error) {
            best_ = v;
            has_ = true;
            return;
        }
        int c;
        if (v.IsNumber() && best_.IsNumber()) {
            const auto x = brdec::of(v), y = brdec::of(best_);
            // Exact decimals compare exactly when both have one; otherwise the doubles give -1, 0
            // or 1.
            c = x && y ? brdec::compare(*x, *y) : (v.AsDouble() < best_.AsDouble() ? -1 : v.AsDouble() > best_.AsDouble());
        } else if (v.Kind() != best_.Kind()) {
            return;
        } else if (isString(v)) {
            // QString::compare with Qt::CaseSensitive, so upper and lower case differ.
            c = v.Result.strResult.compare(best_.Result.strResult, Qt::CaseSensitive);
        } else {
            // false orders before true.
            c = int(v.Result.booResult) - int(best_.Result.booResult);
        }
        // Ties keep the earlier value, e.g. with 2 and then 2.0 the integer 2 stays.
        if (c * sign_ > 0)
            best_ = v;
    }
    TBREvResultClass Calculate(const Args& a) override
    {
        if (a.size() != 1)
            return wrong(meta_.name);
        // With no values MAX and MIN give the integer 0.
        return has_ ? best_ : TBREvResultClass::ofInt(0);
    }
    void Reset() override
    {
        has_ = false;
        best_ = TBREvResultClass();
    }

private:
    int sign_;
    bool has_ = false;
    TBREvResultClass best_;
};

class CountFunction : public AggregateFunction {
public:
    using AggregateFunction::AggregateFunction;
    // Counts each call, whatever the arguments.
    void Aggregate(const Args&) override { ++count_; }
    TBREvResultClass Calculate(const Args& a) override
    {
        // Arguments given to COUNT surface only here, as an error.
        if (!a.isEmpty())
            return error(QStringLiteral("COUNT - ") + QStringLiteral("Too many arguments"));
        return TBREvResultClass::ofWhole(count_);
    }
    void Reset() override { count_ = 0; }

private:
    qint64 count_ = 0;
};

// --------------------------------------------------------- calculations

TBREvResultClass calcIf(const Args& a)
{
    // Both branches arrive already evaluated; IF only picks one, so an Error in the branch not
    // picked is never reported.
    if (a.size() != 3)
        return wrong("IF");
    if (a[0].Kind() == TBREvResult::Error)
        return a[0];
    if (a[0].Kind() != TBREvResult::Boolean)
        return wrong("IF");
    return a[0].Result.booResult ? a[1] : a[2];
}

TBREvResultClass calcStr(const Args& a)
{
    // A string or Error argument, or any count but one, gives the conversion error; an Error is
    // not passed on.
    if (a.size() == 1 && a[0].Kind() != TBREvResult::String && a[0].Kind() != TBREvResult::Error)
        return TBREvResultClass::ofString(brResultText(a[0].Result));
    return error(QStringLiteral("Conversion error"));
}

enum class Case { Upper, Lower, Pretty };

TBREvResultClass calcCase(const char* name, Case mode, const Args& a)
{
    // Any count but one reports a missing argument, even when there are too many.
    if (a.size() != 1)
        return error(QStringLiteral("Missing argument for %1").arg(QLatin1String(name)));
    if (a[0].Kind() == TBREvResult::Error)
        return a[0];
    if (!isString(a[0]))
        return wrong(name);
    const QString& s = a[0].Result.strResult;
    if (mode == Case::Upper)
        return TBREvResultClass::ofString(s.toUpper());
    if (mode == Case::Lower)
        return TBREvResultClass::ofString(s.toLower());
    // The first character may be a surrogate pair.
    const qsizetype first = s.size() > 1 && s[0].isHighSurrogate() && s[1].isLowSurrogate() ? 2 : 1;
    // E.g. "hELLO" becomes "Hello"; an empty string stays empty.
    return TBREvResultClass::ofString(s.left(first).toUpper() + s.mid(first).toLower());
}

TBREvResultClass calcTime(const Args& a)
{
    // Any argument at all is an error.
    if (!a.isEmpty())
        return tooMany();
    return TBREvResultClass::ofString(formatos::TimeToStr(QTime::currentTime()));
}

TBREvResultClass calcDate(const Args& a)
{
    if (!a.isEmpty())
        return tooMany();
    return TBREvResultClass::ofString(formatos::DateToStr(QDate::currentDate()));
}

// COPY(X, St, Len): Len characters from position St (1 for the first; 0
// counts as 1), never splitting a character made of a surrogate pair.
TBREvResultClass calcCopy(const Args& a)
{
    if (a.size() != 3)
        return wrong("COPY");
    if (const TBREvResultClass* e = firstError(a))
        return *e;
    if (!isString(a[0]) || !isInt(a[1]) || !isInt(a[2]))
        return wrong("COPY");
    const QString& x = a[0].Result.strResult;
    // Positions below 1, negatives included, start at the first character.
    qint64 st = qMax<qint64>(a[1].Result.intResult, 1);
    qint64 len = a[2].Result.intResult;
    const qint64 n = x.size();
    // A start on the second half of a surrogate pair moves one right and shortens the length by
    // one, e.g. St 2 on a pair at 1 and 2 starts at 3.
    if (st <= n && len >= 1 && x[st - 1].isLowSurrogate()) {
        ++st;
        --len;
    }
    const qint64 last = st + len - 1;
    // Likewise a last character that opens a pair is dropped; when last lies past the end, mid
    // cuts the length.
    if (len >= 1 && last >= 1 && last <= n && x[last - 1].isHighSurrogate())
        --len;
    // A start past the end or a length of zero or less gives an empty string.
    if (len <= 0 || st > n)
        return TBREvResultClass::ofString(QString());
    return TBREvResultClass::ofString(x.mid(st - 1, len));
}

TBREvResultClass calcBool(bool value, const Args& a)
{
    if (!a.isEmpty())
        return tooMany();
    return TBREvResultClass::ofBool(value);
}

TBREvResultClass calcInt(const Args& a)
{
    if (a.size() != 1)
        return wrong("INT");
    if (a[0].Kind() == TBREvResult::Error)
        return a[0];
    // An integer passes through unchanged.
    if (isInt(a[0]))
        return a[0];
    if (a[0].Kind() != TBREvResult::Float)
        return wrong("INT");
    double whole;
    // Integer division of the unscaled value by 10^scale truncates toward zero, e.g. -2.75 as -275
    // at scale 2 gives -275 / 100 = -2.
    if (const auto d = brdec::of(a[0])) {
        qint64 p = 1;
        for (int k = 0; k < d->scale; ++k)
            p *= 10;
        whole = double(d->unscaled / p);
    } else {
        whole = std::trunc(a[0].Result.dblResult);
    }
    // The negated test also rejects NaN, which fails both comparisons.
    if (!(whole >= INT32_MIN && whole <= INT32_MAX))
        return error(QStringLiteral("Integer overflow"));
    return TBREvResultClass::ofInt(qint32(whole));
}

TBREvResultClass calcFrac(const Args& a)
{
    if (a.size() != 1)
        return wrong("FRAC");
    if (a[0].Kind() == TBREvResult::Error)
        return a[0];
    // An integer has the float 0 as its fraction.
    if (isInt(a[0]))
        return TBREvResultClass::ofFloat(0);
    if (a[0].Kind() != TBREvResult::Float)
        return wrong("FRAC");
    if (const auto d = brdec::of(a[0])) {
        qint64 p = 1;
        for (int k = 0; k < d->scale; ++k)
            p *= 10;
        // The remainder keeps the dividend's sign: -275 % 100 = -75, so FRAC(-2.75) is -0.75.
        return brdec::value(brdec::Dec{d->unscaled % p, d->scale});
    }
    const double x = a[0].Result.dblResult;
    // The same sign rule holds on the float path.
    return TBREvResultClass::ofFloat(x - std::trunc(x));
}

TBREvResultClass calcSqrt(const Args& a)
{
    // An Error is passed on only when it is the single argument.
    if (a.size() == 1 && a[0].Kind() == TBREvResult::Error)
        return a[0];
    if (a.size() != 1 || !a[0].IsNumber() || a[0].AsDouble() < 0)
        return error(QStringLiteral("Invalid argument to SQRT function"));
    return TBREvResultClass::ofFloat(std::sqrt(a[0].AsDouble()));
}

// DIV(X, Y): integer quotient truncated toward zero; floats are first
// rounded to integers (halves to the even neighbour).
TBREvResultClass calcDiv(const Args& a)
{
    if (a.size() != 2)
        return wrong("DIV");
    if (const TBREvResultClass* e = firstError(a))
        return *e;
    if (!a[0].IsNumber() || !a[1].IsNumber())
        return wrong("DIV");
    qint64 xy[2];
    for (int k = 0; k < 2; ++k) {
        if (isInt(a[k])) {
            xy[k] = a[k].Result.intResult;
            continue;
        }
        // nearbyint follows the current rounding mode, by default to nearest with halves to even:
        // 2.5 becomes 2 and 3.5 becomes 4.
        const double r = std::nearbyint(a[k].Result.dblResult);
        // The negated test rejects NaN and values outside 32 bits.
        if (!(r >= INT32_MIN && r <= INT32_MAX))
            return error(QStringLiteral("Integer overflow"));
        xy[k] = qint64(r);
    }
    if (xy[1] == 0)
        return error(QStringLiteral("Division by Zero"));
    // The quotient truncates toward zero, e.g. -7 DIV 2 = -3; only INT32_MIN DIV -1 goes past
    // INT32_MAX, reaching 2147483648 in 64 bits.
    const qint64 q = xy[0] / xy[1];
    if (q > INT32_MAX)
        return error(QStringLiteral("Integer overflow"));
    return TBREvResultClass::ofInt(qint32(q));
}

TBREvResultClass calcTypeOf(const Args& a)
{
    // An Error argument is not passed on but named "ERROR".
    if (a.size() != 1)
        return error(QStringLiteral("Wrong arguments for %1").arg(QStringLiteral("TypeOf")));
    switch (a[0].Kind()) {
    case TBREvResult::Integer: return TBREvResultClass::ofString(QStringLiteral("INTEGER"));
    case TBREvResult::Float: return TBREvResultClass::ofString(QStringLiteral("FLOAT"));
    case TBREvResult::String: return TBREvResultClass::ofString(QStringLiteral("STRING"));
    case TBREvResult::Boolean: return TBREvResultClass::ofString(QStringLiteral("BOOLEAN"));
    case TBREvResult::Error: return TBREvResultClass::ofString(QStringLiteral("ERROR"));
    }
    return error(QStringLiteral("Unknown type"));
}

TBREvResultClass calcFormatNumeric(const Args& a)
{
    if (a.size() != 2)
        return wrong("FORMATNUMERIC");
    if (const TBREvResultClass* e = firstError(a))
        return *e;
    if (!isString(a[0]) || !a[1].IsNumber())
        return wrong("FORMATNUMERIC");
    const QString& mask = a[0].Result.strResult;
    // An exact decimal reaches FormatDecimal as its unscaled digits and scale; other numbers go
    // through FormatFloat.
    if (const auto d = brdec::of(a[1]))
        return TBREvResultClass::ofString(formatos::FormatDecimal(mask, d->unscaled, d->scale));
    return TBREvResultClass::ofString(formatos::FormatFloat(mask, a[1].AsDouble()));
}

TBREvResultClass calcSide(const char* name, bool right, const Args& a)
{
    if (a.size() != 2)
        return wrong(name);
    if (const TBREvResultClass* e = firstError(a))
        return *e;
    if (!isString(a[0]) || !isInt(a[1]))
        return wrong(name);
    const QString& s = a[0].Result.strResult;
    // The count is clamped to 0..size, so a negative count gives an empty string and one past the
    // size gives the whole string.
    const qsizetype n = qBound(qsizetype(0), qsizetype(a[1].Result.intResult), s.size());
    return TBREvResultClass::ofString(right ? s.right(n) : s.left(n));
}

constexpr double kPi = std::numbers::pi;

// A row of a one-argument math function, registered through math1.
struct MathEntry {
    Meta meta;
    double (*f)(double);
};

// clang-format off
const MathEntry kTrig[] = {
    {{"ARCCOS", "ARCCOS(<X>)", "Returns the angle whose cosine is given", "2N"}, [](double x) { return std::acos(x); }},
    {{"COS", "COS(<X>)", "Returns the cosine of the given angle", "2N"}, [](double x) { return std::cos(x); }},
    {{"SIN", "SIN(<X>)", "Returns the sine of the given angle", "2N", ""}, [](double x) { return std::sin(x); }},
    {{"TAN", "TAN(<X>)", "Returns the tangent of the given angle", "2N"}, [](double x) { return std::tan(x); }},
    {{"COTAN", "COTAN(<X>)", "Returns the cotangent of the given angle", "2N", ""}, [](double x) { return 1 / std::tan(x); }},
    {{"SECANT", "SECANT(<X>)", "Returns the secant of the given angle", "2N"}, [](double x) { return 1 / std::cos(x); }},
    {{"COSECANT", "COSECANT(<X>)", "Returns the cosecant of the given angle", "2N", ""}, [](double x) { return 1 / std::sin(x); }},
};

// Domain errors such as ARCCOSH(0) or ARCTANH(2) give NaN and CSCH(0) infinity, all rejected by
// math1; ARCCOT maps 0 to pi/2 instead of dividing by it.
const MathEntry kConversions[] = {
    {{"RADTODEG", "RADTODEG(<X>)", "Converts a radian value to degrees of angle", "2N"}, [](double x) { return x * 180 / kPi; }},
    {{"RADTOGRAD", "RADTOGRAD(<X>)", "Converts a radian value to grad units", "2N"}, [](double x) { return x * 200 / kPi; }},
    {{"RADTOCYCLE", "RADTOCYCLE(<X>)", "Converts a radian value to cycle units", "2N"}, [](double x) { return x / (2 * kPi); }},
    {{"DEGTORAD", "DEGTORAD(<X>)", "Converts a degree value to radians", "2N"}, [](double x) { return x * kPi / 180; }},
    {{"DEGTOGRAD", "DEGTOGRAD(<X>)", "Converts a degree value to radians", "2N"}, [](double x) { return x * 400 / 360; }},
    {{"DEGTOCYCLE", "DEGTOCYCLE(<X>)", "Converts a degree value to cycle units", "2N"}, [](double x) { return x / 360; }},
    {{"GRADTORAD", "GRADTORAD(<X>)", "Converts a grad value to radians", "2N"}, [](double x) { return x * kPi / 200; }},
    {{"GRADTODEG", "GRADTODEG(<X>)", "Converts a grad value to degrees", "2N"}, [](double x) { return x * 360 / 400; }},
    {{"GRADTOCYCLE", "GRADTOCYCLE(<X>)", "Converts a grad value to cycle units", "2N"}, [](double x) { return x / 400; }},
    {{"CYCLETORAD", "CYCLETORAD(<X>)", "Converts a cycle value to radians", "2N"}, [](double x) { return x * 2 * kPi; }},
    {{"CYCLETODEG", "CYCLETODEG(<X>)", "Converts a cycle value to degrees", "2N"}, [](double x) { return x * 360; }},
    {{"CYCLETOGRAD", "CYCLETOGRAD(<X>)", "Converts a cycle value to grad units", "2N"}, [](double x) { return x * 400; }},
    {{"COSH", "COSH(<X>)", "Returns the hyperbolic cosine of an angle in radiansgrad units", "2N"}, [](double x) { return std::cosh(x); }},
    {{"SINH", "SINH(<X>)", "Returns the hyperbolic sine of an angle in radiansgrad units", "2N"}, [](double x) { return std::sinh(x); }},
    {{"TANH", "TANH(<X>)", "Returns the hyperbolic tangent of an angle in radiansgrad units", "2N"}, [](double x) { return std::tanh(x); }},
    {{"COTH", "COTH(<X>)", "Returns the hyperbolic cotangent of an angle in radiansgrad units", "2N"}, [](double x) { return 1 / std::tanh(x); }},
    {{"SECH", "SECH(<X>)", "Returns the hyperbolic secant of an angle in radiansgrad units", "2N"}, [](double x) { return 1 / std::cosh(x); }},
    {{"CSCH", "CSCH(<X>)", "Returns the hyperbolic cosecant of an angle in radiansgrad units", "2N"}, [](double x) { return 1 / std::sinh(x); }},
    {{"ARCCOT", "ARCCOT(<X>)", "Returns the angle whose cotangent is given", "2N"}, [](double x) { return x == 0 ? kPi / 2 : std::atan(1 / x); }},
    {{"ARCSEC", "ARCSEC(<X>)", "Returns the angle whose secant is given", "2N"}, [](double x) { return std::acos(1 / x); }},
    {{"ARCCSC", "ARCCSC(<X>)", "Returns the angle whose cosecant is given", "2N"}, [](double x) { return std::asin(1 / x); }},
    {{"ARCCOSH", "ARCCOSH(<X>)", "Returns the angle whose hyperbolic cosine is given", "2N"}, [](double x) { return std::acosh(x); }},
    {{"ARCSINH", "ARCSINH(<X>)", "Returns the angle whose sine is given", "2N"}, [](double x) { return std::asinh(x); }},
    {{"ARCTANH", "ARCTANH(<X>)", "Returns the angle whose hyperbolic tangent is given", "2N"}, [](double x) { return std::atanh(x); }},
    {{"ARCCOTH", "ARCCOTH(<X>)", "Returns the angle whose hyperbolic cotangent is given", "2N"}, [](double x) { return std::atanh(1 / x); }},
    {{"ARCSECH", "ARCSECH(<X>)", "Returns the angle whose hyperbolic secant is given", "2N"}, [](double x) { return std::acosh(1 / x); }},
    {{"ARCCSCH", "ARCCSCH(<X>)", "Returns the angle whose hyperbolic cosecant is given", "2N"}, [](double x) { return std::asinh(1 / x); }},
};
// clang-format on

TBRFunctionLibrary buildLibrary()
{
    // Registration order is the order IndexOf searches, so a later entry with a duplicate name
    // would never be found.
    TBRFunctionLibrary lib;
    // Meta and Calc are copied into each factory, so every created function owns its own copies.
    auto plain = [&lib](const Meta& m, Calc c) {
        lib.RegisterFunction([m, c] { return std::make_unique<PlainFunction>(m, c); });
    };
    plain({"IF", "IF(<Exp>, <X>, <Y>)", "Returns <X> or <Y> depending on the boolean expression <Exp>", "5BVV"}, calcIf);
    plain({"STR", "STR(<X>)", "Convert a numeric <X> to a string", "7N"}, calcStr);
    plain({"UPPER", "UPPER(<X>)", "Converts a string to upper case letters", "7S"},
          [](const Args& a) { return calcCase("UPPER", Case::Upper, a); });
    plain({"LOWER", "LOWER(<X>)", "Converts a string to lower case letters", "7S"},
          [](const Args& a) { return calcCase("LOWER", Case::Lower, a); });
    plain({"PRETTY", "PRETTY(<X>)", "Makes the first character upper case and the rest lower case", "7S"},
          [](const Args& a) { return calcCase("PRETTY", Case::Pretty, a); });
    plain({"TIME", "TIME", "Return current time as a string", "1"}, calcTime);
    plain({"DATE", "DATE", "Return current date as a string", "1"}, calcDate);
    plain({"COPY", "COPY(<X>, <St>,<Len>)", "Returns a substring of string X", "7SNN"}, calcCopy);
    // Aggregates get their own classes because each instance keeps running state, and each
    // GetFunction call builds a fresh one.
    lib.RegisterFunction(
        [] { return std::make_unique<SumFunction>(Meta{"SUM", "SUM(<X>)", "Sums the numeric <X>", "3N"}); });
    lib.RegisterFunction(
        [] { return std::make_unique<CountFunction>(Meta{"COUNT", "COUNT", "Increments for each iteration", "3"}); });
    lib.RegisterFunction(
        [] { return std::make_unique<ExtremeFunction>(Meta{"MAX", "MAX(<X>)", "Returns the highest <X>", "3V"}, 1); });
    lib.RegisterFunction(
        [] { return std::make_unique<ExtremeFunction>(Meta{"MIN", "MIN( <V>)", "Returns the lowest <X>", "3N", " | "}, -1); });
    lib.RegisterFunction([] {
        return std::make_unique<AverageFunction>(
            Meta{"AVERAGE", "AVERAGE(<X>)", "Returns the average of numeric <X>", "3N"});
    });
    plain({"TRUE", "TRUE", "boolean value", "5"}, [](const Args& a) { return calcBool(true, a); });
    plain({"FALSE", "FALSE", "boolean value", "5"}, [](const Args& a) { return calcBool(false, a); });
    plain({"INT", "INT(<X>)", "Returns the integer part of <X>", "2N"}, calcInt);
    plain({"FRAC", "FRAC(<X>)", "Returns the fractional part of <X>", "2N"}, calcFrac);
    plain({"SQRT", "SQRT(<X>)", "Returns square root of <X>", "2N"}, calcSqrt);
    plain({"DIV", "DIV(<X>, <Y>)", "Integer division of <X> by <Y>", "2NN", " | "}, calcDiv);
    plain({"TYPEOF", "TYPEOF(<Exp>)", "Returns the data type of <Exp>", "6N"}, calcTypeOf);
    plain({"FORMATNUMERIC", "FORMATNUMERIC(<F>,<N>)", "Formats numeric <N> using the mask in <F>", "7SN"},
          calcFormatNumeric);
    // Each row is captured by copy, so the lambda keeps its own name and function pointer.
    for (const MathEntry& e : kTrig)
        plain(e.meta, [e](const Args& a) { return math1(e.meta.name, a, e.f); });
    plain({"HYPOT", "HYPOT(<X>, <Y>)", "Returns the hypoteneuse of the given lengths", "2NN", ""},
          [](const Args& a) {
              // The only numeric function that takes no integer for a float.
              if (a.size() == 2 && !firstError(a)
                  && (a[0].Kind() != TBREvResult::Float || a[1].Kind() != TBREvResult::Float))
                  return wrong("HYPOT");
              // A wrong count or an Error argument is left for math2 to report.
              return math2("HYPOT", a, [](double x, double y) { return std::hypot(x, y); });
          });
    for (const MathEntry& e : kConversions)
        plain(e.meta, [e](const Args& a) { return math1(e.meta.name, a, e.f); });
    plain({"POWER", "POWER(<X>, <Y>)", "Returns the first argument raised to the power of the second", "2NN"},
          [](const Args& a) { return math2("POWER", a, [](double x, double y) { return std::pow(x, y); }); });
    plain({"RIGHTSTR", "RIGHTSTR(<STR>, <LEN>)", "Returns the rightmost N characters of the string <S>", "7SN"},
          [](const Args& a) { return calcSide("RIGHTSTR", true, a); });
    plain({"LEFTSTR", "LEFTSTR(<STR>, <LEN>)", "Returns the leftmost N characters of the string <S>", "7SN"},
          [](const Args& a) { return calcSide("LEFTSTR", false, a); });
    return lib;
}

class ErrorElement : public TBREvElement {
public:
    explicit ErrorElement(QString m) : message_(std::move(m)) {}
    // GetFunction returns this for an unknown name; every evaluation yields the stored message as
    // an Error.
    TBREvResultClass Value(TBRFiFo&) override { return TBREvResultClass::ofError(message_); }

private:
    QString message_;
};

} // namespace

void TBRFunctionLibrary::RegisterFunction(std::function<std::unique_ptr<TBREvElementFunction>()> create)
{
    // A probe instance is built once only to read its metadata and is destroyed on return; the
    // factory is kept for GetFunction.
    const std::unique_ptr<TBREvElementFunction> probe = create();
    entries_.append({probe->GetName(), probe->GetDescription(), probe->GetVendor(), probe->GetArguments(),
                     std::move(create)});
}

int TBRFunctionLibrary::IndexOf(const QString& name) const
{
    // Case-insensitive linear search, so "sum" finds SUM; the first match wins.
    for (int i = 0; i < entries_.size(); ++i)
        if (entries_[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

std::unique_ptr<TBREvElement> TBRFunctionLibrary::GetFunction(const QString& name) const
{
    const int i = IndexOf(name);
    if (i < 0)
        return std::make_unique<ErrorElement>(QStringLiteral("Unknown function : %1").arg(name));
    // Each call creates a new instance, so two expressions never share aggregate state.
    return entries_[i].Create();
}

const TBRFunctionLibrary& functionLibrary()
{
    // Built once, on first use.
    static const TBRFunctionLibrary lib = buildLibrary();
    return lib;
}

QStringList brFunctionCategories()
{
    // The leading digit of each function's arguments string matches a position here: 1 for TIME
    // and DATE, 2 for the math functions, 3 for the aggregates, 5 for IF, TRUE and FALSE, 6 for
    // TYPEOF and 7 for the string functions.
    return {QStringLiteral("All"),         QStringLiteral("Date & time"), QStringLiteral("Math & trig"),
            QStringLiteral("Statistical"), QStringLiteral("Database"),    QStringLiteral("Logical"),
            QStringLiteral("Information"), QStringLiteral("Other")};
}
