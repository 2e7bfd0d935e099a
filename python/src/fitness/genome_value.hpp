#pragma once
// The Python value of one genome: a new object that owns a copy, so that whatever
// Python does with it never reaches the run. The caller holds the interpreter lock.

#include <cstdint>
#include <vector>

#include "genes/genome_arrays.hpp"
#include "lib/ref.hpp"
#include "neat/network/genome.hpp"

namespace quorlane::py::fitness {

// A one-dimensional array: float64 of the genes (a self-adaptive genome's step
// stays out), int64 of integer genes and permutation positions, a bool per bit.
inline Ref genome_value(const std::vector<double>& genome) { return genes::genome_array(genome); }
inline Ref genome_value(const AdaptiveRealGenome& genome) { return genes::genome_array(genome); }
inline Ref genome_value(const std::vector<std::int64_t>& genome) { return genes::genome_array(genome); }
inline Ref genome_value(const std::vector<std::uint64_t>& genome) { return genes::genome_array(genome); }
inline Ref genome_value(const BinaryGenome& genome) { return genes::genome_array(genome); }
// A new NeatNetwork holding a copy (python/src/neat/, in the module only).
Ref genome_value(const quorlane::neat::NeatNetwork& genome);

}  // namespace quorlane::py::fitness
