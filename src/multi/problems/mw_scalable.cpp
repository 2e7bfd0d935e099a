// MW4, MW8 and MW14 for 2 to 6 objectives, and their front samples.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

#include "fitness.hpp"
#include "internal_failure.hpp"
#include "math/portable.hpp"
#include "multi/problems/cdtlz.hpp"
#include "multi/problems/constants.hpp"
#include "multi/problems/dtlz.hpp"
#include "multi/problems/mw.hpp"

namespace quorlane::multi::problems {

namespace {

using constants::half_pi;
constexpr double two_and_half_pi = 7.853981633974483;
constexpr double eleven_tenths_pi = 3.455751918948773;

// Squares three times. With a sine as input the result lies between 0 and 1, so in mw4 it can only
// move the limit on the sum outwards, by at most 0.4.
double eighth_power(double s) {
    const double s2 = s * s;
    const double s4 = s2 * s2;
    return s4 * s4;
}

// The objectives and the constraint value (≤ 0 form) of one genome.
template <std::size_t K>
struct Outcome {
    Point<K> f;
    double c;
};

// Splits g among the objectives by a triangular product: for K = 3 they are g(1-x0)(1-x1),
// g(1-x0)x1 and g·x0. These add up to g apart from rounding, so the constraint in effect asks g to
// stay at or below 1 + 0.4·sin⁸ of the scaled gap between the last objective and the others. Reads
// x[0] to x[K-2] directly, so the caller checks the length first.
template <std::size_t K>
Outcome<K> mw4(std::span<const double> x) {
    const double g = mw::g1(x, K);
    Outcome<K> out{};
    for (std::size_t k = 1; k <= K; ++k) {
        double r = g;
        for (std::size_t j = 1; j + k <= K; ++j) r *= 1.0 - x[j - 1];
        if (k > 1) r *= x[K - k];
        out.f[k - 1] = r;
    }
    // -0.0 is the exact neutral element of addition; a start at +0.0 would turn a sum of nothing
    // but -0 terms into +0.
    double rest = -0.0, sum = -0.0;
    for (std::size_t k = 0; k + 1 < K; ++k) rest += out.f[k];
    for (double v : out.f) sum += v;
    const double s = math::sin(two_and_half_pi * (out.f[K - 1] - rest));
    const double h = (0.4 * eighth_power(s) + 1.0) - sum;
    // The limit minus the sum is at least 0 for a feasible genome, so the sign is flipped to reach
    // the ≤ 0 form.
    out.c = -h;
    return out;
}

// A ratio kept within [-1, 1]; NaN stays NaN.
double clamp_signed_unit(double r) {
    // A component divided by its vector's length can round to just above 1, where the arcsine is
    // undefined. Both comparisons are false for NaN, which therefore falls through to the last
    // return.
    if (r < -1.0) return -1.0;
    if (r > 1.0) return 1.0;
    return r;
}

// Spherical counterpart of mw4: cosines and sines of the genes place the point at distance g from
// the origin, apart from rounding. The constraint compares the squared radius with t², where t
// depends only on the angle theta of the last objective. At theta = 0, t is 1.25 and the limit
// 1.5625; at theta = π/12 the sine is 1, t is 0.75 and the limit 0.5625. The unit sphere is thus
// feasible just where sin²(6 theta) is at most 1/2, the test mw8_band_points applies.
template <std::size_t K>
Outcome<K> mw8(std::span<const double> x) {
    const double g = mw::g2(x, K);
    Outcome<K> out{};
    for (std::size_t k = 1; k <= K; ++k) {
        double r = g;
        for (std::size_t j = 1; j + k <= K; ++j) r *= math::cos(half_pi * x[j - 1]);
        if (k > 1) r *= math::sin(half_pi * x[K - k]);
        out.f[k - 1] = r;
    }
    double r2 = -0.0;
    for (double v : out.f) r2 += v * v;
    // If every objective is 0 the ratio is 0/0; the NaN passes through the clamp and on into c.
    const double theta = math::asin(clamp_signed_unit(out.f[K - 1] / std::sqrt(r2)));
    const double s = math::sin(6.0 * theta);
    const double t = 1.25 - 0.5 * (s * s);
    out.c = -(t * t - r2);
    return out;
}

// Per-gene terms of MW14's last objective (u) and of its limit (q). They differ in that q replaces
// exp(t) by 1 + t + t²/2 and starts from 6.1. For t ≥ 0 the exponential is never below that
// polynomial, so q exceeds u by at least 0.1: at t = 0, u is 5 and q is 5.1.
double mw14_u(double t) { return (6.0 - math::exp(t)) - 1.5 * math::sin(eleven_tenths_pi * (t * t)); }
double mw14_q(double t) {
    return 6.1 - (((0.5 * (t * t)) + (1.0 + t)) + 1.5 * math::sin(eleven_tenths_pi * (t * t)));
}

// The first K-1 objectives are the genes themselves; the last is g times the mean of u over them.
// The constraint keeps that last objective at or below the mean of q, so points with g = 1 satisfy
// it with a slack of about 0.1 or more.
template <std::size_t K>
Outcome<K> mw14(std::span<const double> x) {
    const double g = mw::g3(x, K);
    Outcome<K> out{};
    double u = -0.0, q = -0.0;
    for (std::size_t k = 0; k + 1 < K; ++k) {
        out.f[k] = x[k];
        u += mw14_u(x[k]);
        q += mw14_q(x[k]);
    }
    const double d = static_cast<double>(K - 1);
    out.f[K - 1] = g * (u / d);
    out.c = -(q / d - out.f[K - 1]);
    return out;
}

// Views the single constraint value as a span of one element, valid only while the outcome lives,
// then leaves NaN handling to the fitness record's factory.
template <std::size_t K>
MultiFitness checked_outcome(const Outcome<K>& o) {
    const double violation = constraint_violation(std::span<const double>(&o.c, 1));
    return MultiFitness::new_or_invalid(o.f, violation);
}

// Gives all n genes the same range through a per-gene table; unit_bounds would not do, since
// MW14's genes reach 1.5.
template <std::size_t K>
Real square(std::uint64_t n, double high) {
    const std::vector<Bound> table(static_cast<std::size_t>(n), Bound{0.0, high});
    return table_bounds(table);
}

// MW8's bands of the unit sphere: the lattice directions with sin²(6 asin(p_K / |p|))
// at most 1/2, scaled to unit length.
template <std::size_t K>
std::vector<Point<K>> mw8_band_points(std::vector<Point<K>> lattice) {
    std::vector<Point<K>> kept;
    for (const Point<K>& p : lattice) {
        double r2 = -0.0;
        for (double v : p) r2 += v * v;
        const double r = std::sqrt(r2);
        const double s = math::sin(6.0 * math::asin(clamp_signed_unit(p[K - 1] / r)));
        // Written as a negated ≤ so that a NaN, as from a zero vector, is dropped too. The small
        // excess over 0.5 keeps directions on a band's edge whose sine rounds upwards. A direction
        // at 45 degrees gives 6·π/4, a squared sine of 1, and is dropped.
        if (!(s * s <= 0.500000000001)) continue;
        Point<K> q = p;
        for (double& v : q) v = v / r;
        kept.push_back(q);
    }
    return kept;
}

// c^(K-1), or nothing when it overflows.
std::optional<std::uint64_t> grid_size(std::uint64_t c, std::size_t dims) {
    std::uint64_t total = 1;
    for (std::size_t i = 0; i < dims; ++i) {
        // On overflow the builtin stores a wrapped product in total, so the function has to return
        // before it is used again.
        if (__builtin_mul_overflow(total, c, &total)) return std::nullopt;
    }
    return total;
}

// Builds a full grid over the first K-1 objectives and computes the last from it, as mw14 does
// with g = 1. The grid is never trimmed, so more points than asked can come back: K = 3 with 10
// points needs c = 4 values per axis and returns 16.
template <std::size_t K>
std::vector<Point<K>> mw14_front(std::uint64_t points) {
    if (points == 0) return {};
    constexpr std::size_t dims = K - 1;
    std::uint64_t c = 1;
    for (;;) {
        const auto size = grid_size(c, dims);
        if (!size || *size >= points) break;
        // Steps to c + 1 only when that grid's size fits in 64 bits, which is why the later
        // dereference of grid_size(c, dims) always finds a value.
        const auto next = grid_size(c + 1, dims);
        if (!next) break;
        ++c;
    }
    // Lengths of the two stretches each axis is sampled on, [0, left] and the last part of the
    // axis up to 1.5, and their sum.
    constexpr double left = 0.7313522974897325, right = 0.1703660912597742, total = 0.9017183887495068;
    std::vector<double> values;
    if (c == 1) {
        values.push_back(0.0);
    } else {
        // Shares the c values in proportion to the lengths, with at least one for each stretch.
        // For c = 10 the share 8.11 gives d = 8 and m = 2; for c = 2 the share 1.62 rounds to 2
        // and is cut to 1.
        auto d = static_cast<std::uint64_t>(std::round((static_cast<double>(c) * left) / total));
        if (d == 0) d = 1;
        d = std::min(d, c - 1);
        const std::uint64_t m = c - d;
        // Includes both ends of the left stretch; a single value sits at 0, which avoids 0/0.
        for (std::uint64_t i = 0; i < d; ++i)
            values.push_back(d == 1 ? 0.0 : (static_cast<double>(i) / static_cast<double>(d - 1)) * left);
        // Counts back from 1.5, which is included, while the stretch's lower end is left out: m =
        // 2 gives about 1.4148 and 1.5.
        for (std::uint64_t j = 0; j < m; ++j)
            values.push_back(1.5 - (static_cast<double>(m - 1 - j) * right) / static_cast<double>(m));
    }
    const std::uint64_t count = *grid_size(c, dims);
    std::vector<Point<K>> out;
    out.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        Point<K> p{};
        std::uint64_t rest = i;
        // Reads i as a number of K-1 digits in base c, last axis fastest: with c = 4 and two axes,
        // i = 6 picks values[1] and values[2].
        for (std::size_t k = dims; k-- > 0;) {
            p[k] = values[static_cast<std::size_t>(rest % c)];
            rest /= c;
        }
        double u = -0.0;
        for (std::size_t k = 0; k < dims; ++k) u += mw14_u(p[k]);
        p[K - 1] = u / static_cast<double>(dims);
        out.push_back(p);
    }
    return out;
}

}  // namespace

// Defines the members that differ only in name, upper bound and outcome function. evaluate and
// constraints both call require_genes before the outcome function, because that function indexes
// the first K-1 genes unchecked. constraints hands out c as it stands, as one inequality and no
// equality.
#define QUORLANE_MW_SCALABLE_COMMON(Type, text, high, outcome)                                       \
    template <std::size_t K>                                                                          \
    Type<K> Type<K>::create(std::uint64_t variables) {                                                \
        return Type(mw::check_variables(text, variables, K));                                         \
    }                                                                                                 \
    template <std::size_t K>                                                                          \
    std::string_view Type<K>::name() const {                                                          \
        return text;                                                                                  \
    }                                                                                                 \
    template <std::size_t K>                                                                          \
    Real Type<K>::bounds() const {                                                                    \
        return square<K>(variables_, high);                                                           \
    }                                                                                                 \
    template <std::size_t K>                                                                          \
    std::string_view Type<K>::reference() const {                                                     \
        return mw::reference;                                                                          \
    }                                                                                                 \
    template <std::size_t K>                                                                          \
    std::optional<std::string_view> Type<K>::reference_url() const {                                  \
        return mw::url;                                                                                \
    }                                                                                                 \
    template <std::size_t K>                                                                          \
    MultiFitness Type<K>::evaluate(std::span<const double> x) const {                              \
        require_genes(text, K - 1, x.size());                                                         \
        return checked_outcome<K>(outcome<K>(x));                                                     \
    }                                                                                                 \
    template <std::size_t K>                                                                          \
    ConstraintValues Type<K>::constraints(std::span<const double> x) const {                          \
        require_genes(text, K - 1, x.size());                                                         \
        return {{outcome<K>(x).c}, {}};                                                               \
    }
QUORLANE_MW_SCALABLE_COMMON(Mw4, "MW4", 1.0, mw4)
QUORLANE_MW_SCALABLE_COMMON(Mw8, "MW8", 1.0, mw8)
QUORLANE_MW_SCALABLE_COMMON(Mw14, "MW14", 1.5, mw14)
#undef QUORLANE_MW_SCALABLE_COMMON

template <std::size_t K>
std::optional<Point<K>> Mw4<K>::ideal_point() const {
    return filled<K>(0.0);
}
template <std::size_t K>
std::optional<Point<K>> Mw4<K>::nadir_point() const {
    return filled<K>(1.0);
}
template <std::size_t K>
std::optional<Point<K>> Mw8<K>::ideal_point() const {
    return filled<K>(0.0);
}
template <std::size_t K>
std::optional<Point<K>> Mw8<K>::nadir_point() const {
    return filled<K>(1.0);
}
template <std::size_t K>
std::optional<Point<K>> Mw14<K>::ideal_point() const {
    Point<K> p = filled<K>(0.0);
    // The value of u at t = 1.5, about 0.023; the sine's argument is 1.1π·1.5². The mean over
    // equal genes is the same number for any K.
    p[K - 1] = (6.0 - math::exp(1.5)) - 1.5 * math::sin(7.775441817634739);
    return p;
}
template <std::size_t K>
std::optional<Point<K>> Mw14<K>::nadir_point() const {
    Point<K> p = filled<K>(1.5);
    p[K - 1] = (6.0 - math::exp(0.0)) - 1.5 * math::sin(0.0);
    return p;
}

template <std::size_t K>
std::optional<std::vector<Point<K>>> Mw4<K>::optimal_front(std::uint64_t points) const {
    // An empty list rather than nullopt: the front exists, but no points were asked for.
    if (points == 0) return std::vector<Point<K>>{};
    if constexpr (K == 2) {
        // Keeps m at 1 or more so the divisions below are defined. One point gives (0, 1), two add
        // (1, 0), and three use m = 2 with the middle point (0.5, 0.5).
        const std::uint64_t m = points >= 3 ? points - 1 : 1;
        const std::uint64_t count = std::min(points, m + 1);
        std::vector<Point2> out;
        out.reserve(static_cast<std::size_t>(count));
        const double md = static_cast<double>(m);
        for (std::uint64_t i = 0; i < count; ++i)
            out.push_back({static_cast<double>(i) / md, static_cast<double>(m - i) / md});
        return out;
    } else {
        return simplex_points<K>(points);
    }
}

template <std::size_t K>
std::optional<std::vector<Point<K>>> Mw8<K>::optimal_front(std::uint64_t points) const {
    if (points == 0) return std::vector<Point<K>>{};
    if constexpr (K == 2) {
        const auto arc = [](double low, double high) {
            // Captures the limits by value, since the returned function outlives the call to arc.
            return [low, high](double t) {
                const double theta = (high - low) * t + low;
                return Point2{math::cos(theta), math::sin(theta)};
            };
        };
        // The angles within π/24 of 0, π/6, π/3 and π/2, where sin²(6 theta) is at most 1/2. Gaps
        // separate the arcs, so each one includes its end.
        const FrontPiece pieces[] = {
            {arc(0.0, 0.1308996938995747), true},
            {arc(0.39269908169872414, 0.6544984694978736), true},
            {arc(0.916297857297023, 1.1780972450961724), true},
            {arc(1.4398966328953218, 1.5707963267948966), true},
        };
        return sample_pieces(pieces, points);
    } else {
        // The lattice grows until enough directions fall in the bands, within the capped
        // loop's limits.
        return cdtlz::lattice_front<K>(points, mw8_band_points<K>);
    }
}

template <std::size_t K>
std::optional<std::vector<Point<K>>> Mw14<K>::optimal_front(std::uint64_t points) const {
    return mw14_front<K>(points);
}

// The member definitions live in this source file, so other files can link only against the sizes
// instantiated here; 2 to 6 is also the range MultiProblem accepts.
#define QUORLANE_MW_SCALABLE_INSTANTIATE(K) \
    template class Mw4<K>;                  \
    template class Mw8<K>;                  \
    template class Mw14<K>;
QUORLANE_MW_SCALABLE_INSTANTIATE(2)
QUORLANE_MW_SCALABLE_INSTANTIATE(3)
QUORLANE_MW_SCALABLE_INSTANTIATE(4)
QUORLANE_MW_SCALABLE_INSTANTIATE(5)
QUORLANE_MW_SCALABLE_INSTANTIATE(6)
#undef QUORLANE_MW_SCALABLE_INSTANTIATE

}  // namespace quorlane::multi::problems
