// The samples of the WFG fronts. On the front every distance value is 0, so f_m = 2m h_m
// with the problem's shape; two-objective curves are spread by arc length, the lattice
// samplers solve for the position whose shape vector points along each lattice point.

#include <array>
#include <cmath>
#include <utility>

#include "internal_failure.hpp"
#include "math/portable.hpp"
#include "multi/lattice/das_dennis.hpp"
#include "multi/problems/cdtlz.hpp"
#include "multi/problems/constants.hpp"
#include "multi/problems/dtlz.hpp"
#include "multi/problems/wfg.hpp"

namespace quorlane::multi::problems::wfg {

namespace {

using constants::pi;
constexpr std::size_t chords = 2000;
// Lifts every lattice coordinate off 0, so that no ratio of the solver divides by zero.
constexpr double direction_lift = 1e-30;

struct TableEntry {
    double x;
    double length;
};

// Runs from the last entry's length to the point of each target, the cursor only moving
// forward: the targets rise with i.
std::vector<Point2> arc_length_resample(std::uint64_t n, const std::vector<TableEntry>& table, double total,
                                        double x_last, CurvePoint point) {
    std::vector<Point2> out;
    out.reserve(static_cast<std::size_t>(n));
    std::size_t k = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        double x;
        if (i > 0 && i == n - 1) {
            x = x_last;
        } else {
            const double r = n >= 2 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
            const double s = r * total;
            while (s > table[k].length) {
                ++k;
                QUORLANE_ENSURE(k < table.size(), "an arc-length target lies on the curve");
            }
            x = table[k].x;
            if (k > 0 && s != table[k].length) {
                const TableEntry& a = table[k - 1];
                x = ((s - a.length) * (table[k].x - a.x)) / (table[k].length - a.length) + a.x;
            }
        }
        out.push_back(point(x));
    }
    return out;
}

// 2 sin^2(((1 - x) pi) / 4) = 1 - sin(x pi / 2), without its cancellation near x = 1.
double one_minus_sine(double x) {
    const double s = math::sin(((1.0 - x) * pi) * 0.25);
    return (s + s) * s;
}

// The x in [0, 1] with (1 - cos(x pi / 2)) / (1 - sin(x pi / 2)) = r, through the tangent
// of the half angle; 1.2732395447351628 is 4 / pi.
double convex_ratio_root(double r) {
    const double x = math::atan(1.0 / (1.0 / std::sqrt(r * 0.5) + 1.0)) * 1.2732395447351628;
    return x < 1.0 ? x : 1.0;
}

// The positions x_2 .. x_{M-1} that match the ratios h_j / h_{j+1} = w_j / w_{j+1} for
// j = 1 .. M - 2; x[0] is left for the bisection.
template <std::size_t M>
Point<M> closed_forms(const Point<M>& w) {
    Point<M> x{};
    x[M - 2] = convex_ratio_root(w[0] / w[1]);
    for (std::size_t j = 2; j + 1 < M; ++j) x[M - 1 - j] = convex_ratio_root(w[j - 1] / (one_minus_sine(x[M - j]) * w[j]));
    return x;
}

// Bisection of x_1 on [lo, hi] from v, moving lo while the last shape still outweighs
// the convex one; stops when the midpoint no longer lies strictly inside.
template <class Last>
double bisect_front(double lo, double hi, double v, double sigma2, double w_last, double w_before, const Last& last) {
    const auto a_of = [&](double t) {
        const double s = math::sin((t * pi) * 0.25);
        return (((s + s) * s) * sigma2) * w_last;
    };
    while (lo < v && v < hi) {
        if (last(v) * w_before > a_of(v)) lo = v;
        else hi = v;
        v = (hi - lo) * 0.5 + lo;
    }
    return hi;
}

// WFG1's last shape in a form that stays accurate near x = 1: (u - sin u) / (10 pi) with
// u = 10 pi (1 - x), from its series for small u; 188.49555921538757 is 60 pi.
double mixed_near_one(double v) {
    const double y = 1.0 - v;
    const double u = y * 31.41592653589793;
    if (u < 0.01) {
        const double q = u * u;
        return ((q * q) / 840.0 + (q / -20.0 + 1.0)) * ((q * u) / 188.49555921538757);
    }
    return y + math::sin(u) / -31.41592653589793;
}

double disc_clamped(double v) {
    const double q = math::pow(v, 1.0);
    const double e = math::cos((q * 5.0) * pi);
    return clamp(1.0 - (q * e) * e);
}

template <std::size_t M>
Point<M> lifted(Point<M> w) {
    for (double& v : w) v = v + direction_lift;
    return w;
}

template <std::size_t M>
std::vector<Point<M>> lattice(std::uint64_t h) {
    std::vector<Point<M>> out;
    out.reserve(static_cast<std::size_t>(lattice_size<M>(h)));
    pareto::das_dennis_points<M>(h, out);
    return out;
}

}  // namespace

Point2 wfg1_curve_point(double x) { return wfg1_shape<2>(Point2{x, 0.0}, false); }
Point2 wfg2_curve_point(double x) { return wfg2_shape<2>(Point2{x, 0.0}, false); }

std::vector<Point2> curve_front(std::uint64_t n, std::span<const Interval> intervals, CurvePoint point) {
    if (n == 0 || intervals.empty()) return {};
    // The first entry of an interval repeats the running length, so a gap adds none.
    std::vector<TableEntry> table;
    table.reserve(intervals.size() * (chords + 1));
    double length = 0.0;
    for (const auto& [a, b] : intervals) {
        table.push_back({a, length});
        Point2 q = point(a);
        for (std::size_t j = 1; j <= chords; ++j) {
            const double x = (static_cast<double>(j) * (b - a)) / static_cast<double>(chords) + a;
            const Point2 r = point(x);
            length = length + math::hypot(r[0] - q[0], r[1] - q[1]);
            table.push_back({x, length});
            q = r;
        }
    }
    return arc_length_resample(n, table, length, intervals.back().second, point);
}

std::vector<Point2> wfg1_front_2d(std::uint64_t n) {
    constexpr std::array<Interval, 1> whole = {Interval{0.0, 1.0}};
    return curve_front(n, whole, wfg1_curve_point);
}

std::vector<double> disc_minima(int first, int last) {
    std::vector<double> out;
    for (int k = first; k < last; ++k) {
        double lo = static_cast<double>(k) / 5.0;
        double hi = lo + 0.1;
        double v = (hi - lo) * 0.5 + lo;
        // g = 10 pi x sin(5 pi x) - cos(5 pi x) is 0 where x cos^2(5 pi x) peaks; its sign
        // is flipped for odd k so that it rises through the bracket.
        while (!(lo >= v || v >= hi)) {
            const double a = v * 15.707963267948966;
            double g = (v * 31.41592653589793) * math::sin(a) - math::cos(a);
            if (k % 2 != 0) g = -g;
            if (g < 0.0) lo = v;
            else hi = v;
            v = (hi - lo) * 0.5 + lo;
        }
        out.push_back(hi);
    }
    return out;
}

std::vector<Interval> disc_pieces() {
    std::vector<double> minima = disc_minima(0, 5);
    minima.push_back(1.0);
    std::vector<Interval> pieces;
    pieces.push_back({0.0, minima[0]});
    for (std::size_t i = 1; i <= 5; ++i) {
        // From the top of the hump before minimum i, find where the disc value has come
        // down to the level of the previous minimum: the points before it are dominated.
        double lo = static_cast<double>(2 * i - 1) / 10.0;
        double hi = minima[i];
        double v = (hi - lo) * 0.5 + lo;
        if (lo < v && v < hi) {
            const double level = disc_clamped(minima[i - 1]);
            do {
                if (disc_clamped(v) > level) lo = v;
                else hi = v;
                v = (hi - lo) * 0.5 + lo;
            } while (!(lo >= v || v >= hi));
        }
        pieces.push_back({hi, minima[i]});
    }
    return pieces;
}

template <std::size_t M>
Point<M> wfg1_front_position(const Point<M>& w) {
    Point<M> x = closed_forms<M>(w);
    const double sigma2 = one_minus_sine(x[1]);
    x[0] = bisect_front(0.0, 1.0, 0.5, sigma2, w[M - 1], w[M - 2], mixed_near_one);
    x[M - 1] = 0.0;
    return x;
}

template <std::size_t M>
std::optional<Point<M>> wfg2_front_position(const Point<M>& w, std::span<const Interval> pieces) {
    Point<M> x = closed_forms<M>(w);
    const double sigma2 = one_minus_sine(x[1]);
    const auto a_of = [&](double t) {
        const double s = math::sin((t * pi) * 0.25);
        return (((s + s) * s) * sigma2) * w[M - 1];
    };
    const auto b_of = [&](double t) { return disc_clamped(t) * w[M - 2]; };
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const auto [a, b] = pieces[p];
        if (!(a_of(b) - b_of(b) >= 0.0)) continue;
        // The direction points into the gap before this piece.
        if (p > 0 && !(b_of(a) > a_of(a))) return std::nullopt;
        x[0] = bisect_front(a, b, (b - a) * 0.5 + a, sigma2, w[M - 1], w[M - 2], disc_clamped);
        x[M - 1] = 0.0;
        return x;
    }
    return std::nullopt;
}

template <std::size_t M>
std::vector<Point<M>> wfg1_lattice_front(std::uint64_t n) {
    std::vector<Point<M>> points;
    if (n == 0) return points;
    points = lattice<M>(lattice_divisions<M>(n));
    for (auto& p : points) p = wfg1_shape<M>(wfg1_front_position<M>(lifted<M>(p)), false);
    return points;
}

template <std::size_t M>
std::vector<Point<M>> wfg2_lattice_front(std::uint64_t n, std::uint64_t lattice_limit, std::uint64_t mapped_limit) {
    const std::vector<Interval> pieces = disc_pieces();
    // Directions into gaps are dropped; the capped lattice loop refines H until n remain.
    const cdtlz::LatticeMap<M> map = [&pieces](std::vector<Point<M>> lattice_points) {
        std::vector<Point<M>> kept;
        kept.reserve(lattice_points.size());
        for (const auto& w : lattice_points) {
            if (auto t = wfg2_front_position<M>(lifted<M>(w), pieces)) kept.push_back(wfg2_shape<M>(*t, false));
        }
        return kept;
    };
    return cdtlz::lattice_front<M>(n, map, lattice_limit, mapped_limit);
}

std::vector<Point2> wfg3_front(std::uint64_t n) {
    std::vector<Point2> out;
    if (n == 0) return out;
    if (n == 1) return {Point2{0.0, 4.0}};
    out.reserve(static_cast<std::size_t>(n));
    for (std::uint64_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(n - 1);
        out.push_back({2.0 * t, 4.0 * (1.0 - t)});
    }
    return out;
}

#define QUORLANE_WFG_LATTICE_INSTANTIATE(M)                                                                   \
    template Point<M> wfg1_front_position<M>(const Point<M>&);                                                \
    template std::optional<Point<M>> wfg2_front_position<M>(const Point<M>&, std::span<const Interval>);      \
    template std::vector<Point<M>> wfg1_lattice_front<M>(std::uint64_t);                                      \
    template std::vector<Point<M>> wfg2_lattice_front<M>(std::uint64_t, std::uint64_t, std::uint64_t);
QUORLANE_WFG_LATTICE_INSTANTIATE(3)
QUORLANE_WFG_LATTICE_INSTANTIATE(4)
QUORLANE_WFG_LATTICE_INSTANTIATE(5)
QUORLANE_WFG_LATTICE_INSTANTIATE(6)
#undef QUORLANE_WFG_LATTICE_INSTANTIATE

}  // namespace quorlane::multi::problems::wfg
