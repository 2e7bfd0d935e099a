#pragma once
// Slow, obviously correct references for the Pareto and indicator tests: the textbook
// peeling of fronts, the hypervolume by inclusion-exclusion, and seeded point sets.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "config/enums.hpp"
#include "fitness.hpp"

namespace quorlane::multi::testing {

using config::Objective;

// A uniform double in [0, 1) from the raw 64-bit output, the same on every platform.
inline double unit(std::mt19937_64& rng) { return static_cast<double>(rng() >> 11) * 0x1p-53; }

template <std::size_t K>
bool pareto_dominates(const std::array<double, K>& a, const std::array<double, K>& b,
                      const std::array<Objective, K>& senses) {
    bool better = false;
    for (std::size_t j = 0; j < K; ++j) {
        const bool min = senses[j] == Objective::Minimize;
        if (min ? a[j] > b[j] : a[j] < b[j]) return false;
        if (min ? a[j] < b[j] : a[j] > b[j]) better = true;
    }
    return better;
}

// Feasible points peeled front by front (a point joins when no remaining point
// dominates it), then one front per distinct violation, then the invalid points.
template <std::size_t K>
std::vector<std::vector<std::uint64_t>> peeled_fronts(const std::vector<MultiFitness>& points,
                                                      const std::array<Objective, K>& senses) {
    std::vector<std::vector<std::uint64_t>> fronts;
    std::vector<std::uint64_t> remaining, invalid;
    std::vector<double> violations;
    for (std::uint64_t i = 0; i < points.size(); ++i) {
        if (points[i].is_invalid()) invalid.push_back(i);
        else if (points[i].violation > 0) violations.push_back(points[i].violation);
        else remaining.push_back(i);
    }
    while (!remaining.empty()) {
        std::vector<std::uint64_t> front, rest;
        for (auto i : remaining) {
            bool dominated = false;
            for (auto j : remaining) dominated = dominated || pareto_dominates<K>(points[j].values, points[i].values, senses);
            (dominated ? rest : front).push_back(i);
        }
        fronts.push_back(front);
        remaining = rest;
    }
    std::sort(violations.begin(), violations.end());
    violations.erase(std::unique(violations.begin(), violations.end()), violations.end());
    for (double v : violations) {
        std::vector<std::uint64_t> front;
        for (std::uint64_t i = 0; i < points.size(); ++i)
            if (!points[i].is_invalid() && points[i].violation == v) front.push_back(i);
        fronts.push_back(front);
    }
    if (!invalid.empty()) fronts.push_back(invalid);
    return fronts;
}

// The volume dominated by minimised points below `ref`, by inclusion-exclusion over
// every non-empty subset (the intersection of boxes is the box of the componentwise
// maximum). Exponential: n up to about 14.
template <std::size_t K>
long double inclusion_exclusion(const std::vector<std::array<double, K>>& points, const std::array<double, K>& ref) {
    std::vector<std::array<double, K>> kept;
    for (const auto& p : points) {
        bool below = true;
        for (std::size_t j = 0; j < K; ++j) below = below && p[j] < ref[j];
        if (below) kept.push_back(p);
    }
    const std::size_t n = kept.size();
    long double total = 0;
    for (std::uint64_t mask = 1; mask < (std::uint64_t{1} << n); ++mask) {
        std::array<double, K> corner;
        corner.fill(-1e308);
        int members = 0;
        for (std::size_t i = 0; i < n; ++i)
            if (mask >> i & 1) {
                ++members;
                for (std::size_t j = 0; j < K; ++j) corner[j] = std::max(corner[j], kept[i][j]);
            }
        long double v = 1;
        for (std::size_t j = 0; j < K; ++j) v *= static_cast<long double>(ref[j]) - corner[j];
        total += members % 2 ? v : -v;
    }
    return total;
}

// n points in [0, 1)^K; with `grid` > 0 every value is a multiple of 1/grid, so that
// ties and duplicates are common.
template <std::size_t K>
std::vector<std::array<double, K>> random_points(std::mt19937_64& rng, std::size_t n, int grid = 0) {
    std::vector<std::array<double, K>> out(n);
    for (auto& p : out)
        for (auto& v : p) v = grid > 0 ? static_cast<double>(rng() % static_cast<std::uint64_t>(grid)) / grid : unit(rng);
    return out;
}

// n mutually non-dominated points on the positive part of the unit sphere.
template <std::size_t K>
std::vector<std::array<double, K>> sphere_points(std::mt19937_64& rng, std::size_t n) {
    std::vector<std::array<double, K>> out(n);
    for (auto& p : out) {
        double norm = 0;
        for (auto& v : p) {
            v = unit(rng) + 1e-3;
            norm += v * v;
        }
        norm = std::sqrt(norm);
        for (auto& v : p) v /= norm;
    }
    return out;
}

}  // namespace quorlane::multi::testing
