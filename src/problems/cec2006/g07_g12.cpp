// G07 to G12. Sums and products run left to right in the order written, and a power
// is formed before its coefficient multiplies it.

#include "problems/cec2006/g07_g12.hpp"

#include <array>
#include <cmath>

#include "math/portable.hpp"
#include "problems/cec2006/member_impl.hpp"
#include "problems/cec2006/support.hpp"

namespace quorlane::problems::cec2006 {

// ---- G07 -------------------------------------------------------------------------

std::span<const Bound> G07::ranges() {
    static constexpr std::array<Bound, 10> r = same_range<10>(-10.0, 10.0);
    return r;
}

double G07::evaluate(const double* x, double* g, double*) {
    // Constraints hold at 0 or less. At the stored optimum this one is 8.688 + 11.818 - 3.965 +
    // 88.459 - 105, about 0, while g[6] and g[7] keep slack of about 6.1 and 50.
    g[0] = -105 + 4 * x[0] + 5 * x[1] - 3 * x[6] + 9 * x[7];
    g[1] = 10 * x[0] - 8 * x[1] - 17 * x[6] + 2 * x[7];
    g[2] = -8 * x[0] + 2 * x[1] + 5 * x[8] - 2 * x[9] - 12;
    g[3] = 3 * sq(x[0] - 2) + 4 * sq(x[1] - 3) + 2 * sq(x[2]) - 7 * x[3] - 120;
    g[4] = 5 * sq(x[0]) + 8 * x[1] + sq(x[2] - 6) - 2 * x[3] - 40;
    g[5] = sq(x[0]) + 2 * sq(x[1] - 2) - 2 * x[0] * x[1] + 14 * x[4] - 6 * x[5];
    g[6] = 0.5 * sq(x[0] - 8) + 2 * sq(x[1] - 4) + 3 * sq(x[4]) - x[5] - 30;
    g[7] = -3 * x[0] + 6 * x[1] + 12 * sq(x[8] - 8) - 7 * x[9];
    return sq(x[0]) + sq(x[1]) + x[0] * x[1] - 14 * x[0] - 16 * x[1] + sq(x[2] - 10) + 4 * sq(x[3] - 5) +
           sq(x[4] - 3) + 2 * sq(x[5] - 1) + 5 * sq(x[6]) + 7 * sq(x[7] - 11) + 2 * sq(x[8] - 10) +
           sq(x[9] - 7) + 45;
}

std::optional<Optimum> G07::optimum(double) {
    return one_solution(24.30620906818,
                        {2.17199634142692, 2.3636830416034, 8.77392573913157, 5.09598443745173, 0.990654756560493,
                         1.43057392853463, 1.32164415364306, 9.82872576524495, 8.2800915887356, 8.3759266477347},
                        true);
}

// ---- G08 -------------------------------------------------------------------------

std::span<const Bound> G08::ranges() {
    static constexpr std::array<Bound, 2> r = same_range<2>(0.0, 10.0);
    return r;
}

double G08::evaluate(const double* x, double* g, double*) {
    constexpr double two_pi = 6.283185307179586;
    const double s1 = math::sin(x[0] * two_pi);
    const double s2 = math::sin(x[1] * two_pi);
    g[0] = sq(x[0]) - x[1] + 1;
    g[1] = 1 - x[0] + sq(x[1] - 4);
    // Only the first sine is cubed. The denominator vanishes at x[0] = 0, but g[1] asks for x[0]
    // >= 1 + (x[1] - 4)^2, so every feasible point has x[0] of at least 1 and stays clear of it.
    return -(cube(s1) * s2) / (cube(x[0]) * (x[0] + x[1]));
}

std::optional<Optimum> G08::optimum(double) {
    // An interior optimum: g[0] is about -1.74 and g[1] about -0.17 here, so neither constraint is
    // at its limit.
    return one_solution(-0.0958250414180359, {1.227971352607526, 4.245373366122749}, true);
}

// ---- G09 -------------------------------------------------------------------------

std::span<const Bound> G09::ranges() {
    static constexpr std::array<Bound, 7> r = same_range<7>(-10.0, 10.0);
    return r;
}

double G09::evaluate(const double* x, double* g, double*) {
    // The first and last constraints are the ones that bind at the stored optimum, both close to 0
    // there. The two between them have slack of about 252.6 and 144.9.
    g[0] = -127 + 2 * sq(x[0]) + 3 * fourth(x[1]) + x[2] + 4 * sq(x[3]) + 5 * x[4];
    g[1] = -282 + 7 * x[0] + 3 * x[1] + 10 * sq(x[2]) + x[3] - x[4];
    g[2] = -196 + 23 * x[0] + sq(x[1]) + 6 * sq(x[5]) - 8 * x[6];
    g[3] = 4 * sq(x[0]) + sq(x[1]) - 3 * x[0] * x[1] + 2 * sq(x[2]) + 5 * x[5] - 11 * x[6];
    return sq(x[0] - 10) + 5 * sq(x[1] - 12) + fourth(x[2]) + 3 * sq(x[3] - 11) + 10 * sixth(x[4]) +
           7 * sq(x[5]) + fourth(x[6]) - 4 * x[5] * x[6] - 10 * x[5] - 8 * x[6];
}

std::optional<Optimum> G09::optimum(double) {
    return one_solution(680.630057374402,
                        {2.3304993514740517, 1.951372368471146, -0.4775413995106158, 4.365726249236259,
                         -0.624486959100389, 1.0381309941096217, 1.594226678067152},
                        true);
}

// ---- G10 -------------------------------------------------------------------------

std::span<const Bound> G10::ranges() {
    static constexpr std::array<Bound, 8> r = {
        {{100, 10000}, {1000, 10000}, {1000, 10000}, {10, 1000}, {10, 1000}, {10, 1000}, {10, 1000}, {10, 1000}}};
    return r;
}

double G10::evaluate(const double* x, double* g, double*) {
    // The first three constraints are scaled so that their limit is 1: this one means x[3] + x[5]
    // <= 400, and g[2] means x[7] - x[4] <= 100. The last three are left unscaled and so have far
    // larger magnitudes, which matters wherever violations are added up.
    g[0] = 0.0025 * (x[3] + x[5]) - 1;
    g[1] = 0.0025 * (x[4] + x[6] - x[3]) - 1;
    g[2] = 0.01 * (x[7] - x[4]) - 1;
    g[3] = 833.33252 * x[3] - x[0] * x[5] + 100 * x[0] - 83333.333;
    g[4] = 1250 * x[4] - x[1] * x[6] + x[1] * x[3] - 1250 * x[3];
    g[5] = 1250000 - x[2] * x[7] + x[2] * x[4] - 2500 * x[4];
    // The objective reads just the first three genes; the other five act only through the
    // constraints. At the stored point it is 579.31 + 1359.97 + 5109.97 = 7049.25, with 182.02 +
    // 217.98 = 400 meeting g[0] at its limit.
    return x[0] + x[1] + x[2];
}

std::optional<Optimum> G10::optimum(double) {
    return one_solution(7049.24802052867,
                        {579.3066850179796, 1359.970678079356, 5109.970657431333, 182.01769963061534,
                         295.6011737027468, 217.98230036938463, 286.4165259278685, 395.60117370274673},
                        true);
}

// ---- G11 -------------------------------------------------------------------------

std::span<const Bound> G11::ranges() {
    static constexpr std::array<Bound, 2> r = same_range<2>(-1.0, 1.0);
    return r;
}

double G11::evaluate(const double* x, double*, double* h) {
    h[0] = x[1] - sq(x[0]);
    return sq(x[0]) + sq(x[1] - 1);
}

// The optimum of the problem whose equality is relaxed to |x2 - x1^2| <= t: with b the
// optimal x1^2 and a the optimal x2, the value b + (1 - a)^2 is smallest at b = 0.5 - t
// while that is positive, with a = b + t but never above 1.
std::optional<Optimum> G11::optimum(double tolerance) {
    const double t = relaxation(tolerance);
    // For t = 0.0001, b is 0.4999 and a is 0.5, so the value is 0.4999 + 0.25 = 0.7499. From t =
    // 0.5 on, b stays at 0 and a follows t: t = 0.6 gives a = 0.6 and the value 0.16. The limit of
    // 1 on a is the upper bound of the gene, where the value reaches 0.
    const double b = 0.5 - t > 0.0 ? 0.5 - t : 0.0;
    const double a = t + b < 1.0 ? t + b : 1.0;
    Optimum out{b + sq(1 - a), {}, true};
    // x[0] enters only as its square, so both roots are equally good. At b = 0 they coincide, and
    // a single solution is stored to avoid a duplicate.
    if (b != 0.0) {
        out.solutions.push_back({-std::sqrt(b), a});
        out.solutions.push_back({std::sqrt(b), a});
    } else {
        out.solutions.push_back({0.0, a});
    }
    return out;
}

// ---- G12 -------------------------------------------------------------------------

std::span<const Bound> G12::ranges() {
    static constexpr std::array<Bound, 3> r = same_range<3>(0.0, 10.0);
    return r;
}

namespace {

// The coordinate of the nearest sphere centre: the nearest integer (halves away from
// zero), kept within 1 to 9. NaN stays NaN.
double nearest_centre(double v) {
    const double c = std::round(v);
    // The range runs from 0 to 10 but centres exist only at 1 to 9, so the outer values are pulled
    // in: 0.3 rounds to 0 and becomes 1, 9.7 rounds to 10 and becomes 9. Which way a half goes
    // does not matter to the caller, since both neighbours are equally far.
    if (c < 1.0) return 1.0;
    if (c > 9.0) return 9.0;
    return c;
}

}  // namespace

double G12::evaluate(const double* x, double* g, double*) {
    // A point is feasible inside any one of 9 * 9 * 9 spheres of radius 0.25, whose square is
    // 0.0625. Squared distance is a sum over the coordinates, so taking the nearest centre in each
    // one finds the nearest sphere without a search over all 729. (5.2, 5, 5) gives 0.04 - 0.0625
    // = -0.0225 and is inside; (5.3, 5, 5) gives 0.0275 and is outside.
    g[0] = sq(x[0] - nearest_centre(x[0])) + sq(x[1] - nearest_centre(x[1])) + sq(x[2] - nearest_centre(x[2])) -
           0.0625;
    return (100 - (sq(x[0] - 5) + sq(x[1] - 5) + sq(x[2] - 5))) / -100;
}

// (5, 5, 5) is itself a sphere centre, so the unconstrained minimum is feasible, with g[0] =
// -0.0625.
std::optional<Optimum> G12::optimum(double) { return one_solution(-1.0, {5, 5, 5}, true); }

// Each line matches an extern template declaration in the header; without it, users of that header
// would fail to link.
template class Member<G07>;
template class Member<G08>;
template class Member<G09>;
template class Member<G10>;
template class Member<G11>;
template class Member<G12>;

}  // namespace quorlane::problems::cec2006
