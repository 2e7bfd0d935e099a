/*
 * Keeps one MOEA/D state moving through a fixed cycle: create validates the settings and fills the
 * state, ask breeds one child per subproblem, and tell passes the evaluations to survive, which
 * moves the ideal point, lets the children compete for places and then updates the front. A
 * child's index is the subproblem it was bred for, and replacement uses that index to find its
 * neighbourhood or its whole-population mark. Breeding and replacement draw from the one saved
 * random stream, so adding, dropping or reordering a draw changes later results for the same seed.
 * Genome buffers circulate from placed and old unplaced children through the spare list back into
 * breeding.
 */
#pragma once
// Every member definition of Moead, for the translation units that instantiate it
// (instances/moead.cpp) and code that needs another combination.

#include <algorithm>
#include <limits>
#include <numeric>
#include <tuple>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "algorithm/genome_ops.hpp"
#include "algorithm/storage_limit.hpp"
#include "float_text.hpp"
#include "internal_failure.hpp"
#include "multi/breed.hpp"
#include "multi/initial_genome_check.hpp"
#include "multi/initial_population.hpp"
#include "multi/member_points.hpp"
#include "multi/moead/moead.hpp"
#include "multi/generation.hpp"
#include "multi/moead/neighbors.hpp"
#include "operator/variation.hpp"
#include "rng/sampling.hpp"
#include "settings.hpp"

namespace quorlane::multi::moead {

namespace detail {

// Marks a member that no child has replaced. Child indices lie below the population size, so the
// largest 64-bit value never collides with one.
inline constexpr std::uint64_t no_child = std::numeric_limits<std::uint64_t>::max();

// Tests the count before the contents and stops at the first bad vector, which the message shows
// whole.
inline Status check_weights(const std::vector<ObjectiveValues>& weights, std::uint64_t max_weights) {
    const std::uint64_t n = weights.size();
    if (n < 2)
        return fail(
            Error::invalid_setting("weights", fmt::format("MOEA/D needs at least 2 weight vectors, got {}", n)));
    // The error is taken from a check with a bound of its own, so max_weights has to agree with
    // that bound: if it were smaller, the check could succeed and leave no error to read.
    if (n > max_weights) return fail(settings::check_at_most_2_24("weights", n).error());
    for (const auto& w : weights) {
        // The two flags are separate tests over the same vector: [0, 1] passes, [0, 0] fails on
        // positive and [-1, 2] fails on valid. A vector of zeros would give PBI a norm of 0 to
        // divide by and give Tchebycheff the value 0 for finite points, so nothing could be
        // compared.
        bool positive = false, valid = true;
        for (double x : w) {
            // -0.0 counts as 0; NaN fails both tests.
            if (!(x >= 0.0 && x <= std::numeric_limits<double>::max())) valid = false;
            if (x > 0.0) positive = true;
        }
        if (valid && positive) continue;
        std::string shown = "[";
        for (std::size_t j = 0; j < w.size(); ++j) {
            if (j > 0) shown += ", ";
            shown += float_debug(w[j]);
        }
        shown += "]";
        return fail(Error::invalid_setting(
            "weights", fmt::format("must be non-negative, finite and not all 0, got {}", shown)));
    }
    return {};
}

using multi::point_of;

}  // namespace detail

template <class G, class C>
typename G::Genome make_child(const C& crossover, const G& kind, const typename G::Genome& a,
                              const typename G::Genome& b, bool recombine, std::vector<typename G::Genome>& spares,
                              StreamRng& rng) {
    using Genome = typename G::Genome;
    if (!recombine) {
        // The top bit of one draw is the coin: 1 takes b, 0 takes a.
        const bool second = (rng.next_u64() >> 63) != 0;
        return breed::detail::copy_parent(second ? b : a, spares);
    }
    // Both parents are copied because the crossover rewrites its two genomes in place, while a and
    // b still belong to the population.
    Genome x = breed::detail::copy_parent(a, spares);
    Genome y = breed::detail::copy_parent(b, spares);
    crossover.cross(kind, x, y, rng);
    // The coin is drawn after the crossover's own draws; moving it ahead would shift the stream
    // they read.
    if ((rng.next_u64() >> 63) != 0) {
        spares.push_back(std::move(x));
        return y;
    }
    spares.push_back(std::move(y));
    return x;
}

// The settings are moved from only after the last check, since the checks still read them, and the
// order of the checks decides which error a caller with several bad settings sees.
template <class G, class C, class M>
Result<Moead<G, C, M>> Moead<G, C, M>::create(Settings settings) {
    const std::size_t objectives = settings.objectives.size();
    QUORLANE_ENSURE(objectives >= 2, "a multi-objective run has 2 to 6 objectives");
    for (const Point& w : settings.weights)
        QUORLANE_ENSURE(w.size() == objectives, "a weight vector has one value per objective");
    if (Status ok = detail::check_weights(settings.weights, max_weights); !ok) return fail(ok.error());
    const std::uint64_t n = settings.weights.size();
    // One member per weight vector: refused before a population of petabytes is drawn.
    if (Status ok = algorithm::check_genome_table_size("weights", n, "individuals", settings.genome); !ok)
        return fail(ok.error());
    if (settings.neighbors < 2)
        return fail(Error::invalid_setting("neighbors", fmt::format("at least 2, got {}", settings.neighbors)));
    // A neighbourhood cannot exceed the population: 20 neighbours over 5 weight vectors become 5.
    // With both numbers at least 2 by now, the result is at least 2, enough for a pair of parents.
    const std::uint64_t size = std::min(settings.neighbors, n);
    // The product cannot overflow, because n has been held to 2^24 above and size is at most n,
    // which gives at most 2^48.
    if (n * size > algorithm::max_table_values)
        return fail(Error::invalid_setting(
            "neighbors", fmt::format("{} neighborhoods of {} weight vectors need {} values, above the limit of {}", n,
                                     size, n * size, algorithm::max_table_values)));
    if (Status ok = settings::check_between_0_and_1("neighbor_mating", settings.neighbor_mating); !ok)
        return fail(ok.error());
    if (Status ok = settings::check_at_least_1("max_replacements", settings.max_replacements); !ok)
        return fail(ok.error());
    // Theta is checked for PBI alone because the Tchebycheff value never reads it.
    if (settings.decomposition.kind == Decomposition::Kind::Pbi)
        if (Status ok = settings::check_0_or_more_finite("theta", settings.decomposition.theta); !ok)
            return fail(ok.error());
    bool recombines = true;
    if constexpr (!differential_evolution) recombines = settings.crossover.recombines();
    if (auto rates = op::Variation::check_rates(settings.crossover_rate, settings.mutation_rate, recombines); !rates)
        return fail(rates.error());
    if (settings.initial_genomes.size() > n)
        return fail(Error::invalid_setting(
            "initial_genomes",
            fmt::format("at most the {} weight vectors, got {}", n, settings.initial_genomes.size())));
    for (const Genome& genome : settings.initial_genomes)
        if (Status ok = check_initial_genome(settings.genome, genome); !ok) return fail(ok.error());

    // The weight vectors are laid end to end, so vector i starts at i * objectives: with 3
    // objectives, vector 2 starts at index 6. This has to happen before the weights are moved into
    // the state.
    std::vector<double> flat;
    flat.reserve(static_cast<std::size_t>(n * objectives));
    for (const Point& w : settings.weights) flat.insert(flat.end(), w.begin(), w.end());
    std::vector<std::uint64_t> table = neighborhoods(flat, objectives, size);
    const std::uint64_t seed = seed_or_drawn(settings.seed);

    State state;
    state.breeding = {std::move(settings.genome),
                      std::move(settings.crossover),
                      std::move(settings.mutate),
                      op::RateSampler::create(settings.crossover_rate),
                      op::RateSampler::create(settings.mutation_rate),
                      false};
    state.senses = settings.objectives;
    state.weights = std::move(settings.weights);
    state.neighbourhoods = {std::move(table), size};
    state.neighbor_mating = settings.neighbor_mating;
    state.neighbor_mating_sampler = op::RateSampler::create(settings.neighbor_mating);
    state.max_replacements = settings.max_replacements;
    state.decomposition = settings.decomposition;
    state.seed = seed;
    state.rng = StreamRng::seed_from_u64(seed);
    // The zeros set the length, then infinity on every axis lets the first feasible evaluation
    // define the point. Left at 0, the point would never rise to the best of an objective whose
    // minimised values are positive.
    state.ideal_point = ObjectiveValues::zeros(objectives);
    state.ideal_point.fill(std::numeric_limits<double>::infinity());
    // The genome kind is read from the state because the settings' own was moved away above. The
    // stream has to be seeded by now, and breeding later continues from where these draws leave
    // it.
    start_population(state.population, settings.initial_genomes, n, state.breeding.genome, state.rng);
    return Moead(std::move(state));
}

template <class G, class C, class M>
Moead<G, C, M> Moead<G, C, M>::from_state(State state) {
    return Moead(std::move(state));
}

template <class G, class C, class M>
std::span<const std::uint64_t> Moead<G, C, M>::neighborhood(std::uint64_t i) const {
    // Row i starts at i * size: with size 20, row 3 covers positions 60 to 79. The span views the
    // state's table and copies nothing.
    QUORLANE_ENSURE(i < state_.weights.size(), "a subproblem has a neighbourhood");
    const NeighborhoodTable& table = state_.neighbourhoods;
    return std::span<const std::uint64_t>(table.positions)
        .subspan(static_cast<std::size_t>(i * table.size), static_cast<std::size_t>(table.size));
}

template <class G, class C, class M>
double Moead<G, C, M>::value(const Point& y, std::uint64_t m) const {
    QUORLANE_ENSURE(m < state_.weights.size(), "a subproblem has a weight vector");
    // Turns the run-time objective count into the constant K. Only y is converted here, because
    // the ideal point is already kept in minimisation form.
    return with_objective_count(state_.senses.size(), [&]<std::size_t K>() {
        return state_.decomposition.template value<K>(
            state_.weights[m].template head<K>(), state_.ideal_point.template head<K>(),
            minimisation_form<K>(y.head<K>(), state_.senses.template head<K>()));
    });
}

template <class G, class C, class M>
auto Moead<G, C, M>::ask() -> core::Ask<Individual> {
    // An ask repeated before its tell must not breed again, or the children being evaluated would
    // be replaced by others.
    if (Steps::breeds(state_)) breed();
    return Steps::ask(state_);
}

// Parents are read from a population that stays unchanged throughout the loop, so a child never
// descends from another child of the same generation. The draws for one subproblem run in a fixed
// order: scope, pair, swap, crossover, mutation.
template <class G, class C, class M>
void Moead<G, C, M>::breed() {
    state_.children.clear();
    // Cleared for every crossover but refilled only by differential evolution. For the others it
    // stays empty, which replacement reads as neighbourhood scope.
    state_.mated_from_population.clear();
    const std::uint64_t n = state_.population.size();
    state_.children.reserve(static_cast<std::size_t>(n));
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::span<const std::uint64_t> hood = neighborhood(i);
        // A neighbourhood of fewer than 2 cannot supply a pair, so the population is used, and the
        // short circuit then leaves the mating sampler unasked.
        const bool whole = hood.size() < 2 || !state_.neighbor_mating_sampler.sample(state_.rng);
        std::uint64_t p, q;
        if (whole) {
            std::tie(p, q) = rng::distinct_pair(state_.rng, n);
        } else {
            // The pair indexes the neighbourhood row, not the population: in the row 4, 7, 9 the
            // pair 0 and 2 selects members 4 and 9.
            const auto [lo, hi] = rng::distinct_pair(state_.rng, hood.size());
            p = hood[static_cast<std::size_t>(lo)];
            q = hood[static_cast<std::size_t>(hi)];
        }
        // Gives both orders of the pair the same chance. For differential evolution the order sets
        // the sign of the step: with base 1, F 0.5 and genes 3 and 2, the mutant is 1.5 one way
        // and 0.5 the other.
        const bool swapped = (state_.rng.next_u64() >> 63) != 0;
        const std::uint64_t a = swapped ? q : p, b = swapped ? p : q;
        QUORLANE_ENSURE(a < n && b < n, "both parents lie within the population");
        const Individual& own = state_.population[static_cast<std::size_t>(i)];
        const Individual& first = state_.population[static_cast<std::size_t>(a)];
        const Individual& second = state_.population[static_cast<std::size_t>(b)];
        const bool recombine = state_.breeding.crossover_sampler.sample(state_.rng);

        Genome child;
        if constexpr (differential_evolution) {
            // The crossover writes only the genes it chooses, so the child must already equal the
            // subproblem's own member. Without recombination it stays that copy, and mutation
            // alone can change it.
            child = breed::detail::copy_parent(own.genome, spare_genomes_);
            if (recombine) {
                MutantContext context{state_.breeding.genome.bounds(), own.genome, first.genome, second.genome, child};
                state_.breeding.crossover.crossover(state_.rng, child.size(), context);
            }
        } else {
            child = make_child(state_.breeding.crossover, state_.breeding.genome, first.genome, second.genome,
                               recombine, spare_genomes_, state_.rng);
        }
        if (state_.breeding.mutation_sampler.sample(state_.rng))
            state_.breeding.mutate.mutate(state_.breeding.genome, child, state_.rng);

        // A child equal to a parent takes over its evaluation.
        std::optional<MultiFitness> inherited;
        // Records that the genome matched, not that an evaluation was found, so a match with the
        // own member settles the matter before the other two parents are compared.
        bool matched = false;
        if constexpr (differential_evolution) {
            if (algorithm::same_genome(child, own.genome)) {
                inherited = own.fitness;
                matched = true;
            }
        }
        if (!matched && algorithm::same_genome(child, first.genome)) inherited = first.fitness;
        else if (!matched && algorithm::same_genome(child, second.genome)) inherited = second.fitness;
        // Pushed once per child, so that entry i describes child i when replacement looks it up.
        if constexpr (differential_evolution) state_.mated_from_population.push_back(whole ? 1 : 0);
        Individual member(std::move(child));
        member.fitness = inherited;
        state_.children.push_back(std::move(member));
    }
}

// Lowers the ideal point axis by axis, so its coordinates may come from different solutions.
// Infeasible points are left out, since otherwise they could set a reference that no feasible
// solution reaches.
template <class G, class C, class M>
void Moead<G, C, M>::update_ideal(const MultiFitness& fitness) {
    if (fitness.is_invalid() || fitness.violation != 0.0) return;
    for (std::size_t j = 0; j < state_.senses.size(); ++j) {
        const double v = fitness.values[j];
        const double x = state_.senses[j] == Objective::Maximize ? -v : v;
        // The negated comparison also accepts a new value when the stored one is NaN, while x == x
        // keeps a NaN x out. For a maximised objective the value 5 becomes -5, which lowers a
        // stored -3 to -5.
        if (!(state_.ideal_point[j] < x) && x == x) state_.ideal_point[j] = x;
    }
}

template <class G, class C, class M>
Status Moead<G, C, M>::tell(std::span<const MultiFitness> values) {
    // After the first generation the survival step reads the fitness held by the children, not the
    // values span, so it has to run once the evaluations have been stored in them.
    return Steps::tell(state_, values, [this, values] { survive(values); });
}

template <class G, class C, class M>
void Moead<G, C, M>::survive(std::span<const MultiFitness> values) {
    if (!state_.initialised) {
        for (const MultiFitness& value : values) update_ideal(value);
    } else {
        // The ideal point takes in the whole brood before the first comparison, so every child in
        // this tell is judged against the same reference.
        for (const Individual& child : state_.children)
            if (child.fitness) update_ideal(*child.fitness);
        // Ageing comes before replacement, because a replaced member takes its child's age and
        // would otherwise be aged in the very tell that placed it.
        for (Individual& member : state_.population) member.grow_older();
        const std::vector<bool> placed = replace();
        // The previous unplaced children have been seen by the loop.
        for (Individual& child : state_.discarded) spare_genomes_.push_back(std::move(child.genome));
        state_.discarded.clear();
        for (std::size_t i = 0; i < state_.children.size(); ++i) {
            // A placed child's genome has been copied into the population, so its buffer can be
            // reused. An unplaced child keeps its genome for the loop to read until the next tell
            // recycles it.
            if (placed[i]) spare_genomes_.push_back(std::move(state_.children[i].genome));
            else state_.discarded.push_back(std::move(state_.children[i]));
        }
        state_.children.clear();
    }
    Steps::update_front_sorted(state_);
}

template <class G, class C, class M>
std::vector<bool> Moead<G, C, M>::replace() {
    std::vector<bool> placed;
    with_objective_count(state_.senses.size(), [&]<std::size_t K>() { replace_for<K>(placed); });
    return placed;
}

// Children are placed one after another into the live population, so a later child competes with
// those already placed and may push them out again.
template <class G, class C, class M>
template <std::size_t K>
void Moead<G, C, M>::replace_for(std::vector<bool>& placed) {
    using KPoint = std::array<double, K>;
    const std::span<const Objective, K> senses = state_.senses.template head<K>();
    const KPoint ideal = state_.ideal_point.template head<K>();
    const std::uint64_t n = state_.population.size();
    QUORLANE_ENSURE(state_.children.size() == n, "one child per subproblem");
    std::vector<std::uint64_t> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), std::uint64_t{0});
    // A Fisher-Yates shuffle from the end: for n = 4 it fills slots 3, 2 and 1 in turn from the
    // slots not yet fixed. Without it, low subproblem indices would always get first claim on
    // shared members.
    for (std::uint64_t i = n; i >= 2; --i) std::swap(order[i - 1], order[state_.rng.below(i)]);

    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // Caches each member's decomposition value on its own weight vector. An entry holds because
    // the ideal point is fixed during this call, and it is refreshed or dropped when the member is
    // replaced.
    std::vector<double> member_values(static_cast<std::size_t>(n), nan);
    std::vector<bool> has_value(static_cast<std::size_t>(n), false);
    std::vector<std::uint64_t> replaced_by(static_cast<std::size_t>(n), detail::no_child);
    std::vector<std::uint64_t> hood;
    hood.reserve(static_cast<std::size_t>(state_.neighbourhoods.size));

    for (const std::uint64_t i : order) {
        const Individual& child = state_.children[static_cast<std::size_t>(i)];
        KPoint y;
        if (child.fitness) y = minimisation_form<K>(child.fitness->values.template head<K>(), senses);
        else y.fill(nan);
        const std::vector<std::uint8_t>& scope = state_.mated_from_population;
        // The size test covers the crossovers that record no scope, whose list is empty.
        const bool whole = i < scope.size() && scope[static_cast<std::size_t>(i)] != 0;
        std::span<std::uint64_t> pool;
        if (whole) {
            // Refilled for each such child, because the previous one left the positions partly
            // shuffled.
            pool_.resize(static_cast<std::size_t>(n));
            std::iota(pool_.begin(), pool_.end(), std::uint64_t{0});
            pool = pool_;
        } else {
            const std::span<const std::uint64_t> own = neighborhood(i);
            // Shuffled as a copy, so that the saved neighbourhood table keeps its order.
            hood.assign(own.begin(), own.end());
            for (std::uint64_t j = hood.size(); j >= 2; --j) std::swap(hood[j - 1], hood[state_.rng.below(j)]);
            pool = hood;
        }
        std::uint64_t count = 0;
        // The limit counts replacements, not visits, so a child that keeps losing goes through its
        // whole pool.
        for (std::uint64_t p = 0; p < pool.size() && count < state_.max_replacements; ++p) {
            // Shuffles one step per visit, choosing among the positions not yet visited, so a
            // child that soon reaches its limit skips the remaining draws. With 5 members, p = 0
            // chooses among five and p = 4 has one left.
            if (whole) std::swap(pool[p], pool[p + state_.rng.below(pool.size() - p)]);
            const std::uint64_t m = pool[p];
            QUORLANE_ENSURE(m < n, "a pool member lies within the population");
            Individual& member = state_.population[static_cast<std::size_t>(m)];
            // Tests the first axis alone, so it relies on an invalid evaluation carrying NaN
            // there. It comes after the swap above, so such a child still uses its
            // whole-population draws; moving it ahead would change the stream. Past this point the
            // child's fitness is known to be present.
            if (y[0] != y[0]) continue;  // no evaluation, or an invalid one: replaces nothing
            bool replaced = false, by_value = false;
            double child_value = nan;
            if (!member.fitness || member.fitness->is_invalid()) {
                replaced = true;
            } else if (member.fitness->violation != child.fitness->violation) {
                // The smaller violation wins whatever the objectives say: a child at 0.2 replaces
                // a member at 0.5.
                replaced = member.fitness->violation > child.fitness->violation;
            } else {
                const KPoint w = state_.weights[m].template head<K>();
                child_value = state_.decomposition.template value<K>(w, ideal, y);
                if (!has_value[m]) {
                    member_values[m] = state_.decomposition.template value<K>(
                        w, ideal, minimisation_form<K>(member.fitness->values.template head<K>(), senses));
                    has_value[m] = true;
                }
                // The comparison is strict, so a tie or a NaN value keeps the member.
                replaced = by_value = child_value < member_values[m];
            }
            if (!replaced) continue;
            // Copied rather than moved, because the same child may take several places.
            member.genome = child.genome;  // into the member's own buffers
            member.fitness = child.fitness;
            member.age = child.age;
            replaced_by[m] = i;
            // A win by violation computed no decomposition value, and the cached one belongs to
            // the member just overwritten, so the entry is marked empty and recomputed if needed.
            has_value[m] = by_value;
            member_values[m] = by_value ? child_value : nan;
            ++count;
        }
    }

    // Placement is read from the last child to take each member. If child 3 takes member 5 and
    // child 8 then takes it too, child 3 counts as placed only if it still holds another member.
    placed.assign(static_cast<std::size_t>(n), false);
    for (const std::uint64_t i : replaced_by)
        if (i != detail::no_child) placed[static_cast<std::size_t>(i)] = true;
}

}  // namespace quorlane::multi::moead
