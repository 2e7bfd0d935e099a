#pragma once
// A population member: its genome, its fitness once evaluated, and its age.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fitness.hpp"
#include "internal_failure.hpp"

namespace quorlane {

// G is the genome value (a list of genes, a bit string, a tree); F the fitness record,
// `Fitness` or `MultiFitness`. Fields are in the order a checkpoint stores them.
template <class G, class F = Fitness>
struct Individual {
    using Genome = G;
    using Record = F;

    G genome{};
    std::optional<F> fitness;  // absent until evaluated
    std::uint32_t age = 0;

    Individual() = default;
    explicit Individual(G g) : genome(std::move(g)) {}
    Individual(G g, F f) : genome(std::move(g)), fitness(f) {}

    // One more generation survived; saturates instead of wrapping to 0.
    void grow_older() {
        if (age != UINT32_MAX) ++age;
    }
};

// The genomes of the individuals at the given positions, in the order of the indices
// (an index may repeat). An index out of range is the caller's fault.
template <class G, class F>
std::vector<const G*> individual_genomes(std::span<const Individual<G, F>> individuals,
                                         std::span<const std::size_t> indices) {
    std::vector<const G*> out;
    out.reserve(indices.size());
    for (std::size_t i : indices) {
        QUORLANE_ENSURE(i < individuals.size(), "a genome was asked for past the end of the population");
        out.push_back(&individuals[i].genome);
    }
    return out;
}

// Full copies, in order: genome, fitness when present, age.
template <class G, class F>
std::vector<Individual<G, F>> individuals_clone(std::span<const Individual<G, F>> individuals) {
    return {individuals.begin(), individuals.end()};
}

}  // namespace quorlane
