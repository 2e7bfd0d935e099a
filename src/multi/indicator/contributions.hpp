#pragma once
// Exclusive hypervolume contributions: for every point of a front, the volume that it
// dominates and no other point does (the hypervolume lost without it). SMS-EMOA's
// survival step removes the smallest one after the other; the summation order below
// decides its ties, so it is kept exactly.
//
// For m points of d values. Two values: one pass over the groups of a sorted list (a
// leader and the points it weakly dominates), O(m) after an O(m log m) sort. Three: a
// sweep on the third value that recomputes the 2-D contributions for every slab,
// O(m^2). Four and more: slicing on the last value, about m^(d-1).
//
// M. Emmerich, N. Beume and B. Naujoks, "An EMO Algorithm Using the Hypervolume Measure
// as Selection Criterion", EMO 2005, LNCS 3410; N. Beume, B. Naujoks and M. Emmerich,
// "SMS-EMOA: Multiobjective selection based on dominated hypervolume", European
// Journal of Operational Research 181(3), 2007.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "multi/indicator/orientation.hpp"

namespace quorlane::multi::indicator {

using Pair = std::array<double, 2>;

// One contribution per front point, in front order; 0 for points not strictly better
// than the reference in every objective.
template <std::size_t K>
std::vector<double> hypervolume_contributions(std::span<const Point<K>> front, const Point<K>& reference,
                                              Senses<K> senses);

// The contributions of the first n values of oriented points, in the given order
// (1 <= n <= K). The points are never reordered; index lists are sorted instead.
template <std::size_t K>
std::vector<double> exclusive_contributions(std::span<const Point<K>> points, const Point<K>& reference, std::size_t n);

// Pairs sorted by first value, ties by second; writes the exclusive area of each pair
// into the slot of the same position of `out` (which has at least as many slots).
void contributions_2d(std::span<const Pair> pairs, const Pair& reference, std::span<double> out);

// A group's leader's exclusive area as a sum of positive rectangles: finite or +inf for
// input without NaN, where the direct formula can give inf - inf.
double exclusive_area_stepwise(std::span<const Pair> group, double right, double top);

// The pairs of the given indices, in the order of the indices.
template <std::size_t K>
std::vector<Pair> points_by_index(std::span<const Point<K>> points, std::span<const std::uint64_t> indices);

// The state SMS-EMOA keeps across the removals of one survival step (K = 2 or 3). The
// caller deletes a removed member's index from `kept` (and, for K = 2, the pair at the
// same position of `sorted_pairs`); the rest stay sorted.
template <std::size_t K>
struct ContributionState {
    std::vector<Point<K>> points;             // oriented, normalised, in front order
    std::vector<std::uint64_t> kept;          // strictly below the reference; K = 2: by first value
                                              // then second, K = 3: by third value
    std::vector<Pair> sorted_pairs;           // K = 2: the kept points in the order of `kept`
    std::vector<Pair> pairs;                  // K = 3: rebuilt by every computation
    std::vector<std::uint64_t> pair_indices;  // K = 3: the front index of each pair
    std::vector<double> buffer;               // one slot per kept point
    std::vector<double> result;               // one entry per front point
    Point<K> reference{};
};

// The exclusive contributions of the state's kept points (K = 3) into its result list,
// which is returned; nothing is allocated.
const std::vector<double>& hypervolume_contributions_3d(ContributionState<3>& state);

}  // namespace quorlane::multi::indicator

namespace quorlane::multi::sms_emoa {

// The contribution state of one survival step from the oriented, normalised points of
// the overflowing front and the reference point.
template <std::size_t K>
indicator::ContributionState<K> contributions(std::vector<indicator::Point<K>> points,
                                              const indicator::Point<K>& reference);

extern template indicator::ContributionState<2> contributions<2>(std::vector<indicator::Point<2>>,
                                                                 const indicator::Point<2>&);
extern template indicator::ContributionState<3> contributions<3>(std::vector<indicator::Point<3>>,
                                                                 const indicator::Point<3>&);

}  // namespace quorlane::multi::sms_emoa

namespace quorlane::multi::indicator {

#define QUORLANE_INDICATOR_CONTRIBUTIONS(K)                                                                   \
    extern template std::vector<double> hypervolume_contributions<K>(std::span<const Point<K>>, const Point<K>&, \
                                                                     Senses<K>);                              \
    extern template std::vector<double> exclusive_contributions<K>(std::span<const Point<K>>, const Point<K>&,   \
                                                                   std::size_t);                              \
    extern template std::vector<Pair> points_by_index<K>(std::span<const Point<K>>, std::span<const std::uint64_t>);
QUORLANE_INDICATOR_CONTRIBUTIONS(2)
QUORLANE_INDICATOR_CONTRIBUTIONS(3)
QUORLANE_INDICATOR_CONTRIBUTIONS(4)
QUORLANE_INDICATOR_CONTRIBUTIONS(5)
QUORLANE_INDICATOR_CONTRIBUTIONS(6)
#undef QUORLANE_INDICATOR_CONTRIBUTIONS

}  // namespace quorlane::multi::indicator
