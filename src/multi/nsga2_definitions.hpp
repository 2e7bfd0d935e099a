/*
 * Turns checked settings into a running NSGA-II state and drives it through alternating ask and
 * tell. Where the shared steps call for breeding, ask picks parents by tournaments on the ranks
 * and crowding distances left by the last survival. tell hands survive to the shared step as a
 * callback; it ranks the first population, and later cuts parents and children back to the
 * population size. Ranks and crowding distances stay parallel to the population, one entry per
 * member in the same order, because a tournament's result is a position in them.
 */
#pragma once
// Every member definition of Nsga2, for the translation units that instantiate it
// (instances/nsga2.cpp, instances/nsga2_tree.cpp) and code that needs another
// combination. The steps it shares with SPEA2 and SMS-EMOA are GenerationSteps'.

#include <utility>
#include <vector>

#include "multi/generation.hpp"
#include "multi/initial_population.hpp"
#include "multi/member_points.hpp"
#include "multi/nsga2.hpp"
#include "multi/nsga2_survival.hpp"

namespace quorlane::multi {

template <class G, class C, class M>
Result<Nsga2<G, C, M>> Nsga2<G, C, M>::create(Settings settings) {
    const Result<std::uint64_t> n = Steps::check_population_size(settings.population_size, "NSGA-II", settings.genome);
    if (!n) return fail(n.error());
    // The check takes the accepted size *n, so the population size is settled first; whichever
    // fails first is the one reported.
    if (Status ok = Steps::check_variation(*n, settings.genome, settings.variation, settings.initial_genomes); !ok)
        return fail(ok.error());

    State state;
    // The genome and variation are moved away here, so both checks, which read them, have to run
    // before.
    Steps::start(state, std::move(settings.genome), std::move(settings.variation), settings.objectives, *n,
                 seed_or_drawn(settings.seed), settings.initial_genomes);
    return Nsga2(std::move(state));
}

template <class G, class C, class M>
Nsga2<G, C, M> Nsga2<G, C, M>::from_state(State state) {
    return Nsga2(std::move(state));
}

template <class G, class C, class M>
auto Nsga2<G, C, M>::ask() -> core::Ask<Individual> {
    if (Steps::breeds(state_))
        Steps::breed(
            state_, state_.population_size,
            [this](StreamRng& rng) { return nsga2::crowded_tournament(state_.ranks, state_.crowding, rng); },
            spare_genomes_);
    return Steps::ask(state_);
}

template <class G, class C, class M>
Status Nsga2<G, C, M>::tell(std::span<const MultiFitness> values) {
    return Steps::tell(state_, values, [this] { survive(); });
}

template <class G, class C, class M>
void Nsga2<G, C, M>::survive() {
    const std::size_t count = state_.senses.size();
    if (!state_.initialised) {
        const auto points = points_of(std::span<const Individual>(state_.population), count);
        nsga2::rank_points(points, state_.senses, state_.ranks, state_.crowding);
    } else {
        // Parents first, then children: within a front the surviving parents come first.
        const std::uint64_t n_old = state_.population.size();
        // n_old marks the border within merged: with 100 parents, position 99 is the last parent
        // and 100 the first child.
        std::vector<Individual> merged = Steps::merge(state_);
        const auto points = points_of(std::span<const Individual>(merged), count);
        const std::vector<nsga2::Chosen> chosen =
            nsga2::choose_survivors(points, state_.senses, state_.population_size, state_.rng);
        std::vector<std::uint64_t> positions;
        positions.reserve(chosen.size());
        for (const nsga2::Chosen& entry : chosen) positions.push_back(entry.index);
        Steps::keep_chosen(state_, merged, n_old, positions, spare_genomes_);
        // Refilled in the order of chosen, the same order as positions. The values come from the
        // merged sort and are not recomputed, so a distance may still reflect neighbours that were
        // just dropped.
        state_.ranks.clear();
        state_.crowding.clear();
        for (const nsga2::Chosen& entry : chosen) {
            state_.ranks.push_back(entry.rank);
            state_.crowding.push_back(entry.distance);
        }
    }
    Steps::update_front_ranked(state_, state_.ranks);
}

}  // namespace quorlane::multi
