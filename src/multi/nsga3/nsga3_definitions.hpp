/*
 * Runs the search as an ask/tell cycle: create checks the settings and draws a first population,
 * ask lists the members to evaluate, and tell stores the values and cuts parents plus children
 * down to the next population. The two halves meet in state_: asked marks an outstanding answer,
 * pending maps told values to members, and initialised decides whether those members are the
 * population or the children. After the first tell the front is found by a full sort, later from
 * the positions the survival reports when it has them. Breeding starts with the first ask after a
 * successful tell.
 */
#pragma once
// Every member definition of Nsga3, for the translation units that instantiate it
// (instances/<kind>.cpp) and code that needs another combination.

#include <algorithm>
#include <limits>
#include <numeric>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "algorithm/genome_ops.hpp"
#include "algorithm/storage_limit.hpp"
#include "core/tell.hpp"
#include "float_text.hpp"
#include "internal_failure.hpp"
#include "multi/breed.hpp"
#include "multi/initial_population.hpp"
#include "multi/member_points.hpp"
#include "multi/initial_genome_check.hpp"
#include "multi/nsga3/nsga3.hpp"
#include "multi/pareto/front_improved.hpp"
#include "multi/pareto/sort.hpp"
#include "operator/variation.hpp"
#include "settings.hpp"

namespace quorlane::multi::nsga3 {

namespace detail {

// +0, -0 and positive finite numbers pass; NaN, infinities and negatives fail.
inline bool direction_component_ok(double c) { return c >= 0 && c <= std::numeric_limits<double>::max(); }

// Looks at the directions in order and reports the first bad one with its components. [0, 0.5]
// passes, [0, 0] fails for lack of a positive component, and a NaN fails because it compares false
// with 0.
inline Status check_directions(const ReferenceDirections& directions) {
    if (directions.empty())
        return fail(Error::invalid_setting("reference_directions", "at least 1 reference direction is needed"));
    for (const auto& w : directions) {
        bool ok = true;
        bool positive = false;
        for (double c : w) {
            ok = ok && direction_component_ok(c);
            positive = positive || c > 0;
        }
        if (ok && positive) continue;
        std::string shown = "[";
        for (std::size_t k = 0; k < w.size(); ++k) shown += (k == 0 ? "" : ", ") + float_debug(w[k]);
        shown += "]";
        return fail(Error::invalid_setting("reference_directions",
                                           fmt::format("must be non-negative, finite and not all 0, got {}", shown)));
    }
    return {};
}

// The tournament needs two distinct members: with n = 1 its second draw would be taken below 0.
inline Result<std::uint64_t> check_population_size(std::uint64_t n) {
    if (n < 2)
        return fail(Error::invalid_setting("population_size",
                                           fmt::format("NSGA-III needs at least 2 individuals, got {}", n)));
    return settings::check_at_most_2_24("population_size", n);
}

using multi::point_of;

// A member without an evaluation counts as an invalid one: +infinity.
template <class Member>
double member_violation_key(const Member& member) {
    // The infinite key makes an unevaluated member lose to one with a finite key, while two
    // unevaluated members tie.
    return member.fitness ? violation_key(*member.fitness) : std::numeric_limits<double>::infinity();
}

// What a merged record has been through during one rebuild.
enum class Mark : std::uint8_t { Dropped, Survivor, Moved };

}  // namespace detail

template <class G, class C, class Mu>
Result<Nsga3<G, C, Mu>> Nsga3<G, C, Mu>::create(Settings settings) {
    if (Status ok = detail::check_directions(settings.reference_directions); !ok) return fail(ok.error());
    // A missing population size becomes the number of directions, so a single direction without an
    // explicit size gives 1 and is refused.
    const Result<std::uint64_t> n =
        detail::check_population_size(settings.population_size.value_or(settings.reference_directions.size()));
    if (!n) return fail(n.error());
    // The population's genomes are held at once: refused before they could exhaust memory.
    if (Status ok = algorithm::check_genome_table_size("population_size", *n, "individuals", settings.space); !ok)
        return fail(ok.error());
    const auto rates = op::Variation::check_rates(settings.crossover_rate, settings.mutation_rate,
                                                  settings.crossover.recombines());
    if (!rates) return fail(rates.error());
    // Fewer genomes than members is fine, since random ones fill the rest; more would leave some
    // without a place.
    if (settings.initial_genomes.size() > *n)
        return fail(Error::invalid_setting(
            "initial_genomes",
            fmt::format("at most the population size {}, got {}", *n, settings.initial_genomes.size())));
    for (const Genome& genome : settings.initial_genomes)
        if (Status ok = check_initial_genome(settings.space, genome); !ok) return fail(ok.error());
    // The constructor builds its samplers from these fields, so the checked rates have to be in
    // place before the settings are moved on.
    settings.crossover_rate = rates->crossover;
    settings.mutation_rate = rates->mutation;

    // A failed check has returned by now, so a rejected configuration draws no seed.
    const std::uint64_t seed = seed_or_drawn(settings.seed);
    return Nsga3(std::move(settings), *n, seed);
}

template <class G, class C, class Mu>
Nsga3<G, C, Mu>::Nsga3(Settings&& settings, std::uint64_t population_size, std::uint64_t seed)
    : state_{.breeding = {std::move(settings.space), std::move(settings.crossover), std::move(settings.mutation),
                          op::RateSampler::create(settings.crossover_rate),
                          op::RateSampler::create(settings.mutation_rate), settings.eliminate_duplicates},
             .senses = settings.senses,
             .reference_directions = std::move(settings.reference_directions),
             .population_size = population_size,
             .crossover_rate = settings.crossover_rate,
             .mutation_rate = settings.mutation_rate,
             .seed = seed,
             .rng = StreamRng::seed_from_u64(seed),
             .reference = AnyReferencePoints::none(settings.senses.size())} {
    // The genome space has been moved into the state, so it is read from there; initial_genomes
    // was not moved and is still intact. The generator is already seeded, and the random members
    // are its first draws.
    start_population(state_.population, settings.initial_genomes, population_size, state_.breeding.genome, state_.rng);
}

template <class G, class C, class Mu>
Nsga3<G, C, Mu>::Nsga3(Nsga3State<G, C, Mu>&& state) : state_(std::move(state)) {}

template <class G, class C, class Mu>
Nsga3<G, C, Mu> Nsga3<G, C, Mu>::from_state(Nsga3State<G, C, Mu> state) {
    return Nsga3(std::move(state));
}

template <class G, class C, class Mu>
std::uint64_t Nsga3<G, C, Mu>::tournament(std::span<const Individual> population, StreamRng& rng) {
    const std::uint64_t n = population.size();
    const std::uint64_t i = rng.below(n);
    // Draws from n - 1 values and steps over i, which keeps the pair distinct and uniform without
    // a retry. With n = 4 and i = 1 the draws 0, 1, 2 become 0, 2, 3.
    std::uint64_t j = rng.below(n - 1);
    if (j >= i) ++j;
    QUORLANE_ENSURE(i < n, "the first contestant lies within the population");
    QUORLANE_ENSURE(j < n, "the second contestant lies within the population");
    const double key_i = detail::member_violation_key(population[i]);
    const double key_j = detail::member_violation_key(population[j]);
    if (key_j > key_i) return i;
    if (key_i > key_j) return j;
    // This further draw happens on equal keys alone, so the length of the random sequence depends
    // on the violations. Among feasible members with equal keys, parent choice is a coin toss.
    return (rng.next_u64() >> 63) != 0 ? j : i;
}

template <class G, class C, class Mu>
auto Nsga3<G, C, Mu>::ask() -> core::Ask<Individual> {
    // Breeding again here would advance the generator and replace the children whose values are
    // still awaited.
    if (state_.asked) return answer();
    state_.pending.clear();
    if (!state_.initialised) {
        // Nobody in the first population has been evaluated, so pending is simply 0 to size - 1.
        state_.pending.resize(state_.population.size());
        std::iota(state_.pending.begin(), state_.pending.end(), std::uint64_t{0});
    } else {
        const std::span<const Individual> parents(state_.population);
        // The parents are only viewed while children are written to a separate list, so both
        // generations exist together until the survival. The spare genomes filled by
        // select_survivors are handed over here as storage.
        breed::breed(
            state_.breeding, parents, state_.population_size, state_.rng,
            [parents](StreamRng& rng) { return tournament(parents, rng); }, state_.children, spare_genomes_);
        // Pending holds positions in children and may have gaps: if children 0 and 2 of four
        // inherited their fitness, it becomes {1, 3}.
        for (std::size_t i = 0; i < state_.children.size(); ++i)
            if (!state_.children[i].fitness) state_.pending.push_back(i);
    }
    state_.asked = true;
    return answer();
}

template <class G, class C, class Mu>
auto Nsga3<G, C, Mu>::answer() const -> core::Ask<Individual> {
    // Both the list and the pending positions depend on initialised, which therefore changes only
    // at the end of tell.
    const std::vector<Individual>& list = state_.initialised ? state_.children : state_.population;
    return {std::span<const Individual>(list), std::span<const std::uint64_t>(state_.pending)};
}

template <class G, class C, class Mu>
Status Nsga3<G, C, Mu>::tell(std::span<const MultiFitness> values) {
    // A refused tell returns before any fitness is written.
    if (Status ok = core::open_tell(state_.asked, state_.pending.size(), values.size(), state_.evaluations); !ok)
        return ok;
    if (!state_.initialised) {
        // The first pending list is the identity, so value k belongs to member k. The generation
        // counter is left alone here.
        for (std::size_t k = 0; k < values.size() && k < state_.population.size(); ++k)
            state_.population[k].fitness = values[k];
        update_front(std::nullopt);
    } else {
        // Values arrive in pending order, not child order: with pending {1, 3} the second value
        // goes to child 3.
        for (std::size_t k = 0; k < values.size(); ++k) {
            QUORLANE_ENSURE(state_.pending[k] < state_.children.size(), "a pending position lies within the offspring");
            state_.children[static_cast<std::size_t>(state_.pending[k])].fitness = values[k];
        }
        // Counted before the survival, because update_front_for records this number as the
        // generation of the last improvement.
        ++state_.generation;
        select_survivors();
    }
    state_.initialised = true;
    return {};
}

// Merges both generations, lets survive_for choose positions, then moves each member once to its
// destination. Survivors form the new population, losing children wait in discarded, and losing
// parents give up their genomes for reuse. The marks keep a moved member from being used again.
template <class G, class C, class Mu>
void Nsga3<G, C, Mu>::select_survivors() {
    // Parents first, then children: within a front the surviving parents come first.
    std::vector<Individual> merged = std::move(state_.population);
    state_.population.clear();
    // Positions below old_count are parents and the others children; the ageing and recycling
    // steps below rely on this split.
    const std::uint64_t old_count = merged.size();
    merged.reserve(merged.size() + state_.children.size());
    for (Individual& child : state_.children) merged.push_back(std::move(child));
    state_.children.clear();

    const std::size_t count = state_.senses.size();
    std::vector<MultiFitness> points;
    points.reserve(merged.size());
    // The points are copied out before any member moves, and they share the positions of merged,
    // so survivor positions index both.
    for (const Individual& member : merged) points.push_back(detail::point_of(member, count));
    Survival survival =
        with_objective_count(count, [&]<std::size_t K>() { return survive_for<K>(std::span<const MultiFitness>(points)); });

    std::vector<detail::Mark> marks(merged.size(), detail::Mark::Dropped);
    for (std::uint64_t p : survival.survivors) {
        QUORLANE_ENSURE(p < merged.size(), "a survivor lies within the merged members");
        marks[p] = detail::Mark::Survivor;
    }
    // The losing children of the previous selection have been seen by the loop.
    for (Individual& member : state_.discarded) spare_genomes_.push_back(std::move(member.genome));
    state_.discarded.clear();
    // Losing children are kept whole until the next survival, so their evaluations stay readable
    // after the tell. Losing parents are not kept.
    for (std::size_t i = old_count; i < merged.size(); ++i) {
        if (marks[i] != detail::Mark::Dropped) continue;
        state_.discarded.push_back(std::move(merged[i]));
        marks[i] = detail::Mark::Moved;
    }

    state_.population.reserve(survival.survivors.size());
    // Follows the order given by the survival, because first_front holds positions in exactly this
    // sequence; reordering the population would make the front point at other members.
    for (std::uint64_t p : survival.survivors) {
        QUORLANE_ENSURE(marks[p] == detail::Mark::Survivor, "chosen once");
        Individual& member = merged[p];
        // Age counts survived selections: a parent that stays grows older, a child entering the
        // population does not.
        if (p < old_count) member.grow_older();
        state_.population.push_back(std::move(member));
        marks[p] = detail::Mark::Moved;
    }
    // Runs last, once the surviving parents have been moved out. Their marks are Moved by now, so
    // only genomes of dropped parents are recycled.
    for (std::size_t i = 0; i < old_count; ++i)
        if (marks[i] == detail::Mark::Dropped) spare_genomes_.push_back(std::move(merged[i].genome));
    update_front(std::move(survival.first_front));
}

// The selection updates a local copy of the reference points, and writing it back is what carries
// the ideal, worst and extreme points to the next generation. The workspace is passed along so its
// lists can be reused.
template <class G, class C, class Mu>
template <std::size_t K>
Survival Nsga3<G, C, Mu>::survive_for(std::span<const MultiFitness> points) {
    // The directions and the running points in the selection's own form, for one call.
    const Directions<K> directions = state_.reference_directions.template fixed<K>();
    ReferencePoints<K> reference = state_.reference.template fixed<K>();
    Survival survival = survive<K>(points, state_.population_size, state_.senses.template head<K>(), directions,
                                   reference, workspace_, state_.rng);
    state_.reference = AnyReferencePoints(reference);
    return survival;
}

template <class G, class C, class Mu>
void Nsga3<G, C, Mu>::update_front(std::optional<Positions> hint) {
    with_objective_count(state_.senses.size(), [&]<std::size_t K>() { update_front_for<K>(std::move(hint)); });
}

// Rebuilds the stored front inside the callback, so rebuild_improves can judge the old front
// against the new one. An improvement stamps the current generation.
template <class G, class C, class Mu>
template <std::size_t K>
void Nsga3<G, C, Mu>::update_front_for(std::optional<Positions> hint) {
    const std::span<const Individual> population(state_.population);
    if (rebuild_improves<K>(state_.front, state_.senses.template head<K>(), [&] {
            // Present when the survival had feasible members; its positions already refer to the
            // new population, which saves a second sort.
            if (hint) {
                store_front<Genome>(state_.front, population, OwnedPositions{std::move(*hint)});
                return;
            }
            // Reached after the first tell and when the survival had no feasible member. The whole
            // population is sorted and its first front taken, or an empty one if there are no
            // fronts.
            const std::vector<MultiFitness> points = points_of(population, K);
            const pareto::Fronts fronts = pareto::non_dominated_sort<K>(points, state_.senses.template head<K>());
            const std::span<const std::uint64_t> first =
                fronts.empty() ? std::span<const std::uint64_t>() : std::span<const std::uint64_t>(fronts[0]);
            store_front<Genome>(state_.front, population, SharedPositions{first});
        }))
        state_.last_improvement = state_.generation;
}

}  // namespace quorlane::multi::nsga3
