#pragma once
// The constrained DTLZ variants C1-DTLZ1, C1-DTLZ3, C2-DTLZ2, convex C2-DTLZ2, C3-DTLZ1
// and C3-DTLZ4 for 2 to 6 objectives; the points of their Pareto-optimal fronts, made
// from the Das-Dennis simplex lattice (or, for two objectives, from a dense curve of the
// same maps), and the lattice loop their samplers share.
//
// H. Jain and K. Deb, "An evolutionary many-objective optimization algorithm using
// reference-point-based nondominated sorting approach, part II: handling constraints
// and extending to an adaptive approach", IEEE Transactions on Evolutionary Computation
// 18(4), 602-622, 2014 (C2-DTLZ2, convex C2-DTLZ2, C3-DTLZ1, C3-DTLZ4).
//
// Each map works in place over the lattice it is given and keeps the lattice's order.
// The C2 maps keep only feasible points; the C3 maps move every direction out to the
// constraint boundary and keep them all.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "multi/problems/dtlz.hpp"

namespace quorlane::multi::problems::cdtlz {

// Each direction on the unit sphere, kept when within distance r of a corner or of the
// centre (1/sqrt(M), ...).
template <std::size_t M>
std::vector<Point<M>> c2_dtlz2_lattice_points(std::vector<Point<M>> points, double r);
// Each direction on the convex front, kept when at least r away from (λ, ..., λ).
template <std::size_t M>
std::vector<Point<M>> convex_c2_dtlz2_lattice_points(std::vector<Point<M>> points, double r);
// w / (1 + min w): the least multiple of w that meets every C3-DTLZ1 constraint.
template <std::size_t M>
std::vector<Point<M>> c3_dtlz1_lattice_points(std::vector<Point<M>> points);
// w / sqrt(Σ w² - 0.75 max w²): the least multiple that meets every C3-DTLZ4 constraint.
template <std::size_t M>
std::vector<Point<M>> c3_dtlz4_lattice_points(std::vector<Point<M>> points);

// The lattice loop of the constrained fronts. For k points, H starts at the smallest
// lattice of at least k points; the lattice is mapped, and when fewer than k points
// survive H grows by one and the next lattice is mapped, its points replacing the
// last pass's. A map that keeps few points would otherwise grow the lattice without
// bound: the loop takes no lattice above `max_lattice` points after the first and stops
// once `max_mapped` lattice points have been mapped in all, returning the last pass's
// points (possibly fewer than k).
inline constexpr std::uint64_t max_lattice = std::uint64_t{1} << 24;
inline constexpr std::uint64_t max_mapped = std::uint64_t{1} << 26;

template <std::size_t M>
using LatticeMap = std::function<std::vector<Point<M>>(std::vector<Point<M>>)>;

template <std::size_t M>
std::vector<Point<M>> lattice_front(std::uint64_t k, const LatticeMap<M>& map,
                                    std::uint64_t lattice_limit = max_lattice,
                                    std::uint64_t mapped_limit = max_mapped);

#define QUORLANE_CDTLZ_EXTERN(M)                                                                          \
    extern template std::vector<Point<M>> c2_dtlz2_lattice_points<M>(std::vector<Point<M>>, double);      \
    extern template std::vector<Point<M>> convex_c2_dtlz2_lattice_points<M>(std::vector<Point<M>>, double); \
    extern template std::vector<Point<M>> c3_dtlz1_lattice_points<M>(std::vector<Point<M>>);              \
    extern template std::vector<Point<M>> c3_dtlz4_lattice_points<M>(std::vector<Point<M>>);              \
    extern template std::vector<Point<M>> lattice_front<M>(std::uint64_t, const LatticeMap<M>&,           \
                                                           std::uint64_t, std::uint64_t);
QUORLANE_CDTLZ_EXTERN(2)
QUORLANE_CDTLZ_EXTERN(3)
QUORLANE_CDTLZ_EXTERN(4)
QUORLANE_CDTLZ_EXTERN(5)
QUORLANE_CDTLZ_EXTERN(6)
#undef QUORLANE_CDTLZ_EXTERN

// The two-objective front: the maps above over 100000 points (t, 1 - t), t = i / 99999,
// sorted by f1 and resampled to n points along the curve; empty when no point passes.
std::vector<Point2> front_candidates(const LatticeMap<2>& map, std::uint64_t n);

// The constraint values of the problems below are satisfied at or below 0. Each checks
// its settings on construction and stops with InternalFailure naming the problem: the
// descriptions from Python are validated before, with messages of their own.
#define QUORLANE_CDTLZ_OPERATIONS                                                                   \
    std::string_view name() const override;                                                         \
    MultiFitness evaluate(std::span<const double> x) const override;                             \
    std::string_view reference() const override;                                                    \
    std::optional<std::string_view> reference_url() const override;                                 \
    std::uint64_t constraint_count() const override;                                                \
    ConstraintValues constraints(std::span<const double> x) const override;                         \
    std::optional<std::vector<Point<M>>> optimal_front(std::uint64_t points) const override;        \
    std::optional<Point<M>> ideal_point() const override;                                           \
    std::optional<Point<M>> nadir_point() const override;

// DTLZ1 with g = f_M / 0.6 + 2 (f_1 + ... + f_(M-1)) - 1 <= 0: the front sits behind a
// band of infeasible points.
template <std::size_t M>
class C1Dtlz1 final : public DtlzProblem<M> {
public:
    static C1Dtlz1 create(std::uint64_t variables) { return C1Dtlz1(variables); }
    QUORLANE_CDTLZ_OPERATIONS

private:
    explicit C1Dtlz1(std::uint64_t variables);
};

// DTLZ3 with g = (16 - S)(S - r^2), S = sum f^2: an infeasible ring around the front.
template <std::size_t M>
class C1Dtlz3 final : public DtlzProblem<M> {
public:
    // The paper's radius for 3 and 5 objectives; 0 where it gives none.
    static constexpr double paper_radius = M == 3 ? 9.0 : M == 5 ? 12.5 : 0.0;
    // Only for 3 and 5 objectives; otherwise it stops at once.
    static C1Dtlz3 create(std::uint64_t variables);
    // The radius is checked first (finite, above 0), then the variables.
    static C1Dtlz3 with_radius(std::uint64_t variables, double radius);
    double radius() const { return radius_; }
    QUORLANE_CDTLZ_OPERATIONS

private:
    C1Dtlz3(std::uint64_t variables, double radius);
    double radius_;
};

// DTLZ2 feasible only within r of a corner or of the centre (1/sqrt(M), ...).
template <std::size_t M>
class C2Dtlz2 final : public DtlzProblem<M> {
public:
    static constexpr double default_radius = M == 3 ? 0.4 : 0.5;
    static C2Dtlz2 create(std::uint64_t variables);
    static C2Dtlz2 with_radius(std::uint64_t variables, double radius);
    double radius() const { return radius_; }
    QUORLANE_CDTLZ_OPERATIONS

private:
    C2Dtlz2(std::uint64_t variables, double radius);
    double radius_;
};

// Convex DTLZ2 feasible only at least r away from the line through (λ, ..., λ).
template <std::size_t M>
class ConvexC2Dtlz2 final : public DtlzProblem<M> {
public:
    static constexpr double paper_radius = M == 3 || M == 5 ? 0.225 : 0.0;
    static ConvexC2Dtlz2 create(std::uint64_t variables);
    static ConvexC2Dtlz2 with_radius(std::uint64_t variables, double radius);
    double radius() const { return radius_; }
    QUORLANE_CDTLZ_OPERATIONS

private:
    ConvexC2Dtlz2(std::uint64_t variables, double radius);
    double radius_;
};

// DTLZ1 with M constraints 1 - (sum f + f_j) <= 0: the front is pushed outward.
template <std::size_t M>
class C3Dtlz1 final : public DtlzProblem<M> {
public:
    static C3Dtlz1 create(std::uint64_t variables) { return C3Dtlz1(variables); }
    QUORLANE_CDTLZ_OPERATIONS

private:
    explicit C3Dtlz1(std::uint64_t variables);
};

// DTLZ4 with M constraints 0.75 f_j^2 - S + 1 <= 0.
template <std::size_t M>
class C3Dtlz4 final : public DtlzProblem<M> {
public:
    static C3Dtlz4 create(std::uint64_t variables) { return C3Dtlz4(variables); }
    QUORLANE_CDTLZ_OPERATIONS

private:
    explicit C3Dtlz4(std::uint64_t variables);
};

#undef QUORLANE_CDTLZ_OPERATIONS

#define QUORLANE_CDTLZ_PROBLEMS_EXTERN(M)                                                           \
    extern template class C1Dtlz1<M>;                                                               \
    extern template class C1Dtlz3<M>;                                                               \
    extern template class C2Dtlz2<M>;                                                               \
    extern template class ConvexC2Dtlz2<M>;                                                         \
    extern template class C3Dtlz1<M>;                                                               \
    extern template class C3Dtlz4<M>;
QUORLANE_CDTLZ_PROBLEMS_EXTERN(2)
QUORLANE_CDTLZ_PROBLEMS_EXTERN(3)
QUORLANE_CDTLZ_PROBLEMS_EXTERN(4)
QUORLANE_CDTLZ_PROBLEMS_EXTERN(5)
QUORLANE_CDTLZ_PROBLEMS_EXTERN(6)
#undef QUORLANE_CDTLZ_PROBLEMS_EXTERN

}  // namespace quorlane::multi::problems::cdtlz
