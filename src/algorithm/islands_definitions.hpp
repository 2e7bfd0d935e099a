/*
 * Runs several algorithms in lockstep behind one ask and one tell. The ask joins the islands'
 * individuals into one list and notes each island's share; the tell cuts the values along those
 * shares, migrates when a generation is due, drops the merged views and then gathers the best. The
 * islands must agree on objective and genome kind, which create enforces, because migrants are
 * copied from one into another and island 0 answers for all. Work goes in island order, and random
 * targets come from the model's own stream, so that order is part of the result.
 */
#pragma once
// The bodies of the island model's operations, for the translation units that
// instantiate it.

#include <fmt/format.h>

#include <algorithm>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "algorithm/islands.hpp"
#include "core/genome_hasher.hpp"
#include "core/genome_keys.hpp"
#include "core/new_individuals.hpp"
#include "core/tell.hpp"
#include "internal_failure.hpp"
#include "population.hpp"

namespace quorlane::algorithm::islands {

namespace detail {

// The genome kind a member keeps, compared as numbers between islands.
template <class Member>
const auto& representation(const Member& member) {
    // The accessor's name is picked at compile time, so create can compare either sort of member
    // with one expression.
    if constexpr (requires { member.representation(); }) return member.representation();
    else return member.genome();
}

// Genomes counted by their bits, for telling which members a migration pushed out.
template <class Genome>
struct GenomeRefHash {
    // Hashes the genome behind the pointer, not the address, so equal genomes stored in different
    // places share one map entry. The genomes must stay in place and unchanged while such a map is
    // in use.
    std::size_t operator()(const Genome* genome) const {
        core::GenomeHasher hasher;
        core::GenomeKey<Genome>::hash(hasher, *genome);
        return static_cast<std::size_t>(hasher.finish());
    }
};
template <class Genome>
struct GenomeRefEqual {
    bool operator()(const Genome* a, const Genome* b) const { return core::GenomeKey<Genome>::equal(*a, *b); }
};

}  // namespace detail

template <class Member>
Result<Islands<Member>> Islands<Member>::create(std::vector<Member> members, IslandSettings settings) {
    // Comes first because the later checks read members[0].
    if (members.size() < 2)
        return fail(Error::invalid_setting("islands", fmt::format("at least 2 islands, got {}", members.size())));
    const bool minimize = members[0].minimize();
    for (const Member& member : members)
        if (member.minimize() != minimize)
            return fail(Error::invalid_setting("islands", "the islands must share an objective"));
    for (std::size_t i = 0; i < members.size(); ++i)
        if (!(detail::representation(members[i]) == detail::representation(members[0])))
            return fail(Error::invalid_setting(
                "islands",
                fmt::format("the islands must share a representation, so migrants fit: island {} has another one "
                            "than island 0",
                            i)));
    for (const Member& member : members)
        if (member.evaluations() != 0)
            return fail(Error::invalid_setting("islands", "the islands must not have run yet"));
    // Isolated islands never migrate, so their interval and migrants may be 0. For the other
    // topologies a zero interval would make the remainder in tell divide by zero.
    if (settings.topology != Topology::Isolated) {
        if (settings.interval == 0) return fail(Error::invalid_setting("interval", "at least 1 generation"));
        if (settings.migrants == 0) return fail(Error::invalid_setting("migrants", "at least 1"));
    }
    // One genome kind stands for all members here, which holds only after the representation check
    // above.
    if (Status ok = detail::check_combined_population<Member>(members, detail::representation(members[0])); !ok)
        return fail(ok.error());
    // Drawn last, so refused settings take nothing from the thread's generator.
    const std::uint64_t seed = settings.seed ? *settings.seed : StreamRng::from_thread_rng().next_u64();
    return Islands(std::move(members), settings, seed);
}

template <class Member>
Islands<Member>::Islands(std::vector<Member> members, const IslandSettings& settings, std::uint64_t seed)
    : state_{.islands = std::move(members),
             .topology = settings.topology,
             .interval = settings.interval,
             .migrants = settings.migrants,
             .seed = seed,
             .rng = StreamRng::seed_from_u64(seed)},
      views_(std::make_unique<IslandViews<Individual>>()) {}

template <class Member>
Islands<Member> Islands<Member>::from_state(IslandsState<Member> state) {
    return Islands(std::move(state));
}

template <class Member>
Islands<Member>::Islands(IslandsState<Member>&& s)
    : state_(std::move(s)),
      views_(std::make_unique<IslandViews<Individual>>()) {}

template <class Member>
bool Islands<Member>::minimize() const {
    QUORLANE_ENSURE(!state_.islands.empty(), "an island model has islands");
    return state_.islands[0].minimize();
}

template <class Member>
core::Ask<typename Islands<Member>::Individual> Islands<Member>::ask() {
    // A repeated ask must not reach the islands again: asked_counts has to keep matching the list
    // already handed out.
    if (state_.ask_pending) return {state_.asked_individuals, state_.pending};
    state_.asked_individuals.clear();
    state_.asked_counts.clear();
    for (Member& island : state_.islands) {
        const core::Ask<Individual> asked = island.ask();
        // This share is how tell finds the island's values again.
        state_.asked_counts.push_back(asked.size());
        core::new_individuals(asked, spare_genomes_, state_.asked_individuals);
    }
    state_.pending.resize(state_.asked_individuals.size());
    // Every listed individual awaits a value, so the pending indices are simply 0, 1, 2 and so on.
    std::iota(state_.pending.begin(), state_.pending.end(), std::uint64_t{0});
    state_.ask_pending = true;
    return {state_.asked_individuals, state_.pending};
}

template <class Member>
Status Islands<Member>::tell(std::span<const Fitness> values) {
    if (Status ok = core::open_tell(state_.ask_pending, state_.asked_individuals.size(), values.size(),
                                    state_.evaluations);
        !ok)
        return ok;
    state_.departed.clear();

    std::size_t offset = 0;
    for (std::size_t i = 0; i < state_.islands.size(); ++i) {
        const auto count = static_cast<std::size_t>(state_.asked_counts[i]);
        // Shares of 3 and 2 read values 0 to 2 and 3 to 4. The offset never passes the end, so the
        // subtraction cannot wrap.
        QUORLANE_ENSURE(count <= values.size() - offset, "an island's values lie within the values told");
        if (Status told = state_.islands[i].tell(values.subspan(offset, count)); !told) return told;
        offset += count;
    }

    // Enough storage for an ask of the same size; the rest is released.
    for (Individual& asked : state_.asked_individuals) {
        if (spare_genomes_.size() >= state_.asked_individuals.size()) break;
        spare_genomes_.push_back(std::move(asked.genome));
    }
    // Only now, because the loop above takes its limit from this list's size and moves the genomes
    // out of it.
    state_.asked_individuals.clear();

    // Tested before started, so the answer to a re-evaluation neither counts a generation nor
    // migrates. The old best goes because its fitness predates the new values.
    if (state_.reevaluation_pending) {
        state_.reevaluation_pending = false;
        state_.best.reset();
    } else if (state_.started) {
        // The first tell only scores the starting populations and leaves the generation at 0. With
        // interval 10 and no re-evaluations, the first migration therefore falls in the eleventh
        // tell.
        ++state_.generation;
        if (state_.topology != Topology::Isolated && state_.generation % state_.interval == 0)
            if (Status moved = migrate(); !moved) return moved;
    }
    state_.started = true;
    // Follows the islands' tells and the migration, since both change what the views copy.
    drop_views();

    bool improved = false;
    for (const Member& island : state_.islands)
        if (const Individual* candidate = island.best(); candidate != nullptr && offer_best(*candidate))
            improved = true;
    if (improved) state_.last_improvement = state_.generation;
    return {};
}

template <class Member>
bool Islands<Member>::offer_best(const Individual& candidate) {
    return population::offer_best(state_.best, candidate, minimize());
}

template <class Member>
Status Islands<Member>::migrate() {
    if (state_.topology == Topology::Isolated) return {};
    const std::size_t n = state_.islands.size();
    const bool minimize = this->minimize();
    // All inboxes are filled before any island receives, so migrants come from the populations as
    // they stood before the migration and none travels two hops in one round.
    std::vector<std::vector<Individual>> inboxes(n);

    std::vector<std::size_t> candidates;
    std::vector<std::size_t> targets;
    for (std::size_t i = 0; i < n; ++i) {
        const std::span<const Individual> population = state_.islands[i].population();
        candidates.clear();
        // Individuals without a fitness are left out, as the sort below dereferences it. An island
        // with fewer scored members than migrants sends what it has.
        for (std::size_t k = 0; k < population.size(); ++k)
            if (population[k].fitness) candidates.push_back(k);
        // Stable, so equal fitness keeps population order and the choice of emigrants is
        // reproducible.
        std::stable_sort(candidates.begin(), candidates.end(), [&](std::size_t a, std::size_t b) {
            return fitness_before(*population[a].fitness, *population[b].fitness, minimize);
        });
        const std::size_t sent = std::min<std::size_t>(candidates.size(), state_.migrants);

        targets.clear();
        switch (state_.topology) {
        case Topology::Ring: targets.push_back((i + 1) % n); break;
        case Topology::FullyConnected:
            for (std::size_t j = 0; j < n; ++j)
                if (j != i) targets.push_back(j);
            break;
        case Topology::Random: {
            // Drawn for every island in island order, emigrants or not.
            const auto e = static_cast<std::size_t>(state_.rng.below(n - 1));
            // Skips the island itself: with 4 islands and i = 1, draws 0, 1 and 2 become targets
            // 0, 2 and 3.
            targets.push_back(e < i ? e : e + 1);
            break;
        }
        case Topology::Isolated: break;
        }
        for (std::size_t target : targets)
            for (std::size_t k = 0; k < sent; ++k) inboxes[target].push_back(population[candidates[k]]);
    }

    for (std::size_t j = 0; j < n; ++j) {
        if (inboxes[j].empty()) continue;
        const std::span<const Individual> current = state_.islands[j].population();
        // Copied because receiving migrants changes the population this span looks at.
        std::vector<Individual> before(current.begin(), current.end());
        if (Status received = state_.islands[j].receive_migrants(std::move(inboxes[j])); !received) return received;

        // Who left: members of the old population whose genome no longer occurs in
        // the new one, each occurrence counted once.
        std::unordered_map<const Genome*, std::size_t, detail::GenomeRefHash<Genome>, detail::GenomeRefEqual<Genome>>
            remaining;
        // The keys point into the island's new population, which stays untouched while the old
        // members are matched against it.
        for (const Individual& member : state_.islands[j].population()) ++remaining[&member.genome];
        for (Individual& member : before) {
            auto found = remaining.find(&member.genome);
            // If the old genomes are A, A, B and the new ones A, B, C, the first A and B use up
            // their counts and the second A is recorded as departed.
            if (found != remaining.end() && found->second > 0) {
                --found->second;
                continue;
            }
            state_.departed.push_back(std::move(member));
        }
    }
    return {};
}

template <class Member>
Status Islands<Member>::reevaluate() {
    if (state_.ask_pending) return fail(Error::reevaluation_out_of_turn());
    // Every island is checked before any is reset, so that a refusal changes nothing.
    for (const Member& island : state_.islands)
        if (island.ask_pending()) return fail(Error::reevaluation_out_of_turn());
    for (Member& island : state_.islands)
        if (Status reset = island.reevaluate(); !reset) return reset;
    // The best stays readable until the tell that answers the re-evaluation replaces it.
    state_.reevaluation_pending = true;
    state_.departed.clear();
    drop_views();
    return {};
}

template <class Member>
Member& Islands<Member>::island_for_change(std::size_t i) {
    QUORLANE_ENSURE(i < state_.islands.size(), "an island within the model");
    // Dropped before the reference is handed out. A view read afterwards is cached again, so fetch
    // the island anew for each later change instead of keeping the reference.
    drop_views();
    return state_.islands[i];
}

template <class Member>
std::span<const typename Islands<Member>::Individual> Islands<Member>::population() const {
    return views_->population(std::span<const Member>(state_.islands));
}

template <class Member>
std::span<const typename Islands<Member>::Individual> Islands<Member>::second_list() const {
    // The departed members are copied into the view, so any change to them must be followed by
    // drop_views.
    return views_->discarded(std::span<const Member>(state_.islands), std::span<const Individual>(state_.departed));
}

template <class Member>
void Islands<Member>::drop_views() {
    views_->reset();
}

}  // namespace quorlane::algorithm::islands
