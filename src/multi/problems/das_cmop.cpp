/*
 * Evaluates the DAS-CMOP problems and computes their fronts for a chosen difficulty. Evaluation
 * adds a distance value g to each objective of a base shape, then tests position stripes, a band
 * on g, and ellipses or spheres to stay out of. The front code reverses this: for a position
 * allowed by the stripes it looks for the smallest shift s, playing the part of g, that satisfies
 * everything. Dense fronts are cached per member and difficulty; samplers and the ideal and nadir
 * points read them. The constraint functions serve both sides, so front points pass the same tests
 * as evaluated solutions.
 */
#include "multi/problems/das_cmop.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <future>
#include <limits>
#include <list>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "fitness.hpp"
#include "float_text.hpp"
#include "internal_failure.hpp"
#include "math/portable.hpp"
#include "multi/lattice/das_dennis.hpp"
#include "multi/problems/constants.hpp"
#include "multi/problems/resample.hpp"

namespace quorlane::multi::problems {

namespace das_cmop {
namespace {

using constants::twenty_pi;
using constants::half_pi;
constexpr double five_pi = 15.707963267948966;
// Minus a quarter turn, which puts one ellipse axis along the diagonal f1 = f2. front_point_2d()
// depends on this: it divides by sqrt2 instead of using the angle.
constexpr double theta = -0.7853981633974483;
constexpr double inv_sqrt3 = 0.5773502691896258;
using constants::sqrt2;
// The stripe sine has ten periods on [0, 1], so this gives 2000 steps per period.
constexpr std::uint64_t grid_steps = 20000;

struct Ellipse {
    double p, q;
};
constexpr std::array<Ellipse, 9> ellipses = {
    {{0, 1.5}, {1, 0.5}, {0, 2.5}, {1, 1.5}, {2, 0.5}, {0, 3.5}, {1, 2.5}, {2, 1.5}, {3, 0.5}}};
constexpr std::array<Point3, 4> spheres = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {inv_sqrt3, inv_sqrt3, inv_sqrt3}}};

// The sine or cosine of a position must reach this level. Diversity 0 gives -1, which admits all
// positions; 0.5 gives 0, about half of them; 1 gives 1, the crests alone.
double stripe_bound(const Difficulty& d) { return (d.diversity + d.diversity) - 1.0; }

// At or below zero when g lies in the band from 0.5 to 0.5 - ln(zeta). For zeta = 0.5 the top is
// about 1.193, and g = 0.8 gives 0.393 * -0.3 = -0.118, which is met. The ends are separate cases:
// zeta = 0 would take the logarithm of zero, and zeta = 1 would shrink the band to one point, so
// it gets a half-width of 0.0001.
double band_value(double zeta, double g) {
    if (zeta == 0.0) return -g;
    if (zeta == 1.0) return std::abs(g - 0.5) - 0.0001;
    return ((0.5 - math::log(zeta)) - g) * (-(g - 0.5));
}

struct Band {
    double low, high;
};
// The band of band_value() as an interval, case by case. The two must change together, or the
// front search would start from shifts that the constraint rejects.
Band band_of(double zeta) {
    if (zeta == 0.0) return {0.0, std::numeric_limits<double>::infinity()};
    if (zeta == 1.0) return {0.4999, 0.5001};
    return {0.5, 0.5 - math::log(zeta)};
}

// Raises s past every open interval that holds it; the intervals are few, and each can
// move s at most once because s only grows.
double escape(double s, std::span<const std::pair<double, double>> intervals) {
    for (bool moved = true; moved;) {
        moved = false;
        for (const auto& [low, high] : intervals) {
            if (low < s && s < high) {
                s = high;
                moved = true;
                // The scan restarts because the new s may lie in an interval already passed. From
                // s = 0.5 with (0.4, 0.9) and (0.8, 1.2), s moves to 0.9 and then to 1.2, where it
                // stops because the ends are open.
                break;
            }
        }
    }
    return s;
}

// The relative slack forgives rounding at the top of the band; the caller's constraint test still
// has the last word. An infinite top makes this false for every s.
bool above_band(double s, double high) { return s > high + std::max(std::abs(high), 1.0) * 1e-12; }

// The next larger double; 0 goes to the smallest subnormal.
double step_up(double s) { return std::nextafter(s, std::numeric_limits<double>::infinity()); }

template <std::size_t N>
bool all_met(const std::array<double, N>& values) {
    for (double v : values) {
        // Written as a negation so that a NaN counts as not met.
        if (!(v <= 0.0)) return false;
    }
    return true;
}

// The same arithmetic as the first constraint value, so a position accepted here also passes the
// later check.
bool stripe_met(double eta, double t) { return (eta + eta - 1.0) - math::sin(t * twenty_pi) <= 0.0; }

}  // namespace

Difficulty Difficulty::create(double diversity, double feasibility, double convergence) {
    const std::array<std::pair<std::string_view, double>, 3> levels = {
        {{"diversity", diversity}, {"feasibility", feasibility}, {"convergence", convergence}}};
    for (const auto& [name, level] : levels) {
        // The negated range test also catches NaN, which would pass a plain test for being below 0
        // or above 1.
        if (!(level >= 0.0 && level <= 1.0))
            internal_failure(fmt::format("a difficulty's {} is in [0, 1], not {}", name, float_display(level)));
    }
    return {diversity, feasibility, convergence};
}

Difficulty default_difficulty(int member) { return member <= 3 ? Difficulty{0.0, 0.5, 0.5} : Difficulty{0.5, 0.5, 0.5}; }

// Slot 0 is the stripe, slot 1 the band, and slots 2 to 10 are the ellipses, each met when the
// point is outside or on it. Convergence 0 makes r zero, so the ellipses exclude nothing.
std::array<double, 11> constraint_values_2d(const Difficulty& d, double a, double g, double f1, double f2) {
    std::array<double, 11> c{};
    c[0] = stripe_bound(d) - math::sin(a * twenty_pi);
    c[1] = band_value(d.feasibility, g);
    const double r = d.convergence * 0.5;
    const double s = math::sin(theta), co = math::cos(theta);
    for (std::size_t k = 0; k < ellipses.size(); ++k) {
        const double u = f1 - ellipses[k].p, v = f2 - ellipses[k].q;
        // With theta at minus a quarter turn, A is (u + v) / sqrt2 and B is (v - u) / sqrt2.
        // Adding the same amount to both objectives therefore changes A but not B.
        const double A = u * co - v * s, B = u * s + v * co;
        c[k + 2] = r - ((A * A) / 0.3 + (B * B) / 1.2);
    }
    return c;
}

// Slots 0 and 1 are the stripes of the two positions, slot 2 the band, and slots 3 to 6 the
// spheres. Here r is a true radius and is squared, whereas the ellipses compare with r itself.
std::array<double, 7> constraint_values(const Difficulty& d, double a, double b, double g, const Point3& f) {
    std::array<double, 7> c{};
    c[0] = stripe_bound(d) - math::sin(a * twenty_pi);
    c[1] = stripe_bound(d) - math::cos(b * twenty_pi);
    c[2] = band_value(d.feasibility, g);
    const double r = d.convergence * 0.5;
    const double r2 = r * r;
    for (std::size_t k = 0; k < spheres.size(); ++k) {
        const double d1 = f[0] - spheres[k][0], d2 = f[1] - spheres[k][1], d3 = f[2] - spheres[k][2];
        c[k + 3] = r2 - ((d1 * d1 + d2 * d2) + d3 * d3);
    }
    return c;
}

// These three curves are the objectives at g = 0. They must match the shapes in
// objectives_and_values(), otherwise the computed front would belong to a different problem.
Point2 base_concave(double t) { return {t, 1.0 - t * t}; }
Point2 base_convex(double t) { return {t, 1.0 - std::sqrt(t)}; }
Point2 base_disconnected(double t) { return {t, 1.0 - std::sqrt(t) + std::abs(math::sin(five_pi * t)) * 0.5}; }

std::vector<double> feasible_grid(double diversity) {
    std::vector<double> grid;
    for (std::uint64_t j = 0; j <= grid_steps; ++j) {
        const double t = static_cast<double>(j) / static_cast<double>(grid_steps);
        if (stripe_met(diversity, t)) grid.push_back(t);
    }
    return grid;
}

// Finds the nearest feasible point on the diagonal through base(t). It collects the shifts each
// ellipse forbids, starts at the bottom of the band and climbs past the forbidden intervals. No
// result means that the stripe, the band or the ellipses leave nothing at this position.
std::optional<Point2> front_point_2d(const Difficulty& d, Base2 base, double t) {
    const Point2 b = base(t);
    const Band band = band_of(d.feasibility);
    std::array<std::pair<double, double>, 9> found{};
    std::size_t count = 0;
    const double r = d.convergence * 0.5;
    if (r != 0.0) {
        for (const Ellipse& e : ellipses) {
            const double u0 = b[0] - e.p, v0 = b[1] - e.q;
            const double B = (v0 - u0) / sqrt2;
            // Solves the ellipse for the shift: B is fixed and A grows by s * sqrt2, so the point
            // is inside while (a0 + s * sqrt2)^2 < m. For t = 0 on the concave base, ellipse (0,
            // 1.5) and r = 0.25, m is 0.04375 and the forbidden shifts run from about 0.102 to
            // 0.398. A value of m at or below zero means the diagonal does not enter the ellipse.
            const double m = ((B * B) / -1.2 + r) * 0.3;
            if (m > 0.0) {
                const double a0 = (u0 + v0) / sqrt2;
                const double root = std::sqrt(m);
                found[count++] = {(-root - a0) / sqrt2, (root - a0) / sqrt2};
            }
        }
    }
    double s = escape(band.low, std::span(found.data(), count));
    if (above_band(s, band.high)) return std::nullopt;
    // s usually sits exactly on a boundary, where rounding may leave a constraint a hair above
    // zero. Moving up one double at a time finds the first value that passes the real test, and
    // the cap ends the search where the stripe or another constraint cannot be met.
    for (int tries = 0; tries < 1000; ++tries) {
        const Point2 p = {b[0] + s, b[1] + s};
        if (all_met(constraint_values_2d(d, t, s, p[0], p[1]))) return p;
        s = step_up(s);
    }
    return std::nullopt;
}

// Grid positions alone would stop up to one step short of each stripe's end, so the ends are
// located separately and added before the points are built and filtered.
std::vector<Point2> dense_front_2d(const Difficulty& d, Base2 base) {
    const double eta = d.diversity;
    std::vector<double> positions = feasible_grid(eta);
    // The ends of the feasible stripes, to full precision by bisection.
    const auto boundary = [&](double a, double b) {
        const bool a_ok = stripe_met(eta, a);
        double ok = a_ok ? a : b, bad = a_ok ? b : a;
        // Expects the stripe condition to hold at exactly one of a and b. Halving stops when the
        // midpoint no longer lies strictly between the two, so they are neighbouring doubles, and
        // the returned one meets the condition.
        for (double m = (ok + bad) * 0.5; m > std::min(ok, bad) && m < std::max(ok, bad); m = (ok + bad) * 0.5) {
            if (stripe_met(eta, m)) ok = m;
            else bad = m;
        }
        return ok;
    };
    // start = 0 counts only if the stripe condition holds at 0; otherwise the first entry into a
    // stripe overwrites it before use. With diversity 0.5 the first stripe runs from 0 to about
    // 0.05.
    bool previous = stripe_met(eta, 0.0);
    double previous_t = 0.0, start = 0.0;
    std::vector<double> ends;
    for (std::uint64_t i = 1; i <= grid_steps; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(grid_steps);
        const bool now = stripe_met(eta, t);
        if (previous && !now) {
            ends.push_back(start);
            ends.push_back(boundary(previous_t, t));
        } else if (!previous && now) {
            start = boundary(previous_t, t);
        }
        previous = now;
        previous_t = t;
    }
    // A stripe still open at the last step ends at 1, with no crossing to bisect.
    if (previous) {
        ends.push_back(start);
        ends.push_back(1.0);
    }
    positions.insert(positions.end(), ends.begin(), ends.end());
    std::vector<Point2> points;
    points.reserve(positions.size());
    for (double t : positions) {
        if (auto p = front_point_2d(d, base, t)) points.push_back(*p);
    }
    return nondominated_2d(std::move(points));
}

// Tests the first two values of constraint_values() alone, so keep_front_points() can discard a
// position before the costlier shift search.
bool stripes_allow(const Difficulty& d, double u, double v) {
    const double bound = stripe_bound(d);
    return !(bound > math::sin(twenty_pi * u)) && !(bound > math::cos(twenty_pi * v));
}

// The three objectives add up to 1, a plane triangle; base_spherical() gives the part of the unit
// sphere with non-negative coordinates instead.
Point3 base_linear(double x1, double x2) { return {x2 * x1, x2 * (1.0 - x1), 1.0 - x2}; }

Point3 base_spherical(double x1, double x2) {
    const double a = x1 * half_pi, b = x2 * half_pi;
    return {math::cos(b) * math::cos(a), math::sin(b) * math::cos(a), math::sin(a)};
}

namespace {
// The argument order matters: std::max(0.0, v) returns 0.0 when v is NaN, so NaN becomes 0.
double clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }
}  // namespace

// Recovers the positions that base_linear() would map to f: (0.2, 0.3, 0.5) gives x2 = 0.5 and x1
// = 0.4. At x2 = 0 all x1 lead to the same corner, so 0 is chosen and the division avoided.
std::pair<double, double> inverse_linear(const Point3& f) {
    const double x2 = clamp01(1.0 - f[2]);
    const double x1 = x2 > 0.0 ? clamp01(f[0] / x2) : 0.0;
    return {x1, x2};
}

// Projects f onto the unit sphere, then reads the angles back as fractions of a quarter turn.
// Equal coordinates give x1 of about 0.392 and x2 = 0.5. At the pole, where the first two
// coordinates are zero, x2 has no effect and is set to 0. f must not be the origin, since c
// divides.
std::pair<double, double> inverse_spherical(const Point3& f) {
    const double c = std::sqrt((f[1] * f[1] + f[0] * f[0]) + f[2] * f[2]);
    const double x1 = clamp01(math::asin(clamp01(f[2] / c)) / half_pi);
    const double a = f[0] / c, b = f[1] / c;
    const double x2 = (a > 0.0 || b > 0.0) ? clamp01(math::atan2(b, a) / half_pi) : 0.0;
    return {x1, x2};
}

std::optional<double> front_shift_3d(const Difficulty& d, const Point3& b, double x1, double x2) {
    const Band band = band_of(d.feasibility);
    std::array<std::pair<double, double>, 4> found{};
    std::size_t count = 0;
    const double r = d.convergence * 0.5;
    if (r != 0.0) {
        const double r2 = r * r;
        for (const Point3& p : spheres) {
            const double w1 = b[0] - p[0], w2 = b[1] - p[1], w3 = b[2] - p[2];
            const double u = (w1 + w2) + w3;
            // A quarter of the discriminant of 3 s^2 + 2 u s + |w|^2 - r^2, which is negative
            // while the shifted point is inside the sphere. For a base point at a sphere's centre
            // and r = 0.25 it is 0.1875, and the forbidden shifts run from about -0.144 to 0.144,
            // a distance of 0.25 along the diagonal.
            const double disc = (((w1 * w1 + w2 * w2) + w3 * w3) - r2) * -3.0 + u * u;
            if (disc > 0.0) {
                const double root = std::sqrt(disc);
                found[count++] = {(-u - root) / 3.0, (root - u) / 3.0};
            }
        }
    }
    double s = escape(band.low, std::span(found.data(), count));
    if (above_band(s, band.high)) return std::nullopt;
    for (int tries = 0; tries < 1000; ++tries) {
        if (all_met(constraint_values(d, x1, x2, s, {b[0] + s, b[1] + s, b[2] + s}))) return s;
        s = step_up(s);
    }
    return std::nullopt;
}

// Compacts in place: written never passes i, so a candidate is read before its slot is reused.
// Entries beyond the returned count are leftovers, and the caller must cut them off.
std::size_t keep_front_points(std::span<Point3> candidates, Inverse3 mapping, const Difficulty& d, Base3 point) {
    std::size_t written = 0;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const auto [u, v] = mapping(candidates[i]);
        if (!stripes_allow(d, u, v)) continue;
        // The point is rebuilt from its positions, since a lattice point lies on the plane and not
        // on the spherical base.
        const Point3 f = point(u, v);
        const std::optional<double> s = front_shift_3d(d, f, u, v);
        if (!s) continue;
        candidates[written++] = {f[0] + *s, f[1] + *s, f[2] + *s};
    }
    return written;
}

// The front cache: per member, the fronts of the most recently used difficulties. A
// front being built is stored as a pending future, so concurrent first callers wait
// for the one build instead of repeating it.
namespace {

// Holds bit patterns, so a hit means exactly the same three levels and not merely close ones.
struct Key {
    std::uint64_t levels[3];
    bool operator==(const Key&) const = default;
};

Key key_of(const Difficulty& d) {
    // -0.0 and 0.0 give the same front.
    return {{std::bit_cast<std::uint64_t>(d.diversity + 0.0), std::bit_cast<std::uint64_t>(d.feasibility + 0.0),
             std::bit_cast<std::uint64_t>(d.convergence + 0.0)}};
}

template <class Front>
class Cache {
public:
    template <class Build>
    Front get(const Difficulty& d, Build&& build) {
        const Key key = key_of(d);
        std::promise<Front> promise;
        std::shared_future<Front> future;
        bool builder = false;
        {
            std::lock_guard lock(mutex_);
            auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
            if (it != entries_.end()) {
                entries_.splice(entries_.begin(), entries_, it);  // most recently used first
                future = it->front;
            } else {
                future = promise.get_future().share();
                entries_.push_front({key, future});
                // The evicted entry may still be under construction. Its waiters hold their own
                // copies of the shared future, so they still receive the front.
                if (entries_.size() > cache_capacity) entries_.pop_back();
                builder = true;
            }
        }
        if (builder) {
            try {
                promise.set_value(std::make_shared<const typename Front::element_type>(build()));
                builds_.fetch_add(1, std::memory_order_relaxed);
            } catch (...) {
                {
                    std::lock_guard lock(mutex_);
                    // The failed entry is removed before the exception is published, so callers
                    // already waiting see the error while a later call starts a fresh build.
                    std::erase_if(entries_, [&](const Entry& e) { return e.key == key; });
                }
                promise.set_exception(std::current_exception());
            }
        }
        return future.get();
    }
    std::size_t size() {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }
    std::uint64_t builds() const { return builds_.load(std::memory_order_relaxed); }

private:
    struct Entry {
        Key key;
        std::shared_future<Front> front;
    };
    std::mutex mutex_;
    std::list<Entry> entries_;
    std::atomic<std::uint64_t> builds_{0};
};

Cache<Front2>& cache_2d(int member) {
    static std::array<Cache<Front2>, 6> caches;
    QUORLANE_ENSURE(member >= 1 && member <= 6, "a two-objective DAS-CMOP member");
    return caches[static_cast<std::size_t>(member - 1)];
}

Cache<Front3>& cache_3d(int member) {
    static std::array<Cache<Front3>, 3> caches;
    QUORLANE_ENSURE(member >= 7 && member <= 9, "a three-objective DAS-CMOP member");
    return caches[static_cast<std::size_t>(member - 7)];
}

// Members 1 and 4 share the first shape, 2 and 5 the second, 3 and 6 the third; within a pair only
// the distance function differs.
Base2 base_2d(int member) {
    switch ((member - 1) % 3) {
        case 0: return &base_concave;
        case 1: return &base_convex;
        default: return &base_disconnected;
    }
}

Base3 base_3d(int member) { return member == 7 ? &base_linear : &base_spherical; }
Inverse3 inverse_3d(int member) { return member == 7 ? &inverse_linear : &inverse_spherical; }

}  // namespace

Front2 cached_front_2d(int member, const Difficulty& d) {
    return cache_2d(member).get(d, [&] { return dense_front_2d(d, base_2d(member)); });
}

Front3 cached_front_3d(int member, const Difficulty& d) {
    return cache_3d(member).get(d, [&] {
        // 288 divisions give 289 * 290 / 2 = 41905 lattice points before filtering.
        // sample_front_3d() lists the divisors of this number, so the two must change together.
        return nondominated_3d(lattice_front(d, base_3d(member), inverse_3d(member), 288));
    });
}

namespace {

std::uint64_t lattice_size(std::uint64_t h) { return (h + 1) * (h + 2) / 2; }

// The smallest H >= 1 whose lattice of three objectives holds at least n points.
std::uint64_t least_divisions(std::uint64_t n) {
    using u128 = unsigned __int128;
    const auto holds = [n](std::uint64_t h) { return (u128(h) + 1) * (u128(h) + 2) / 2 >= n; };
    // The root of 2n is a near guess that the two loops correct. For n = 10 it gives 4; three
    // divisions already hold 4 * 5 / 2 = 10 points, so the answer is 3. The 128-bit product keeps
    // the test exact for large n.
    auto h = static_cast<std::uint64_t>(std::sqrt(2.0 * static_cast<double>(n)));
    while (h > 1 && holds(h - 1)) --h;
    while (!holds(h)) ++h;
    return std::max<std::uint64_t>(h, 1);
}

}  // namespace

std::vector<Point3> lattice_front(const Difficulty& d, Base3 base, Inverse3 inverse, std::uint64_t h) {
    std::vector<Point3> points;
    if (h == 0) return points;
    points.reserve(static_cast<std::size_t>(lattice_size(h)));
    pareto::das_dennis_points<3>(h, points);
    points.resize(keep_front_points(points, inverse, d, base));
    return points;
}

// Exact equality works because the targets were copied from the same points. One point can be
// listed for several targets; nondominated_3d() removes the repeats.
std::vector<Point3> extreme_points(std::span<const Point3> dense, const Point3& minima, const Point3& maxima) {
    std::vector<Point3> out;
    for (std::size_t j = 0; j < 3; ++j) {
        for (const double target : {minima[j], maxima[j]}) {
            auto it = std::find_if(dense.begin(), dense.end(), [&](const Point3& p) { return p[j] == target; });
            if (it != dense.end()) out.push_back(*it);
        }
    }
    return out;
}

// Tries ever finer lattices until at least n points survive and returns that result whole, so it
// can hold more than n. If a limit is reached first, the caller gets the largest set found, which
// may be smaller than n.
std::vector<Point3> sample_front_3d(int member, const Difficulty& d, std::uint64_t n, std::uint64_t lattice_limit,
                                    std::uint64_t mapped_limit) {
    const Front3 dense = cached_front_3d(member, d);
    if (n == 0 || dense->empty()) return {};
    Point3 minima, maxima;
    minima.fill(std::numeric_limits<double>::infinity());
    maxima.fill(-std::numeric_limits<double>::infinity());
    for (const Point3& p : *dense) {
        for (std::size_t j = 0; j < 3; ++j) {
            if (p[j] < minima[j]) minima[j] = p[j];
            if (p[j] > maxima[j]) maxima[j] = p[j];
        }
    }
    const std::vector<Point3> extremes = extreme_points(*dense, minima, maxima);
    const std::uint64_t least = least_divisions(n);
    std::vector<std::uint64_t> candidates;
    for (std::uint64_t h : {1, 2, 3, 4, 6, 8, 9, 12, 16, 18, 24, 32, 36, 48, 72, 96, 144, 288}) {
        if (h >= least) candidates.push_back(h);
    }
    std::vector<Point3> best;
    std::uint64_t mapped = 0;
    // The divisors of 288 first (sub-lattices of the dense front), then its multiples;
    // the lattice size bounds the walk where no lattice reaches n points.
    for (std::uint64_t k = 0;; ++k) {
        std::uint64_t h = 0;
        if (k < candidates.size()) {
            h = candidates[k];
        } else {
            // Multiples start at 2 because 288 itself is in the list. For n = 100000 the least
            // lattice has 446 divisions, the list is empty, and the walk begins at 576.
            const std::uint64_t first = std::max<std::uint64_t>(2, (least + 287) / 288);
            h = (first + (k - candidates.size())) * 288;
        }
        if (h > 6000 || lattice_size(h) > lattice_limit) return best;
        mapped += lattice_size(h);
        std::vector<Point3> points = lattice_front(d, base_3d(member), inverse_3d(member), h);
        // Coarse lattices can miss the ends of the front, so the dense front's extreme points join
        // the candidates.
        points.insert(points.end(), extremes.begin(), extremes.end());
        std::vector<Point3> result = nondominated_3d(std::move(points));
        if (result.size() >= n) return result;
        if (result.size() > best.size()) best = std::move(result);
        // Checked after the lattice has been used, so the total may overshoot the limit by that
        // last one.
        if (mapped >= mapped_limit) return best;
    }
}

std::size_t cached_count(int member) { return member <= 6 ? cache_2d(member).size() : cache_3d(member).size(); }
std::uint64_t build_count(int member) { return member <= 6 ? cache_2d(member).builds() : cache_3d(member).builds(); }

}  // namespace das_cmop

std::vector<Point<3>> nondominated_3d(std::vector<Point<3>> points) {
    using fitness_detail::total_order_key;
    // After this sort a point can be dominated, or repeated, only by an earlier one, so a single
    // pass is enough.
    std::stable_sort(points.begin(), points.end(), [](const Point<3>& a, const Point<3>& b) {
        for (std::size_t j = 0; j < 3; ++j) {
            const auto ka = total_order_key(a[j]), kb = total_order_key(b[j]);
            if (ka != kb) return ka < kb;
        }
        return false;
    });
    // f2 (by its total-order key) to f3; f3 falls strictly as f2 rises.
    std::map<std::int64_t, double> stairs;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point<3> q = points[i];
        const std::int64_t key = total_order_key(q[1]);
        // The step at or just before q's f2 has the least f3 of all steps up to there. If that is
        // no larger than q's f3, q is dominated or a duplicate: after (0, 0, 1) and (1, 1, 0), the
        // point (2, 1, 0.5) finds f3 = 0 and is dropped.
        auto it = stairs.upper_bound(key);
        if (it != stairs.begin() && std::prev(it)->second <= q[2]) continue;
        // Steps with f2 and f3 both no smaller than q's can no longer decide anything. Removing
        // them keeps f3 strictly falling, which the lookup above relies on.
        for (it = stairs.lower_bound(key); it != stairs.end() && it->second >= q[2];) it = stairs.erase(it);
        stairs[key] = q[2];
        points[kept++] = q;
    }
    points.resize(kept);
    return points;
}

namespace {

using das_cmop::Difficulty;
using das_cmop::Point3;
using constants::half_pi;
using constants::quarter_pi;
using constants::twenty_pi;
constexpr double five_pi = 15.707963267948966;

constexpr std::array<std::string_view, 9> names = {"DAS-CMOP1", "DAS-CMOP2", "DAS-CMOP3", "DAS-CMOP4", "DAS-CMOP5",
                                                   "DAS-CMOP6", "DAS-CMOP7", "DAS-CMOP8", "DAS-CMOP9"};

// sin(pi x1 / 2) for every distance gene.
double g_s(std::span<const double> x) {
    const double s = math::sin(x[0] * half_pi);
    double g = 0.0;
    for (std::size_t i = 1; i < x.size(); ++i) g += (x[i] - s) * (x[i] - s);
    return g;
}

// Rastrigin-like terms from gene `first` on, plus their count.
double g_r(std::span<const double> x, std::size_t first) {
    // Covers the case without distance genes, and keeps the unsigned subtraction below from
    // wrapping.
    if (x.size() <= first) return 0.0;
    double sum = 0.0;
    for (std::size_t i = first; i < x.size(); ++i) {
        const double y = x[i] - 0.5;
        // A term is at least -1, reached at x = 0.5, so adding the count makes the minimum 0. A
        // gene at 0.55 contributes 0.0025 + 1, and with its count 2.0025.
        sum += y * y - math::cos(y * twenty_pi);
    }
    return sum + static_cast<double>(x.size() - first);
}

double g_c(std::span<const double> x) {
    const double n = static_cast<double>(x.size());
    double g = 0.0;
    for (std::size_t i = 2; i < x.size(); ++i) {
        // i counts from zero, so i + 1 is the gene's position; the target also depends on both
        // position genes.
        const double c = math::cos(((static_cast<double>(i + 1) * quarter_pi) * (x[0] + x[1])) / n);
        g += (x[i] - c) * (x[i] - c);
    }
    return g;
}

template <std::size_t N>
double violation_of(const std::array<double, N>& values) {
    // Negative zero is the exact identity of addition, and a solution without violations returns
    // it; it compares equal to 0.
    double sum = -0.0;
    for (double v : values) {
        // NaN fails v > 0 and would vanish from the sum, so it is added on purpose and makes the
        // whole violation NaN.
        if (v != v) sum += v;
        else if (v > 0.0) sum += v;
    }
    return sum;
}

template <std::size_t K>
Point<K> minima_of(std::span<const Point<K>> front, bool largest) {
    // The infinities are replaced by the first comparable value. An empty front returns them
    // unchanged, positive for minima and negative for maxima.
    Point<K> out = filled<K>(largest ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
    for (const Point<K>& p : front) {
        for (std::size_t j = 0; j < K; ++j) {
            if (p[j] != p[j]) continue;
            if (largest ? p[j] > out[j] : p[j] < out[j]) out[j] = p[j];
        }
    }
    return out;
}

}  // namespace

template <int Member>
DasCmop<Member> DasCmop<Member>::create(std::uint64_t variables, std::optional<Difficulty> difficulty) {
    if (variables < minimum_variables)
        internal_failure(fmt::format("{} needs at least {} variables", names[Member - 1], minimum_variables));
    // A supplied difficulty goes through the range check again, since the struct can be filled
    // without it.
    const Difficulty d = difficulty ? Difficulty::create(difficulty->diversity, difficulty->feasibility,
                                                         difficulty->convergence)
                                    : das_cmop::default_difficulty(Member);
    return DasCmop(variables, d);
}

template <int Member>
std::string_view DasCmop<Member>::name() const {
    return names[Member - 1];
}

template <int Member>
Real DasCmop<Member>::bounds() const {
    return unit_bounds(variables_);
}

template <int Member>
auto DasCmop<Member>::objectives_and_values(std::span<const double> x) const
    -> std::pair<Point<K>, std::array<double, K == 2 ? 11 : 7>> {
    require_genes(name(), K - 1, x.size());
    const double x1 = x[0];
    if constexpr (K == 2) {
        const double g = Member <= 3 ? g_s(x) : g_r(x, 1);
        double shape = 0.0;
        if constexpr (Member == 1 || Member == 4) shape = 1.0 - x1 * x1;
        else if constexpr (Member == 2 || Member == 5) shape = 1.0 - std::sqrt(x1);
        else shape = std::abs(math::sin(five_pi * x1)) * 0.5 + (1.0 - std::sqrt(x1));
        // g moves the point along the diagonal from its base position. front_point_2d() and
        // front_shift_3d() use the same picture with s in place of g.
        const Point2 f = {x1 + g, shape + g};
        return {f, das_cmop::constraint_values_2d(difficulty_, x1, g, f[0], f[1])};
    } else {
        const double x2 = x[1];
        const double g = Member == 9 ? g_c(x) : g_r(x, 2);
        Point3 f;
        if constexpr (Member == 7) {
            f = {x2 * x1 + g, (1.0 - x1) * x2 + g, (1.0 - x2) + g};
        } else {
            const double a = x1 * half_pi, b = x2 * half_pi;
            f = {math::cos(b) * math::cos(a) + g, math::sin(b) * math::cos(a) + g, math::sin(a) + g};
        }
        return {f, das_cmop::constraint_values(difficulty_, x1, x2, g, f)};
    }
}

template <int Member>
MultiFitness DasCmop<Member>::evaluate(std::span<const double> x) const {
    const auto [f, values] = objectives_and_values(x);
    return MultiFitness::new_or_invalid(f, violation_of(values));
}

template <int Member>
ConstraintValues DasCmop<Member>::constraints(std::span<const double> x) const {
    const auto values = objectives_and_values(x).second;
    return {std::vector<double>(values.begin(), values.end()), {}};
}

template <int Member>
std::optional<std::vector<Point<DasCmop<Member>::K>>> DasCmop<Member>::optimal_front(std::uint64_t points) const {
    if constexpr (K == 2) {
        const das_cmop::Front2 dense = das_cmop::cached_front_2d(Member, difficulty_);
        if (points == 0 || dense->empty()) return std::vector<Point2>{};
        return sample_front(*dense, points);
    } else {
        return das_cmop::sample_front_3d(Member, difficulty_, points);
    }
}

template <int Member>
std::optional<Point<DasCmop<Member>::K>> DasCmop<Member>::ideal_point() const {
    if constexpr (K == 2) return minima_of<2>(*das_cmop::cached_front_2d(Member, difficulty_), false);
    else return minima_of<3>(*das_cmop::cached_front_3d(Member, difficulty_), false);
}

template <int Member>
std::optional<Point<DasCmop<Member>::K>> DasCmop<Member>::nadir_point() const {
    if constexpr (K == 2) return minima_of<2>(*das_cmop::cached_front_2d(Member, difficulty_), true);
    else return minima_of<3>(*das_cmop::cached_front_3d(Member, difficulty_), true);
}

// The member bodies exist in this file, so a further member needs its own instantiation here.
template class DasCmop<1>;
template class DasCmop<2>;
template class DasCmop<3>;
template class DasCmop<4>;
template class DasCmop<5>;
template class DasCmop<6>;
template class DasCmop<7>;
template class DasCmop<8>;
template class DasCmop<9>;

}  // namespace quorlane::multi::problems
