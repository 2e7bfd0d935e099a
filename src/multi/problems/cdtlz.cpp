/*
 * Computes objectives and constraint values for six constrained test problems and samples points
 * of their optimal fronts. Evaluation checks the gene count, computes the base objectives and
 * passes them to a value function, which `evaluate` folds into a violation and `constraints`
 * returns raw. For four of the problems, a front request sends simplex points through a map that
 * filters or rescales them, using the same geometry as the value functions, so a change to a
 * constraint must be made in both places. Two objectives use one dense curve, while more
 * objectives use lattices that grow until enough points survive.
 */
#include "multi/problems/cdtlz.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "fitness.hpp"
#include "internal_failure.hpp"
#include "multi/lattice/das_dennis.hpp"
#include "multi/problems/dtlz_texts.hpp"
#include "multi/problems/references.hpp"
#include "multi/problems/resample.hpp"
#include "problems/violation.hpp"

namespace quorlane::multi::problems::cdtlz {

namespace {

// 1 / sqrt(M), as the constant of each M.
template <std::size_t M>
constexpr double inverse_root() {
    // Literals keep this constexpr, as std::sqrt is not portably a constant expression. The last
    // branch catches M = 6 and anything larger, so a new objective count needs its own branch.
    if constexpr (M == 2) return 0.7071067811865475;
    else if constexpr (M == 3) return 0.5773502691896258;
    else if constexpr (M == 4) return 0.5;
    else if constexpr (M == 5) return 0.4472135954999579;
    else return 0.4082482904638631;
}

// The mean of M values; M = 4 multiplies by 0.25, which is the same division.
template <std::size_t M>
double mean(double sum) {
    if constexpr (M == 4) return sum * 0.25;
    else return sum / static_cast<double>(M);
}

// Keeps the points `keep` accepts, in order, in the list's own storage.
template <std::size_t M, class Keep>
std::vector<Point<M>> keep_in_place(std::vector<Point<M>> points, Keep keep) {
    // `kept` never passes i, so a write cannot reach a point that is still to be read. `keep` must
    // fill all of `f` before it returns true, because `f` starts uninitialised.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        Point<M> f;
        if (keep(points[i], f)) points[kept++] = f;
    }
    points.resize(kept);
    return points;
}

}  // namespace

// Projects each direction onto the unit sphere and applies the test of c2_dtlz2_value. With M = 3
// and r = 0.4, the corner (1,0,0) gives 0 - 0.16 and stays; (0.707,0.707,0) gives about 0.43 for
// its nearest corners and 0.21 for the centre, and is dropped.
template <std::size_t M>
std::vector<Point<M>> c2_dtlz2_lattice_points(std::vector<Point<M>> points, double r) {
    const double big_r = r * r;
    return keep_in_place<M>(std::move(points), [big_r](const Point<M>& w, Point<M>& f) {
        double norm = -0.0;
        for (double v : w) norm += v * v;
        norm = std::sqrt(norm);
        double s = -0.0;
        for (std::size_t j = 0; j < M; ++j) {
            f[j] = w[j] / norm;
            s += f[j] * f[j];
        }
        double least = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < M; ++i) {
            // With s the sum of squares, s - 2 f_i + 1 is the squared distance to corner i,
            // obtained without a second loop over the coordinates.
            const double e = ((s - 2.0 * f[i]) + 1.0) - big_r;
            if (e < least) least = e;
        }
        double c = -0.0;
        for (std::size_t j = 0; j < M; ++j) c += (f[j] - inverse_root<M>()) * (f[j] - inverse_root<M>());
        c = c - big_r;
        // The smallest value decides, so lying within r of a single corner or of the centre is
        // enough.
        const double test = c < least ? c : least;
        return test <= 0.0;
    });
}

// Simplex weights stand for the squares of a point on the unit sphere. The convex objectives raise
// the first M - 1 coordinates to the fourth power and square the last, which is why only the last
// weight is left unsquared here.
template <std::size_t M>
std::vector<Point<M>> convex_c2_dtlz2_lattice_points(std::vector<Point<M>> points, double r) {
    const double big_r = r * r;
    return keep_in_place<M>(std::move(points), [big_r](const Point<M>& w, Point<M>& f) {
        double sum = -0.0;
        for (std::size_t j = 0; j < M; ++j) {
            f[j] = j + 1 < M ? w[j] * w[j] : w[j];
            sum += f[j];
        }
        const double lambda = mean<M>(sum);
        // Squared distance to the diagonal point with the same mean. For M = 3 and r = 0.225,
        // equal weights map to (1/9, 1/9, 1/3) with d about 0.033, below 0.0506, and are dropped;
        // a corner has d = 2/3 and stays.
        double d = -0.0;
        for (std::size_t j = 0; j < M; ++j) d += (f[j] - lambda) * (f[j] - lambda);
        return big_r - d <= 0.0;
    });
}

// For weights that sum to 1, a multiple t meets constraint j when t (1 + w_j) >= 1, so the
// smallest weight sets the scale. (0.2, 0.3, 0.5) is divided by 1.2; its sum 0.833 plus its first
// value 0.167 gives exactly the bound 1.
template <std::size_t M>
std::vector<Point<M>> c3_dtlz1_lattice_points(std::vector<Point<M>> points) {
    for (auto& w : points) {
        double least = std::numeric_limits<double>::infinity();
        for (double v : w)
            if (v < least) least = v;
        const double scale = 1.0 + least;
        for (double& v : w) v = v / scale;
    }
    return points;
}

// A multiple t meets constraint j when t² (Σ w² - 0.75 w_j²) >= 1, and the largest weight makes
// that hardest. (1, 0, 0) has d = sqrt(0.25) = 0.5 and moves out to (2, 0, 0).
template <std::size_t M>
std::vector<Point<M>> c3_dtlz4_lattice_points(std::vector<Point<M>> points) {
    for (auto& w : points) {
        double most = 0.0;
        double squares = -0.0;
        for (double v : w) {
            if (v > most) most = v;
            squares += v * v;
        }
        // The radicand is at least a quarter of the largest square, so d is above 0 for any weight
        // vector with a positive entry.
        const double d = std::sqrt((most * -0.75) * most + squares);
        for (double& v : w) v = v / d;
    }
    return points;
}

// Returns every survivor of the last pass, so the result can hold more than k points as well as
// fewer. For M = 3 and k = 100 the first lattice has 105 points (H = 13); if 40 survive, the 120
// points of H = 14 are mapped next, 225 in all.
template <std::size_t M>
std::vector<Point<M>> lattice_front(std::uint64_t k, const LatticeMap<M>& map, std::uint64_t lattice_limit,
                                    std::uint64_t mapped_limit) {
    std::vector<Point<M>> kept;
    // Zero points return before any lattice is sized or mapped.
    if (k == 0) return kept;
    std::uint64_t h = lattice_divisions<M>(k);
    std::uint64_t mapped = 0;
    for (;;) {
        const std::uint64_t size = lattice_size<M>(h);
        std::vector<Point<M>> lattice;
        lattice.reserve(static_cast<std::size_t>(size));
        pareto::das_dennis_points<M>(h, lattice);
        mapped += size;
        // The map consumes the lattice, so each pass builds a fresh one, and the assignment
        // discards the survivors of the pass before.
        kept = map(std::move(lattice));
        if (kept.size() >= k) return kept;
        const std::uint64_t next = lattice_size<M>(h + 1);
        // The middle test must come before the subtraction: the first lattice is not checked
        // against the limits, so `mapped` may already exceed `mapped_limit`, and the unsigned
        // difference would wrap around.
        if (next > lattice_limit || mapped >= mapped_limit || next > mapped_limit - mapped) return kept;
        ++h;
    }
}

std::vector<Point2> front_candidates(const LatticeMap<2>& map, std::uint64_t n) {
    if (n == 0) return {};
    constexpr std::size_t count = 100000;
    std::vector<Point2> curve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Dividing by count - 1 makes the last t exactly 1, so both ends of the segment are in the
        // curve.
        const double t = static_cast<double>(i) / static_cast<double>(count - 1);
        curve[i] = {t, 1.0 - t};
    }
    curve = map(std::move(curve));
    using fitness_detail::total_order_key;
    // The map can be any function and need not preserve the order of f1, so the curve is sorted
    // before it is resampled along its length.
    std::stable_sort(curve.begin(), curve.end(),
                     [](const Point2& a, const Point2& b) { return total_order_key(a[0]) < total_order_key(b[0]); });
    return resample_curve(curve, n, 0.01);
}

#define QUORLANE_CDTLZ_INSTANTIATE(M)                                                                \
    template std::vector<Point<M>> c2_dtlz2_lattice_points<M>(std::vector<Point<M>>, double);        \
    template std::vector<Point<M>> convex_c2_dtlz2_lattice_points<M>(std::vector<Point<M>>, double); \
    template std::vector<Point<M>> c3_dtlz1_lattice_points<M>(std::vector<Point<M>>);                \
    template std::vector<Point<M>> c3_dtlz4_lattice_points<M>(std::vector<Point<M>>);                \
    template std::vector<Point<M>> lattice_front<M>(std::uint64_t, const LatticeMap<M>&, std::uint64_t, \
                                                    std::uint64_t);
// These instantiations match the extern templates in the header; a further objective count must be
// added in both places, because the template bodies are only here.
QUORLANE_CDTLZ_INSTANTIATE(2)
QUORLANE_CDTLZ_INSTANTIATE(3)
QUORLANE_CDTLZ_INSTANTIATE(4)
QUORLANE_CDTLZ_INSTANTIATE(5)
QUORLANE_CDTLZ_INSTANTIATE(6)
#undef QUORLANE_CDTLZ_INSTANTIATE

namespace {

template <std::size_t M>
double sum_of(const Point<M>& f) {
    // -0.0 is the exact identity of addition: starting from +0.0 would turn a sum of negative
    // zeros into +0.0.
    double s = -0.0;
    for (double v : f) s += v;
    return s;
}

template <std::size_t M>
double sum_of_squares(const Point<M>& f) {
    double s = -0.0;
    for (double v : f) s += v * v;
    return s;
}

// On the DTLZ1 front, where the objectives sum to 0.5, this reduces to -f_M / 3, which is never
// above 0, so the whole front stays feasible.
template <std::size_t M>
double c1_dtlz1_value(const Point<M>& f) {
    double twice = -0.0;
    for (std::size_t i = 0; i + 1 < M; ++i) twice += 2.0 * f[i];
    return (f[M - 1] / 0.6 + twice) - 1.0;
}

// The product is positive only when S lies strictly between 16 and r² in either order. With r = 9,
// S = 25 gives (-9)(-56) = 504, infeasible, while S = 1 on the front gives 15 · (-80) = -1200,
// feasible.
template <std::size_t M>
double c1_dtlz3_value(const Point<M>& f, double r) {
    const double s = sum_of_squares<M>(f);
    return (16.0 - s) * (s - r * r);
}

// The least of the corner tests and the centre test, NaN candidates passed over; NaN
// only when every candidate is NaN, so that a NaN gene never reads as +inf.
template <std::size_t M>
double c2_dtlz2_value(const Point<M>& f, double r) {
    const double big_r = r * r;
    const double s = sum_of_squares<M>(f);
    double least = std::numeric_limits<double>::infinity();
    bool any = false;
    for (std::size_t i = 0; i < M; ++i) {
        // The same squared-distance expression as in the lattice map; the two must stay in step,
        // or sampled front points could evaluate as infeasible.
        const double t = ((s - 2.0 * f[i]) + 1.0) - big_r;
        // A value differs from itself only when it is NaN, so `any` records that at least one
        // candidate was a number.
        if (t == t) any = true;
        if (t < least) least = t;
    }
    double u = -0.0;
    for (std::size_t j = 0; j < M; ++j) u += (f[j] - inverse_root<M>()) * (f[j] - inverse_root<M>());
    u = u - big_r;
    if (u == u) any = true;
    if (u < least) least = u;
    return any ? least : std::numeric_limits<double>::quiet_NaN();
}

// The convex objectives: the first M - 1 to the fourth power, the last squared.
template <std::size_t M>
Point<M> convex_objectives(std::span<const double> x) {
    Point<M> f = dtlz::dtlz2_objectives<M>(x);
    // The fourth power is the square of a square, so std::pow is not needed.
    for (std::size_t i = 0; i + 1 < M; ++i) f[i] = (f[i] * f[i]) * (f[i] * f[i]);
    f[M - 1] = f[M - 1] * f[M - 1];
    return f;
}

// The mean gives the nearest point on the diagonal, so d is the squared distance to that line. The
// result is positive, hence violated, inside a tube of radius r around it.
template <std::size_t M>
double convex_c2_dtlz2_value(const Point<M>& f, double r) {
    const double lambda = mean<M>(sum_of<M>(f));
    double d = -0.0;
    for (double v : f) d += (v - lambda) * (v - lambda);
    return r * r - d;
}

// The bracket equals total + f_j. The unconstrained front point (0.5, 0, 0) gives (0, 0.5, 0.5),
// so it violates two constraints and the front has to move outward.
template <std::size_t M>
Point<M> c3_dtlz1_values(const Point<M>& f) {
    const double total = sum_of<M>(f);
    Point<M> g;
    for (std::size_t j = 0; j < M; ++j) g[j] = 1.0 - ((total - f[j]) + 2.0 * f[j]);
    return g;
}

// On the unit sphere, S = 1 leaves 0.75 f_j², which is positive for each nonzero objective, so the
// base front is infeasible. At (2, 0, 0), S = 4 gives 0 for the first constraint and -3 for the
// others.
template <std::size_t M>
Point<M> c3_dtlz4_values(const Point<M>& f) {
    const double s = sum_of_squares<M>(f);
    Point<M> g;
    for (std::size_t j = 0; j < M; ++j) g[j] = ((0.75 * f[j]) * f[j] - s) + 1.0;
    return g;
}

// A NaN constraint value makes the violation NaN, and so the evaluation invalid.
template <std::size_t M>
MultiFitness with_violation(const Point<M>& f, double g) {
    // The span views the by-value parameter g, which lives until this call has finished.
    return MultiFitness::new_or_invalid(f, quorlane::problems::constraint_violation(std::span(&g, 1), {}, 0.0));
}

template <std::size_t M>
MultiFitness with_violations(const Point<M>& f, const Point<M>& g) {
    return MultiFitness::new_or_invalid(f, quorlane::problems::constraint_violation(g, {}, 0.0));
}

// Raw values keep their sign, so a caller can see how much slack a satisfied constraint has, which
// the violation in `evaluate` is not meant to carry.
ConstraintValues one_value(double g) { return ConstraintValues{{g}, {}}; }

template <std::size_t M>
ConstraintValues all_values(const Point<M>& g) {
    return ConstraintValues{std::vector<double>(g.begin(), g.end()), {}};
}

// The formulas use only r², so a negative radius would silently behave like its absolute value.
// The negated test also rejects NaN.
void check_radius(std::string_view name, double radius) {
    if (!(std::isfinite(radius) && radius > 0)) internal_failure(fmt::format("{} needs a finite radius above 0", name));
}

[[noreturn]] void no_paper_radius(std::string_view name, std::size_t m) {
    internal_failure(fmt::format("{} has no radius for {} objectives in the paper: use with_radius", name, m));
}

// A two-objective curve or a lattice search, by the objective count.
template <std::size_t M>
std::vector<Point<M>> searched_front(std::uint64_t n, const LatticeMap<M>& map) {
    // The branch must be chosen at compile time, because front_candidates accepts only a
    // two-objective map. It resamples to the requested count, whereas the lattice route may return
    // more or fewer points.
    if constexpr (M == 2) return front_candidates(map, n);
    else return lattice_front<M>(n, map);
}

}  // namespace

// `count` is pasted into a member template, so an argument of M refers to the objective count of
// that class; the C3 problems use this to report one constraint per objective.
#define QUORLANE_CDTLZ_TEXTS(Type, text, count)                                                                  \
    QUORLANE_DTLZ_NAME_AND_SOURCE(Type, text, references::nsga3_part2, references::nsga3_part2_url)             \
    template <std::size_t M>                                                                                   \
    std::uint64_t Type<M>::constraint_count() const {                                                          \
        return count;                                                                                          \
    }                                                                                                          \
    template <std::size_t M>                                                                                   \
    std::optional<Point<M>> Type<M>::ideal_point() const {                                                     \
        return zeros<M>();                                                                                     \
    }
QUORLANE_CDTLZ_TEXTS(C1Dtlz1, "C1-DTLZ1", 1)
QUORLANE_CDTLZ_TEXTS(C1Dtlz3, "C1-DTLZ3", 1)
QUORLANE_CDTLZ_TEXTS(C2Dtlz2, "C2-DTLZ2", 1)
QUORLANE_CDTLZ_TEXTS(ConvexC2Dtlz2, "convex C2-DTLZ2", 1)
QUORLANE_CDTLZ_TEXTS(C3Dtlz1, "C3-DTLZ1", M)
QUORLANE_CDTLZ_TEXTS(C3Dtlz4, "C3-DTLZ4", M)
#undef QUORLANE_CDTLZ_TEXTS

// Construction: the base problem's message for too few variables.

template <std::size_t M>
C1Dtlz1<M>::C1Dtlz1(std::uint64_t variables) : DtlzProblem<M>("DTLZ1", variables) {}
template <std::size_t M>
C3Dtlz1<M>::C3Dtlz1(std::uint64_t variables) : DtlzProblem<M>("DTLZ1", variables) {}
template <std::size_t M>
C3Dtlz4<M>::C3Dtlz4(std::uint64_t variables) : DtlzProblem<M>("DTLZ4", variables) {}
// The constructors that take a radius store it unchecked; they are private, so objects are made
// through `create` or `with_radius`.
template <std::size_t M>
C1Dtlz3<M>::C1Dtlz3(std::uint64_t variables, double radius) : DtlzProblem<M>("DTLZ3", variables), radius_(radius) {}
template <std::size_t M>
C2Dtlz2<M>::C2Dtlz2(std::uint64_t variables, double radius) : DtlzProblem<M>("DTLZ2", variables), radius_(radius) {}
template <std::size_t M>
ConvexC2Dtlz2<M>::ConvexC2Dtlz2(std::uint64_t variables, double radius)
    : DtlzProblem<M>("DTLZ2", variables), radius_(radius) {}

template <std::size_t M>
C1Dtlz3<M> C1Dtlz3<M>::create(std::uint64_t variables) {
    // 0 marks an objective count without a published radius. Stopping here keeps that marker from
    // reaching the formulas as a real radius.
    if (paper_radius == 0.0) no_paper_radius("C1-DTLZ3", M);
    return C1Dtlz3(variables, paper_radius);
}
template <std::size_t M>
C1Dtlz3<M> C1Dtlz3<M>::with_radius(std::uint64_t variables, double radius) {
    check_radius("C1-DTLZ3", radius);
    return C1Dtlz3(variables, radius);
}
template <std::size_t M>
C2Dtlz2<M> C2Dtlz2<M>::create(std::uint64_t variables) {
    // Unlike the other two problems with a radius, this one has a default for every M, so there is
    // no case to refuse.
    return C2Dtlz2(variables, default_radius);
}
template <std::size_t M>
C2Dtlz2<M> C2Dtlz2<M>::with_radius(std::uint64_t variables, double radius) {
    check_radius("C2-DTLZ2", radius);
    return C2Dtlz2(variables, radius);
}
template <std::size_t M>
ConvexC2Dtlz2<M> ConvexC2Dtlz2<M>::create(std::uint64_t variables) {
    if (paper_radius == 0.0) no_paper_radius("convex C2-DTLZ2", M);
    return ConvexC2Dtlz2(variables, paper_radius);
}
template <std::size_t M>
ConvexC2Dtlz2<M> ConvexC2Dtlz2<M>::with_radius(std::uint64_t variables, double radius) {
    check_radius("convex C2-DTLZ2", radius);
    return ConvexC2Dtlz2(variables, radius);
}

// Evaluation and constraint values.

template <std::size_t M>
MultiFitness C1Dtlz1<M>::evaluate(std::span<const double> x) const {
    // The gene count is checked before the objective code reads x; the other `evaluate` and
    // `constraints` methods keep the same order.
    require_genes(name(), M - 1, x.size());
    const Point<M> f = dtlz::dtlz1_objectives<M>(x);
    return with_violation<M>(f, c1_dtlz1_value<M>(f));
}
template <std::size_t M>
ConstraintValues C1Dtlz1<M>::constraints(std::span<const double> x) const {
    require_genes(name(), M - 1, x.size());
    // Uses the same objective and value functions as `evaluate`, so the reported constraint and
    // the violation cannot drift apart.
    return one_value(c1_dtlz1_value<M>(dtlz::dtlz1_objectives<M>(x)));
}

template <std::size_t M>
MultiFitness C1Dtlz3<M>::evaluate(std::span<const double> x) const {
    require_genes(name(), M - 1, x.size());
    const Point<M> f = dtlz::dtlz3_objectives<M>(x);
    return with_violation<M>(f, c1_dtlz3_value<M>(f, radius_));
}
template <std::size_t M>
ConstraintValues C1Dtlz3<M>::constraints(std::span<const double> x) const {
    require_genes(name(), M - 1, x.size());
    return one_value(c1_dtlz3_value<M>(dtlz::dtlz3_objectives<M>(x), radius_));
}

template <std::size_t M>
MultiFitness C2Dtlz2<M>::evaluate(std::span<const double> x) const {
    require_genes(name(), M - 1, x.size());
    const Point<M> f = dtlz::dtlz2_objectives<M>(x);
    return with_violation<M>(f, c2_dtlz2_value<M>(f, radius_));
}
template <std::size_t M>
ConstraintValues C2Dtlz2<M>::constraints(std::span<const double> x) const {
    require_genes(name(), M - 1, x.size());
    return one_value(c2_dtlz2_value<M>(dtlz::dtlz2_objectives<M>(x), radius_));
}

template <std::size_t M>
MultiFitness ConvexC2Dtlz2<M>::evaluate(std::span<const double> x) const {
    require_genes(name(), M - 1, x.size());
    // The constraint must see the convex objectives, not the plain DTLZ2 ones, because its
    // diagonal distance is measured in that space.
    const Point<M> f = convex_objectives<M>(x);
    return with_violation<M>(f, convex_c2_dtlz2_value<M>(f, radius_));
}
template <std::size_t M>
ConstraintValues ConvexC2Dtlz2<M>::constraints(std::span<const double> x) const {
    require_genes(name(), M - 1, x.size());
    return one_value(convex_c2_dtlz2_value<M>(convex_objectives<M>(x), radius_));
}

template <std::size_t M>
MultiFitness C3Dtlz1<M>::evaluate(std::span<const double> x) const {
    require_genes(name(), M - 1, x.size());
    const Point<M> f = dtlz::dtlz1_objectives<M>(x);
    return with_violations<M>(f, c3_dtlz1_values<M>(f));
}
template <std::size_t M>
ConstraintValues C3Dtlz1<M>::constraints(std::span<const double> x) const {
    require_genes(name(), M - 1, x.size());
    return all_values<M>(c3_dtlz1_values<M>(dtlz::dtlz1_objectives<M>(x)));
}

template <std::size_t M>
MultiFitness C3Dtlz4<M>::evaluate(std::span<const double> x) const {
    require_genes(name(), M - 1, x.size());
    const Point<M> f = dtlz::dtlz4_objectives<M>(x);
    return with_violations<M>(f, c3_dtlz4_values<M>(f));
}
template <std::size_t M>
ConstraintValues C3Dtlz4<M>::constraints(std::span<const double> x) const {
    require_genes(name(), M - 1, x.size());
    return all_values<M>(c3_dtlz4_values<M>(dtlz::dtlz4_objectives<M>(x)));
}

// Fronts and nadir points.

template <std::size_t M>
std::optional<std::vector<Point<M>>> C1Dtlz1<M>::optimal_front(std::uint64_t points) const {
    // The constraint leaves the base front feasible, so the linear front is sampled directly and
    // no search is needed.
    return linear_front<M>(points);
}
template <std::size_t M>
std::optional<std::vector<Point<M>>> C1Dtlz3<M>::optimal_front(std::uint64_t points) const {
    return spherical_front<M>(points);
}
template <std::size_t M>
std::optional<std::vector<Point<M>>> C2Dtlz2<M>::optimal_front(std::uint64_t points) const {
    // The lambda holds its own copy of the radius, so the map does not refer back to the problem
    // object.
    const double r = radius_;
    return searched_front<M>(points, [r](std::vector<Point<M>> w) { return c2_dtlz2_lattice_points<M>(std::move(w), r); });
}
template <std::size_t M>
std::optional<std::vector<Point<M>>> ConvexC2Dtlz2<M>::optimal_front(std::uint64_t points) const {
    const double r = radius_;
    // Beyond (M - 1) / M not even the corners pass, and no lattice would ever give a point.
    if constexpr (M > 2) {
        // A corner has the squared distance (M - 1) / M, and a larger r² would make the lattice
        // loop run to its limits for nothing. Two objectives need no such exit, as their curve is
        // mapped just once.
        if (r * r > static_cast<double>(M - 1) / static_cast<double>(M)) return std::vector<Point<M>>{};
    }
    return searched_front<M>(points,
                             [r](std::vector<Point<M>> w) { return convex_c2_dtlz2_lattice_points<M>(std::move(w), r); });
}
template <std::size_t M>
std::optional<std::vector<Point<M>>> C3Dtlz1<M>::optimal_front(std::uint64_t points) const {
    // This map drops no points, so for M > 2 the first lattice, which already has enough, is also
    // the last.
    return searched_front<M>(points, [](std::vector<Point<M>> w) { return c3_dtlz1_lattice_points<M>(std::move(w)); });
}
template <std::size_t M>
std::optional<std::vector<Point<M>>> C3Dtlz4<M>::optimal_front(std::uint64_t points) const {
    return searched_front<M>(points, [](std::vector<Point<M>> w) { return c3_dtlz4_lattice_points<M>(std::move(w)); });
}

template <std::size_t M>
std::optional<Point<M>> C1Dtlz1<M>::nadir_point() const {
    return filled<M>(0.5);
}
template <std::size_t M>
std::optional<Point<M>> C1Dtlz3<M>::nadir_point() const {
    return ones<M>();
}
template <std::size_t M>
std::optional<Point<M>> C2Dtlz2<M>::nadir_point() const {
    // The corners lie at distance 0 from themselves and pass for any positive radius, so each
    // objective still reaches 1 on the front.
    return ones<M>();
}
template <std::size_t M>
std::optional<Point<M>> ConvexC2Dtlz2<M>::nadir_point() const {
    return ones<M>();
}
template <std::size_t M>
std::optional<Point<M>> C3Dtlz1<M>::nadir_point() const {
    // A corner has a smallest weight of 0 and is divided by 1, so it stays at 1, twice the 0.5 of
    // the base front.
    return ones<M>();
}
template <std::size_t M>
std::optional<Point<M>> C3Dtlz4<M>::nadir_point() const {
    // A corner is divided by 0.5 in the front map, which puts the largest value of each objective
    // at 2.
    return filled<M>(2.0);
}

#define QUORLANE_CDTLZ_PROBLEMS_INSTANTIATE(M)                                                      \
    template class C1Dtlz1<M>;                                                                      \
    template class C1Dtlz3<M>;                                                                      \
    template class C2Dtlz2<M>;                                                                      \
    template class ConvexC2Dtlz2<M>;                                                                \
    template class C3Dtlz1<M>;                                                                      \
    template class C3Dtlz4<M>;
// Explicit class instantiation emits only members already defined at this point, so these lines
// must stay below every member definition.
QUORLANE_CDTLZ_PROBLEMS_INSTANTIATE(2)
QUORLANE_CDTLZ_PROBLEMS_INSTANTIATE(3)
QUORLANE_CDTLZ_PROBLEMS_INSTANTIATE(4)
QUORLANE_CDTLZ_PROBLEMS_INSTANTIATE(5)
QUORLANE_CDTLZ_PROBLEMS_INSTANTIATE(6)
#undef QUORLANE_CDTLZ_PROBLEMS_INSTANTIATE

}  // namespace quorlane::multi::problems::cdtlz
