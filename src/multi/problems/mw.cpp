/*
 * Computes the objectives, constraint values and front tables of the two-objective MW members,
 * with the member number chosen as a template argument. A genome goes through objectives_of, where
 * the first gene sets a position and g of the later genes scales it; the constraints depend only
 * on the resulting (f1, f2), so genomes and front search share them. A constraint holds when its
 * value is at most 0. For the front, build_table passes each of front_parameters through candidate
 * and feasible_front_point and keeps the non-dominated results, and table_of stores them once per
 * member. The int-based functions in mw switch from a run-time number to these templates.
 */
#include "multi/problems/mw.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <mutex>

#include <fmt/format.h>

#include "fitness.hpp"
#include "internal_failure.hpp"
#include "math/portable.hpp"
#include "multi/problems/constants.hpp"
#include "multi/problems/resample.hpp"

namespace quorlane::multi::problems {

namespace {

using constants::sqrt2;
constexpr double two_pi = 6.283185307179586;
using constants::three_pi;
constexpr double three_quarters_pi = 2.356194490192345;
using constants::half_pi;
using constants::quarter_pi;
using constants::pi;
constexpr double pi_3_2 = 10.053096491487338;

// Up to eight values of one point: constraint values or the factors of products.
struct Values {
    std::array<double, 8> v{};
    std::size_t n = 0;
    double operator[](std::size_t i) const { return v[i]; }
};

// The list may hold at most eight numbers, which mw11_factors uses up exactly. Entries past n stay
// 0 and must not be read as constraints, since 0 would count as satisfied.
Values values(std::initializer_list<double> list) {
    Values out;
    for (double x : list) out.v[out.n++] = x;
    return out;
}

// Three squarings give the eighth power, which is never negative, so the sine terms built on it
// can only widen a limit in one direction.
double eighth(double s) {
    const double s2 = s * s;
    const double s4 = s2 * s2;
    return s4 * s4;
}

double squared(double v) { return v * v; }

// The smaller value; a NaN operand is passed over (NaN only when both are).
double min_ignoring_nan(double a, double b) { return std::fmin(a, b); }

// sqrt(max(v, 0)) with a NaN difference giving 0.
double root_of_positive(double v) { return std::sqrt(v > 0.0 ? v : 0.0); }

// The negated test makes a NaN constraint count as violated; writing c[i] > 0.0 instead would let
// it pass.
bool all_satisfied(const Values& c) {
    for (std::size_t i = 0; i < c.n; ++i) {
        if (!(c[i] <= 0.0)) return false;
    }
    return true;
}

// Per member: the objectives of a genome, the constraint values at an objective point,
// and the values whose side the front search follows (the constraints themselves, or
// the factors of the members whose constraints are products).

Values mw1_constraints(double f1, double f2) {
    const double s = math::sin((f2 * sqrt2 - sqrt2 * f1) * two_pi);
    // Stored negated, so feasible means f1 + f2 <= 1 + 0.5 s^8. At (0.5, 0.5) s is 0 and h is 0,
    // which is just feasible; where s is near 1 the limit rises to about 1.5.
    const double h = eighth(s) * 0.5 + ((1.0 - f1) - f2);
    return values({-h});
}
Values mw2_constraints(double f1, double f2) {
    const double s = math::sin((f2 * sqrt2 - sqrt2 * f1) * three_pi);
    const double h = eighth(s) * 0.5 + ((1.0 - f1) - f2);
    return values({-h});
}
Values mw3_constraints(double f1, double f2) {
    const double s = math::sin((f2 * sqrt2 - sqrt2 * f1) * three_quarters_pi);
    // The two limits form a band along the line: f1 + f2 must lie between 0.85 + 0.3 s^2 and 1.05
    // + 0.45 s^6.
    const double h1 = (((s * s) * (s * s)) * (s * s)) * 0.45 + ((1.05 - f1) - f2);
    const double c2 = (0.3 * s) * s + ((0.85 - f1) - f2);
    return values({-h1, c2});
}
Values mw5_constraints(double f1, double f2) {
    const double l1 = math::atan2(f2, f1);
    // l2 folds the angle about the diagonal: it is pi/2 at 45 degrees and falls to 0 on both axes,
    // so the pattern is symmetric in f1 and f2.
    const double l2 = half_pi - 2.0 * std::abs(l1 - quarter_pi);
    const double a = math::sin(((6.0 * l2) * l2) * l2);
    const double d2 = f2 * f2 + f1 * f1;
    const double h1 = squared(math::sin(2.0 * l1) * (-0.2) + 1.7) - d2;
    // Together c2 and c3 demand a radius of at least the larger of 1 + 0.5a and 1 - 0.45a. Both
    // allow radius 1 only where a is 0, so the unit circle is reached at single angles;
    // front_parameters adds those angles for this member.
    const double c2 = squared(1.0 + 0.5 * a) - d2;
    const double c3 = squared(1.0 - 0.45 * a) - d2;
    return values({-h1, c2, c3});
}
Values mw6_constraints(double f1, double f2) {
    const double l = math::atan2(f2, f1);
    const double c = math::cos(((l * l) * (l * l)) * 6.0);
    const double c2 = c * c;
    const double c4 = c2 * c2;
    const double c8 = c4 * c4;
    const double big_l = c8 * c2;
    const double r1 = f1 / (0.15 * big_l + 1.0);
    const double r2 = f2 / (0.75 * big_l + 1.0);
    // Feasible points lie inside an ellipse whose half-axes swing with the angle, from 1 up to
    // 1.15 along f1 and from 1 up to 1.75 along f2.
    const double h = (1.0 - r1 * r1) - r2 * r2;
    return values({-h});
}
Values mw7_constraints(double f1, double f2) {
    const double l = math::atan2(f2, f1);
    const double s8 = eighth(math::sin(l * 4.0));
    const double d2 = f2 * f2 + f1 * f1;
    // The radius must lie between 1.15 - 0.2 s^8 and 1.2 + 0.4 s^16. Where the sine is 0 that is
    // 1.15 to 1.2, so the front search there moves out from radius 1 to 1.15; where it is 1 the
    // band widens to 0.95 to 1.6.
    const double h1 = squared((s8 * s8) * 0.4 + 1.2) - d2;
    const double c2 = squared(1.15 - s8 * 0.2) - d2;
    return values({-h1, c2});
}

Values mw9_factors(double f1, double f2) {
    // Each factor is the height of a curve at f1 minus f2, positive below the curve and negative
    // above it. A product of two factors is therefore at most 0 exactly when the point is on or
    // between the two curves.
    return values({((-0.64 * f1) * f1 + 1.0) - f2, ((-0.36 * f1) * f1 + 1.0) - f2,
                   (1.8225000000000002 - squared(f1 + 0.35)) - f2, (1.3224999999999998 - squared(f1 + 0.15)) - f2});
}
// The minimum acts as an "or": the point is feasible when it lies between the first pair of curves
// or between the second pair.
Values mw9_constraints(const Values& t) { return values({min_ignoring_nan(t[0] * t[1], t[2] * t[3])}); }

Values mw10_factors(double f1, double f2) {
    const double q = f1 * f1;
    return values({(2.0 - 4.0 * q) - f2, (2.0 - 8.0 * q) - f2, (2.0 - 2.0 * q) - f2, (2.0 - 16.0 * q) - f2,
                   (1.0 - q) - f2, (1.2 - 1.2 * q) - f2});
}
// A negated product forbids the strip between its curves, a plain one demands it. At f1 = 0.5 the
// curves stand at 1 and 0 (forbidden between), 1.5 and -2 (required), 0.75 and 0.9 (required), so
// f2 = 0.8 meets the last two but fails the first.
Values mw10_constraints(const Values& t) { return values({-(t[0] * t[1]), t[2] * t[3], t[4] * t[5]}); }

Values mw11_factors(double f1, double f2) {
    const double q = f1 * f1;
    return values({(3.0 - q) - f2, (3.0 - 2.0 * q) - f2, (3.0 - 0.625 * q) - f2, (3.0 - 7.0 * q) - f2,
                   (1.62 - 0.18 * q) - f2, (1.125 - 0.125 * q) - f2, (2.07 - 0.23 * q) - f2, (0.63 - 0.07 * q) - f2});
}
// (A1, A2, B1, B2, C1, C2, D1, D2).
Values mw11_constraints(const Values& t) {
    // The point must lie between the B curves and between the D curves, and outside the strips
    // between the A curves and between the C curves. The order here must follow the order in
    // mw11_factors.
    return values({-(t[1] * t[0]), t[3] * t[2], -(t[4] * t[5]), t[6] * t[7]});
}

double mw12_h(double t) { return (0.85 - 0.8 * t) - 0.08 * std::abs(math::sin(pi_3_2 * t)); }
Values mw12_factors(double f1, double f2) {
    const double s1 = math::sin((f2 - f1 / 1.5) * two_pi);
    const double s2 = math::sin((f2 - f1 / 1.6) * two_pi);
    const double s3 = math::sin((f2 / 1.4 - f1 / 1.6) * two_pi);
    const double s4 = math::sin((f2 / 1.8 - f1 / 1.6) * two_pi);
    return values({0.08 * s1 + ((1.0 - 0.8 * f1) - f2), 0.08 * s2 + ((1.0 - 0.625 * f1) - f2),
                   0.08 * s3 + ((1.4 - 0.875 * f1) - f2), 0.08 * s4 + ((1.8 - 1.125 * f1) - f2)});
}
// Feasible between the first and fourth curves but not strictly between the second and third.
Values mw12_constraints(const Values& t) { return values({t[0] * t[3], -(t[1] * t[2])}); }

double mw13_p(double t) { return (5.0 - math::exp(t)) - 0.5 * std::abs(math::sin(three_pi * t)); }
// (TA, TB, TC, TD).
Values mw13_factors(double f1, double f2) {
    const double s = 0.5 * math::sin(three_pi * f1);
    const double e = math::exp(f1);
    return values({((5.0 - e) - s) - f2, ((5.0 - ((0.5 * f1) * f1 + (1.0 + f1))) - s) - f2,
                   ((5.0 - (0.7 * f1 + 1.0)) - s) - f2, ((5.0 - (0.4 * f1 + 1.0)) - s) - f2});
}
Values mw13_constraints(const Values& t) { return values({t[3] * t[0], -(t[1] * t[2])}); }

// The constraint values at an objective point.
template <int Member>
Values constraints_at(double f1, double f2) {
    // The last branch takes whatever number is left, so a new member needs its own branch before
    // it.
    if constexpr (Member == 1) return mw1_constraints(f1, f2);
    else if constexpr (Member == 2) return mw2_constraints(f1, f2);
    else if constexpr (Member == 3) return mw3_constraints(f1, f2);
    else if constexpr (Member == 5) return mw5_constraints(f1, f2);
    else if constexpr (Member == 6) return mw6_constraints(f1, f2);
    else if constexpr (Member == 7) return mw7_constraints(f1, f2);
    else if constexpr (Member == 9) return mw9_constraints(mw9_factors(f1, f2));
    else if constexpr (Member == 10) return mw10_constraints(mw10_factors(f1, f2));
    else if constexpr (Member == 11) return mw11_constraints(mw11_factors(f1, f2));
    else if constexpr (Member == 12) return mw12_constraints(mw12_factors(f1, f2));
    else return mw13_constraints(mw13_factors(f1, f2));
}

// The values the front search follows.
template <int Member>
Values tracked_at(double f1, double f2) {
    // Products are followed by their factors because a step that crosses both curves leaves the
    // product's sign unchanged, while each factor still changes side on its own.
    if constexpr (Member == 9) return mw9_factors(f1, f2);
    else if constexpr (Member == 10) return mw10_factors(f1, f2);
    else if constexpr (Member == 11) return mw11_factors(f1, f2);
    else if constexpr (Member == 12) return mw12_factors(f1, f2);
    else if constexpr (Member == 13) return mw13_factors(f1, f2);
    else return constraints_at<Member>(f1, f2);
}

// g is 1 plus a sum of non-negative terms, so it pushes points away from the front. In the first
// three members f1 stays x0 and only f2 grows with g; in the others both objectives scale with it.
// candidate repeats these formulas with s in place of g, so the two must change together.
template <int Member>
Point2 objectives_of(std::span<const double> x) {
    const double x0 = x[0];
    if constexpr (Member == 1) {
        const double g = mw::g1(x, 2);
        return {x0, ((-0.85 * x0) / g + 1.0) * g};
    } else if constexpr (Member == 2) {
        const double g = mw::g2(x, 2);
        return {x0, (1.0 - x0 / g) * g};
    } else if constexpr (Member == 3) {
        const double g = mw::g3(x, 2);
        return {x0, (1.0 - x0 / g) * g};
    } else if constexpr (Member == 5) {
        const double g = mw::g1(x, 2);
        return {x0 * g, std::sqrt(std::max(1.0 - x0 * x0, 0.0)) * g};
    } else if constexpr (Member == 6) {
        const double g = mw::g2(x, 2);
        // The constant is 1.1 * 1.1 as a double, so a gene at its upper bound gives exactly 0
        // under the root.
        return {g * x0, g * std::sqrt(std::max(1.2100000000000002 - x0 * x0, 0.0))};
    } else if constexpr (Member == 7) {
        const double g = mw::g3(x, 2);
        return {x0 * g, std::sqrt(std::max(1.0 - x0 * x0, 0.0)) * g};
    } else if constexpr (Member == 9) {
        const double g = mw::g1(x, 2);
        return {g * x0, g * (1.0 - math::pow(x0, 0.6))};
    } else if constexpr (Member == 10) {
        const double g = mw::g2(x, 2);
        const std::uint64_t n = x.size();
        // The exponent is the gene count, capped so that the narrowing cast cannot wrap. The front
        // search needs no power: u covers [0, 1] just as x0 does, so candidate uses t for u
        // directly.
        const double u = mw::integer_power(x0, static_cast<std::uint32_t>(std::min<std::uint64_t>(n, 2147483647)));
        return {g * u, g * (1.0 - u * u)};
    } else if constexpr (Member == 11) {
        const double g = mw::g3(x, 2);
        return {g * x0, g * root_of_positive(2.0 - x0 * x0)};
    } else if constexpr (Member == 12) {
        const double g = mw::g1(x, 2);
        return {g * x0, g * mw12_h(x0)};
    } else {
        const double g = mw::g2(x, 2);
        return {g * x0, g * mw13_p(x0)};
    }
}

// The front-point search: P(1) when feasible, else the first scale up to 2, in steps of
// 0.001 refined by bisection, at which the point becomes feasible or a tracked value
// changes side onto a feasible point.
template <class Candidate, class Tracked, class Feasible>
std::optional<Point2> feasible_front_point(const Candidate& at, const Tracked& tracked, const Feasible& feasible) {
    const Point2 first = at(1.0);
    if (feasible(first)) return first;
    double s_prev = 1.0;
    Values v_prev = tracked(first);
    for (int k = 1; k <= 1000; ++k) {
        // Each scale is computed from k, not by adding 0.001 repeatedly, so rounding does not
        // build up; k = 1000 gives 2.
        const double s = static_cast<double>(k) * 0.001 + 1.0;
        const Point2 p = at(s);
        const Values v_cur = tracked(p);
        std::optional<double> best;
        for (std::size_t j = 0; j < v_cur.n; ++j) {
            const bool side = v_prev[j] <= 0.0;
            // Only values that changed side within this step are refined. Exactly 0 belongs to the
            // satisfied side, as in all_satisfied.
            if (side == (v_cur[j] <= 0.0)) continue;
            double lo = s_prev, hi = s;
            for (;;) {
                const double q = (lo + hi) * 0.5;
                // The bisection stops when no double lies strictly between lo and hi. Throughout,
                // lo stays on the old side of value j and hi on the new side.
                if (!(q > lo && q < hi)) break;
                if ((tracked(at(q))[j] <= 0.0) == side) lo = q;
                else hi = q;
            }
            std::optional<double> candidate;
            // Either neighbour of the crossing may be the feasible one, depending on whether the
            // limit is being entered or left; lo is tried first as the smaller scale.
            if (feasible(at(lo))) candidate = lo;
            else if (feasible(at(hi))) candidate = hi;
            if (candidate && (!best || *candidate < *best)) best = candidate;
        }
        // Crossings come before the test of p itself, since they lie no further out than s and can
        // find a feasible strip thinner than one step.
        if (best) return at(*best);
        if (feasible(p)) {
            // Reached when p is feasible but no crossing led to a feasible point. The scale s_prev
            // is known to be infeasible, so lo stays infeasible and hi feasible, and hi is the one
            // to return.
            double lo = s_prev, hi = s;
            for (;;) {
                const double q = (lo + hi) * 0.5;
                if (!(q > lo && q < hi)) break;
                if (feasible(at(q))) hi = q;
                else lo = q;
            }
            return at(hi);
        }
        s_prev = s;
        v_prev = v_cur;
    }
    // No feasible scale up to 2 was found, so this parameter adds nothing to the table.
    return std::nullopt;
}

constexpr int dense_parameters = 20000;

// The divisor is dense_parameters - 1, so i = 0 gives 0 and i = 19999 gives exactly 1; change both
// together.
double fraction(int i) { return static_cast<double>(i) / 19999.0; }

// The front parameters of a member, in order.
template <int Member>
std::vector<double> front_parameters() {
    std::vector<double> t;
    // The 14 extra places are for MW5, which adds two parameters for each of seven angles.
    t.reserve(dense_parameters + 14);
    for (int i = 0; i < dense_parameters; ++i) {
        const double r = fraction(i);
        // Equal angle steps through the sine space the points evenly along a circular arc; equal
        // steps in t would leave wide gaps near its right end.
        if constexpr (Member == 5 || Member == 7) t.push_back(math::sin(r * half_pi));
        else if constexpr (Member == 6) t.push_back(math::sin(r * half_pi) * 1.1);
        else if constexpr (Member == 11) t.push_back(math::sin(r * half_pi) * sqrt2);
        else if constexpr (Member == 13) t.push_back(r * 1.5);
        else t.push_back(r);
    }
    if constexpr (Member == 5) {
        for (int k = 1; k <= 7; ++k) {
            // Solves a = 0 in mw5_constraints: 6 l2^3 = k pi gives l2 as the cube root, and c is
            // the angle's offset from the diagonal. As l2 is at most pi/2, 6 l2^3 / pi reaches
            // only about 7.4, so k stops at 7; k = 0 is the two axes, already sampled.
            const double c = (half_pi - math::cbrt((static_cast<double>(k) * pi) / 6.0)) * 0.5;
            t.push_back(math::cos(quarter_pi - c));
            t.push_back(math::cos(c + quarter_pi));
        }
    }
    // At t = 1 the point (1, 1) lies on both the A2 and C2 curves, and moving along the arc either
    // way breaks one of those constraints. The even sampling would need i = 9999.5 to hit it, so
    // it is added exactly.
    if constexpr (Member == 11) t.push_back(1.0);
    return t;
}

// P(s) of a front parameter t.
template <int Member>
Point2 candidate(double t, double s) {
    if constexpr (Member == 1) return {t, (1.0 - (0.85 * t) / s) * s};
    else if constexpr (Member == 2 || Member == 3) return {t, (1.0 - (1.0 * t) / s) * s};
    else if constexpr (Member == 5 || Member == 7) return {s * t, s * std::sqrt(std::max(1.0 - t * t, 0.0))};
    else if constexpr (Member == 9) return {s * t, s * (1.0 - math::pow(t, 0.6))};
    else if constexpr (Member == 10) return {s * t, s * (1.0 - t * t)};
    else if constexpr (Member == 11) return {s * t, s * root_of_positive(2.0 - t * t)};
    else if constexpr (Member == 12) return {s * t, s * mw12_h(t)};
    else return {s * t, s * mw13_p(t)};
}

template <int Member>
std::vector<Point2> build_table() {
    std::vector<Point2> found;
    const auto feasible = [](const Point2& p) { return all_satisfied(constraints_at<Member>(p[0], p[1])); };
    for (double t : front_parameters<Member>()) {
        // MW6 takes points straight from the circle of radius 1.1 and drops the infeasible ones,
        // with no outward search. candidate has no branch for it and would fall through to MW13's
        // formula.
        if constexpr (Member == 6) {
            const Point2 p{t, std::sqrt(std::max(1.2100000000000002 - t * t, 0.0))};
            if (feasible(p)) found.push_back(p);
        } else {
            const auto point = feasible_front_point([t](double s) { return candidate<Member>(t, s); },
                                                    [](const Point2& p) { return tracked_at<Member>(p[0], p[1]); },
                                                    feasible);
            if (point) found.push_back(*point);
        }
    }
    // At f1 = 0 the first two factors are equal, and near f2 = 1 one constraint needs them at most
    // 0 and the other at least 0. Only the exact root f2 = 1 meets both, which a rounded sine can
    // miss, so the point goes in without a feasibility test.
    if constexpr (Member == 12) found.push_back({0.0, 1.0});
    // Points moved outward by different scales can dominate one another, so filtering must come
    // after the whole search.
    auto table = nondominated_2d(std::move(found));
    QUORLANE_ENSURE(!table.empty(), "an MW front table has a point");
    return table;
}

struct LazyTable {
    std::once_flag once;
    std::vector<Point2> points;
};

// Each member has its own static table and flag. The first caller builds it while concurrent
// callers wait; if the build throws, the next call tries again.
template <int Member>
const std::vector<Point2>& table_of() {
    static LazyTable lazy;
    std::call_once(lazy.once, [] { lazy.points = build_table<Member>(); });
    return lazy.points;
}

// Indexed by member number, so slot 0 is filler and the names of members handled elsewhere must
// stay to keep the positions right.
constexpr std::array<std::string_view, 14> mw_names = {"",    "MW1", "MW2",  "MW3",  "MW4",  "MW5",  "MW6",
                                                    "MW7", "MW8", "MW9", "MW10", "MW11", "MW12", "MW13"};

}  // namespace

namespace mw {

// For k = 5 (binary 101) r becomes x, b is squared to x^2 and x^4, and r ends as x * x^4. With k =
// 0 the result is 1 for every x.
double integer_power(double x, std::uint32_t k) {
    double r = 1.0, b = x;
    while (k != 0) {
        if ((k & 1u) != 0) r *= b;
        k >>= 1;
        if (k != 0) b *= b;
    }
    return r;
}

// A term is 0 when x[i]^(n - m) equals 0.5 + i / (2n). With n = 4 and m = 2, gene 1 must have the
// square 0.625, so it is about 0.79. n must exceed m for the exponent to be meaningful.
double g1(std::span<const double> x, std::size_t m) {
    const std::size_t n = x.size();
    const double nd = static_cast<double>(n);
    const double two_n = nd + nd;
    const auto k = static_cast<std::uint32_t>(n - m);
    // Negative zero is the exact identity of addition: it leaves every first term as it is, even a
    // -0.0.
    double sum = -0.0;
    for (std::size_t i = m - 1; i < n; ++i) {
        const double z = (integer_power(x[i], k) - 0.5) - static_cast<double>(i) / two_n;
        sum += 1.0 - math::exp((z * -10.0) * z);
    }
    return sum + 1.0;
}

double g2(std::span<const double> x, std::size_t m) {
    const std::size_t n = x.size();
    const double nd = static_cast<double>(n);
    const double q = 0.1 / nd;
    double sum = -0.0;
    for (std::size_t i = m - 1; i < n; ++i) {
        const double d = x[i] - static_cast<double>(i) / nd;
        const double z = 1.0 - math::exp((d * -10.0) * d);
        // The term is 0 at x[i] = i / n, but as z nears 1 the cosine returns to 1 and only q z^2
        // remains, which makes a second, shallow low far away. With n = 4, gene 1 is best at 0.25,
        // yet at 1 its term is only about 0.025.
        sum += ((q * z) * z + 1.5) - math::cos(z * two_pi) * 1.5;
    }
    return sum + 1.0;
}

double g3(std::span<const double> x, std::size_t m) {
    double sum = -0.0;
    for (std::size_t i = m - 1; i < x.size(); ++i) {
        // Each gene's best value depends on the one before it: x[i] = 1 - (x[i-1] - 0.5)^2. With
        // x[0] = 0.5 the next genes should be 1 and then 0.75. Reading x[i-1] requires m of at
        // least 2.
        const double d = ((x[i - 1] - 0.5) * (x[i - 1] - 0.5) + x[i]) - 1.0;
        sum += (d + d) * d;
    }
    return sum + 1.0;
}

std::uint64_t check_variables(std::string_view name, std::uint64_t n, std::uint64_t objectives) {
    if (n <= objectives) internal_failure(fmt::format("{} needs more variables than objectives", name));
    return n;
}

std::vector<double> constraints_at(int member, double f1, double f2) {
    const auto listed = [](const Values& c) { return std::vector<double>(c.v.begin(), c.v.begin() + static_cast<std::ptrdiff_t>(c.n)); };
    switch (member) {
        // The problems:: prefix is needed because this function's own name hides the template of
        // the same name.
        case 1: return listed(problems::constraints_at<1>(f1, f2));
        case 2: return listed(problems::constraints_at<2>(f1, f2));
        case 3: return listed(problems::constraints_at<3>(f1, f2));
        case 5: return listed(problems::constraints_at<5>(f1, f2));
        case 6: return listed(problems::constraints_at<6>(f1, f2));
        case 7: return listed(problems::constraints_at<7>(f1, f2));
        case 9: return listed(problems::constraints_at<9>(f1, f2));
        case 10: return listed(problems::constraints_at<10>(f1, f2));
        case 11: return listed(problems::constraints_at<11>(f1, f2));
        case 12: return listed(problems::constraints_at<12>(f1, f2));
        case 13: return listed(problems::constraints_at<13>(f1, f2));
        default: internal_failure("an MW member of two objectives");
    }
}

const std::vector<Point2>& front_table(int member) {
    switch (member) {
        case 1: return table_of<1>();
        case 2: return table_of<2>();
        case 3: return table_of<3>();
        case 5: return table_of<5>();
        case 6: return table_of<6>();
        case 7: return table_of<7>();
        case 9: return table_of<9>();
        case 10: return table_of<10>();
        case 11: return table_of<11>();
        case 12: return table_of<12>();
        case 13: return table_of<13>();
        default: internal_failure("an MW member of two objectives");
    }
}

}  // namespace mw

template <int Member>
Mw<Member> Mw<Member>::create(std::uint64_t variables) {
    return Mw(mw::check_variables(mw_names[Member], variables));
}

template <int Member>
std::string_view Mw<Member>::name() const {
    return mw_names[Member];
}

template <int Member>
Real Mw<Member>::bounds() const {
    // The upper limits match the ranges in front_parameters, and every gene gets the same one, not
    // just the first.
    const double high = Member == 6 ? 1.1 : Member == 11 ? sqrt2 : Member == 13 ? 1.5 : 1.0;
    const std::vector<Bound> table(static_cast<std::size_t>(variables_), Bound{0.0, high});
    return table_bounds(table);
}

template <int Member>
std::string_view Mw<Member>::reference() const {
    return mw::reference;
}

template <int Member>
std::optional<std::string_view> Mw<Member>::reference_url() const {
    return mw::url;
}

template <int Member>
std::uint64_t Mw<Member>::constraint_count() const {
    // The number of values does not depend on the point, so any point will do for counting them.
    return constraints_at<Member>(0.5, 0.5).n;
}

template <int Member>
ConstraintValues Mw<Member>::constraints(std::span<const double> x) const {
    // Must come first, because objectives_of reads x[0] directly.
    require_genes(name(), 1, x.size());
    const Point2 f = objectives_of<Member>(x);
    const Values c = constraints_at<Member>(f[0], f[1]);
    return {std::vector<double>(c.v.begin(), c.v.begin() + static_cast<std::ptrdiff_t>(c.n)), {}};
}

template <int Member>
MultiFitness Mw<Member>::evaluate(std::span<const double> x) const {
    require_genes(name(), 1, x.size());
    const Point2 f = objectives_of<Member>(x);
    const Values c = constraints_at<Member>(f[0], f[1]);
    return two_objectives(f[0], f[1], constraint_violation(std::span<const double>(c.v.data(), c.n)));
}

template <int Member>
std::optional<std::vector<Point2>> Mw<Member>::optimal_front(std::uint64_t points) const {
    return sample_front(mw::front_table(Member), points);
}

template <int Member>
std::optional<Point2> Mw<Member>::ideal_point() const {
    const auto& table = mw::front_table(Member);
    // The table is sorted by f1 with f2 falling, so the first point has the least f1 and the last
    // the least f2. The first call for a member pays for building its table.
    return Point2{table.front()[0], table.back()[1]};
}

template <int Member>
std::optional<Point2> Mw<Member>::nadir_point() const {
    const auto& table = mw::front_table(Member);
    // The opposite ends from ideal_point: the last point has the largest f1 and the first the
    // largest f2.
    return Point2{table.back()[0], table.front()[1]};
}

// The member functions are defined only in this source file, so each extern template in the header
// needs its instantiation here.
template class Mw<1>;
template class Mw<2>;
template class Mw<3>;
template class Mw<5>;
template class Mw<6>;
template class Mw<7>;
template class Mw<9>;
template class Mw<10>;
template class Mw<11>;
template class Mw<12>;
template class Mw<13>;

}  // namespace quorlane::multi::problems
