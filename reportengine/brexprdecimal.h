#pragma once
// Exact decimal arithmetic for expression values (unscaled * 10^-scale in 64
// bits).  Every operation reports failure (overflow, too many decimals)
// instead of rounding; the caller then goes on with the float alone.

#include "brexpr.h"

#include <optional>

namespace brdec {

struct Dec {
    qint64 unscaled = 0;
    int scale = 0;
};

// Scales above this are not kept exact (products of many decimals).
constexpr int kMaxScale = 12;

// The exact value of a number result: an integer, or a float that carries
// one; nullopt otherwise.
std::optional<Dec> of(const TBREvResultClass& v);
// Drops trailing zero decimals.
Dec normalised(Dec d);
std::optional<Dec> add(Dec a, Dec b);
std::optional<Dec> sub(Dec a, Dec b);
std::optional<Dec> mul(Dec a, Dec b);
// -1, 0 or 1.
int compare(Dec a, Dec b);
double toDouble(Dec d);
// A float result carrying `d`.
TBREvResultClass value(Dec d);
// An amount read as a double (a money field): exact with up to four
// decimals, the precision such fields keep; nullopt when out of range.
std::optional<Dec> fromMoney(double x);

} // namespace brdec
