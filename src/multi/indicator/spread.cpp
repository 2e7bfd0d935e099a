/*
 * Scores how evenly a front is spaced and how near it comes to a reference front's extremes. Both
 * fronts are first oriented so that smaller is better, then two parts are summed: the distance
 * from each reference extreme to the closest front point, and the deviation of nearest-neighbour
 * distances from their mean. Their ratio to a matching scale is the result.
 */
#include "multi/indicator/spread.hpp"

#include <cmath>
#include <limits>

#include "multi/indicator/nearest.hpp"

namespace quorlane::multi::indicator {
using detail::distance;
using detail::keep_smaller;

template <std::size_t K>
std::vector<double> nearest_distances(std::span<const Point<K>> points) {
    std::vector<double> out(points.size(), std::numeric_limits<double>::infinity());
    // Only the position itself is skipped, so two equal points give each other distance 0.
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t j = 0; j < points.size(); ++j)
            if (j != i) keep_smaller(out[i], distance<K>(points[i], points[j]));
    return out;
}

template <std::size_t K>
double spread(std::span<const Point<K>> front, std::span<const Point<K>> reference_front, Senses<K> senses) {
    const std::size_t n = front.size();
    if (reference_front.empty() || n < 2) return 1.0;
    // Flipping signs changes no distance; it decides which reference point is the largest, hence
    // worst, in an objective.
    const auto f = oriented_points<K>(front, senses);
    const auto r = oriented_points<K>(reference_front, senses);

    double extremes = 0;
    for (std::size_t m = 0; m < K; ++m) {
        // Only a strictly greater value replaces the choice: the first of equal values
        // wins and a NaN never does.
        std::size_t e = 0;
        for (std::size_t i = 1; i < r.size(); ++i)
            if (r[i][m] > r[e][m]) e = i;
        double nearest = std::numeric_limits<double>::infinity();
        for (const auto& p : f) keep_smaller(nearest, distance<K>(r[e], p));
        extremes += nearest;
    }

    const auto d = nearest_distances<K>(f);
    double sum = 0;
    for (double v : d) sum += v;
    const double mean = sum / static_cast<double>(n);
    double deviation = 0;
    for (double v : d) deviation += std::fabs(v - mean);
    // n times the mean is the sum of the distances. Points at 0, 1 and 4 on a line have distances
    // 1, 1, 3: mean 5/3, deviation 8/3, so with extremes 0 the result is (8/3) / 5, about 0.53.
    const double denominator = static_cast<double>(n) * mean + extremes;
    return denominator > 0 ? (extremes + deviation) / denominator : 1.0;
}

#define QUORLANE_INDICATOR_SPREAD(K)                                                                          \
    template std::vector<double> nearest_distances<K>(std::span<const Point<K>>);                            \
    template double spread<K>(std::span<const Point<K>>, std::span<const Point<K>>, Senses<K>);
QUORLANE_INDICATOR_SPREAD(2)
QUORLANE_INDICATOR_SPREAD(3)
QUORLANE_INDICATOR_SPREAD(4)
QUORLANE_INDICATOR_SPREAD(5)
QUORLANE_INDICATOR_SPREAD(6)
#undef QUORLANE_INDICATOR_SPREAD

}  // namespace quorlane::multi::indicator
