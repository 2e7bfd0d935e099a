#pragma once
// Helpers shared by the problem tests: deterministic points and evaluation shortcuts.

#include <cmath>
#include <cstring>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "problems/problem.hpp"

namespace quorlane::problems::test_support {

// A spread of points inside [lo, hi]: gene i at the fractional part of (i + 1) times
// the golden ratio, so no two genes coincide and no gene sits on a lattice point.
inline std::vector<double> golden_point(double lo, double hi, std::size_t n) {
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        double u = static_cast<double>(i + 1) * 0.6180339887498949;
        u = u - std::floor(u);
        x[i] = lo + (hi - lo) * u;
    }
    return x;
}

// A small seeded generator for test points (SplitMix64), independent of the library's
// streams.
class TestRandom {
public:
    explicit TestRandom(std::uint64_t seed) : state_(seed) {}
    double uniform() {
        state_ += 0x9e3779b97f4a7c15u;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        z = z ^ (z >> 31);
        return static_cast<double>(z >> 11) * 0x1p-53;
    }
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }

private:
    std::uint64_t state_;
};

inline double value_at(const Problem& problem, std::span<const double> x) { return problem.evaluate(x).value; }

inline std::vector<double> gradient_at(const Problem& problem, std::span<const double> x) {
    std::vector<double> g(x.size(), 0.0);
    ExtrasSlices extras;
    extras.gradient = std::span<double>(g);
    problem.evaluate_with(x, extras);
    return g;
}

// Equal bit patterns, so -0 and +0 differ and NaN equals NaN.
inline bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace quorlane::problems::test_support
