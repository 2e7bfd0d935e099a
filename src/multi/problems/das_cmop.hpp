#pragma once
// DAS-CMOP1 to DAS-CMOP9: constrained problems whose difficulty is set along three axes
// by a triple of levels in [0, 1]. The diversity level cuts the front into stripes of
// the position variables, the feasibility level confines the distance value g to a band
// above the unconstrained front, the convergence level sets the size of infeasible
// ellipses (two objectives) or spheres (three) placed across the front.
//
// Z. Fan, W. Li, X. Cai, H. Li, C. Wei, Q. Zhang, K. Deb and E. Goodman (2020),
// Difficulty adjustable and scalable constrained multiobjective test problem toolkit,
// Evolutionary Computation 28(3): 339-378.
//
// No closed form gives the constrained front for every triple, so it is computed once
// per problem and difficulty as a dense sample (20001 positions for two objectives, the
// simplex lattice of 288 divisions for three) and kept in a small process-wide cache.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "multi/problems/problems.hpp"

namespace quorlane::multi::problems {

// The points of a three-objective list that no earlier point (in the lexicographic
// total order) weakly dominates, sorted; repeats keep one copy. A staircase sweep,
// O(n log n).
std::vector<Point<3>> nondominated_3d(std::vector<Point<3>> points);

namespace das_cmop {

using Point3 = Point<3>;

// Diversity, feasibility, convergence: the order of the JSON array and of the cache key.
struct Difficulty {
    double diversity = 0.0;
    double feasibility = 0.0;
    double convergence = 0.0;
    // Each level in [0, 1]; otherwise InternalFailure "a difficulty's {} is in [0, 1],
    // not {}" for the first level outside.
    static Difficulty create(double diversity, double feasibility, double convergence);
};

// (0, 0.5, 0.5) for members 1 to 3, (0.5, 0.5, 0.5) for the others.
Difficulty default_difficulty(int member);

// The eleven values of a two-objective member: diversity, feasibility band, nine
// rotated ellipses. a is the position gene x1.
std::array<double, 11> constraint_values_2d(const Difficulty& d, double a, double g, double f1, double f2);
// The seven values of a three-objective member: two diversity stripes, the band, four
// spheres.
std::array<double, 7> constraint_values(const Difficulty& d, double a, double b, double g, const Point3& f);

// The base fronts (the objectives at g = 0) of the position t.
Point2 base_concave(double t);
Point2 base_convex(double t);
Point2 base_disconnected(double t);
using Base2 = Point2 (*)(double);

// The grid positions j / 20000 that meet the diversity constraint.
std::vector<double> feasible_grid(double diversity);
// The base point of t lifted along (1, 1) to its lowest feasible distance value, or none.
std::optional<Point2> front_point_2d(const Difficulty& d, Base2 base, double t);
// The non-dominated points of the grid and the stripe ends, f1 ascending.
std::vector<Point2> dense_front_2d(const Difficulty& d, Base2 base);

// The base fronts of the three-objective members, and their inverses from a point of
// objective space back to the positions (x1, x2).
Point3 base_linear(double x1, double x2);
Point3 base_spherical(double x1, double x2);
std::pair<double, double> inverse_linear(const Point3& f);
std::pair<double, double> inverse_spherical(const Point3& f);
using Base3 = Point3 (*)(double, double);
using Inverse3 = std::pair<double, double> (*)(const Point3&);

// The least shift s >= 0 in the band such that b + s (1, 1, 1) meets all seven values,
// or none (start above the band, or 1000 steps of one ulp without success).
std::optional<double> front_shift_3d(const Difficulty& d, const Point3& b, double x1, double x2);

// Both diversity constraints met at the positions (u, v); a NaN keeps the candidate.
bool stripes_allow(const Difficulty& d, double u, double v);
// The lattice filter in place: each candidate's positions come from `mapping`, a
// candidate outside the diversity stripes or without a feasible shift is dropped, the
// others become point(u, v) + s (1, 1, 1), written from the start of `candidates`
// (never ahead of the reading). Returns the number written.
std::size_t keep_front_points(std::span<Point3> candidates, Inverse3 mapping, const Difficulty& d, Base3 point);

// The front points of the lattice of h divisions, in lattice order (h = 0: none).
std::vector<Point3> lattice_front(const Difficulty& d, Base3 base, Inverse3 inverse, std::uint64_t h);
// Up to six points of `dense`: per objective the first at its minimum, then the first at
// its maximum.
std::vector<Point3> extreme_points(std::span<const Point3> dense, const Point3& minima, const Point3& maxima);

// The dense fronts, built once per member and difficulty and shared; a level of -0.0
// is the same key as 0.0. Each member keeps its 16 most recently used fronts.
using Front2 = std::shared_ptr<const std::vector<Point2>>;
using Front3 = std::shared_ptr<const std::vector<Point3>>;
Front2 cached_front_2d(int member, const Difficulty& d);
Front3 cached_front_3d(int member, const Difficulty& d);
inline constexpr std::size_t cache_capacity = 16;
// For tests: the fronts a member's cache holds, and how many it has built in all.
std::size_t cached_count(int member);
std::uint64_t build_count(int member);

// The sample of a three-objective member: at least n points of the lattice family, or
// none. Candidates stop before a lattice of more than 2^24 points and once 2^26 lattice
// points have been mapped, with the largest result found.
inline constexpr std::uint64_t sample_lattice_limit = std::uint64_t{1} << 24;
inline constexpr std::uint64_t sample_mapped_limit = std::uint64_t{1} << 26;
std::vector<Point3> sample_front_3d(int member, const Difficulty& d, std::uint64_t n,
                                    std::uint64_t lattice_limit = sample_lattice_limit,
                                    std::uint64_t mapped_limit = sample_mapped_limit);

inline constexpr std::string_view reference =
    "Z. Fan, W. Li, X. Cai, H. Li, C. Wei, Q. Zhang, K. Deb and E. Goodman (2020). Difficulty adjustable and "
    "scalable constrained multiobjective test problem toolkit. Evolutionary Computation 28(3): 339-378.";
inline constexpr std::string_view url = "https://doi.org/10.1162/evco_a_00259";

}  // namespace das_cmop

namespace multi_problems_detail {
constexpr std::size_t das_cmop_objectives(int member) { return member <= 6 ? 2 : 3; }
}  // namespace multi_problems_detail

template <int Member>
class DasCmop final : public RealProblem<multi_problems_detail::das_cmop_objectives(Member)> {
    static_assert(Member >= 1 && Member <= 9);

public:
    static constexpr std::size_t K = multi_problems_detail::das_cmop_objectives(Member);
    static constexpr std::uint64_t minimum_variables = K;
    // At least 2 (3 for DAS-CMOP7 to 9) variables, or InternalFailure; the default
    // difficulty when none is given.
    static DasCmop create(std::uint64_t variables, std::optional<das_cmop::Difficulty> difficulty = std::nullopt);
    std::uint64_t variables() const { return variables_; }
    const das_cmop::Difficulty& difficulty() const { return difficulty_; }

    // The objectives and the constraint values in one pass.
    std::pair<Point<K>, std::array<double, K == 2 ? 11 : 7>> objectives_and_values(std::span<const double> x) const;

    std::string_view name() const override;
    Real bounds() const override;
    MultiFitness evaluate(std::span<const double> x) const override;
    std::string_view reference() const override { return das_cmop::reference; }
    std::optional<std::string_view> reference_url() const override { return das_cmop::url; }
    std::uint64_t constraint_count() const override { return K == 2 ? 11 : 7; }
    ConstraintValues constraints(std::span<const double> x) const override;
    std::optional<std::vector<Point<K>>> optimal_front(std::uint64_t points) const override;
    std::optional<Point<K>> ideal_point() const override;
    std::optional<Point<K>> nadir_point() const override;

private:
    DasCmop(std::uint64_t variables, das_cmop::Difficulty difficulty) : variables_(variables), difficulty_(difficulty) {}
    std::uint64_t variables_;
    das_cmop::Difficulty difficulty_;
};

#define QUORLANE_DAS_CMOP_MEMBER(k) \
    extern template class DasCmop<k>; \
    using DasCmop##k = DasCmop<k>;
QUORLANE_DAS_CMOP_MEMBER(1)
QUORLANE_DAS_CMOP_MEMBER(2)
QUORLANE_DAS_CMOP_MEMBER(3)
QUORLANE_DAS_CMOP_MEMBER(4)
QUORLANE_DAS_CMOP_MEMBER(5)
QUORLANE_DAS_CMOP_MEMBER(6)
QUORLANE_DAS_CMOP_MEMBER(7)
QUORLANE_DAS_CMOP_MEMBER(8)
QUORLANE_DAS_CMOP_MEMBER(9)
#undef QUORLANE_DAS_CMOP_MEMBER

}  // namespace quorlane::multi::problems
