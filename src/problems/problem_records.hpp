#pragma once
// The records the problem interfaces exchange with their callers: a known optimum, the
// constraint values at a genome, what extras a problem can fill and the caller's
// buffers it fills them into.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "genome/binary.hpp"

namespace quorlane::problems {

// A known optimum: its value, the genomes where it is attained and whether it is proven
// (false: the best known value, a numerical approximation).
template <class Genome>
struct BasicOptimum {
    double value = 0.0;
    std::vector<Genome> solutions;
    bool proven = false;
};

using Optimum = BasicOptimum<std::vector<double>>;
using BinaryOptimum = BasicOptimum<BinaryGenome>;
using IntegerOptimum = BasicOptimum<std::vector<std::int64_t>>;

// Constraint values at a genome: inequalities (feasible when <= 0), then equalities
// (feasible when 0). Both empty for an unconstrained problem.
struct ConstraintValues {
    std::vector<double> inequalities;
    std::vector<double> equalities;
};

// What `evaluate_with` can fill: m inequality values, and the gradient or not.
struct Provides {
    std::uint64_t inequalities = 0;
    bool gradient = false;

    friend bool operator==(const Provides&, const Provides&) = default;
};

// The caller's buffers for one genome, filled in place by `evaluate_with`. An absent
// slice is one the caller does not want.
struct ExtrasSlices {
    std::optional<std::span<double>> gradient;      // n values
    std::optional<std::span<double>> inequalities;  // m values g_i(x), feasible when <= 0
    std::optional<std::span<double>> jacobian;      // m x n values, row-major
};

}  // namespace quorlane::problems
