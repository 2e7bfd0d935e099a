#pragma once
// multi/lattice/ (layer 3, ingredients): the simplex lattice that the front samplers of
// the multi-objective problems and the reference directions of the algorithms share;
// it uses nothing of the library.
//
// The Das-Dennis simplex lattice: every K-vector whose coordinates are non-negative
// multiples of 1/H summing to 1, C(H + K - 1, K - 1) points in all.
//
// I. Das and J. E. Dennis, "Normal-Boundary Intersection: A New Method for Generating
// the Pareto Surface in Nonlinear Multicriteria Optimization Problems", SIAM Journal
// on Optimization 8(3), 1998.
//
// The generator checks nothing: callers pass H >= 1 and a lattice size they accept.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quorlane::multi::pareto {

// C(M + H - 1, M - 1), the size of the lattice with M coordinates and H divisions, as
// the running product: times M + H - 1 - i, divided by i + 1, for i = 0 .. M - 2. Each
// partial result is a binomial coefficient, so the division is exact; it is taken out
// of the two factors before multiplying, so that nothing overflows before the count
// itself. Empty when the count does not fit in 128 bits.
inline std::optional<unsigned __int128> das_dennis_count(std::uint64_t m, std::uint64_t h) {
    using u128 = unsigned __int128;
    u128 count = 1;
    for (std::uint64_t i = 0; i + 1 < m; ++i) {
        u128 factor = u128(m) + u128(h) - 1 - i;
        u128 a = count, b = i + 1;
        while (b != 0) a = std::exchange(b, a % b);  // a = gcd(count, i + 1)
        const u128 left = count / a, divisor = (i + 1) / a;
        factor /= divisor;
        if (factor != 0 && left > ~u128(0) / factor) return std::nullopt;
        count = left * factor;
    }
    return count;
}

// The recursive step for coordinate d with r units left, handing each point to `sink`.
// Points come in ascending lexicographic order of (c_0, ..., c_(K-2)), the last
// coordinate taking the rest; every coordinate is one correctly rounded quotient
// c_j / H, so a point's sum can differ from 1 in the last bit.
template <std::size_t K, class Sink>
void das_dennis_step(std::array<std::uint64_t, K>& counts, std::size_t d, std::uint64_t r, std::uint64_t h,
                     Sink& sink) {
    if (d == K - 1) {
        counts[K - 1] = r;
        std::array<double, K> point;
        for (std::size_t j = 0; j < K; ++j) point[j] = static_cast<double>(counts[j]) / static_cast<double>(h);
        sink(point);
        return;
    }
    for (std::uint64_t i = 0; i <= r; ++i) {
        counts[d] = i;
        das_dennis_step(counts, d + 1, r - i, h, sink);
    }
}

// The recursive step appending to a list.
template <std::size_t K>
void das_dennis_points(std::array<std::uint64_t, K>& counts, std::size_t d, std::uint64_t r, std::uint64_t h,
                       std::vector<std::array<double, K>>& out) {
    auto append = [&out](const std::array<double, K>& point) { out.push_back(point); };
    das_dennis_step(counts, d, r, h, append);
}

// The whole lattice with H divisions, each point handed to `sink` in order.
template <std::size_t K, class Sink>
void das_dennis_each(std::uint64_t h, Sink&& sink) {
    static_assert(K >= 2 && K <= 6);
    std::array<std::uint64_t, K> counts{};
    das_dennis_step(counts, 0, h, h, sink);
}

// The whole lattice with H divisions, appended to `out`.
template <std::size_t K>
void das_dennis_points(std::uint64_t h, std::vector<std::array<double, K>>& out) {
    static_assert(K >= 2 && K <= 6);
    std::array<std::uint64_t, K> counts{};
    das_dennis_points(counts, 0, h, h, out);
}

}  // namespace quorlane::multi::pareto
