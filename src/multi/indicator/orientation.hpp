#pragma once
// The two steps every indicator shares: orienting points by the objective senses, so
// that smaller is better everywhere, and keeping the points strictly better than a
// reference point. Layer 4 (multi/): uses the objective senses only.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "objective.hpp"

namespace quorlane::multi::indicator {

template <std::size_t K>
using Point = std::array<double, K>;
template <std::size_t K>
using Senses = std::span<const Objective, K>;

// Every maximised value with its sign bit flipped (NaN stays NaN, 0 becomes -0).
template <std::size_t K>
Point<K> oriented(const Point<K>& point, Senses<K> senses) {
    Point<K> out = point;
    for (std::size_t j = 0; j < K; ++j)
        if (senses[j] == Objective::Maximize) out[j] = -out[j];
    return out;
}

template <std::size_t K>
std::vector<Point<K>> oriented_points(std::span<const Point<K>> points, Senses<K> senses) {
    std::vector<Point<K>> out;
    out.reserve(points.size());
    for (const auto& p : points) out.push_back(oriented<K>(p, senses));
    return out;
}

// Strictly below the reference in every value; a NaN on either side fails.
template <std::size_t K>
bool strictly_better(const Point<K>& point, const Point<K>& reference) {
    for (std::size_t j = 0; j < K; ++j)
        if (!(point[j] < reference[j])) return false;
    return true;
}

// Ascending indices of the points whose oriented values are strictly below the
// (already oriented) reference in every objective.
template <std::size_t K>
std::vector<std::uint64_t> better_than_reference(std::span<const Point<K>> points, const Point<K>& reference,
                                                 Senses<K> senses) {
    std::vector<std::uint64_t> kept;
    for (std::uint64_t i = 0; i < points.size(); ++i)
        if (strictly_better<K>(oriented<K>(points[i], senses), reference)) kept.push_back(i);
    return kept;
}

// The same for points that are oriented already.
template <std::size_t K>
std::vector<std::uint64_t> better_than_reference(std::span<const Point<K>> points, const Point<K>& reference) {
    std::vector<std::uint64_t> kept;
    for (std::uint64_t i = 0; i < points.size(); ++i)
        if (strictly_better<K>(points[i], reference)) kept.push_back(i);
    return kept;
}

}  // namespace quorlane::multi::indicator
