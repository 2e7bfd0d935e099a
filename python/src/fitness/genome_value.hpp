#pragma once
// The Python value of one genome: a new object that owns a copy, so that whatever
// Python does with it never reaches the run. The caller holds the interpreter lock.

#include <cstdint>
#include <vector>

#include "fitness/python_fitness.hpp"
#include "genes/genome_arrays.hpp"
#include "gp/tree.hpp"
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

// The value of a run's genome: trees need the run's primitive set.
template <class Genome>
Ref genome_value(const PythonFitness& python, const Genome& genome) {
    (void)python;
    return genome_value(genome);
}
// A new Tree holding a copy of the nodes and the run's set; RuntimeError "a tree
// without its primitive set" when the run has none (python/src/trees/, in the module only).
Ref genome_value(const PythonFitness& python, const gp::Tree& genome);

}  // namespace quorlane::py::fitness
