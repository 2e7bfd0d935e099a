/*
 * Computes objectives, constraint values and feasible fronts for the DTLZ1 and DTLZ3 bases under
 * three constraint families built on a cosine threshold with parameters a and b. Evaluation checks
 * the gene count, then pairs the base objectives with a violation derived from constraint_values.
 * Front construction depends on the family: DC2 leaves the base front whole, while DC1 and DC3 cut
 * pieces out of the position range. With two objectives those pieces come from scanning the
 * position axis; with more, lattice points are mapped back to positions, filtered and mapped
 * forward again. The ideal and nadir points use the corners of the feasible position box.
 */
#include "multi/problems/dcdtlz.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include <fmt/format.h>

#include "fitness.hpp"
#include "internal_failure.hpp"
#include "math/portable.hpp"
#include "multi/problems/cdtlz.hpp"
#include "multi/problems/constants.hpp"
#include "multi/problems/resample.hpp"
#include "problems/violation.hpp"

namespace quorlane::multi::problems {

namespace {

using constants::pi;
using constants::half_pi;
// Both scans of the position axis divide [0, 1] into this many steps, so they test the same
// positions.
constexpr std::uint64_t grid_steps = 100000;

constexpr std::string_view reference_text =
    "K. Li, R. Chen, G. Fu and X. Yao, Two-archive evolutionary algorithm for constrained multiobjective "
    "optimization, IEEE Transactions on Evolutionary Computation 23(2), 303-315, 2019";
constexpr std::string_view reference_link = "https://doi.org/10.1109/TEVC.2018.2855411";

// Rows follow the numeric order of DcFamily and columns that of DcBase, because name() indexes
// with the enum values; reordering either enum means reordering this table.
constexpr std::string_view dcdtlz_names[3][2] = {
    {"DC1-DTLZ1", "DC1-DTLZ3"}, {"DC2-DTLZ1", "DC2-DTLZ3"}, {"DC3-DTLZ1", "DC3-DTLZ3"}};

// At or below zero exactly when cos(a pi t) >= b. With a = 3 and b = 0.5 the feasible t in [0, 1]
// are [0, 1/9] and [5/9, 7/9].
double threshold_value(double a, double b, double t) { return b - math::cos((a * pi) * t); }
bool threshold_feasible(double a, double b, double t) { return threshold_value(a, b, t) <= 0.0; }

// The argument order matters for NaN: std::max(0.0, NaN) returns its first argument, so NaN
// becomes 0 instead of spreading into a position.
double clamp_unit(double v) { return std::min(1.0, std::max(0.0, v)); }

std::string_view base_name(DcBase base) { return base == DcBase::Dtlz1 ? "DTLZ1" : "DTLZ3"; }

template <std::size_t M>
void require_base_variables(std::uint64_t variables, DcBase base) {
    if (variables < M)
        internal_failure(fmt::format("{} needs at least as many variables as objectives", base_name(base)));
}

template <std::size_t M>
Point<M> base_objectives(DcBase base, std::span<const double> x) {
    return base == DcBase::Dtlz1 ? dtlz::dtlz1_objectives<M>(x) : dtlz::dtlz3_objectives<M>(x);
}

// The end on the feasible side of a change of feasibility between prev and t, bisected
// until the midpoint is no longer strictly between the two ends.
double bisect(double a, double b, double prev, double t, bool prev_feasible) {
    // Invariant: lo has the feasibility of prev and hi has the opposite one. The min and max below
    // let the two ends come in either order.
    double lo = prev;
    double hi = t;
    double mid = (t + prev) * 0.5;
    // Stops once the midpoint rounds onto an end, so no tolerance is needed and the result is
    // accurate to neighbouring doubles.
    while (mid > std::min(lo, hi) && mid < std::max(lo, hi)) {
        const bool feasible = threshold_feasible(a, b, mid);
        if (feasible == prev_feasible) lo = mid;
        else hi = mid;
        mid = (hi + lo) * 0.5;
    }
    // Returning the feasible end, not the midpoint, means a front point built from an interval end
    // passes threshold_feasible itself.
    return prev_feasible ? lo : hi;
}

}  // namespace

namespace dcdtlz {

// Walks the grid and refines every change of feasibility by bisection. For a = 3 and b = 0.5 it
// gives about (0, 1/9) and (5/9, 7/9); the stretch after 7/9 stays out because t = 1 is
// infeasible.
std::vector<Interval> feasible_intervals(double a, double b) {
    std::vector<Interval> out;
    // t = 0 needs no test: cos 0 = 1 exceeds any b that create accepts. The first interval
    // therefore starts at 0 and the list is not empty, which corner_sample relies on when it calls
    // front() and back().
    bool feasible = true;
    double start = 0.0;
    double prev = 0.0;
    for (std::uint64_t i = 1; i <= grid_steps; ++i) {
        // Dividing the index instead of adding a step avoids accumulated rounding and makes the
        // last t exactly 1.
        const double t = static_cast<double>(i) / static_cast<double>(grid_steps);
        const bool now = threshold_feasible(a, b, t);
        if (now != feasible) {
            const double end = bisect(a, b, prev, t, feasible);
            if (feasible) out.emplace_back(start, end);
            else start = end;
            feasible = now;
        }
        prev = t;
    }
    // An interval still open after the last grid point reaches the end of the range, so it closes
    // at 1.
    if (feasible) out.emplace_back(start, 1.0);
    return out;
}

// Keeps grid positions only; the exact interval ends usually fall between them, so optimal_front
// adds those separately.
std::vector<double> feasible_grid(double a, double b) {
    std::vector<double> out;
    for (std::uint64_t i = 0; i <= grid_steps; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(grid_steps);
        if (threshold_feasible(a, b, t)) out.push_back(t);
    }
    return out;
}

// The bound b < 1 makes position 0 and g = 0 feasible, which the front code depends on. The
// negated conditions also refuse NaN.
template <std::size_t M>
DcDtlz<M> DcDtlz<M>::create(std::string_view name, DcBase base, DcFamily family, std::uint64_t variables, double a,
                            double b) {
    if (variables < M) internal_failure(fmt::format("{} needs at least as many variables as objectives", name));
    if (!(std::isfinite(a) && a > 0)) internal_failure(fmt::format("{} needs a finite a above 0", name));
    if (!(std::isfinite(b) && std::fabs(b) < 1)) internal_failure(fmt::format("{} needs a finite b between -1 and 1", name));
    return DcDtlz(variables, a, b, family, base);
}

template <std::size_t M>
bool DcDtlz<M>::position_feasible(double t) const {
    return threshold_feasible(a_, b_, t);
}

// Returns as many values as constraint_count reports: one for DC1, two for DC2, M for DC3. A value
// at or below zero means the constraint is met.
template <std::size_t M>
std::vector<double> DcDtlz<M>::constraint_values(std::span<const double> x) const {
    require_genes(name(), M - 1, x.size());
    std::vector<double> out;
    // A lambda, so that DC1, which constrains only the first position, does not pay for computing
    // g.
    const auto g_value = [&] { return dtlz::multimodal_g(x.subspan(M - 1)); };
    switch (family_) {
        case DcFamily::Dc1: out.push_back(threshold_value(a_, b_, x[0])); break;
        case DcFamily::Dc2: {
            const double g = g_value();
            // The cosine alone would allow repeating bands of g; the exponential value caps them
            // at g <= -ln b when b is positive. With a = 3 and b = 0.5 the cap is about 0.693,
            // leaving [0, 1/9] and [5/9, 0.693].
            out.push_back(b_ - math::cos((a_ * pi) * g));
            out.push_back(b_ - math::exp(-g));
            break;
        }
        case DcFamily::Dc3: {
            // Each of the M - 1 positions gets its own threshold, and the distance g gets one
            // more, making M values.
            for (std::size_t i = 0; i + 1 < M; ++i) out.push_back(threshold_value(a_, b_, x[i]));
            out.push_back(b_ - math::cos((a_ * pi) * g_value()));
            break;
        }
    }
    return out;
}

template <std::size_t M>
Evaluation<M> objectives_and_violation(const DcDtlz<M>& problem, std::span<const double> x) {
    require_base_variables<M>(problem.variables(), problem.base());
    return {base_objectives<M>(problem.base(), x),
            quorlane::problems::constraint_violation(problem.constraint_values(x), {}, 0.0)};
}

template <std::size_t M>
std::string_view DcDtlz<M>::name() const {
    return dcdtlz_names[static_cast<int>(family_)][static_cast<int>(base_)];
}

template <std::size_t M>
MultiFitness DcDtlz<M>::evaluate(std::span<const double> x) const {
    // Checked before any objective is computed, since the base functions and constraint_values
    // read the position genes directly.
    require_genes(name(), M - 1, x.size());
    const Evaluation<M> e = objectives_and_violation<M>(*this, x);
    return MultiFitness::new_or_invalid(e.objectives, e.violation);
}

template <std::size_t M>
std::string_view DcDtlz<M>::reference() const {
    return reference_text;
}
template <std::size_t M>
std::optional<std::string_view> DcDtlz<M>::reference_url() const {
    return reference_link;
}

// Must stay in step with the number of values constraint_values pushes for each family.
template <std::size_t M>
std::uint64_t DcDtlz<M>::constraint_count() const {
    switch (family_) {
        case DcFamily::Dc1: return 1;
        case DcFamily::Dc2: return 2;
        case DcFamily::Dc3: return M;
    }
    internal_failure("a DC-DTLZ family is one of three");
}

template <std::size_t M>
ConstraintValues DcDtlz<M>::constraints(std::span<const double> x) const {
    return ConstraintValues{constraint_values(x), {}};
}

// Evaluates the front at the 2^(M-1) corners of the box spanned by the smallest and largest
// feasible position. Holes inside the box do not matter, because both ends of each constrained
// axis are feasible.
template <std::size_t M>
std::vector<Point<M>> corner_sample(const DcDtlz<M>& problem) {
    double low = 0.0;
    double high = 1.0;
    // DC2 constrains only g, so its positions keep the full range from 0 to 1. For the others with
    // a = 3 and b = 0.5, low is 0 and high about 7/9.
    if (problem.family() != DcFamily::Dc2) {
        const auto intervals = feasible_intervals(problem.a(), problem.b());
        low = intervals.front().first;
        high = intervals.back().second;
    }
    std::vector<Point<M>> out;
    out.reserve(std::size_t{1} << (M - 1));
    for (std::size_t c = 0; c < (std::size_t{1} << (M - 1)); ++c) {
        std::array<double, M - 1> p{};
        for (std::size_t d = 0; d + 1 < M; ++d) {
            // DC1 limits the first position only, DC3 limits all of them. Bit d of c then selects
            // the upper or lower end of axis d.
            const bool boxed = d == 0 ? problem.family() != DcFamily::Dc2 : problem.family() == DcFamily::Dc3;
            const bool up = ((c >> d) & 1U) != 0;
            p[d] = boxed ? (up ? high : low) : (up ? 1.0 : 0.0);
        }
        out.push_back(dtlz::front_point_objectives<M>(problem, p));
    }
    return out;
}

// Inverts the front formulas from the last objective backwards, since that one depends on the
// first position alone. q holds the product of the factors already recovered. For DTLZ1 with y =
// (0.0625, 0.1875, 0.25): x1 = 1 - 0.5/1 = 0.5, q = 0.5, then x2 = 1 - 0.375/0.5 = 0.25.
template <std::size_t M>
std::array<double, M - 1> front_positions(const DcDtlz<M>& problem, const Point<M>& y) {
    std::array<double, M - 1> x{};
    double q = 1.0;
    for (std::size_t k = 1; k < M; ++k) {
        const double v = y[M - k];
        // Once the shared factor is zero, the remaining objectives are zero whatever the later
        // positions are, so 0 is chosen and the division avoided.
        if (!(q > 0.0)) {
            x[k - 1] = 0.0;
        } else if (problem.base() == DcBase::Dtlz1) {
            x[k - 1] = clamp_unit(1.0 - (v + v) / q);
        } else {
            // The inner clamp keeps the asin argument in its domain when rounding pushes v / q
            // slightly above 1.
            x[k - 1] = clamp_unit(math::asin(clamp_unit(v / q)) / half_pi);
        }
        q = problem.base() == DcBase::Dtlz1 ? q * x[k - 1] : q * math::cos(x[k - 1] * half_pi);
    }
    return x;
}

// Projects each lattice point onto the base front, recovers its positions and keeps it only if the
// constrained ones are feasible. Survivors are recomputed from those positions and stay in lattice
// order.
template <std::size_t M>
std::vector<Point<M>> feasible_lattice_points(std::vector<Point<M>> points, const DcDtlz<M>& problem) {
    std::size_t kept = 0;
    // DC3 constrains every position, DC1 just the first.
    const std::size_t tested = problem.family() == DcFamily::Dc3 ? M - 1 : 1;
    for (std::size_t i = 0; i < points.size(); ++i) {
        Point<M> t = points[i];
        // A point with coordinates summing to 1 is halved onto the DTLZ1 plane, where the sum is
        // 0.5; for DTLZ3 it is divided by its length to reach the unit sphere.
        if (problem.base() == DcBase::Dtlz1) {
            for (double& v : t) v = 0.5 * v;
        } else {
            double s = -0.0;
            for (double v : t) s += v * v;
            const double norm = std::sqrt(s);
            for (double& v : t) v = v / norm;
        }
        const auto x = front_positions<M>(problem, t);
        bool pass = true;
        for (std::size_t d = 0; d < tested && pass; ++d) pass = problem.position_feasible(x[d]);
        // Writing in place is possible because kept never passes i, and t is a copy of the point
        // being read.
        if (pass) points[kept++] = dtlz::front_point_objectives<M>(problem, x);
    }
    points.resize(kept);
    return points;
}

// Drops a point when an earlier one in the input lies within 1e-12 of it in every objective.
// Sorting by the first objective limits the comparisons to a narrow window; survivors keep their
// input order.
template <std::size_t M>
std::vector<Point<M>> without_near_duplicates(std::vector<Point<M>> candidates) {
    using fitness_detail::total_order_key;
    const std::size_t count = candidates.size();
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
        return total_order_key(candidates[i][0]) < total_order_key(candidates[j][0]);
    });
    std::vector<unsigned char> removed(count, 0);
    for (std::size_t p = 0; p < count; ++p) {
        const Point<M>& a = candidates[order[p]];
        for (std::size_t q = p + 1; q < count; ++q) {
            const Point<M>& b = candidates[order[q]];
            // Later points in sorted order are at least this far away in the first objective, so
            // none of them can be near.
            if (b[0] - a[0] > 1e-12) break;
            bool near = true;
            for (std::size_t k = 0; k < M && near; ++k) near = std::fabs(a[k] - b[k]) <= 1e-12;
            // The larger input index loses, whichever comes first in the sort. Removed points
            // still take part in comparisons: three points spaced 0.8e-12 apart along one
            // objective shrink to the first alone.
            if (near) removed[std::max(order[p], order[q])] = 1;
        }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (!removed[i]) candidates[kept++] = candidates[i];
    candidates.resize(kept);
    return candidates;
}

template <std::size_t M>
std::optional<std::vector<Point<M>>> DcDtlz<M>::optimal_front(std::uint64_t points) const {
    if (points == 0) return std::vector<Point<M>>{};
    // At g = 0 both DC2 values equal b - 1, which is negative, so the unconstrained front is
    // entirely feasible.
    if (family_ == DcFamily::Dc2) return base_ == DcBase::Dtlz1 ? linear_front<M>(points) : spherical_front<M>(points);
    if constexpr (M == 2) {
        // DC1 and DC3 constrain only x_1 here: the feasible part of the front curve.
        std::vector<double> positions = feasible_grid(a_, b_);
        // Adding the refined ends makes each feasible piece reach its true boundary instead of the
        // nearest grid position.
        for (const auto& [start, end] : feasible_intervals(a_, b_)) {
            positions.push_back(start);
            positions.push_back(end);
        }
        std::vector<Point2> curve = dtlz::front_point_objectives(*this, std::move(positions));
        using fitness_detail::total_order_key;
        // Ordering by both objectives puts equal points side by side, so one pass removes repeats.
        // Position 0, for example, arrives from the grid and again as the start of the first
        // interval.
        std::stable_sort(curve.begin(), curve.end(), [](const Point2& p, const Point2& q) {
            const auto p1 = total_order_key(p[0]), q1 = total_order_key(q[0]);
            if (p1 != q1) return p1 < q1;
            return total_order_key(p[1]) < total_order_key(q[1]);
        });
        std::size_t kept = 0;
        for (std::size_t i = 0; i < curve.size(); ++i) {
            if (kept > 0 && curve[i][0] == curve[kept - 1][0] && curve[i][1] == curve[kept - 1][1]) continue;
            curve[kept++] = curve[i];
        }
        curve.resize(kept);
        return sample_front(curve, points);
    } else {
        const std::vector<Point<M>> corners = corner_sample<M>(*this);
        const cdtlz::LatticeMap<M> map = [&](std::vector<Point<M>> lattice) {
            // Corners go in first so that they win over nearly equal lattice points in
            // without_near_duplicates, and the extremes of the front survive even when the lattice
            // misses them.
            std::vector<Point<M>> candidates = corners;
            const auto feasible = feasible_lattice_points<M>(std::move(lattice), *this);
            candidates.insert(candidates.end(), feasible.begin(), feasible.end());
            return without_near_duplicates<M>(std::move(candidates));
        };
        return cdtlz::lattice_front<M>(points, map);
    }
}

// On both base fronts each objective is monotone in each position, so the extremes over the
// position box lie at its corners. For DTLZ1 with two objectives, a = 3 and b = 0.5, the corners
// are about (0, 0.5) and (7/18, 1/9), giving the ideal (0, 1/9).
template <std::size_t M>
std::optional<Point<M>> DcDtlz<M>::ideal_point() const {
    if (family_ == DcFamily::Dc2) return zeros<M>();
    Point<M> least = filled<M>(std::numeric_limits<double>::infinity());
    for (const auto& p : corner_sample<M>(*this))
        for (std::size_t i = 0; i < M; ++i)
            if (p[i] < least[i]) least[i] = p[i];
    return least;
}

// Takes the largest value per objective over the same corners; the example of ideal_point gives
// (7/18, 0.5). For DC2 it is the maximum of the whole base front.
template <std::size_t M>
std::optional<Point<M>> DcDtlz<M>::nadir_point() const {
    if (family_ == DcFamily::Dc2) return filled<M>(base_ == DcBase::Dtlz1 ? 0.5 : 1.0);
    Point<M> most = filled<M>(-std::numeric_limits<double>::infinity());
    for (const auto& p : corner_sample<M>(*this))
        for (std::size_t i = 0; i < M; ++i)
            if (p[i] > most[i]) most[i] = p[i];
    return most;
}

}  // namespace dcdtlz

namespace dtlz {

// Fewer than M values are read as positions, with missing ones set to 0.5. M or more are read as
// the start of a genome, which is cut or padded with 0.5 to the problem's variable count.
template <std::size_t M>
Point<M> front_point_objectives(const dcdtlz::DcDtlz<M>& problem, std::span<const double> p) {
    const std::uint64_t n = problem.variables();
    require_base_variables<M>(n, problem.base());
    if (p.size() < M) {
        // Every distance gene is 0.5: each term of g is exactly -1 and g exactly 0, so the
        // scale is exactly 1 without building the padded genome.
        std::array<double, M - 1> x;
        x.fill(0.5);
        std::copy(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(std::min(p.size(), M - 1)), x.begin());
        if (problem.base() == DcBase::Dtlz1) return linear_objectives<M>(1.0 * 0.5, x);
        return spherical_objectives<M>(1.0, 1.0, x);
    }
    std::vector<double> x(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(p.size(), n)));
    x.resize(static_cast<std::size_t>(n), 0.5);
    return base_objectives<M>(problem.base(), x);
}

std::vector<Point2> front_point_objectives(const dcdtlz::DcDtlz<2>& problem, std::vector<double> t) {
    std::vector<Point2> out;
    out.reserve(t.size());
    // The span views the loop variable as a single position, so it is valid only during this call.
    for (double x : t) out.push_back(front_point_objectives<2>(problem, std::span<const double>(&x, 1)));
    return out;
}

}  // namespace dtlz

// The template bodies live in this source file, so other sources can link only against the
// objective counts instantiated here. The macro opens dcdtlz and dtlz itself and must be used
// directly inside the enclosing problems namespace.
#define QUORLANE_DCDTLZ_INSTANTIATE(M)                                                                 \
    namespace dcdtlz {                                                                                 \
    template class DcDtlz<M>;                                                                          \
    template std::vector<Point<M>> corner_sample<M>(const DcDtlz<M>&);                                 \
    template std::array<double, M - 1> front_positions<M>(const DcDtlz<M>&, const Point<M>&);           \
    template std::vector<Point<M>> feasible_lattice_points<M>(std::vector<Point<M>>, const DcDtlz<M>&); \
    template std::vector<Point<M>> without_near_duplicates<M>(std::vector<Point<M>>);                  \
    template Evaluation<M> objectives_and_violation<M>(const DcDtlz<M>&, std::span<const double>);    \
    }                                                                                                  \
    namespace dtlz {                                                                                   \
    template Point<M> front_point_objectives<M>(const dcdtlz::DcDtlz<M>&, std::span<const double>);    \
    }
QUORLANE_DCDTLZ_INSTANTIATE(2)
QUORLANE_DCDTLZ_INSTANTIATE(3)
QUORLANE_DCDTLZ_INSTANTIATE(4)
QUORLANE_DCDTLZ_INSTANTIATE(5)
QUORLANE_DCDTLZ_INSTANTIATE(6)
#undef QUORLANE_DCDTLZ_INSTANTIATE

}  // namespace quorlane::multi::problems
