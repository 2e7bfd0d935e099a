#pragma once
// Folder multi/ (layer 4, algorithms): the multi-objective machinery and algorithms.
// Uses core/, the operators and the layers below; never config/, the engine or run/.
//
// The first population of a multi-objective algorithm: the given initial genomes,
// checked, topped up with random genomes to the population size, each an individual
// that has not been evaluated yet.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <fmt/format.h>

#include "algorithm/genome_ops.hpp"
#include "error.hpp"
#include "fitness.hpp"
#include "genome/binary.hpp"
#include "genome/permutation.hpp"
#include "individual.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::multi {

// An initial genome by its kind's own check. The permutation operators index per-gene
// tables by gene value and some loop until they meet every value, so a list of the
// right length that is no permutation of 0 .. n - 1 is refused here rather than left
// to break them.
inline Status check_initial_genome(const Permutation& kind, const Permutation::Genome& genome) {
    if (genome.size() != kind.len())
        return fail(Error::invalid_genome(fmt::format("expected {} genes, got {}", kind.len(), genome.size())));
    std::vector<bool> seen(genome.size(), false);
    for (std::uint64_t g : genome) {
        if (g >= genome.size() || seen[g])
            return fail(Error::invalid_genome(fmt::format("the genes are no permutation of 0 to {}", kind.len() - 1)));
        seen[g] = true;
    }
    return {};
}

template <class G>
Status check_initial_genome(const G& kind, const typename G::Genome& genome) {
    return algorithm::check_genome(kind, genome);
}

// Appends end - start random genomes (none when end <= start), in order, all drawn
// from `rng`; room for all of them is made before the first is drawn.
inline void fill_random_binary_genomes(std::vector<BinaryGenome>& genomes, const Binary& kind, StreamRng& rng,
                                       std::uint64_t start, std::uint64_t end) {
    if (end <= start) return;
    genomes.reserve(genomes.size() + static_cast<std::size_t>(end - start));
    for (std::uint64_t i = start; i < end; ++i) genomes.push_back(kind.random_genome(rng));
}

// One individual per genome, in order: no fitness, age 0; the genomes are moved in.
template <std::size_t K, class G>
std::vector<Individual<G, MultiFitness<K>>> from_genomes(std::vector<G> genomes) {
    std::vector<Individual<G, MultiFitness<K>>> individuals;
    individuals.reserve(genomes.size());
    for (G& genome : genomes) individuals.emplace_back(std::move(genome));
    return individuals;
}

}  // namespace quorlane::multi
