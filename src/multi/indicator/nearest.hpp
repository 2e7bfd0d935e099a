#pragma once
// What the distance indicators and the spread share: the Euclidean distance between two
// points and a running minimum that a NaN candidate never replaces.

#include <cmath>
#include <cstddef>

#include "multi/indicator/orientation.hpp"

namespace quorlane::multi::indicator::detail {

template <std::size_t K>
double distance(const Point<K>& a, const Point<K>& b) {
    double sum = 0;
    for (std::size_t j = 0; j < K; ++j) {
        const double d = a[j] - b[j];
        sum += d * d;
    }
    return std::sqrt(sum);
}

// The running minimum from +inf that a NaN never replaces.
inline void keep_smaller(double& best, double candidate) {
    if (candidate < best) best = candidate;
}

}  // namespace quorlane::multi::indicator::detail
