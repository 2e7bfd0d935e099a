// Base-10 logarithm: the shared reduction, the head and tail multiplied by 1/ln10 in
// two parts, and k*log10(2) added with a compensated sum.

#include "math/log_reduction.hpp"
#include "math/portable.hpp"

namespace quorlane::math {

namespace {
constexpr double ivln10hi = 4.34294481878168880939e-01;
constexpr double ivln10lo = 2.50829467116452752298e-11;
constexpr double log10_2hi = 3.01029995663611771306e-01;
constexpr double log10_2lo = 3.69423907715893078616e-13;
}  // namespace

double log10(double x) {
    double special;
    detail::LogParts p;
    if (detail::log_reduce(x, &special, &p)) return special;
    double val_hi = p.hi * ivln10hi;
    const double dk = p.k;
    const double y = dk * log10_2hi;
    double val_lo = dk * log10_2lo + (p.lo + p.hi) * ivln10lo + p.lo * ivln10hi;
    const double w = y + val_hi;
    val_lo += (y - w) + val_hi;
    val_hi = w;
    return val_lo + val_hi;
}

}  // namespace quorlane::math
