/*
 * Drives a multi-objective search as alternating ask and tell calls. The first round evaluates the
 * initial population; later rounds breed children, evaluate those without a fitness, and cut
 * parents and children together back to population_size_. pending_ carries positions from ask to
 * tell and refers to population_ before the first tell and to children_ after it, with started_
 * marking the switch. Initialisation, breeding and survivor selection share rng_, so reordering
 * them changes what a seeded run produces.
 */
#pragma once
// Every member definition of SmsEmoa, for the translation units that instantiate it
// (multi/sms_emoa/instances/sms_emoa.cpp) and code that needs another combination. The initial
// checks and the member points are NSGA-II's.

#include <algorithm>
#include <numeric>
#include <utility>

#include <fmt/format.h>

#include "algorithm/genome_ops.hpp"
#include "algorithm/storage_limit.hpp"
#include "core/tell.hpp"
#include "internal_failure.hpp"
#include "multi/breed.hpp"
#include "multi/initial_population.hpp"
#include "multi/member_points.hpp"
#include "multi/survivors.hpp"
#include "multi/nsga2_definitions.hpp"
#include "multi/pareto/front_improved.hpp"
#include "multi/pareto/sort.hpp"
#include "multi/sms_emoa/reduction.hpp"
#include "multi/sms_emoa/sms_emoa.hpp"
#include "operator/variation.hpp"
#include "settings.hpp"

namespace quorlane::multi::sms_emoa {

namespace detail {

inline Result<std::uint64_t> check_offspring(std::uint64_t offspring) {
    if (Status ok = settings::check_1_to_2_24("offspring", offspring); !ok) return fail(std::move(ok).error());
    return offspring;
}

}  // namespace detail

// Resolves and checks the sizes first, then the rates and initial genomes, and returns at the
// first failure. No seed is chosen and no genome is moved until every check has passed.
template <class G, class C, class M>
Result<SmsEmoa<G, C, M>> SmsEmoa<G, C, M>::create(Settings settings) {
    QUORLANE_ENSURE(settings.objectives.size() >= 2, "a multi-objective run has 2 to 6 objectives");
    const Result<std::uint64_t> n = nsga2_detail::check_population_size(settings.population_size, "SMS-EMOA");
    if (!n) return fail(n.error());
    if (Status ok = algorithm::check_genome_table_size("population_size", *n, "individuals", settings.genome); !ok)
        return fail(ok.error());
    // The default is the resolved population size, not the optional setting, which may be empty.
    // With a population of 100 and no offspring given, 100 children are bred per generation.
    const Result<std::uint64_t> offspring = detail::check_offspring(settings.offspring.value_or(*n));
    if (!offspring) return fail(offspring.error());
    if (Status ok = algorithm::check_genome_table_size("offspring", *offspring, "children", settings.genome); !ok)
        return fail(ok.error());
    if (Status ok = nsga2_detail::check_rates_and_initial_genomes(*n, settings); !ok) return fail(ok.error());

    // A concrete number is fixed here so that seed_ records what the stream started from, even
    // when the caller gave no seed.
    const std::uint64_t seed = seed_or_drawn(settings.seed);
    return SmsEmoa(std::move(settings), *n, *offspring, seed);
}

// Moves the genome description and operators out of settings while still reading its rates,
// objectives and initial genomes, which are separate fields the moves leave intact.
template <class G, class C, class M>
SmsEmoa<G, C, M>::SmsEmoa(Settings&& settings, std::uint64_t population_size, std::uint64_t offspring,
                             std::uint64_t seed)
    : variation_{std::move(settings.genome),
                 std::move(settings.variation.crossover),
                 std::move(settings.variation.mutate),
                 op::RateSampler::create(settings.variation.crossover_rate),
                 op::RateSampler::create(settings.variation.mutation_rate),
                 settings.variation.eliminate_duplicates},
      senses_(settings.objectives),
      population_size_(population_size),
      offspring_(offspring),
      crossover_rate_(settings.variation.crossover_rate),
      mutation_rate_(settings.variation.mutation_rate),
      seed_(seed),
      rng_(StreamRng::seed_from_u64(seed)) {
    // Takes the genome description from variation_, because the one in settings has already been
    // moved from.
    start_population(population_, settings.initial_genomes, population_size, variation_.genome, rng_);
}

// Adopts the saved fields and draws nothing. The stream is taken over with the rest, so the next
// draw continues the saved run instead of restarting from seed_.
template <class G, class C, class M>
SmsEmoa<G, C, M>::SmsEmoa(SmsEmoaState<G, C, M>&& state)
    : variation_(std::move(state.breeding)),
      senses_(state.senses),
      population_size_(state.population_size),
      offspring_(state.offspring),
      crossover_rate_(state.crossover_rate),
      mutation_rate_(state.mutation_rate),
      seed_(state.seed),
      rng_(std::move(state.rng)),
      population_(std::move(state.population)),
      children_(std::move(state.children)),
      pending_(std::move(state.pending)),
      front_(std::move(state.front)),
      discarded_(std::move(state.discarded)),
      started_(state.initialised),
      asked_(state.asked),
      generation_(state.generation),
      evaluations_(state.evaluations),
      last_improvement_(state.last_improvement) {}

template <class G, class C, class M>
SmsEmoa<G, C, M> SmsEmoa<G, C, M>::from_state(SmsEmoaState<G, C, M> state) {
    return SmsEmoa(std::move(state));
}

template <class G, class C, class M>
auto SmsEmoa<G, C, M>::ask() -> core::Ask<Individual> {
    // A repeated ask must return before breeding; otherwise it would advance rng_ and replace the
    // children the caller is already evaluating.
    if (asked_) return answer();
    pending_.clear();
    if (!started_) {
        // Every initial member needs a value, so a population of 4 gives positions 0, 1, 2, 3.
        pending_.resize(population_.size());
        std::iota(pending_.begin(), pending_.end(), std::uint64_t{0});
    } else {
        // The points are gathered once per generation, in member order, and shared by all
        // tournaments of this breeding.
        const std::vector<MultiFitness> pool = points_of(std::span<const Individual>(population_), senses_.size());
        with_objective_count(senses_.size(), [&]<std::size_t K>() {
            const std::span<const Objective, K> senses = senses_.head<K>();
            breed::breed(
                variation_, std::span<const Individual>(population_), offspring_, rng_,
                [&](StreamRng& rng) { return tournament<K>(pool, senses, rng); }, children_, spare_genomes_);
        });
        // Children that already hold a fitness are not asked again. If children 1 and 3 of 5 have
        // one, pending_ becomes 0, 2, 4; if all have one, it stays empty.
        for (std::size_t i = 0; i < children_.size(); ++i)
            if (!children_[i].fitness) pending_.push_back(i);
    }
    asked_ = true;
    return answer();
}

// Returns views, not copies, of the members and positions. They stop being usable once tell
// rebuilds the lists behind them.
template <class G, class C, class M>
auto SmsEmoa<G, C, M>::answer() const -> core::Ask<Individual> {
    const std::vector<Individual>& list = started_ ? children_ : population_;
    return {std::span<const Individual>(list), std::span<const std::uint64_t>(pending_)};
}

template <class G, class C, class M>
Status SmsEmoa<G, C, M>::tell(std::span<const MultiFitness> values) {
    // Has to precede every write below, so that a refused tell leaves the fitness values and the
    // population as they were.
    if (Status ok = core::open_tell(asked_, pending_.size(), values.size(), evaluations_); !ok) return ok;
    if (!started_) {
        for (std::size_t k = 0; k < values.size(); ++k)
            population_[static_cast<std::size_t>(pending_[k])].fitness = values[k];
        // No selection has ordered the initial population, so there is no known first front and
        // update_front must sort for itself.
        update_front(std::nullopt);
    } else {
        for (std::size_t k = 0; k < values.size(); ++k) {
            QUORLANE_ENSURE(pending_[k] < children_.size(), "a pending position lies within the children");
            // Values follow the order of pending_, not of the children: with pending positions 0,
            // 2, 4, values[1] belongs to child 2.
            children_[static_cast<std::size_t>(pending_[k])].fitness = values[k];
        }
        // Counted before selection because update_front stamps last_improvement_ with generation_;
        // counting afterwards would date an improvement one generation too early. The initial
        // evaluation stays generation 0.
        ++generation_;
        select_survivors();
    }
    // Set last, since the branch above reads it to tell the initial population from children.
    started_ = true;
    return {};
}

template <class G, class C, class M>
void SmsEmoa<G, C, M>::select_survivors() {
    // Parents first, then children: within a whole front the old members come first.
    const std::uint64_t n_old = population_.size();
    // n_old is read before this call and marks the boundary in merged: positions below it are
    // parents, the rest children.
    std::vector<Individual> merged = merge_generation(population_, children_);

    const std::vector<MultiFitness> points = points_of(std::span<const Individual>(merged), senses_.size());
    const Survivors survivors = with_objective_count(senses_.size(), [&]<std::size_t K>() {
        return sms_emoa::select_survivors<K>(points, senses_.head<K>(), population_size_, rng_);
    });

    // The chosen positions index merged, so merged must keep its order between the selection and
    // this call.
    keep_chosen(merged, n_old, std::span<const std::uint64_t>(survivors.positions), survivors.positions.size(),
                population_, discarded_, spare_genomes_, [](std::uint64_t) {});
    // Relies on the new population holding its first front at the beginning, in the order the
    // selection returned.
    update_front(survivors.first_front);
}

// Rebuilds the stored front and records whether it got better. A given first_front is a count of
// leading members, which saves a second sort; without it the whole population is sorted.
template <class G, class C, class M>
void SmsEmoa<G, C, M>::update_front(std::optional<std::uint64_t> first_front) {
    with_objective_count(senses_.size(), [&]<std::size_t K>() {
        const std::span<const Individual> population(population_);
        const std::span<const Objective, K> senses = senses_.head<K>();
        // The rebuild overwrites the old records, so their points are copied first.
        const std::vector<MultiFitness> old_points = points_of(std::span<const Individual>(front_), K);
        if (first_front) {
            QUORLANE_ENSURE(*first_front <= population_.size(), "the first front lies within the population");
            // A count of 7 stores members 0 to 6.
            store_front<Genome>(front_, population, PositionRange{0, *first_front});
        } else {
            const std::vector<MultiFitness> points = points_of(population, K);
            pareto::Fronts fronts = pareto::non_dominated_sort<K>(points, senses);
            // An empty population yields no fronts, so fronts[0] may be read only after the empty
            // check.
            store_front<Genome>(front_, population,
                                OwnedPositions{fronts.empty() ? std::vector<std::uint64_t>{} : std::move(fronts[0])});
        }
        const std::vector<MultiFitness> new_points = points_of(std::span<const Individual>(front_), K);
        // Without an improvement last_improvement_ keeps its older generation, so its gap to
        // generation_ measures how long the front has stalled.
        if (pareto::front_improved<K>(new_points, old_points, senses)) last_improvement_ = generation_;
    });
}

}  // namespace quorlane::multi::sms_emoa
