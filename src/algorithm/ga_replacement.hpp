/*
 * Takes the fitness values of an ask and turns population and offspring into the next population.
 * The first tell only sets the best; each later one advances the generation, lets neighbours take
 * their parents' places, then runs the replacement scheme. Individuals evaluated in the generation
 * but not kept go to the discarded list, while storage of other leaving genomes goes to the spare
 * list for the next ask. Re-evaluation and migrant intake work on the same state and are refused
 * while an ask is pending.
 */
#pragma once
// The tell of the genetic algorithm: storing the fitness values, tracking the best,
// the memetic acceptance step and the replacement schemes; and the two operations the
// island model drives between generations, re-evaluation and migrant intake.
// Included by the translation units that instantiate Ga (ga_definitions.hpp).

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "algorithm/ga.hpp"
#include "algorithm/genome_ops.hpp"
#include "core/tell.hpp"
#include "internal_failure.hpp"
#include "population.hpp"

namespace quorlane::algorithm::ga {

template <class G, class S, class C, class M>
bool Ga<G, S, C, M>::best_of(std::optional<Individual>& best, std::span<const Individual> members, bool minimize) {
    bool changed = false;
    // Members without fitness are not offered, so an absent best waits for an
    // evaluated one.
    for (const Individual& member : members)
        if (member.fitness && population::offer_best(best, member, minimize)) changed = true;
    return changed;
}

template <class G, class S, class C, class M>
Status Ga<G, S, C, M>::tell(std::span<const Fitness> values) {
    if (Status ok = core::check_tell(state_.ask_pending, state_.pending.size(), values.size()); !ok) return ok;

    // The same choice as in answer(), so the pending positions index the list they were taken
    // from; it has to be made before evaluated changes below.
    std::vector<Individual>& list = state_.evaluated ? state_.offspring : state_.population;
    for (std::size_t i = 0; i < values.size(); ++i) {
        QUORLANE_ENSURE(state_.pending[i] < list.size(), "a pending position lies within its list");
        list[state_.pending[i]].fitness = values[i];
    }
    // Counts told values only: a child that inherited its fitness from a parent was never pending
    // and adds nothing.
    state_.evaluations += values.size();
    state_.ask_pending = false;

    // First tell, or the first after reevaluate(): there are no offspring to merge, so the
    // generation stays as it is. The old best is dropped because its fitness may come from before
    // the re-evaluation.
    if (!state_.evaluated) {
        state_.best.reset();
        best_of(state_.best, state_.population, state_.minimize);
        state_.last_improvement = state_.generation;
        state_.evaluated = true;
        return {};
    }

    // Advanced before the best is updated, so an improvement is stamped with the generation that
    // produced it.
    ++state_.generation;
    // Runs while the neighbours are still at the end of the offspring, so they can become the best
    // too, even if they are later rejected.
    if (best_of(state_.best, state_.offspring, state_.minimize)) state_.last_improvement = state_.generation;

    std::vector<Individual> rejected;
    std::vector<Individual> adopted;
    // Has to come before replace(): it takes the neighbours out of the offspring, and an adopted
    // one then faces the replacement as a member.
    if (state_.memetic) accept_neighbours(rejected, adopted);

    // The list still holds the previous generation here. It is emptied before replace(), which
    // appends this generation's losers to it.
    for (Individual& gone : state_.discarded) recycle(std::move(gone.genome));
    state_.discarded.clear();

    replace();

    for (Individual& neighbour : rejected) state_.discarded.push_back(std::move(neighbour));
    // An adopted neighbour is accounted for while a member with its genome remains;
    // one that the replacement removed must still reach the discarded list.
    for (Individual& neighbour : adopted) {
        // Compares genomes, not identity, so a child or another member with an equal genome also
        // counts as the neighbour being kept.
        const bool kept =
            std::any_of(state_.population.begin(), state_.population.end(),
                        [&](const Individual& member) { return same_genome(member.genome, neighbour.genome); });
        if (kept) recycle(std::move(neighbour.genome));
        else state_.discarded.push_back(std::move(neighbour));
    }
    return {};
}

template <class G, class S, class C, class M>
void Ga<G, S, C, M>::accept_neighbours(std::vector<Individual>& rejected, std::vector<Individual>& adopted) {
    const std::size_t count = state_.memetic_parents.size();
    QUORLANE_ENSURE(state_.offspring.size() >= count, "the memetic neighbours are at the end of the offspring");
    const std::uint64_t group_size = state_.memetic->neighbors;
    QUORLANE_ENSURE(group_size > 0 || count == 0, "a memetic group has neighbours");

    // add_neighbours() appends after the bred children, one parent entry per neighbour, so the
    // last count offspring match memetic_parents index by index.
    const auto first = state_.offspring.end() - static_cast<std::ptrdiff_t>(count);
    std::vector<Individual> neighbours(std::make_move_iterator(first), std::make_move_iterator(state_.offspring.end()));
    // Removes the moved-from tail, leaving only bred children for the replacement.
    state_.offspring.erase(first, state_.offspring.end());

    // Each group shares one parent, so the entry at its start stands for all of it. With 2 parents
    // and 3 neighbours each, count is 6 and the groups are 0 to 2 and 3 to 5.
    for (std::size_t start = 0; start < count; start += group_size) {
        const std::uint64_t position = state_.memetic_parents[start];
        QUORLANE_ENSURE(position < state_.population.size(), "a memetic parent lies within the population");
        const std::size_t end = std::min<std::size_t>(start + group_size, count);

        std::size_t chosen = start;
        for (std::size_t j = start + 1; j < end; ++j)
            if (population::displaces_best(neighbours[j].fitness, neighbours[chosen].fitness, state_.minimize))
                chosen = j;

        // Ties go to the neighbour: only a strictly better member keeps its place.
        Individual& parent = state_.population[position];
        const bool accepted =
            population::equal_or_better_replaces(neighbours[chosen].fitness, parent.fitness, state_.minimize);
        if (accepted) {
            // The copy is taken before the neighbour is moved into the population; tell() needs it
            // to see whether the genome survived the replacement, and to list it as discarded if
            // not.
            Individual copy(detail::copy_into(detail::take_spare(spare_genomes_), neighbours[chosen].genome));
            copy.fitness = neighbours[chosen].fitness;
            copy.age = neighbours[chosen].age;
            adopted.push_back(std::move(copy));
            // Saves the old member's storage before the assignment below overwrites it.
            recycle(std::move(parent.genome));
            parent = std::move(neighbours[chosen]);
        }
        // An accepted neighbour has been moved from and must be skipped; when none was accepted,
        // the whole group is rejected, the chosen one included.
        for (std::size_t j = start; j < end; ++j)
            if (j != chosen || !accepted) rejected.push_back(std::move(neighbours[j]));
    }
}

template <class G, class S, class C, class M>
void Ga<G, S, C, M>::replace() {
    const auto by_order = [&](const Individual& a, const Individual& b) {
        return population::compare(a, b, state_.minimize) < 0;
    };
    switch (state_.scheme.kind) {
    case Scheme::Kind::Generational:
    case Scheme::Kind::SteadyState: {
        const std::uint64_t keep = state_.scheme.survivors(state_.population_size);
        // With no survivors the offspring become the population by a swap, and the old members,
        // whose genomes were offered for reuse, are cleared.
        if (keep == 0) {
            for (Individual& member : state_.population) recycle(std::move(member.genome));
            state_.population.swap(state_.offspring);
            state_.offspring.clear();
            return;
        }
        std::vector<Individual> removed = population::keep_best(state_.population, keep, state_.minimize);
        for (Individual& member : removed) recycle(std::move(member.genome));
        // Ages only the survivors, so it must precede the insertion of the children.
        for (Individual& member : state_.population) member.grow_older();
        state_.population.insert(state_.population.end(), std::make_move_iterator(state_.offspring.begin()),
                           std::make_move_iterator(state_.offspring.end()));
        state_.offspring.clear();
        return;
    }
    case Scheme::Kind::MuPlusLambda: {
        // Children first, so that a child wins a tie with an old member.
        for (Individual& member : state_.population) {
            member.grow_older();
            state_.offspring.push_back(std::move(member));
        }
        state_.population.clear();
        std::stable_sort(state_.offspring.begin(), state_.offspring.end(), by_order);
        const std::size_t keep = std::min<std::size_t>(state_.population_size, state_.offspring.size());
        // The list is sorted best first: with a population of 4 and 6 children, positions 0 to 3
        // stay and 4 to 9 leave.
        for (std::size_t i = keep; i < state_.offspring.size(); ++i) {
            // Old members were aged above, so age zero marks a child evaluated for this
            // generation. An adopted neighbour was aged as a member too; its genome is recycled
            // here and tell() lists its copy instead.
            if (state_.offspring[i].age == 0) state_.discarded.push_back(std::move(state_.offspring[i]));
            else recycle(std::move(state_.offspring[i].genome));
        }
        state_.offspring.resize(keep);
        state_.population.swap(state_.offspring);
        state_.offspring.clear();
        return;
    }
    case Scheme::Kind::MuCommaLambda: {
        // Old members never compete here, however good they are; the best stays available only
        // through the separately kept copy. With a population of 3 and 8 children, 5 children end
        // up discarded.
        for (Individual& member : state_.population) recycle(std::move(member.genome));
        state_.population.clear();
        std::stable_sort(state_.offspring.begin(), state_.offspring.end(), by_order);
        const std::size_t keep = std::min<std::size_t>(state_.population_size, state_.offspring.size());
        for (std::size_t i = keep; i < state_.offspring.size(); ++i)
            state_.discarded.push_back(std::move(state_.offspring[i]));
        state_.offspring.resize(keep);
        state_.population.swap(state_.offspring);
        state_.offspring.clear();
        return;
    }
    }
}

// Once the budget is full the genome is not moved from, and its storage goes when its owner is
// destroyed or overwritten.
template <class G, class S, class C, class M>
void Ga<G, S, C, M>::recycle(Genome&& genome) {
    if (spare_genomes_.size() < spare_budget()) spare_genomes_.push_back(std::move(genome));
}

// Refused while an ask is pending, since the outstanding positions may refer to the offspring and
// not to the population. The old best remains readable until the next tell resets it.
template <class G, class S, class C, class M>
Status Ga<G, S, C, M>::reevaluate() {
    if (state_.ask_pending) return fail(Error::reevaluation_out_of_turn());
    for (Individual& member : state_.population) member.fitness.reset();
    for (Individual& gone : state_.discarded) recycle(std::move(gone.genome));
    state_.discarded.clear();
    // Makes the next ask skip breeding and list the population, and the next tell take its
    // first-tell branch.
    state_.evaluated = false;
    return {};
}

template <class G, class S, class C, class M>
Status Ga<G, S, C, M>::receive_migrants(std::vector<Individual> arrivals) {
    if (state_.ask_pending || !state_.evaluated) return fail(Error::migration_out_of_turn());
    for (const Individual& arrival : arrivals)
        if (Status ok = check_genome(state_.genome, arrival.genome); !ok) return ok;
    // Never above the population size, so the subtraction below cannot wrap. With 50 members, 3
    // arrivals leave the best 47 in place, while 60 arrivals replace all 50 and the last 10 are
    // dropped.
    const std::uint64_t taken = std::min<std::uint64_t>(state_.population_size, arrivals.size());
    std::vector<Individual> removed =
        population::keep_best(state_.population, state_.population_size - taken, state_.minimize);
    for (Individual& member : removed) recycle(std::move(member.genome));
    // Migrants start here, after the survivors; only they are offered to the best, as the members
    // were offered in earlier tells.
    const std::size_t first = state_.population.size();
    for (std::uint64_t i = 0; i < taken; ++i) state_.population.push_back(std::move(arrivals[i]));
    if (best_of(state_.best, std::span<const Individual>(state_.population).subspan(first), state_.minimize))
        state_.last_improvement = state_.generation;
    return {};
}

}  // namespace quorlane::algorithm::ga
