#pragma once
// The generalised spread (Delta) of a front against a reference front: how evenly the
// points are spaced and how close the front comes to the reference front's extreme
// points; 0 is perfect, larger is worse.
//
// A. Zhou, Y. Jin, Q. Zhang, B. Sendhoff and E. Tsang, "Combining Model-based and
// Genetics-based Offspring Generation for Multi-objective Optimization Using a
// Convergence Criterion", IEEE CEC 2006 (the generalisation of K. Deb et al.'s spread,
// IEEE TEC 6(2), 2002, to any number of objectives).
//
// Cost: N^2 K for the nearest distances within the front, K (|R| + N) for the extremes.

#include <cstddef>
#include <span>
#include <vector>

#include "multi/indicator/orientation.hpp"

namespace quorlane::multi::indicator {

// For each point, the Euclidean distance to the nearest other position of the list
// (NaN distances ignored; +inf for a single point).
template <std::size_t K>
std::vector<double> nearest_distances(std::span<const Point<K>> points);

// 1.0 for an empty reference front, fewer than two front points or a denominator that
// is not positive.
template <std::size_t K>
double spread(std::span<const Point<K>> front, std::span<const Point<K>> reference_front, Senses<K> senses);

#define QUORLANE_INDICATOR_SPREAD(K)                                                                          \
    extern template std::vector<double> nearest_distances<K>(std::span<const Point<K>>);                     \
    extern template double spread<K>(std::span<const Point<K>>, std::span<const Point<K>>, Senses<K>);
QUORLANE_INDICATOR_SPREAD(2)
QUORLANE_INDICATOR_SPREAD(3)
QUORLANE_INDICATOR_SPREAD(4)
QUORLANE_INDICATOR_SPREAD(5)
QUORLANE_INDICATOR_SPREAD(6)
#undef QUORLANE_INDICATOR_SPREAD

}  // namespace quorlane::multi::indicator
