#pragma once
// The contract of the built-in multi-objective test problems, the defaults they share,
// and the helpers that sample two-objective Pareto-optimal fronts.
//
// Layer: ingredients. Uses the model layer (genome kinds, fitness records) and the
// single-objective problems' shared records; never an algorithm or the engine.
//
// A problem is an immutable record of its construction parameters: every operation is
// const and may run on many threads at once. Every objective is minimised.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "fitness.hpp"
#include "genome/binary.hpp"
#include "genome/real.hpp"
#include "problems/problem_records.hpp"

namespace quorlane::multi::problems {

template <std::size_t M>
using Point = std::array<double, M>;
using Point2 = Point<2>;
using quorlane::problems::ConstraintValues;

// How a genome of each kind is handed to a problem: read-only, never copied.
template <class Kind>
using GenomeRef = std::conditional_t<std::is_same_v<Kind, Real>, std::span<const double>, const BinaryGenome&>;

// One problem for M objectives over genomes of `Kind` (Real, or Binary for ZDT5).
template <class Kind, std::size_t M>
class MultiProblem {
public:
    static_assert(M >= 2 && M <= 6, "multi-objective problems have 2 to 6 objectives");
    using Genome = GenomeRef<Kind>;
    static constexpr std::size_t objective_count = M;

    virtual ~MultiProblem() = default;

    virtual std::string_view name() const = 0;
    // Built anew at each call.
    virtual Kind bounds() const = 0;
    // Never fails: a NaN objective, a NaN violation or a negative one gives the invalid
    // record (all NaN, violation 0); otherwise -0 comes back as +0. A genome shorter
    // than the formulas need stops with InternalFailure before anything is read.
    virtual MultiFitness evaluate(Genome genome) const = 0;
    virtual std::string_view reference() const = 0;
    virtual std::optional<std::string_view> reference_url() const = 0;
    virtual std::uint64_t constraint_count() const { return 0; }
    // Inequality values (satisfied at or below 0), unclipped; never an equality.
    virtual ConstraintValues constraints(Genome) const { return {}; }
    // Objective vectors, not genomes; absent where the problem has no sample.
    virtual std::optional<std::vector<Point<M>>> optimal_front(std::uint64_t) const { return std::nullopt; }
    virtual std::optional<Point<M>> ideal_point() const { return std::nullopt; }
    virtual std::optional<Point<M>> nadir_point() const { return std::nullopt; }

protected:
    MultiProblem() = default;
    MultiProblem(const MultiProblem&) = default;
    MultiProblem& operator=(const MultiProblem&) = default;
};

template <std::size_t M>
using RealProblem = MultiProblem<Real, M>;
// The owned handle through which callers hold a problem.
template <class Kind, std::size_t M>
using BoxedMultiProblem = std::unique_ptr<MultiProblem<Kind, M>>;

// The shared ideal point (all 0) and nadir point (all 1).
template <std::size_t M>
constexpr Point<M> filled(double v) {
    Point<M> p{};
    p.fill(v);
    return p;
}
template <std::size_t M>
constexpr std::optional<Point<M>> zeros() { return filled<M>(0.0); }
template <std::size_t M>
constexpr std::optional<Point<M>> ones() { return filled<M>(1.0); }

// Stops with InternalFailure when the genome has fewer genes than `needed`: the
// formulas index genes directly, and a short genome must never be read past its end.
void require_genes(std::string_view problem, std::size_t needed, std::size_t len);

// n genes in [0, 1]; a per-gene table. Both stop with "valid bounds" if refused.
Real unit_bounds(std::uint64_t n);
Real table_bounds(std::span<const Bound> bounds);

// The validated record of two objectives (see MultiProblem::evaluate).
inline MultiFitness two_objectives(double f1, double f2, double violation = 0.0) {
    return MultiFitness::new_or_invalid({f1, f2}, violation);
}

// A double converted to an unsigned count: negative or NaN gives 0, 2^64 and above the
// largest count.
std::uint64_t saturating_count(double x);

// One piece of a two-objective front: t in [0, 1] mapped to a point, t = 0 the start.
// A half-open piece leaves its end out (usually dominated by the next piece's start).
struct FrontPiece {
    std::function<Point2(double)> curve;
    bool includes_end = false;
};

// `count` points shared among the pieces by polyline length (largest remainder, ties in
// piece order), each piece sampled evenly in t, pieces in array order.
std::vector<Point2> sample_pieces(std::span<const FrontPiece> pieces, std::uint64_t count);

// The non-dominated subset, f1 ascending and f2 strictly descending; one copy of a
// repeated point; after the first point, points with a NaN f2 are dropped. Keys are
// compared in the IEEE total order, so the result does not depend on the sort.
// O(n log n).
std::vector<Point2> nondominated_2d(std::vector<Point2> points);

// `count` entries at evenly spaced indices of a dense ordered list (the first and last
// among them for count >= 2); entries repeat when count exceeds the list. An empty list
// with count >= 1 stops with InternalFailure.
std::vector<Point2> pick_evenly(std::span<const Point2> dense, std::uint64_t count);

// The quarter circle from (1, ..., 1, 0) to (cos(pi/2), ..., cos(pi/2), 1), evenly spaced
// in angle over n points: one point for each index of [start, end).
template <std::size_t M>
std::vector<Point<M>> quarter_circle_points(std::uint64_t n, std::uint64_t start, std::uint64_t end);

extern template std::vector<Point<2>> quarter_circle_points<2>(std::uint64_t, std::uint64_t, std::uint64_t);
extern template std::vector<Point<3>> quarter_circle_points<3>(std::uint64_t, std::uint64_t, std::uint64_t);
extern template std::vector<Point<4>> quarter_circle_points<4>(std::uint64_t, std::uint64_t, std::uint64_t);
extern template std::vector<Point<5>> quarter_circle_points<5>(std::uint64_t, std::uint64_t, std::uint64_t);
extern template std::vector<Point<6>> quarter_circle_points<6>(std::uint64_t, std::uint64_t, std::uint64_t);

}  // namespace quorlane::multi::problems
