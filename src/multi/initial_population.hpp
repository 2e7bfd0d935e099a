#pragma once
// Folder multi/ (layer 4, algorithms): the multi-objective machinery and algorithms.
// Uses core/, the operators and the layers below; never config/, the engine or run/.
//
// The first population of a multi-objective algorithm: the given initial genomes,
// topped up with random genomes to the population size, each an individual that has
// not been evaluated yet.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "algorithm/genome_ops.hpp"
#include "fitness.hpp"
#include "genome/binary.hpp"
#include "individual.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::multi {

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
std::vector<Individual<G, MultiFitness>> from_genomes(std::vector<G> genomes) {
    std::vector<Individual<G, MultiFitness>> individuals;
    individuals.reserve(genomes.size());
    for (G& genome : genomes) individuals.emplace_back(std::move(genome));
    return individuals;
}

// The given genomes first, in their order, then random ones up to `size`, which are
// the first draws of `rng`; the given genomes are moved in.
template <class Individual, class Genome, class Kind>
void start_population(std::vector<Individual>& population, std::vector<Genome>& initial, std::uint64_t size,
                      const Kind& kind, StreamRng& rng) {
    population.reserve(static_cast<std::size_t>(size));
    for (Genome& genome : initial) population.push_back(Individual(std::move(genome)));
    while (population.size() < size) population.push_back(Individual(algorithm::random_genome(kind, rng)));
}

// The configured seed, or one drawn from the operating system. Called only once every
// check has passed, so a refused construction draws nothing.
inline std::uint64_t seed_or_drawn(const std::optional<std::uint64_t>& seed) {
    return seed ? *seed : StreamRng::from_thread_rng().next_u64();
}

}  // namespace quorlane::multi
