#pragma once
// What the shifted and rotated wrappers draw from their seeds: the point a transform
// turns about, and a random orthogonal matrix.

#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "problems/problem.hpp"

namespace quorlane::problems::transform {

// A rotation holds an n × n matrix; n is capped so that it holds at most 2^24 values
// (128 MiB), as every other table the problems build from a description.
inline constexpr std::uint64_t max_rotation_genes = 4096;

// The first solution of the problem's known optimum, or the middle of its box when it
// has none.
std::vector<double> rotation_center(const Problem& problem);

// An n × n orthogonal matrix, row-major, from child stream 2 of the seed: rows of
// standard normal values, each orthogonalised against the earlier rows in two full
// Gram-Schmidt passes and normalised; a row whose norm is not above 1e-8 is drawn
// again. n above max_rotation_genes is a broken invariant (the callers refuse it).
std::vector<double> random_rotation(std::uint64_t n, std::uint64_t seed);
// The same, polling `cancel` before each row and answering none once it is set: the work
// grows as n^3, about a minute and a half at 4096 genes.
std::optional<std::vector<double>> random_rotation(std::uint64_t n, std::uint64_t seed,
                                                   const std::atomic<bool>* cancel);

// The inner optimum's points mapped by `map` and kept when they pass the bounds; the
// value is proven only when the inner one is and at least one point stays.
template <class Map>
std::optional<Optimum> map_optimum(const Problem& inner, Map map) {
    auto optimum = inner.optimum();
    if (!optimum) return std::nullopt;
    const Real bounds = inner.bounds();
    Optimum out;
    out.value = optimum->value;
    for (const std::vector<double>& solution : optimum->solutions) {
        std::vector<double> x = map(solution);
        if (bounds.check(x)) out.solutions.push_back(std::move(x));
    }
    out.proven = optimum->proven && !out.solutions.empty();
    return out;
}

}  // namespace quorlane::problems::transform
