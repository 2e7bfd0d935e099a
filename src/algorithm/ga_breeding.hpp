#pragma once
// The ask of the genetic algorithm: parent selection, breeding of the pairs (on the
// caller's thread from the main stream, or on the worker pool from one child stream
// per pair) and the memetic neighbours. Included by the translation units that
// instantiate Ga (ga_definitions.hpp).

#include <algorithm>
#include <numeric>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "algorithm/breeding_streams.hpp"
#include "algorithm/ga.hpp"
#include "algorithm/genome_ops.hpp"
#include "internal_failure.hpp"
#include "pool.hpp"
#include "population.hpp"

namespace quorlane::algorithm::ga {

namespace detail {

// A copy of `source` in `storage`, whose buffers are reused when they are large enough.
template <class Genome>
Genome copy_into(Genome storage, const Genome& source) {
    storage = source;
    return storage;
}

template <class Genome>
Genome take_spare(std::vector<Genome>& spares) {
    if (spares.empty()) return Genome{};
    Genome genome = std::move(spares.back());
    spares.pop_back();
    return genome;
}

// The children of one pair: both start as copies of the parents and are crossed by
// the crossover decision; then each of the first `room` children (at most 2) is
// mutated by the mutation decision and handed to `emit`; a child past the room is
// dropped with no further draws. A child equal to a parent inherits its fitness,
// the first parent checked first.
template <class Context, class Genome, class Emit>
void breed_pair(const Context& context, std::uint64_t first, std::uint64_t second, std::uint64_t room, StreamRng& rng,
                Genome storage1, Genome storage2, Emit&& emit) {
    QUORLANE_ENSURE(first < context.population.size() && second < context.population.size(),
                    "a parent position lies within the population");
    const auto& a = context.population[first];
    const auto& b = context.population[second];
    Genome children[2] = {copy_into(std::move(storage1), a.genome), copy_into(std::move(storage2), b.genome)};
    if (context.crossover_sampler.sample(rng)) context.crossover.cross(context.genome, children[0], children[1], rng);
    for (std::uint64_t j = 0; j < 2 && j < room; ++j) {
        Genome& child = children[j];
        if (context.mutation_sampler.sample(rng)) context.mutate.mutate(context.genome, child, rng);
        std::optional<Fitness> inherited;
        if (same_genome(child, a.genome)) inherited = a.fitness;
        else if (same_genome(child, b.genome)) inherited = b.fitness;
        using Individual = std::remove_cvref_t<decltype(a)>;
        Individual individual(std::move(child));
        individual.fitness = inherited;
        emit(std::move(individual));
    }
}

}  // namespace detail

template <class G, class S, class C, class M>
void Ga<G, S, C, M>::breed(const BreedContext& context, std::span<const std::uint64_t> parents, std::uint64_t quota,
                           StreamRng& rng, std::vector<Genome>& spares, std::vector<Individual>& out) {
    QUORLANE_ENSURE(parents.size() % 2 == 0, "parents come in pairs");
    const std::uint64_t target = out.size() + quota;
    for (std::size_t k = 0; k < parents.size(); k += 2) {
        const std::uint64_t room = target > out.size() ? target - out.size() : 0;
        Genome storage1 = detail::take_spare(spares);
        Genome storage2 = detail::take_spare(spares);
        detail::breed_pair(context, parents[k], parents[k + 1], room, rng, std::move(storage1), std::move(storage2),
                           [&](Individual&& child) { out.push_back(std::move(child)); });
    }
}

template <class G, class S, class C, class M>
auto Ga<G, S, C, M>::ask() -> core::Ask<Individual> {
    if (state_.ask_pending) return answer();
    if (state_.evaluated) {
        const std::uint64_t n = state_.population_size;
        const std::uint64_t children = state_.scheme.children(n);
        const std::vector<std::uint64_t> parents =
            state_.select.select(state_.population, state_.minimize, children + children % 2, state_.rng);
        QUORLANE_ENSURE(parents.size() == children + children % 2, "the selection gives the parents asked for");
        state_.offspring.clear();
        if (state_.parallel_breeding) breed_parallel(parents, children);
        else breed_serial(parents, children);
        add_neighbours();
    }
    const std::vector<Individual>& list = state_.evaluated ? state_.offspring : state_.population;
    state_.pending.clear();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!list[i].fitness) state_.pending.push_back(i);
    state_.ask_pending = true;
    return answer();
}

template <class G, class S, class C, class M>
auto Ga<G, S, C, M>::answer() const -> core::Ask<Individual> {
    const std::vector<Individual>& list = state_.evaluated ? state_.offspring : state_.population;
    return {std::span<const Individual>(list), std::span<const std::uint64_t>(state_.pending)};
}

template <class G, class S, class C, class M>
void Ga<G, S, C, M>::breed_serial(std::span<const std::uint64_t> parents, std::uint64_t children) {
    state_.offspring.reserve(children);
    breed(breed_context(), parents, children, state_.rng, spare_genomes_, state_.offspring);
}

template <class G, class S, class C, class M>
void Ga<G, S, C, M>::breed_parallel(std::span<const std::uint64_t> parents, std::uint64_t children) {
    const StreamRng stream = generation_stream(state_.rng, BreedingBase::Ga, state_.generation);
    // Storage for every selected parent slot is set aside before the work starts, so
    // no worker touches the shared spare list.
    std::vector<Genome> storage(parents.size());
    for (Genome& piece : storage) piece = detail::take_spare(spare_genomes_);
    state_.offspring.resize(children);
    const BreedContext context = breed_context();
    pool::parallel_for(parents.size() / 2, [&](std::size_t k) {
        StreamRng pair_stream = stream.child_stream(k);
        Individual* slot = state_.offspring.data() + 2 * k;
        std::size_t made = 0;
        detail::breed_pair(context, parents[2 * k], parents[2 * k + 1], children - 2 * k, pair_stream,
                           std::move(storage[2 * k]), std::move(storage[2 * k + 1]),
                           [&](Individual&& child) { slot[made++] = std::move(child); });
    });
}

template <class G, class S, class C, class M>
void Ga<G, S, C, M>::add_neighbours() {
    state_.memetic_parents.clear();
    if (!state_.memetic) return;
    std::vector<std::uint64_t> order(state_.population.size());
    std::iota(order.begin(), order.end(), std::uint64_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::uint64_t i, std::uint64_t j) {
        return population::compare(state_.population[i], state_.population[j], state_.minimize) < 0;
    });
    const std::uint64_t parents = std::min<std::uint64_t>(state_.memetic->parents, order.size());
    state_.offspring.reserve(state_.offspring.size() + parents * state_.memetic->neighbors);
    for (std::uint64_t r = 0; r < parents; ++r) {
        const std::uint64_t p = order[r];
        for (std::uint64_t j = 0; j < state_.memetic->neighbors; ++j) {
            const Genome& original = state_.population[p].genome;
            Genome neighbour = detail::copy_into(detail::take_spare(spare_genomes_), original);
            // A mutation may leave a genome as it was; a neighbour equal to its member
            // would waste an evaluation, so mutate again, but not for ever.
            for (int applied = 0; applied < 100; ++applied) {
                state_.mutate.mutate(state_.genome, neighbour, state_.rng);
                if (!same_genome(neighbour, original)) break;
            }
            state_.offspring.push_back(Individual(std::move(neighbour)));
            state_.memetic_parents.push_back(p);
        }
    }
}

}  // namespace quorlane::algorithm::ga
