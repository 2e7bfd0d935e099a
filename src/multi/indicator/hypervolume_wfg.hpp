#pragma once
// The exact hypervolume for four to six objectives by exclusive volumes.
//
// With the points sorted by their last value, the hypervolume is the sum over the
// points of (reference - last value) times the exclusive (K-1)-dimensional volume of
// the point against the points before it; that exclusive volume is the point's own box
// minus the hypervolume of its limit set (the earlier points each raised to the point,
// with the dominated ones dropped), computed by the same recursion one dimension lower,
// down to an O(m log m) sweep in three dimensions.
//
// L. While, L. Bradstreet and L. Barone, "A Fast Way of Calculating Exact
// Hypervolumes", IEEE TEC 16(1), 2012 (the recursion on limit sets); N. Beume, C. M.
// Fonseca, M. López-Ibáñez, L. Paquete and J. Vahrenhold, "On the Complexity of
// Computing the Hypervolume Indicator", IEEE TEC 13(5), 2009 (the 3-D sweep).
//
// Cost: exponential in K in the worst case, like every known exact method; the limit
// sets shrink quickly on real fronts, which is where the method gains over slicing
// (n = 1000 points on the unit sphere in six objectives: well under a second). The
// value differs from the slicing recursion's in the last bits only.

#include <cstddef>
#include <vector>

#include "multi/indicator/orientation.hpp"

namespace quorlane::multi::indicator {

// `points` are oriented and lie strictly below `reference` in every value; K = 4..6.
template <std::size_t K>
double hypervolume_wfg(std::vector<Point<K>> points, const Point<K>& reference);

extern template double hypervolume_wfg<4>(std::vector<Point<4>>, const Point<4>&);
extern template double hypervolume_wfg<5>(std::vector<Point<5>>, const Point<5>&);
extern template double hypervolume_wfg<6>(std::vector<Point<6>>, const Point<6>&);

}  // namespace quorlane::multi::indicator
