#pragma once
// The children of one generation for the multi-objective algorithms that breed
// pairs: parents chosen by the algorithm's own selection, copied into recycled genome
// buffers, crossed by the crossover rate and mutated by the mutation rate; with
// duplicate elimination a child that repeats a member or an earlier child is thrown
// away, within a budget of 100 refusals per child wanted. A child kept although it
// equals a parent takes over that parent's evaluation.
//
// Cost per tested child: a linear scan of the population and the children for up to
// 8 children wanted, else one hash and, on a hash match, one genome comparison (a full
// scan only after two different genomes share a 64-bit hash).

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "fitness.hpp"
#include "individual.hpp"
#include "internal_failure.hpp"
#include "multi/generation.hpp"
#include "multi/genome_index.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::multi::breed {

// Below this many children wanted the duplicate test scans; from it on it hashes.
inline constexpr std::uint64_t min_children_for_index = 9;
inline constexpr std::uint64_t refusals_per_child = 100;

namespace detail {

// A copy of `parent` in the last spare buffer (its capacity kept) or, with no spare
// left, in a new buffer of exactly the parent's size.
template <class Genome>
Genome copy_parent(const Genome& parent, std::vector<Genome>& spares) {
    if (spares.empty()) return Genome(parent);
    Genome genome = std::move(spares.back());
    spares.pop_back();
    genome = parent;
    return genome;
}

// Whether `genome` repeats a population member (positions below P) or an accepted
// child (P and up), members first, each list in order.
template <class Genome, class Member>
bool repeats_any(const Genome& genome, std::span<const Member> population, const std::vector<Member>& offspring) {
    for (const Member& m : population)
        if (same_genome(genome, m.genome)) return true;
    for (const Member& m : offspring)
        if (same_genome(genome, m.genome)) return true;
    return false;
}

}  // namespace detail

// Empties `offspring` (its records dropped, their buffers not pooled) and refills it
// with exactly n children in the order they were accepted. `select(rng)` returns the
// position of one parent; two are drawn per mating before either is used. Buffers are
// taken from the end of `spares`; those of surplus and refused children go back there.
template <class G, class C, class M, class Genome, class Select>
void breed(const Breeding<G, C, M>& breeding, std::span<const Individual<Genome, MultiFitness>> population,
           std::uint64_t n, StreamRng& rng, Select&& select, std::vector<Individual<Genome, MultiFitness>>& offspring,
           std::vector<Genome>& spares) {
    using Member = Individual<Genome, MultiFitness>;
    offspring.clear();
    const std::uint64_t p = population.size();

    const bool indexed = breeding.eliminate_duplicates && n >= min_children_for_index;
    GenomeIndex seen(indexed ? p + n : 0);
    if (indexed)
        for (std::uint64_t i = 0; i < p; ++i) {
            const std::uint64_t h = genome_hash(population[i].genome);
            if (!seen.find(h)) seen.insert(h, i);
        }
    std::uint64_t budget = n > std::numeric_limits<std::uint64_t>::max() / refusals_per_child
                               ? std::numeric_limits<std::uint64_t>::max()
                               : n * refusals_per_child;

    // The genome at a seen-set position: a member below P, an accepted child above.
    auto genome_at = [&](std::uint64_t position) -> const Genome& {
        if (position < p) return population[position].genome;
        QUORLANE_ENSURE(position - p < offspring.size(), "a seen genome lies within the children accepted so far");
        return offspring[position - p].genome;
    };
    auto is_duplicate = [&](const Genome& child) {
        if (!indexed) return detail::repeats_any(child, population, offspring);
        const std::uint64_t h = genome_hash(child);
        if (const auto at = seen.find(h)) {
            if (same_genome(child, genome_at(*at))) return true;
            // Two different genomes share the hash: only a full scan can tell.
            return detail::repeats_any(child, population, offspring);
        }
        seen.insert(h, p + offspring.size());
        return false;
    };

    offspring.reserve(n);
    while (offspring.size() < n) {
        const std::uint64_t a = select(rng);
        const std::uint64_t b = select(rng);
        QUORLANE_ENSURE(a < p, "the first parent lies within the population");
        Genome children[2] = {detail::copy_parent(population[a].genome, spares), Genome{}};
        QUORLANE_ENSURE(b < p, "the second parent lies within the population");
        children[1] = detail::copy_parent(population[b].genome, spares);

        // The decision is drawn whatever the operator, so a crossover that changes
        // nothing still takes its draw.
        if (breeding.crossover_sampler.sample(rng))
            breeding.crossover.cross(breeding.genome, children[0], children[1], rng);

        for (Genome& child : children) {
            if (offspring.size() == n) {
                // Surplus: not mutated, so it takes nothing from the stream.
                spares.push_back(std::move(child));
                continue;
            }
            if (breeding.mutation_sampler.sample(rng)) breeding.mutate.mutate(breeding.genome, child, rng);
            if (breeding.eliminate_duplicates && budget > 0 && is_duplicate(child)) {
                spares.push_back(std::move(child));
                --budget;
                continue;
            }
            std::optional<MultiFitness> inherited;
            if (same_genome(child, population[a].genome)) inherited = population[a].fitness;
            else if (same_genome(child, population[b].genome)) inherited = population[b].fitness;
            Member member(std::move(child));
            member.fitness = inherited;
            offspring.push_back(std::move(member));
        }
    }
}

}  // namespace quorlane::multi::breed
