#include "problems/transform.hpp"

#include <cmath>
#include <span>

#include "internal_failure.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::problems::transform {

std::vector<double> rotation_center(const Problem& problem) {
    if (auto optimum = problem.optimum(); optimum && !optimum->solutions.empty()) return optimum->solutions.front();
    const Real bounds = problem.bounds();
    std::vector<double> center;
    center.reserve(bounds.len());
    for (const Bound& bound : bounds.bounds()) center.push_back((bound.low + bound.high) * 0.5);
    return center;
}

std::optional<std::vector<double>> random_rotation(std::uint64_t n, std::uint64_t seed, const std::atomic<bool>* cancel) {
    QUORLANE_ENSURE(n <= max_rotation_genes, "a rotation matrix holds at most 2^24 values");
    StreamRng rng = StreamRng::seed_from_u64(seed).child_stream(2);
    const auto size = static_cast<std::size_t>(n);
    std::vector<double> matrix(size * size, 0.0);
    for (std::size_t i = 0; i < size; ++i) {
        // A row costs at most 4 n^2 operations: some 50 ms at the largest n.
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) return std::nullopt;
        std::span<double> row(matrix.data() + i * size, size);
        for (;;) {
            for (double& value : row) value = rng.standard_normal();
            // A second pass removes what rounding left of the earlier rows after the
            // first, so the rows stay orthogonal to round-off also for large n.
            for (int pass = 0; pass < 2; ++pass) {
                for (std::size_t r = 0; r < i; ++r) {
                    const double* earlier = matrix.data() + r * size;
                    double p = 0.0;
                    for (std::size_t k = 0; k < size; ++k) p += row[k] * earlier[k];
                    for (std::size_t k = 0; k < size; ++k) row[k] -= p * earlier[k];
                }
            }
            double squares = 0.0;
            for (double value : row) squares += value * value;
            const double norm = std::sqrt(squares);
            // Also catches NaN: a row that nearly lies in the span of the earlier ones
            // would be mostly rounding noise after the division.
            if (!(norm > 1e-8)) continue;
            for (double& value : row) value /= norm;
            break;
        }
    }
    return matrix;
}

std::vector<double> random_rotation(std::uint64_t n, std::uint64_t seed) {
    return *random_rotation(n, seed, nullptr);
}

}  // namespace quorlane::problems::transform
