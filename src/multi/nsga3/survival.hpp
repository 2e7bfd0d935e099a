#pragma once
// The survival selection of NSGA-III over the evaluation points of parents and
// children, apart from the members themselves: the feasibility split, the fill order
// of infeasible members, the running ideal, worst and extreme points, the nadir point,
// association with the reference directions and niche-preserving selection.
//
// K. Deb and H. Jain, "An Evolutionary Many-Objective Optimization Algorithm Using
// Reference-Point-Based Nondominated Sorting Approach, Part I", IEEE Transactions on
// Evolutionary Computation 18(4), 2014.
//
// Everything here depends on the objective count K alone, never on the genome, so it
// is compiled once per K (survival.cpp) for every genome family.
//
// Cost per selection with more feasible members than slots: the non-dominated sort,
// then (M + L) · D · K for associating the M members of the whole fronts and the L of
// the last front with D directions (a direction is skipped after one dot product when
// its estimated distance cannot beat the best so far), then niching, linear in L per
// pass.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "fitness.hpp"
#include "objective.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::multi::nsga3 {

// An objective vector in minimising form: maximised objectives negated.
template <std::size_t K>
using Point = std::array<double, K>;

template <std::size_t K>
using Directions = std::vector<std::array<double, K>>;

template <std::size_t K>
using Senses = std::span<const Objective, K>;

using Positions = std::vector<std::uint64_t>;

// The minimum and maximum in which a NaN on one side gives the other side.
inline double min_skipping_nan(double a, double b) {
    if (a != a) return b;
    if (b != b) return a;
    return b < a ? b : a;
}
inline double max_skipping_nan(double a, double b) {
    if (a != a) return b;
    if (b != b) return a;
    return b > a ? b : a;
}

// Feasible: first objective not NaN and violation exactly 0 (-0 too).
template <std::size_t K>
bool is_feasible(const MultiFitness<K>& point) {
    return point.values[0] == point.values[0] && point.violation == 0;
}

// +infinity for a member without a valid evaluation, else its violation.
template <std::size_t K>
double violation_key(const MultiFitness<K>& point) {
    return point.values[0] != point.values[0] ? std::numeric_limits<double>::infinity() : point.violation;
}

// Ascending merged positions of the feasible members, and of all the others.
template <std::size_t K>
Positions feasible_indices(std::span<const MultiFitness<K>> points);
template <std::size_t K>
Positions infeasible_indices(std::span<const MultiFitness<K>> points);

// The infeasible members in the order they take free slots: lower violation key first
// (IEEE total order), equal keys by the lower tie key (`keys[i]` belongs to
// `infeasible[i]`), a stable sort otherwise.
template <std::size_t K>
Positions fill_order(std::span<const MultiFitness<K>> points, std::span<const std::uint64_t> infeasible,
                     std::span<const std::uint64_t> keys);

// Each maximised objective's sign bit flipped; the violation dropped.
template <std::size_t K>
std::vector<Point<K>> oriented_objectives(std::span<const MultiFitness<K>> points, Senses<K> senses);
template <std::size_t K>
std::vector<Point<K>> oriented_objectives_at(std::span<const std::uint64_t> positions,
                                             std::span<const MultiFitness<K>> points, Senses<K> senses);
template <std::size_t K>
std::vector<MultiFitness<K>> gather_evaluations(std::span<const std::uint64_t> positions,
                                                std::span<const MultiFitness<K>> points);

// What normalisation carries from one generation to the next, in oriented values.
template <std::size_t K>
struct ReferencePoints {
    Point<K> ideal;   // least value seen per objective
    Point<K> worst;   // greatest value seen per objective
    std::optional<std::array<Point<K>, K>> extremes{};  // one per axis, axis 0 first

    ReferencePoints() {
        ideal.fill(std::numeric_limits<double>::infinity());
        worst.fill(-std::numeric_limits<double>::infinity());
    }
    friend bool operator==(const ReferencePoints&, const ReferencePoints&) = default;
};

// Widens ideal and worst over every point, then chooses each axis's extreme point among
// the previous extremes and the first front's points by the smallest achievement value
// (the earlier candidate on a tie). `first_front` is not empty.
template <std::size_t K>
void update_ideal_and_extremes(ReferencePoints<K>& reference, std::span<const Point<K>> points,
                               std::span<const std::uint64_t> first_front);

// Row j: extreme point j minus the ideal point.
template <std::size_t K>
std::array<Point<K>, K> translate(const std::array<Point<K>, K>& extremes, const Point<K>& ideal);

// The plane through the rows' points: b with row · b = 1 for every row, by Gaussian
// elimination with partial pivoting, or none for a zero, infinite or NaN pivot, a
// residual above 1.001e-5 or a coefficient that is not finite.
template <std::size_t K>
std::optional<Point<K>> intercepts(const std::array<Point<K>, K>& rows);

// The nadir point of one cut: the plane's intercepts capped at the worst point, else
// the first front's worst point; an objective within 1e-6 of the ideal takes the worst
// value among all points.
template <std::size_t K>
Point<K> nadir(const ReferencePoints<K>& reference, std::span<const Point<K>> points,
               std::span<const std::uint64_t> first_front);

// Per direction its squared norm and, within [1e-120, 1e120], its inverse (else +inf).
struct DirectionNorm {
    double squared;
    double inverse;
};
template <std::size_t K>
std::vector<DirectionNorm> direction_norms(const Directions<K>& directions);

// The nearest direction's index and the perpendicular distance to its line, the point
// normalised by the ideal point z and the nadir point n; (0, +inf) when no direction
// gives a finite distance.
template <std::size_t K>
std::pair<std::uint64_t, double> associate(const Directions<K>& directions, const Point<K>& point,
                                           const Point<K>& z, const Point<K>& n, std::span<const DirectionNorm> norms);

struct Association {
    std::uint64_t member;     // position in the feasible list
    std::uint64_t direction;  // index of the nearest direction
    double distance;          // never NaN

    friend bool operator==(const Association&, const Association&) = default;
};

template <std::size_t K>
std::vector<Association> associate_all(std::span<const std::uint64_t> positions, const Directions<K>& directions,
                                       std::span<const Point<K>> points, const Point<K>& z, const Point<K>& n,
                                       std::span<const DirectionNorm> norms);

// Storage of niching kept from tell to tell; its contents mean nothing between tells.
struct NicheWorkspace {
    std::vector<std::vector<std::uint64_t>> niche_members;  // per direction, its last-front places
    std::vector<std::uint64_t> active_directions;           // directions with candidates left
    std::vector<std::uint64_t> tied_directions;             // the least crowded of one pass
    std::vector<std::uint64_t> candidates;                  // one direction's places, shuffled
};

// Fisher-Yates from the last position down: below(i + 1) for i = n - 1 .. 1.
void shuffle(std::vector<std::uint64_t>& list, StreamRng& rng);

// Exactly `free_slots` feasible positions of last-front members, in the order picked:
// per pass the least crowded directions in shuffled order, each taking its nearest
// candidate while its count is 0, else a random one. Raises `niche_counts`.
Positions niching(std::uint64_t free_slots, std::vector<std::uint64_t>& niche_counts,
                  std::span<const Association> records, NicheWorkspace& workspace, StreamRng& rng);

// Appends feasible[a] for each accepted position a, in order; consumes `accepted`.
void push_selected(Positions&& accepted, std::span<const std::uint64_t> feasible, Positions& survivors);

struct Survival {
    Positions survivors;                    // merged positions, in the next population's order
    std::optional<Positions> first_front;  // its first front as positions in it, when known
};

// The next population of `population_size` members out of the merged points (at most
// all of them). Draws either the fill's tie keys or the niching shuffles, never both.
template <std::size_t K>
Survival survive(std::span<const MultiFitness<K>> points, std::uint64_t population_size, Senses<K> senses,
                 const Directions<K>& directions, ReferencePoints<K>& reference, NicheWorkspace& workspace,
                 StreamRng& rng);

#define QUORLANE_NSGA3_SURVIVAL(EXTERN, K)                                                                         \
    EXTERN template Positions feasible_indices<K>(std::span<const MultiFitness<K>>);                               \
    EXTERN template Positions infeasible_indices<K>(std::span<const MultiFitness<K>>);                             \
    EXTERN template Positions fill_order<K>(std::span<const MultiFitness<K>>, std::span<const std::uint64_t>,       \
                                            std::span<const std::uint64_t>);                                       \
    EXTERN template std::vector<Point<K>> oriented_objectives<K>(std::span<const MultiFitness<K>>, Senses<K>);     \
    EXTERN template std::vector<Point<K>> oriented_objectives_at<K>(std::span<const std::uint64_t>,                \
                                                                    std::span<const MultiFitness<K>>, Senses<K>);  \
    EXTERN template std::vector<MultiFitness<K>> gather_evaluations<K>(std::span<const std::uint64_t>,             \
                                                                       std::span<const MultiFitness<K>>);          \
    EXTERN template void update_ideal_and_extremes<K>(ReferencePoints<K>&, std::span<const Point<K>>,              \
                                                      std::span<const std::uint64_t>);                             \
    EXTERN template std::array<Point<K>, K> translate<K>(const std::array<Point<K>, K>&, const Point<K>&);         \
    EXTERN template std::optional<Point<K>> intercepts<K>(const std::array<Point<K>, K>&);                         \
    EXTERN template Point<K> nadir<K>(const ReferencePoints<K>&, std::span<const Point<K>>,                        \
                                      std::span<const std::uint64_t>);                                             \
    EXTERN template std::vector<DirectionNorm> direction_norms<K>(const Directions<K>&);                           \
    EXTERN template std::pair<std::uint64_t, double> associate<K>(const Directions<K>&, const Point<K>&,           \
                                                                  const Point<K>&, const Point<K>&,                \
                                                                  std::span<const DirectionNorm>);                 \
    EXTERN template std::vector<Association> associate_all<K>(std::span<const std::uint64_t>, const Directions<K>&, \
                                                              std::span<const Point<K>>, const Point<K>&,          \
                                                              const Point<K>&, std::span<const DirectionNorm>);    \
    EXTERN template Survival survive<K>(std::span<const MultiFitness<K>>, std::uint64_t, Senses<K>,                \
                                        const Directions<K>&, ReferencePoints<K>&, NicheWorkspace&, StreamRng&);

QUORLANE_NSGA3_SURVIVAL(extern, 2)
QUORLANE_NSGA3_SURVIVAL(extern, 3)
QUORLANE_NSGA3_SURVIVAL(extern, 4)
QUORLANE_NSGA3_SURVIVAL(extern, 5)
QUORLANE_NSGA3_SURVIVAL(extern, 6)

}  // namespace quorlane::multi::nsga3
