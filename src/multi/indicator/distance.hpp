#pragma once
// The distance indicators of a front against a reference front: the generational
// distance (GD; with the two sets exchanged, the inverted one, IGD) and IGD+, whose
// distance counts only where a front point is worse than a reference point.
//
// D. A. Van Veldhuizen and G. B. Lamont, "Evolutionary Computation and Convergence to a
// Pareto Front", GP 1998 (GD); C. A. Coello Coello and M. Reyes Sierra, "A Study of the
// Parallelization of a Coevolutionary Multi-objective Evolutionary Algorithm", MICAI 2004
// (IGD); H. Ishibuchi, H. Masuda, Y. Tanigaki and Y. Nojima, "Modified Distance
// Calculation in Generational Distance and Inverted Generational Distance", EMO 2015
// (IGD+).
//
// Cost: one distance per pair of points.

#include <cstddef>
#include <span>

#include "multi/indicator/orientation.hpp"

namespace quorlane::multi::indicator {

// The mean over `from` of the Euclidean distance to the nearest point of `to` (NaN
// distances ignored): NaN for an empty `from`, +inf for an empty `to`. The points are
// used as they are, whatever the senses.
template <std::size_t K>
double gd(std::span<const Point<K>> from, std::span<const Point<K>> to);

// The mean over the reference points of the smallest modified distance to a front
// point, sqrt(sum max(a_k - r_k, 0)^2) on oriented points: NaN without reference points,
// +inf for an empty front.
template <std::size_t K>
double igd_plus(std::span<const Point<K>> front, std::span<const Point<K>> reference, Senses<K> senses);

#define QUORLANE_INDICATOR_DISTANCE(K)                                                      \
    extern template double gd<K>(std::span<const Point<K>>, std::span<const Point<K>>);     \
    extern template double igd_plus<K>(std::span<const Point<K>>, std::span<const Point<K>>, Senses<K>);
QUORLANE_INDICATOR_DISTANCE(2)
QUORLANE_INDICATOR_DISTANCE(3)
QUORLANE_INDICATOR_DISTANCE(4)
QUORLANE_INDICATOR_DISTANCE(5)
QUORLANE_INDICATOR_DISTANCE(6)
#undef QUORLANE_INDICATOR_DISTANCE

}  // namespace quorlane::multi::indicator
