#include "problems/violation.hpp"

#include <cmath>

namespace quorlane::problems {
namespace {

// g when g > 0, NaN when g is NaN, else 0.
double excess(double g) {
    if (g > 0.0) return g;
    return g != g ? g : 0.0;
}

}  // namespace

double constraint_violation(std::span<const double> inequalities, std::span<const double> equalities,
                            double tolerance) {
    double inequality_part = -0.0;
    for (double g : inequalities) inequality_part = inequality_part + excess(g);
    double equality_part = -0.0;
    for (double h : equalities) {
        const double size = std::fabs(h);
        // A NaN size compares false and falls through to the subtraction, staying NaN.
        equality_part = equality_part + (size <= tolerance ? 0.0 : size - tolerance);
    }
    return inequality_part + equality_part;
}

}  // namespace quorlane::problems
