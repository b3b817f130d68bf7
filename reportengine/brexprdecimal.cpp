/*
 * Does exact decimal arithmetic on pairs of a 64-bit unscaled integer and a scale, which back the
 * exact floats of TBREvResultClass. of() takes a Dec from an integer or an exact float. add, sub,
 * mul and compare work in 128 bits. make() trims trailing zeros and yields nullopt when the result
 * leaves 64 bits or exceeds kMaxScale. value() turns a Dec back into a float result that carries
 * its exact form.
 */
#include "brexprdecimal.h"

#include <cmath>

namespace brdec {

namespace {
// Powers of ten from 10^0 to 10^18, indexed by a difference of scales.
constexpr qint64 kPow10[] = {1LL,
                             10LL,
                             100LL,
                             1000LL,
                             10000LL,
                             100000LL,
                             1000000LL,
                             10000000LL,
                             100000000LL,
                             1000000000LL,
                             10000000000LL,
                             100000000000LL,
                             1000000000000LL,
                             10000000000000LL,
                             100000000000000LL,
                             1000000000000000LL,
                             10000000000000000LL,
                             100000000000000000LL,
                             1000000000000000000LL};

bool fits(__int128 x) { return x >= __int128(INT64_MIN) && x <= __int128(INT64_MAX); }

// Both values at the larger scale, in 128 bits.
void align(Dec a, Dec b, __int128& ua, __int128& ub, int& scale)
{
    // Example: 1.5 (15, scale 1) and 2.25 (225, scale 2) give scale 2, ua = 150 and ub = 225.
    scale = qMax(a.scale, b.scale);
    ua = __int128(a.unscaled) * kPow10[scale - a.scale];
    ub = __int128(b.unscaled) * kPow10[scale - b.scale];
}

std::optional<Dec> make(__int128 u, int scale)
{
    // Drop trailing zeros first: they may bring the value back in range.
    while (scale > 0 && u % 10 == 0) {
        u /= 10;
        --scale;
    }
    // An empty result marks a value that cannot be held exactly, such as a product whose scales
    // add past kMaxScale.
    if (!fits(u) || scale > kMaxScale)
        return std::nullopt;
    return Dec{qint64(u), scale};
}
} // namespace

std::optional<Dec> of(const TBREvResultClass& v)
{
    if (v.Kind() == TBREvResult::Integer)
        return Dec{v.Result.intResult, 0};
    if (v.Kind() == TBREvResult::Float && v.Exact)
        return Dec{v.Unscaled, v.Scale};
    return std::nullopt;
}

Dec normalised(Dec d)
{
    while (d.scale > 0 && d.unscaled % 10 == 0) {
        d.unscaled /= 10;
        --d.scale;
    }
    return d;
}

std::optional<Dec> add(Dec a, Dec b)
{
    __int128 ua, ub;
    int s;
    align(a, b, ua, ub, s);
    return make(ua + ub, s);
}

std::optional<Dec> sub(Dec a, Dec b)
{
    __int128 ua, ub;
    int s;
    align(a, b, ua, ub, s);
    return make(ua - ub, s);
}

std::optional<Dec> mul(Dec a, Dec b)
{
    // Scales add: 1.5 * 2.25 is 15 * 225 = 3375 at scale 3, that is 3.375.
    return make(__int128(a.unscaled) * b.unscaled, a.scale + b.scale);
}

int compare(Dec a, Dec b)
{
    __int128 ua, ub;
    int s;
    align(a, b, ua, ub, s);
    return ua < ub ? -1 : (ua > ub ? 1 : 0);
}

double toDouble(Dec d)
{
    // Both operands are exact doubles below 2^53, so the quotient is the
    // double nearest to the decimal.
    return double(d.unscaled) / double(kPow10[d.scale]);
}

TBREvResultClass value(Dec d)
{
    d = normalised(d);
    TBREvResultClass v = TBREvResultClass::ofFloat(toDouble(d));
    v.Exact = true;
    v.Unscaled = d.unscaled;
    v.Scale = d.scale;
    return v;
}

std::optional<Dec> fromMoney(double x)
{
    if (!std::isfinite(x) || std::fabs(x) >= 9e11)
        return std::nullopt;
    // Money keeps four decimals. Example: 12.345 rounds to 123450 at scale 4, which normalises to
    // 12345 at scale 3.
    return normalised(Dec{qint64(std::llround(x * 10000.0)), 4});
}

} // namespace brdec

TBREvResultClass TBREvResultClass::ofDecimal(qint64 unscaled, int scale)
{
    // A scale outside the exact range gives a plain float with no exact form.
    if (scale < 0 || scale > brdec::kMaxScale)
        return ofFloat(double(unscaled) * std::pow(10.0, -scale));
    return brdec::value(brdec::Dec{unscaled, scale});
}

TBREvResultClass TBREvResultClass::ofWhole(qint64 v)
{
    // Example: 3000000000 is above INT32_MAX, so it becomes an exact float at scale 0.
    if (v >= INT32_MIN && v <= INT32_MAX)
        return ofInt(qint32(v));
    return brdec::value(brdec::Dec{v, 0});
}
