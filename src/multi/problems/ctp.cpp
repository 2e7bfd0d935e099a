/*
 * Evaluates the CTP problems and finds their constrained fronts numerically. evaluate() and
 * constraints() turn two genes into objectives and compare them with the records from
 * ctp::table(), a positive value meaning a violated constraint. For CTP2 to CTP8, dense_front()
 * samples the curves the front can lie on, keeps feasible points, refines each change of
 * feasibility, adds the ripple zeros and hands all candidates to nondominated_2d(). Tables and
 * fronts live in function-local statics behind std::call_once, so concurrent first callers share
 * one build. CTP1 needs none of this because its front has a closed form.
 */
#include "multi/problems/ctp.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <mutex>

#include "fitness.hpp"
#include "internal_failure.hpp"
#include "math/portable.hpp"
#include "multi/problems/constants.hpp"
#include "multi/problems/resample.hpp"

namespace quorlane::multi::problems {

namespace {

using constants::pi;

constexpr std::string_view ctp_reference =
    "K. Deb, A. Pratap and T. Meyarivan (2001), Constrained test problems for multi-objective evolutionary "
    "optimization, Evolutionary Multi-Criterion Optimization (EMO 2001), LNCS 1993: 284-298";
constexpr std::string_view ctp_url = "https://doi.org/10.1007/3-540-44719-9_20";
constexpr std::string_view ctp8_reference =
    "K. Deb (2001), Multi-Objective Optimization Using Evolutionary Algorithms, John Wiley & Sons, "
    "Section 8.3.5, eq. 8.46 and p. 358";

// The published parameters of one record; the angle is turned into its sine and cosine
// when the table is built.
struct Published {
    double theta, a, b;
    int c;
    double d;
    double e;
};

// Decides once per record how ripple() raises to the power d. Rounding leaves d = 6.0 unchanged,
// so plain multiplication serves; d = 0.5 rounds to 1.0, differs, and goes to math::pow, leaving
// d_integer unread.
ctp::Constraint record_of(const Published& p) {
    const double rounded = std::round(p.d);
    const bool integral = rounded == p.d;
    return {math::sin(p.theta), math::cos(p.theta), p.a, p.b, p.c, p.d, integral, static_cast<int>(rounded), p.e};
}

constexpr double fifth = -0.6283185307179586;      // -0.2 pi
constexpr double tenth = 0.3141592653589793;       // 0.1 pi
constexpr double twentieth = -0.15707963267948966;  // -0.05 pi

// CTP2 .. CTP8 in order; CTP8 takes the last two.
constexpr std::array<Published, 8> published = {{
    {fifth, 0.2, 10.0, 1, 6.0, 1.0},
    {fifth, 0.1, 10.0, 1, 0.5, 1.0},
    {fifth, 0.75, 10.0, 1, 0.5, 1.0},
    {fifth, 0.1, 10.0, 2, 0.5, 1.0},
    {tenth, 40.0, 0.5, 1, 2.0, -2.0},
    {twentieth, 40.0, 5.0, 1, 6.0, 0.0},
    {tenth, 40.0, 0.5, 1, 2.0, -2.0},
    {twentieth, 40.0, 2.0, 1, 6.0, 0.0},
}};

// CTP2 maps to 0 and CTP8 to 6. The check precedes the cast because a member below 2 would wrap to
// a huge index.
std::size_t slot(int member) {
    QUORLANE_ENSURE(member >= 2 && member <= 8, "a CTP member with a ripple constraint");
    return static_cast<std::size_t>(member - 2);
}

// Shared objectives of CTP2 to CTP8.
Point2 ripple_objectives(std::span<const double> x) {
    const double g = x[1] + 1.0;
    return {x[0], (1.0 - std::sqrt(x[0] / g)) * g};
}

// The curve through the box that a dense front samples.
using Curve = std::function<Point2(double)>;

constexpr std::uint64_t curve_samples = 200000;
constexpr int bisection_steps = 60;
// Sampled points lie on the region's own border curves, so rounding alone can put them just
// outside; without slack they would drop out.
constexpr double region_tolerance = 1e-12;
constexpr double constraint_tolerance = 1e-10;

// For f1 in [0, 1], f2 = g - sqrt(f1 g) rises with g, so g = 1 gives the lower limit and g = g_max
// the upper. The f1 tests come first, which keeps a negative f1 away from the square root.
bool in_region(const Point2& p, double g_max) {
    const double f1 = p[0], f2 = p[1];
    return f1 >= 0.0 && f1 <= 1.0 && f2 >= (1.0 - std::sqrt(f1)) - region_tolerance &&
           f2 <= (1.0 - std::sqrt(f1 / g_max)) * g_max + region_tolerance;
}

// In the region, and every record's value at most the tolerance except `skip`'s.
bool feasible(const Point2& p, std::span<const ctp::Constraint> records, double g_max,
              std::size_t skip = static_cast<std::size_t>(-1)) {
    if (!in_region(p, g_max)) return false;
    for (std::size_t k = 0; k < records.size(); ++k) {
        if (k == skip) continue;
        // The negated comparison also rejects a NaN value.
        if (!(ctp::constraint_value(records[k], p[0], p[1]) <= constraint_tolerance)) return false;
    }
    return true;
}

// Appends the feasible samples for t from 0 to exactly 1. A feasible stretch that falls wholly
// between two samples goes unseen, which is why dense_front() adds the ripple zeros separately.
void sample_curve(const Curve& curve, std::span<const ctp::Constraint> records, double g_max,
                  std::vector<Point2>& out) {
    bool previous = false;
    double previous_t = 0.0;
    for (std::uint64_t i = 0; i < curve_samples; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(curve_samples - 1);
        const Point2 p = curve(t);
        const bool ok = feasible(p, records, g_max);
        if (ok) out.push_back(p);
        if (i > 0 && ok != previous) {
            // The boundary crossing between the two samples, from the feasible side.
            double good = ok ? t : previous_t;
            double bad = ok ? previous_t : t;
            for (int step = 0; step < bisection_steps; ++step) {
                const double mid = (bad + good) * 0.5;
                if (feasible(curve(mid), records, g_max)) good = mid;
                else bad = mid;
            }
            // good starts feasible and is replaced only by feasible midpoints, so the pushed point
            // has itself passed feasible().
            out.push_back(curve(good));
        }
        previous = ok;
        previous_t = t;
    }
}

// The points where a record's ripple vanishes, on its rotated axis.
void ripple_zeros(std::span<const ctp::Constraint> records, std::size_t k, double u_lo, double u_hi, double g_max,
                  std::vector<Point2>& out) {
    const ctp::Constraint& r = records[k];
    const auto add = [&](double u) {
        const Point2 p{u * r.cos_theta, u * r.sin_theta + r.e};
        // Record k is skipped because its value here is zero only in exact arithmetic: with d =
        // 0.5 a sine of 1e-16 becomes 1e-8, and even times a = 0.1 that exceeds the tolerance.
        if (feasible(p, records, g_max, k)) out.push_back(p);
    };
    // The sine vanishes where b u is a whole number j. With b = 10 and u from -0.25 to 0.73, j
    // runs from -2 to 7, giving u = -0.2 to 0.7.
    if (r.c == 1) {
        const double first = std::ceil(u_lo * r.b), last = std::floor(u_hi * r.b);
        for (double j = first; j <= last; j += 1.0) add(j / r.b);
        return;
    }
    // The remaining table entry has c = 2, so b u^2 = j and both signs of the root count. The
    // larger end of the range bounds j; zero is added once only.
    const double w = std::fmax(std::abs(u_lo), std::abs(u_hi));
    const double top = std::floor(w * w * r.b);
    for (double j = 0.0; j <= top; j += 1.0) {
        const double u = std::sqrt(j / r.b);
        if (u >= u_lo && u <= u_hi) add(u);
        if (j > 0.0 && -u >= u_lo && -u <= u_hi) add(-u);
    }
}

struct LazyFront {
    std::once_flag once;
    std::vector<Point2> points;
};

// Left to right; a NaN operand is passed over.
double max_ignoring_nan(double a, double b) { return std::fmax(a, b); }
double max_of_three(double a, double b, double c) { return max_ignoring_nan(max_ignoring_nan(a, b), c); }

// CTP1's front, f2 as a function of f1.
double ctp1_front_f2(double f1) {
    // exp(-f1) is the unconstrained front at g = 1, and the other two terms are the constraint
    // boundaries; f2 must reach the highest of the three.
    return max_of_three(math::exp(-f1), 0.858 * math::exp(-0.541 * f1), 0.728 * math::exp(-0.295 * f1));
}

std::array<double, 2> ctp1_values(std::span<const double> x) {
    require_genes("CTP1", 2, x.size());
    const double g = x[1] + 1.0;
    const double f2 = math::exp(-x[0] / g) * g;
    return {0.858 * math::exp(-0.541 * x[0]) - f2, 0.728 * math::exp(-0.295 * x[0]) - f2};
}

}  // namespace

namespace ctp {

// The exponent is negated as unsigned, so the most negative int does not overflow. For 6, binary
// 110, the result goes 1, base^2, base^2 * base^4 = base^6. Exponent 0 gives 1 for any base.
double integer_power(double base, int exponent) {
    unsigned e = exponent < 0 ? 0u - static_cast<unsigned>(exponent) : static_cast<unsigned>(exponent);
    double result = (e & 1u) != 0 ? base : 1.0;
    while ((e >>= 1) != 0) {
        base *= base;
        if ((e & 1u) != 0) result *= base;
    }
    return exponent < 0 ? 1.0 / result : result;
}

// The absolute value comes before the power, so a fractional d never meets a negative base. With a
// = 0.2, b = 10, c = 1, d = 6, u = 0.05 gives the crest 0.2 and u = 0.1 gives nearly 0.
double ripple(const Constraint& record, double u) {
    const double h = integer_power(u, record.c);
    const double s = std::abs(math::sin((record.b * pi) * h));
    const double r = record.d_is_integer ? integer_power(s, record.d_integer) : math::pow(s, record.d);
    return record.a * r;
}

// Rotates the point about (0, e): u runs along the ripple's axis and the bracket is the height
// above it, so the value is ripple minus height.
double constraint_value(const Constraint& record, double f1, double f2) {
    const double u = record.cos_theta * f1 + record.sin_theta * (f2 - record.e);
    return ripple(record, u) - (record.cos_theta * (f2 - record.e) - record.sin_theta * f1);
}

std::span<const Constraint> table(int member) {
    static std::once_flag once;
    static std::array<Constraint, 8> records;
    std::call_once(once, [] {
        for (std::size_t i = 0; i < published.size(); ++i) records[i] = record_of(published[i]);
    });
    const std::size_t s = slot(member);
    // CTP8 takes rows 6 and 7, the others a single row. The span points into the static array, so
    // callers may keep it.
    return std::span<const Constraint>(records).subspan(s, member == 8 ? 2 : 1);
}

// Must agree with the upper bound of the second gene in Ctp::bounds(): g = x2 + 1 reaches 11 for
// CTP6 to CTP8 and 2 for the rest.
double g_max(int member) { return slot(member) >= 4 ? 11.0 : 2.0; }

std::vector<Point2> dense_front(std::span<const Constraint> records, double g_max) {
    // u is linear in f1 and f2, so its extremes over the box that encloses the region occur at
    // corners; four projections give the whole range to sample.
    const std::array<Point2, 4> corners = {{{0.0, 0.0}, {1.0, 0.0}, {0.0, g_max}, {1.0, g_max}}};
    std::vector<std::array<double, 2>> ranges;
    for (const Constraint& r : records) {
        double lo = 0.0, hi = 0.0;
        for (std::size_t i = 0; i < corners.size(); ++i) {
            const double u = r.cos_theta * corners[i][0] + r.sin_theta * (corners[i][1] - r.e);
            lo = i == 0 ? u : std::fmin(lo, u);
            hi = i == 0 ? u : std::fmax(hi, u);
        }
        ranges.push_back({lo, hi});
    }
    std::vector<Point2> candidates;
    for (std::size_t k = 0; k < records.size(); ++k) {
        const Constraint r = records[k];
        const double lo = ranges[k][0], hi = ranges[k][1];
        sample_curve(
            [r, lo, hi](double t) {
                // Inverse of the rotation in constraint_value(): a height equal to the ripple
                // makes the value zero, so the curve traces the constraint boundary itself.
                const double u = (hi - lo) * t + lo;
                const double v = ripple(r, u);
                return Point2{u * r.cos_theta - r.sin_theta * v, (r.cos_theta * v + r.e) + u * r.sin_theta};
            },
            records, g_max, candidates);
    }
    sample_curve([](double t) { return Point2{t, 1.0 - std::sqrt(t)}; }, records, g_max, candidates);
    sample_curve([g_max](double t) { return Point2{t, (1.0 - std::sqrt(t / g_max)) * g_max}; }, records, g_max,
                 candidates);
    sample_curve([g_max](double t) { return Point2{0.0, (g_max - 1.0) * t + 1.0}; }, records, g_max, candidates);
    // Top of the right edge, f2 at f1 = 1 and g = g_max; for g_max = 2 it is about 0.586.
    const double h = (1.0 - std::sqrt(1.0 / g_max)) * g_max;
    sample_curve([h](double t) { return Point2{1.0, (h - 0.0) * t + 0.0}; }, records, g_max, candidates);
    // With d = 0.5 the ripple drops steeply to its zeros: at b = 10, missing one by 5e-6 in u
    // leaves a sine of 1.6e-4 whose root is 0.0125. Sampling alone would miss these tips.
    for (std::size_t k = 0; k < records.size(); ++k) ripple_zeros(records, k, ranges[k][0], ranges[k][1], g_max, candidates);
    return nondominated_2d(std::move(candidates));
}

// The returned reference stays valid because points is not touched after the build. If the build
// throws, the flag stays unset and the next call tries again.
const std::vector<Point2>& front_of(int member) {
    static std::array<LazyFront, 7> fronts;
    LazyFront& lazy = fronts[slot(member)];
    std::call_once(lazy.once, [&lazy, member] {
        lazy.points = dense_front(table(member), g_max(member));
        QUORLANE_ENSURE(!lazy.points.empty(), "a CTP front has feasible points");
    });
    return lazy.points;
}

}  // namespace ctp

// CTP1.

std::string_view Ctp1::name() const { return "CTP1"; }
Real Ctp1::bounds() const { return unit_bounds(2); }
std::string_view Ctp1::reference() const { return ctp_reference; }
std::optional<std::string_view> Ctp1::reference_url() const { return ctp_url; }

ConstraintValues Ctp1::constraints(std::span<const double> x) const {
    const auto c = ctp1_values(x);
    return {{c.begin(), c.end()}, {}};
}

// f2 is written exactly as in ctp1_values(), so the reported objective and the violation refer to
// the same number.
MultiFitness Ctp1::evaluate(std::span<const double> x) const {
    const auto c = ctp1_values(x);
    const double violation = constraint_violation(c);
    const double g = x[1] + 1.0;
    return two_objectives(x[0], math::exp(-x[0] / g) * g, violation);
}

std::optional<std::vector<Point2>> Ctp1::optimal_front(std::uint64_t points) const {
    // Three pieces of the upper envelope, split at its two kinks.
    const double x_a = math::log(0.858) / -0.45899999999999996;
    // The second and third exponentials meet where 0.246 f1 = ln(0.858 / 0.728), about 0.668. The
    // first kink likewise solves 0.459 f1 = -ln(0.858), about 0.334.
    const double x_b = math::log(1.1785714285714286) / 0.24600000000000005;
    const auto piece = [](double low, double high) {
        return [low, high](double t) {
            const double f1 = (high - low) * t + low;
            return Point2{f1, ctp1_front_f2(f1)};
        };
    };
    const FrontPiece pieces[] = {{piece(0.0, x_a), false}, {piece(x_a, x_b), false}, {piece(x_b, 1.0), true}};
    return sample_pieces(pieces, points);
}

// The envelope falls with f1, so the least f2 is at f1 = 1, where the third term wins with about
// 0.542.
std::optional<Point2> Ctp1::ideal_point() const {
    return Point2{0.0, max_of_three(math::exp(-1.0), 0.858 * math::exp(-0.541), 0.728 * math::exp(-0.295))};
}
std::optional<Point2> Ctp1::nadir_point() const { return Point2{1.0, 1.0}; }

// CTP2 to CTP8.

template <int Member>
std::string_view Ctp<Member>::name() const {
    constexpr std::array<std::string_view, 7> names = {"CTP2", "CTP3", "CTP4", "CTP5", "CTP6", "CTP7", "CTP8"};
    return names[Member - 2];
}

template <int Member>
Real Ctp<Member>::bounds() const {
    const Bound second{0.0, Member >= 6 ? 10.0 : 1.0};
    const std::array<Bound, 2> table = {Bound{0.0, 1.0}, second};
    return table_bounds(table);
}

template <int Member>
std::string_view Ctp<Member>::reference() const {
    return Member == 8 ? ctp8_reference : ctp_reference;
}

template <int Member>
std::optional<std::string_view> Ctp<Member>::reference_url() const {
    if (Member == 8) return std::nullopt;
    return ctp_url;
}

template <int Member>
ConstraintValues Ctp<Member>::constraints(std::span<const double> x) const {
    require_genes(name(), 2, x.size());
    const Point2 f = ripple_objectives(x);
    std::vector<double> values;
    for (const ctp::Constraint& r : ctp::table(Member)) values.push_back(ctp::constraint_value(r, f[0], f[1]));
    return {std::move(values), {}};
}

template <int Member>
MultiFitness Ctp<Member>::evaluate(std::span<const double> x) const {
    require_genes(name(), 2, x.size());
    const Point2 f = ripple_objectives(x);
    std::array<double, 2> values{};
    const auto records = ctp::table(Member);
    for (std::size_t k = 0; k < records.size(); ++k) values[k] = ctp::constraint_value(records[k], f[0], f[1]);
    // Only the filled entries are passed on; a problem with one record leaves the second slot
    // unused.
    const double violation = constraint_violation(std::span<const double>(values.data(), records.size()));
    return two_objectives(f[0], f[1], violation);
}

template <int Member>
std::optional<std::vector<Point2>> Ctp<Member>::optimal_front(std::uint64_t points) const {
    return resample_curve(ctp::front_of(Member), points, 0.01);
}

// The front is sorted by f1 with f2 falling, so its first point holds the least f1 and its last
// the least f2. nadir_point() reads the opposite ends.
template <int Member>
std::optional<Point2> Ctp<Member>::ideal_point() const {
    const auto& front = ctp::front_of(Member);
    return Point2{front.front()[0], front.back()[1]};
}

template <int Member>
std::optional<Point2> Ctp<Member>::nadir_point() const {
    const auto& front = ctp::front_of(Member);
    return Point2{front.back()[0], front.front()[1]};
}

// The header declares these instantiations extern and the member bodies exist only here, so a new
// member needs a line in both places.
template class Ctp<2>;
template class Ctp<3>;
template class Ctp<4>;
template class Ctp<5>;
template class Ctp<6>;
template class Ctp<7>;
template class Ctp<8>;

}  // namespace quorlane::multi::problems
