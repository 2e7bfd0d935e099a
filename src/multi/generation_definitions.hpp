/*
 * Carries a population through one generation after another, on a single state. The start seeds
 * the stream and draws the first members; from then on an ask lists in `pending` the positions
 * that need values, and the tell writes the values to those positions and calls the algorithm's
 * survival. That callback can merge parents and children, keep the chosen ones and rebuild the
 * front, while breeding refills the children for a later ask. The `initialised` flag decides
 * whether ask and tell work on the population or on the children, so it changes at the end of a
 * tell.
 */
#pragma once
// Every definition of GenerationSteps, for the translation units that instantiate it
// (instances/generation.cpp, instances/nsga2_tree.cpp) and code that needs another
// combination, with the step around each algorithm's own selection: parents and
// children merged into one list, then the chosen members kept as the next population
// and the others handed on as discarded children or spare genomes.

#include <cstddef>
#include <cstdint>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "algorithm/genome_ops.hpp"
#include "algorithm/storage_limit.hpp"
#include "core/tell.hpp"
#include "internal_failure.hpp"
#include "multi/breed.hpp"
#include "multi/front_definitions.hpp"
#include "multi/generation.hpp"
#include "multi/initial_genome_check.hpp"
#include "multi/initial_population.hpp"
#include "multi/member_points.hpp"
#include "multi/pareto/front_improved.hpp"
#include "multi/pareto/sort.hpp"
#include "operator/variation.hpp"
#include "settings.hpp"

namespace quorlane::multi {

namespace generation_detail {

// Rebuilds the front from the population at the source's positions; the old records'
// points are copied first, since the rebuild overwrites them.
template <class State, class Source>
void rebuild_front(State& state, Source source) {
    using Genome = typename State::Genome;
    // Turns the run-time objective count into the constant K that the comparison is compiled for.
    // The source is moved into the rebuild, so a list handed over can be walked once. The tell has
    // already advanced the generation when survival runs, so an improvement is stamped with the
    // new number.
    with_objective_count(state.senses.size(), [&]<std::size_t K>() {
        if (rebuild_improves<K>(state.front, state.senses.template head<K>(), [&] {
                store_front<Genome>(state.front, std::span<const typename State::Member>(state.population),
                                    std::move(source));
            }))
            state.last_improvement = state.generation;
    });
}

}  // namespace generation_detail

// Parents first, then children, moved into one list; both lists are left empty.
template <class Individual>
std::vector<Individual> merge_generation(std::vector<Individual>& population, std::vector<Individual>& children) {
    // The parents keep their positions and child j lands at the old population size plus j: with 4
    // parents, child 1 becomes position 5. The survival's positions rely on this layout. The clear
    // gives the moved-from vector a definite empty state.
    std::vector<Individual> merged = std::move(population);
    population.clear();
    merged.reserve(merged.size() + children.size());
    for (Individual& child : children) merged.push_back(std::move(child));
    children.clear();
    return merged;
}

// Keeps the merged members at `chosen` (each at most once) as the next population, in
// that order, the parents (positions below `n_old`) one generation older, calling
// `kept` with each chosen position. The children discarded by the previous selection,
// which the loop has seen, become spare genomes; the children not chosen are the new
// discarded ones; the parents not chosen give their genomes to the spares.
template <class Individual, class Genome, class Kept>
void keep_chosen(std::vector<Individual>& merged, std::uint64_t n_old, std::span<const std::uint64_t> chosen,
                 std::size_t room, std::vector<Individual>& population, std::vector<Individual>& discarded,
                 std::vector<Genome>& spare_genomes, Kept&& kept) {
    // All positions are checked before the first move, because a position chosen twice would yield
    // a member whose genome had already been moved away.
    std::vector<bool> marked(merged.size(), false);
    for (std::uint64_t i : chosen) {
        QUORLANE_ENSURE(i < merged.size() && !marked[i], "chosen once");
        marked[i] = true;
    }
    // The previous discarded children must give up their genomes before the list is refilled
    // below, or old and new ones would mix.
    for (Individual& member : discarded) spare_genomes.push_back(std::move(member.genome));
    discarded.clear();
    for (std::size_t i = n_old; i < merged.size(); ++i)
        if (!marked[i]) discarded.push_back(std::move(merged[i]));

    // Members are appended, so the population must arrive empty, as the merge leaves it. `room`
    // sets capacity, not size. With n_old 4, 8 merged members and chosen {5, 0, 2}, the population
    // becomes child 1, parent 0, parent 2; both parents age, merged 4, 6 and 7 are discarded, and
    // parents 1 and 3 go to the spares.
    population.reserve(room);
    for (std::uint64_t i : chosen) {
        Individual& member = merged[static_cast<std::size_t>(i)];
        if (i < n_old) member.grow_older();
        population.push_back(std::move(member));
        // The member has already been moved out here, so the callback gets the position and must
        // not read the merged record.
        kept(i);
    }
    for (std::size_t i = 0; i < n_old; ++i)
        if (!marked[i]) spare_genomes.push_back(std::move(merged[i].genome));
}

template <class G, class C, class M>
Result<std::uint64_t> GenerationSteps<G, C, M>::check_population_size(const std::optional<std::uint64_t>& size,
                                                                       const char* algorithm, const G& genome) {
    if (!size) return fail(Error::missing_setting("population_size"));
    if (*size < 2)
        return fail(Error::invalid_setting("population_size",
                                           fmt::format("{} needs at least 2 individuals, got {}", algorithm, *size)));
    // The size is bounded before the table check uses it, and the first failed check decides the
    // error.
    if (auto ok = settings::check_at_most_2_24("population_size", *size); !ok) return fail(ok.error());
    if (Status ok = algorithm::check_genome_table_size("population_size", *size, "individuals", genome); !ok)
        return fail(ok.error());
    return *size;
}

template <class G, class C, class M>
Status GenerationSteps<G, C, M>::check_variation(std::uint64_t n, const G& genome, const Variation<C, M>& variation,
                                                 std::span<const Genome> initial_genomes) {
    if (auto rates = op::Variation::check_rates(variation.crossover_rate, variation.mutation_rate,
                                                variation.crossover.recombines());
        !rates)
        return fail(rates.error());
    // Exactly n genomes are accepted, which leaves no random ones to draw.
    if (initial_genomes.size() > n)
        return fail(Error::invalid_setting(
            "initial_genomes", fmt::format("at most the population size {}, got {}", n, initial_genomes.size())));
    for (const Genome& given : initial_genomes)
        if (Status ok = check_initial_genome(genome, given); !ok) return fail(ok.error());
    return {};
}

template <class G, class C, class M>
void GenerationSteps<G, C, M>::start(State& state, G&& genome, Variation<C, M>&& variation,
                                     const ObjectiveSenses& senses, std::uint64_t n, std::uint64_t seed,
                                     std::vector<Genome>& initial_genomes) {
    // Only the operators are moved out of `variation`; its rates are plain numbers and are still
    // read below. The flags, counters and children are left as they are, so a fresh state is
    // expected.
    state.breeding = Breeding<G, C, M>{std::move(genome),
                                       std::move(variation.crossover),
                                       std::move(variation.mutate),
                                       op::RateSampler::create(variation.crossover_rate),
                                       op::RateSampler::create(variation.mutation_rate),
                                       variation.eliminate_duplicates};
    state.senses = senses;
    state.population_size = n;
    state.crossover_rate = variation.crossover_rate;
    state.mutation_rate = variation.mutation_rate;
    state.seed = seed;
    state.rng = StreamRng::seed_from_u64(seed);
    // The stream must be seeded before this draw, and the genome kind is read from the state
    // because the argument was moved from.
    start_population(state.population, initial_genomes, n, state.breeding.genome, state.rng);
}

template <class G, class C, class M>
void GenerationSteps<G, C, M>::breed(State& state, std::uint64_t count, ParentChoice choose,
                                     std::vector<Genome>& spares) {
    // Continues the stream that drew the first population, so one draw more or less changes what
    // follows for the same seed.
    breed::breed(state.breeding, std::span<const Member>(state.population), count, state.rng, choose, state.children,
                 spares);
}

template <class G, class C, class M>
auto AskTellSteps<G, C, M>::ask(State& state) -> core::Ask<Member> {
    // Asking does not breed: when `breeds` holds, the caller has to fill the children first.
    if (state.asked) return answer(state);
    state.pending.clear();
    if (!state.initialised) {
        state.pending.resize(state.population.size());
        std::iota(state.pending.begin(), state.pending.end(), std::uint64_t{0});
    } else {
        // With 4 children of which child 1 inherited its fitness, pending becomes {0, 2, 3}. If
        // all inherited one, it is empty and the ask still opens.
        for (std::size_t i = 0; i < state.children.size(); ++i)
            if (!state.children[i].fitness) state.pending.push_back(i);
    }
    state.asked = true;
    return answer(state);
}

template <class G, class C, class M>
auto AskTellSteps<G, C, M>::answer(const State& state) -> core::Ask<Member> {
    const std::vector<Member>& list = state.initialised ? state.children : state.population;
    return {std::span<const Member>(list), std::span<const std::uint64_t>(state.pending)};
}

template <class G, class C, class M>
Status AskTellSteps<G, C, M>::tell(State& state, std::span<const MultiFitness> values, FunctionRef<void()> survive) {
    if (Status ok = core::open_tell(state.asked, state.pending.size(), values.size(), state.evaluations); !ok)
        return ok;
    std::vector<Member>& list = state.initialised ? state.children : state.population;
    for (std::size_t k = 0; k < values.size(); ++k) {
        QUORLANE_ENSURE(state.pending[k] < list.size(), "a pending position lies within the list asked");
        // Values follow the order of pending, not of the list: for {0, 2, 3} the second value
        // belongs to child 2.
        list[static_cast<std::size_t>(state.pending[k])].fitness = values[k];
    }
    // The first tell evaluates the initial population, so the generation does not advance there.
    if (state.initialised) ++state.generation;
    survive();
    // Set after survival, so a callback that reads the flag can still recognise the first tell.
    state.initialised = true;
    return {};
}

template <class G, class C, class M>
auto GenerationSteps<G, C, M>::merge(State& state) -> std::vector<Member> {
    return merge_generation(state.population, state.children);
}

template <class G, class C, class M>
void GenerationSteps<G, C, M>::keep_chosen(State& state, std::vector<Member>& merged, std::uint64_t n_old,
                                           std::span<const std::uint64_t> chosen, std::vector<Genome>& spares) {
    // The qualifier is needed because the member function hides the free template of the same
    // name.
    multi::keep_chosen(merged, n_old, chosen, chosen.size(), state.population, state.discarded, spares,
                       [](std::uint64_t) {});
}

template <class G, class C, class M>
void AskTellSteps<G, C, M>::update_front_sorted(State& state) {
    // Stays empty when the sort returns no fronts, and the rebuild then empties the stored front.
    std::vector<std::uint64_t> first;
    with_objective_count(state.senses.size(), [&]<std::size_t K>() {
        const std::vector<MultiFitness> points = points_of(std::span<const Member>(state.population), K);
        pareto::Fronts fronts = pareto::non_dominated_sort<K>(points, state.senses.template head<K>());
        if (!fronts.empty()) first = std::move(fronts[0]);
    });
    generation_detail::rebuild_front(state, OwnedPositions{std::move(first)});
}

template <class G, class C, class M>
void AskTellSteps<G, C, M>::update_front_leading(State& state, std::uint64_t count) {
    // Checks the range only; that the leading members form the first front is up to the caller. A
    // count of 0 empties the front.
    QUORLANE_ENSURE(count <= state.population.size(), "the first front lies within the population");
    generation_detail::rebuild_front(state, PositionRange{0, count});
}

template <class G, class C, class M>
void AskTellSteps<G, C, M>::update_front_ranked(State& state, std::span<const std::uint64_t> ranks) {
    // Ranks are indexed by the current population, not the merged list: {0, 1, 0, 2} offers
    // members 0 and 2.
    generation_detail::rebuild_front(state, RankedPositions{0, state.population.size(), ranks});
}

template <class G, class C, class M>
void AskTellSteps<G, C, M>::update_front_at(State& state, std::vector<std::uint64_t> positions) {
    // Positions refer to the population after the chosen members were kept, so merged positions
    // have to be translated first.
    generation_detail::rebuild_front(state, OwnedPositions{std::move(positions)});
}

}  // namespace quorlane::multi
