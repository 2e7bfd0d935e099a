#pragma once
// The integer search space of Bayesian optimisation: rounding unit-cube points to the
// grid, the neighbours of a genome, the whole grid when it is small, and the Latin
// hypercube of an initial design.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "error.hpp"
#include "genome/bound.hpp"
#include "model/gp.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::algorithm::bo::space {

using IntegerGenome = std::vector<std::int64_t>;

// The number of grid points, the product of (upper − lower + 1); nothing from 2^64 on.
std::optional<std::uint64_t> lattice_size(std::span<const IntegerBound> bounds);

// Each searched gene from its unit coordinate, rounded half away from zero and clamped
// into its bounds; the other genes at their lower bound.
IntegerGenome to_integer_genome(std::span<const IntegerBound> bounds, const model::UnitCube& cube,
                                std::span<const double> unit);

// Per gene in order: the gene lowered by 1, then raised by 1, where the bounds allow.
void neighbours(const IntegerGenome& genome, std::span<const IntegerBound> bounds, std::vector<IntegerGenome>& out);

// Every grid genome in odometer order, or nothing when there are more than `limit`.
std::optional<std::vector<IntegerGenome>> lattice(std::span<const IntegerBound> bounds, std::uint64_t limit);

// n genomes, each in a different stratum of every searched gene; InvalidSetting "n"
// for 0 or more than 2^24.
Result<std::vector<IntegerGenome>> latin_hypercube(std::span<const IntegerBound> bounds, std::uint64_t n,
                                                   StreamRng& rng);

}  // namespace quorlane::algorithm::bo::space
