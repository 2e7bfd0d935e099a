// Base-2 logarithm: the shared reduction, the head and tail multiplied by 1/ln2 in
// two parts, and k added with a compensated sum.

#include "math/log_reduction.hpp"
#include "math/portable.hpp"

namespace quorlane::math {

namespace {
constexpr double ivln2hi = 1.44269504072144627571e+00;
constexpr double ivln2lo = 1.67517131648865118353e-10;
}  // namespace

double log2(double x) {
    double special;
    detail::LogParts p;
    if (detail::log_reduce(x, &special, &p)) return special;
    double val_hi = p.hi * ivln2hi;
    double val_lo = (p.lo + p.hi) * ivln2lo + p.lo * ivln2hi;
    const double y = p.k;
    const double w = y + val_hi;
    val_lo += (y - w) + val_hi;
    val_hi = w;
    return val_lo + val_hi;
}

}  // namespace quorlane::math
