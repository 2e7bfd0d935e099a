#pragma once
// Test matrices from a small local generator (splitmix64), and plain loops that serve as
// independent computations in the linear-algebra tests.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "linalg/lanes.hpp"

namespace quorlane::linalg::test {

// Runs body(narrow) with the wide kernels (where the processor has them), then with the
// narrow ones, which every machine runs: both must give the same bits.
template <class F>
void for_each_lane_width(F body) {
    for (bool narrow : {false, true}) {
        detail::force_narrow_lanes(narrow);
        body(narrow);
    }
    detail::force_narrow_lanes(false);
}

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Uniform in [-1, 1).
    double symmetric() { return static_cast<double>(next() >> 11) * 0x1p-52 - 1.0; }

private:
    std::uint64_t state_;
};

inline std::vector<double> random_matrix(std::size_t rows, std::size_t columns, std::uint64_t seed) {
    Random random(seed);
    std::vector<double> m(rows * columns);
    for (double& x : m) x = random.symmetric();
    return m;
}

// B·Bᵀ + n·I: symmetric positive definite and well conditioned, stored in full.
inline std::vector<double> random_spd(std::size_t n, std::uint64_t seed) {
    std::vector<double> b = random_matrix(n, n, seed);
    std::vector<double> a(n * n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j <= i; ++j) {
            double s = 0.0;
            for (std::size_t k = 0; k < n; ++k) s += b[i * n + k] * b[j * n + k];
            if (i == j) s += static_cast<double>(n);
            a[i * n + j] = a[j * n + i] = s;
        }
    return a;
}

inline std::vector<double> random_symmetric(std::size_t n, std::uint64_t seed) {
    std::vector<double> a = random_matrix(n, n, seed);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < i; ++j) a[j * n + i] = a[i * n + j];
    return a;
}

// The Householder reflection I − 2·u·uᵀ/(uᵀu) of a random u: a random orthogonal matrix.
inline std::vector<double> random_orthogonal(std::size_t n, std::uint64_t seed) {
    std::vector<double> u = random_matrix(n, 1, seed);
    double uu = 0.0;
    for (double x : u) uu += x * x;
    std::vector<double> q(n * n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) q[i * n + j] = (i == j ? 1.0 : 0.0) - 2.0 * u[i] * u[j] / uu;
    return q;
}

// Q·diag(values)·Qᵀ.
inline std::vector<double> with_eigenvalues(const std::vector<double>& values, std::uint64_t seed) {
    std::size_t n = values.size();
    std::vector<double> q = random_orthogonal(n, seed);
    std::vector<double> a(n * n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) {
            double s = 0.0;
            for (std::size_t k = 0; k < n; ++k) s += q[i * n + k] * values[k] * q[j * n + k];
            a[i * n + j] = s;
        }
    // Exactly symmetric.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < i; ++j) a[j * n + i] = a[i * n + j];
    return a;
}

inline double max_abs(const std::vector<double>& m) {
    double r = 0.0;
    for (double x : m) r = std::fabs(x) > r ? std::fabs(x) : r;
    return r;
}

}  // namespace quorlane::linalg::test
