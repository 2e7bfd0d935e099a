#pragma once
// Folder python/src/genes/ (layer 8, the module): genomes as NumPy arrays. Uses the
// entry layer (lib/) and the genome kinds.
//
// Genomes as NumPy arrays: one genome as a one-dimensional array, a generation as a
// two-dimensional one with a row per genome, and the refill of the previous batch
// array in place. Element types: bool (a byte 0 or 1 per bit) for bit strings, int64
// for integer and permutation genomes, float64 for real genes (a self-adaptive
// genome's step stays out). Every array made here is new, C-ordered and owns its
// values. All of it runs with the interpreter lock held.

#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"
#include "lib/ref.hpp"

namespace quorlane::py::genes {

// Writes bit i of the packed words as byte i of `out`, for i below `bits`: whole
// words through a table of 8 bytes per byte value, the tail of a last partial word
// bit by bit. Bytes past the words given are left as they are.
void unpack_bits(const std::uint64_t* words, std::size_t word_count, std::uint8_t* out, std::size_t bits);

// One genome.
Ref binary_genome_array(const BinaryGenome& genome);
Ref word_genome_array(std::span<const std::uint64_t> genome);  // permutations, the positions as int64
Ref genome_array(const BinaryGenome& genome);
Ref genome_array(const std::vector<std::uint64_t>& genome);
Ref genome_array(const std::vector<std::int64_t>& genome);
Ref genome_array(const std::vector<double>& genome);
Ref genome_array(const AdaptiveRealGenome& genome);

// A generation, a row per genome in order, as many columns as the first genome has
// genes (bits). Genomes of other lengths raise ValueError "genomes of different
// lengths: {}" with the shape error.
template <class Genome>
Ref batch_array(std::span<const Genome* const> genomes);
Ref binary_array(std::span<const BinaryGenome* const> genomes);

// Writes the generation into `spare`, the array of the previous batch call, and
// gives true; or gives false, writing nothing, when it can't take it: not a
// two-dimensional array of the kind's element type and of the generation's shape,
// read-only, not aligned and C-contiguous, no genomes or genes, or genomes of
// different lengths. Never raises.
template <class Genome>
bool fill_spare(PyObject* spare, std::span<const Genome* const> genomes);

#define QUORLANE_GENOME_ARRAYS(Genome)                                                              \
    extern template Ref batch_array<Genome>(std::span<const Genome* const>);                        \
    extern template bool fill_spare<Genome>(PyObject*, std::span<const Genome* const>);
QUORLANE_GENOME_ARRAYS(BinaryGenome)
QUORLANE_GENOME_ARRAYS(std::vector<std::uint64_t>)
QUORLANE_GENOME_ARRAYS(std::vector<std::int64_t>)
QUORLANE_GENOME_ARRAYS(std::vector<double>)
QUORLANE_GENOME_ARRAYS(AdaptiveRealGenome)
#undef QUORLANE_GENOME_ARRAYS

}  // namespace quorlane::py::genes
