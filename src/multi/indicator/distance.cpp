/*
 * Averages nearest-point distances between two sets by comparing every pair. Both indicators share
 * one scheme, an outer mean over one set and an inner minimum over the other; gd measures raw
 * points symmetrically, while igd_plus first orients both sets so that a positive difference means
 * worse.
 */
#include "multi/indicator/distance.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include "multi/indicator/nearest.hpp"

namespace quorlane::multi::indicator {
using detail::distance;
using detail::keep_smaller;

namespace {

// Only where a is worse than r; a NaN difference makes the distance NaN.
template <std::size_t K>
double modified_distance(const Point<K>& a, const Point<K>& r) {
    // For a = (3,1) and r = (1,4) the differences are 2 and -3; only the first counts, so the
    // distance is 2.
    double sum = 0;
    for (std::size_t j = 0; j < K; ++j) {
        const double d = a[j] - r[j];
        // Without this test a NaN would fail d > 0 and pass as not worse.
        if (std::isnan(d)) return d;
        if (d > 0) sum += d * d;
    }
    return std::sqrt(sum);
}

}  // namespace

template <std::size_t K>
double gd(std::span<const Point<K>> from, std::span<const Point<K>> to) {
    // Adding to -0.0 returns the first term unchanged, even a negative zero; with no points, -0.0
    // / 0 gives the NaN.
    double total = -0.0;
    for (const Point<K>& a : from) {
        double nearest = std::numeric_limits<double>::infinity();
        for (const Point<K>& b : to) keep_smaller(nearest, distance<K>(a, b));
        total += nearest;
    }
    return total / static_cast<double>(from.size());
}

template <std::size_t K>
double igd_plus(std::span<const Point<K>> front, std::span<const Point<K>> reference, Senses<K> senses) {
    const std::vector<Point<K>> f = oriented_points<K>(front, senses);
    const std::vector<Point<K>> r = oriented_points<K>(reference, senses);
    double total = -0.0;
    for (const Point<K>& target : r) {
        // Stays infinite when the front is empty, which makes the mean infinite too.
        double nearest = std::numeric_limits<double>::infinity();
        for (const Point<K>& a : f) keep_smaller(nearest, modified_distance<K>(a, target));
        total += nearest;
    }
    return total / static_cast<double>(r.size());
}

#define QUORLANE_INDICATOR_DISTANCE(K)                                               \
    template double gd<K>(std::span<const Point<K>>, std::span<const Point<K>>);     \
    template double igd_plus<K>(std::span<const Point<K>>, std::span<const Point<K>>, Senses<K>);
QUORLANE_INDICATOR_DISTANCE(2)
QUORLANE_INDICATOR_DISTANCE(3)
QUORLANE_INDICATOR_DISTANCE(4)
QUORLANE_INDICATOR_DISTANCE(5)
QUORLANE_INDICATOR_DISTANCE(6)
#undef QUORLANE_INDICATOR_DISTANCE

}  // namespace quorlane::multi::indicator
