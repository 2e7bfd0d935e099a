#pragma once
// The two resamplers of dense two-objective fronts: a dense, ordered sample of a front
// (one or more disconnected pieces) becomes exactly n of its points, spread by arc
// length without bridging the gaps between pieces. Both copy input points only, keep
// the input order and are pure functions of their arguments.

#include <cstdint>
#include <span>
#include <vector>

#include "multi/problems/problems.hpp"

namespace quorlane::multi::problems {

// Pieces split where two neighbours lie more than `gap` apart (a distance of exactly
// `gap` joins). Each piece gets one point (or, with fewer points than pieces, pieces
// are picked evenly, first and last included), the rest shared by length with largest
// remainders; within a piece the points nearest to evenly spaced arc lengths, the last
// always its end. Empty for an empty curve or n = 0.
std::vector<Point2> resample_curve(std::span<const Point2> curve, std::uint64_t n, double gap);

// Pieces split at gaps above 1% of the end-to-end distance, weighted by their length
// plus half of the gaps on either side; a piece given one point contributes its start
// (first piece), its end (last piece) or its middle. Distances are the portable hypot,
// so samples keep their bits on every platform. Empty for an empty front, n = 0 or a
// front whose end-to-end distance is not finite.
std::vector<Point2> sample_front(std::span<const Point2> dense, std::uint64_t n);

}  // namespace quorlane::multi::problems
