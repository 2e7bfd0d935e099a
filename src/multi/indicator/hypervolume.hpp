#pragma once
// The exact hypervolume of a front of K = 2..6 objectives against one reference point:
// the measure of the region dominated by at least one point and bounded by the
// reference.
//
// Two objectives: one sort and a staircase walk, O(n log n). Three: a sweep on the
// third objective that re-walks the sorted 2-D list for every slab, O(n^2); its
// summation order fixes the last bits of the result, so it stays this simple. Four to
// six: the exclusive-volume recursion of hypervolume_wfg.hpp, which reaches n = 1000 at
// six objectives in well under a second; its value can differ from the slicing
// recursion's (hypervolume_slicing, about n^(K-1)) in the last bits only, a few units
// in the last place.
//
// Slicing and the 3-D sweep: L. While, P. Hingston, L. Barone and S. Huband, "A Faster
// Algorithm for Calculating Hypervolume", IEEE TEC 10(1), 2006; N. Beume, C. M.
// Fonseca, M. López-Ibáñez, L. Paquete and J. Vahrenhold, "On the Complexity of
// Computing the Hypervolume Indicator", IEEE TEC 13(5), 2009.

#include <cstddef>
#include <span>
#include <vector>

#include "multi/indicator/orientation.hpp"

namespace quorlane::multi::indicator {

// The oriented points strictly better than the oriented reference, in front order.
template <std::size_t K>
std::vector<Point<K>> hypervolume_points(std::span<const Point<K>> front, const Point<K>& reference, Senses<K> senses);

// The hypervolume of the first d values of oriented points that lie strictly below the
// reference in those values. Sorts `points` in place; costs about n^(d-1).
template <std::size_t K>
double hypervolume_slicing(std::span<Point<K>> points, std::size_t d, const Point<K>& reference);

// The hypervolume of a front: 0 when no point is strictly better than the reference.
template <std::size_t K>
double hypervolume(std::span<const Point<K>> front, const Point<K>& reference, Senses<K> senses);

#define QUORLANE_INDICATOR_HYPERVOLUME(K)                                                                     \
    extern template std::vector<Point<K>> hypervolume_points<K>(std::span<const Point<K>>, const Point<K>&,   \
                                                                Senses<K>);                                   \
    extern template double hypervolume_slicing<K>(std::span<Point<K>>, std::size_t, const Point<K>&);        \
    extern template double hypervolume<K>(std::span<const Point<K>>, const Point<K>&, Senses<K>);
QUORLANE_INDICATOR_HYPERVOLUME(2)
QUORLANE_INDICATOR_HYPERVOLUME(3)
QUORLANE_INDICATOR_HYPERVOLUME(4)
QUORLANE_INDICATOR_HYPERVOLUME(5)
QUORLANE_INDICATOR_HYPERVOLUME(6)
#undef QUORLANE_INDICATOR_HYPERVOLUME

}  // namespace quorlane::multi::indicator
