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
    if (!ask_pending_) return fail(Error::tell_without_ask());
    if (values.size() != pending_.size()) return fail(Error::fitness_count(pending_.size(), values.size()));

    std::vector<Individual>& list = evaluated_ ? offspring_ : population_;
    for (std::size_t i = 0; i < values.size(); ++i) {
        QUORLANE_ENSURE(pending_[i] < list.size(), "a pending position lies within its list");
        list[pending_[i]].fitness = values[i];
    }
    evaluations_ += values.size();
    ask_pending_ = false;

    if (!evaluated_) {
        best_.reset();
        best_of(best_, population_, minimize_);
        last_improvement_ = generation_;
        evaluated_ = true;
        return {};
    }

    ++generation_;
    if (best_of(best_, offspring_, minimize_)) last_improvement_ = generation_;

    std::vector<Individual> rejected;
    std::vector<Individual> adopted;
    if (memetic_) accept_neighbours(rejected, adopted);

    for (Individual& gone : discarded_) recycle(std::move(gone.genome));
    discarded_.clear();

    replace();

    for (Individual& neighbour : rejected) discarded_.push_back(std::move(neighbour));
    // An adopted neighbour is accounted for while a member with its genome remains;
    // one that the replacement removed must still reach the discarded list.
    for (Individual& neighbour : adopted) {
        const bool kept = std::any_of(population_.begin(), population_.end(), [&](const Individual& member) {
            return same_genome(member.genome, neighbour.genome);
        });
        if (kept) recycle(std::move(neighbour.genome));
        else discarded_.push_back(std::move(neighbour));
    }
    return {};
}

template <class G, class S, class C, class M>
void Ga<G, S, C, M>::accept_neighbours(std::vector<Individual>& rejected, std::vector<Individual>& adopted) {
    const std::size_t count = memetic_parents_.size();
    QUORLANE_ENSURE(offspring_.size() >= count, "the memetic neighbours are at the end of the offspring");
    const std::uint64_t group_size = memetic_->neighbors;
    QUORLANE_ENSURE(group_size > 0 || count == 0, "a memetic group has neighbours");

    const auto first = offspring_.end() - static_cast<std::ptrdiff_t>(count);
    std::vector<Individual> neighbours(std::make_move_iterator(first), std::make_move_iterator(offspring_.end()));
    offspring_.erase(first, offspring_.end());

    for (std::size_t start = 0; start < count; start += group_size) {
        const std::uint64_t position = memetic_parents_[start];
        QUORLANE_ENSURE(position < population_.size(), "a memetic parent lies within the population");
        const std::size_t end = std::min<std::size_t>(start + group_size, count);

        std::size_t chosen = start;
        for (std::size_t j = start + 1; j < end; ++j)
            if (population::displaces_best(neighbours[j].fitness, neighbours[chosen].fitness, minimize_)) chosen = j;

        // Ties go to the neighbour: only a strictly better member keeps its place.
        Individual& parent = population_[position];
        const bool accepted = population::equal_or_better_replaces(neighbours[chosen].fitness, parent.fitness, minimize_);
        if (accepted) {
            Individual copy(detail::copy_into(detail::take_spare(spare_genomes_), neighbours[chosen].genome));
            copy.fitness = neighbours[chosen].fitness;
            copy.age = neighbours[chosen].age;
            adopted.push_back(std::move(copy));
            recycle(std::move(parent.genome));
            parent = std::move(neighbours[chosen]);
        }
        for (std::size_t j = start; j < end; ++j)
            if (j != chosen || !accepted) rejected.push_back(std::move(neighbours[j]));
    }
}

template <class G, class S, class C, class M>
void Ga<G, S, C, M>::replace() {
    const auto by_order = [&](const Individual& a, const Individual& b) {
        return population::compare(a, b, minimize_) < 0;
    };
    switch (scheme_.kind) {
    case Scheme::Kind::Generational:
    case Scheme::Kind::SteadyState: {
        const std::uint64_t keep = scheme_.survivors(population_size_);
        if (keep == 0) {
            for (Individual& member : population_) recycle(std::move(member.genome));
            population_.swap(offspring_);
            offspring_.clear();
            return;
        }
        std::vector<Individual> removed = population::keep_best(population_, keep, minimize_);
        for (Individual& member : removed) recycle(std::move(member.genome));
        for (Individual& member : population_) member.grow_older();
        population_.insert(population_.end(), std::make_move_iterator(offspring_.begin()),
                           std::make_move_iterator(offspring_.end()));
        offspring_.clear();
        return;
    }
    case Scheme::Kind::MuPlusLambda: {
        // Children first, so that a child wins a tie with an old member.
        for (Individual& member : population_) {
            member.grow_older();
            offspring_.push_back(std::move(member));
        }
        population_.clear();
        std::stable_sort(offspring_.begin(), offspring_.end(), by_order);
        const std::size_t keep = std::min<std::size_t>(population_size_, offspring_.size());
        for (std::size_t i = keep; i < offspring_.size(); ++i) {
            if (offspring_[i].age == 0) discarded_.push_back(std::move(offspring_[i]));
            else recycle(std::move(offspring_[i].genome));
        }
        offspring_.resize(keep);
        population_.swap(offspring_);
        offspring_.clear();
        return;
    }
    case Scheme::Kind::MuCommaLambda: {
        for (Individual& member : population_) recycle(std::move(member.genome));
        population_.clear();
        std::stable_sort(offspring_.begin(), offspring_.end(), by_order);
        const std::size_t keep = std::min<std::size_t>(population_size_, offspring_.size());
        for (std::size_t i = keep; i < offspring_.size(); ++i) discarded_.push_back(std::move(offspring_[i]));
        offspring_.resize(keep);
        population_.swap(offspring_);
        offspring_.clear();
        return;
    }
    }
}

template <class G, class S, class C, class M>
void Ga<G, S, C, M>::recycle(Genome&& genome) {
    if (spare_genomes_.size() < spare_budget()) spare_genomes_.push_back(std::move(genome));
}

template <class G, class S, class C, class M>
Status Ga<G, S, C, M>::reevaluate() {
    if (ask_pending_) return fail(Error::reevaluation_out_of_turn());
    for (Individual& member : population_) member.fitness.reset();
    for (Individual& gone : discarded_) recycle(std::move(gone.genome));
    discarded_.clear();
    evaluated_ = false;
    return {};
}

template <class G, class S, class C, class M>
Status Ga<G, S, C, M>::receive_migrants(std::vector<Individual> arrivals) {
    if (ask_pending_ || !evaluated_) return fail(Error::migration_out_of_turn());
    for (const Individual& arrival : arrivals)
        if (Status ok = check_genome(genome_, arrival.genome); !ok) return ok;
    const std::uint64_t taken = std::min<std::uint64_t>(population_size_, arrivals.size());
    std::vector<Individual> removed = population::keep_best(population_, population_size_ - taken, minimize_);
    for (Individual& member : removed) recycle(std::move(member.genome));
    const std::size_t first = population_.size();
    for (std::uint64_t i = 0; i < taken; ++i) population_.push_back(std::move(arrivals[i]));
    if (best_of(best_, std::span<const Individual>(population_).subspan(first), minimize_))
        last_improvement_ = generation_;
    return {};
}

}  // namespace quorlane::algorithm::ga
