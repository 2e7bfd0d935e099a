#pragma once
// Every member definition of Nsga2, for the translation units that instantiate it
// (instances/<kind>.cpp) and code that needs another combination.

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
#include "multi/front_definitions.hpp"
#include "multi/initial_genome_check.hpp"
#include "multi/nsga2.hpp"
#include "multi/pareto/crowding.hpp"
#include "multi/pareto/front_improved.hpp"
#include "multi/pareto/sort.hpp"
#include "operator/variation.hpp"
#include "settings.hpp"

namespace quorlane::multi {

namespace nsga2_detail {

// Also SPEA2's and SMS-EMOA's, under their own names.
inline Result<std::uint64_t> check_population_size(const std::optional<std::uint64_t>& size,
                                                   const char* algorithm = "NSGA-II") {
    if (!size) return fail(Error::missing_setting("population_size"));
    if (*size < 2)
        return fail(Error::invalid_setting("population_size",
                                           fmt::format("{} needs at least 2 individuals, got {}", algorithm, *size)));
    return settings::check_at_most_2_24("population_size", *size);
}

inline Status check_initial_count(std::uint64_t population_size, std::uint64_t count) {
    if (count > population_size)
        return fail(Error::invalid_setting(
            "initial_genomes", fmt::format("at most the population size {}, got {}", population_size, count)));
    return {};
}

using multi::check_initial_genome;

using multi::point_of;
using multi::points_of;

// The checks of NSGA-II, SPEA2 and SMS-EMOA after their sizes, in order: the rates,
// then the initial genomes against the population size `n` and the genome kind.
template <class Settings>
Status check_rates_and_initial_genomes(std::uint64_t n, const Settings& settings) {
    const auto& variation = settings.variation;
    if (auto rates = op::Variation::check_rates(variation.crossover_rate, variation.mutation_rate,
                                                variation.crossover.recombines());
        !rates)
        return fail(rates.error());
    if (Status ok = check_initial_count(n, settings.initial_genomes.size()); !ok) return fail(ok.error());
    for (const auto& genome : settings.initial_genomes)
        if (Status ok = check_initial_genome(settings.genome, genome); !ok) return fail(ok.error());
    return {};
}

// Survivor entries of one selection: merged index, front number, crowding distance.
struct Chosen {
    std::uint64_t index;
    std::uint64_t rank;
    double distance;
};

}  // namespace nsga2_detail

template <class G, class C, class M>
Result<Nsga2<G, C, M>> Nsga2<G, C, M>::create(Settings settings) {
    const Result<std::uint64_t> n = nsga2_detail::check_population_size(settings.population_size);
    if (!n) return fail(n.error());
    if (Status ok = algorithm::check_genome_table_size("population_size", *n, "individuals", settings.genome); !ok)
        return fail(ok.error());
    if (Status ok = nsga2_detail::check_rates_and_initial_genomes(*n, settings); !ok) return fail(ok.error());

    const std::uint64_t seed = seed_or_drawn(settings.seed);
    return Nsga2(std::move(settings), *n, seed);
}

template <class G, class C, class M>
Nsga2<G, C, M>::Nsga2(Settings&& settings, std::uint64_t population_size, std::uint64_t seed)
    : breeding_{std::move(settings.genome),
                std::move(settings.variation.crossover),
                std::move(settings.variation.mutate),
                op::RateSampler::create(settings.variation.crossover_rate),
                op::RateSampler::create(settings.variation.mutation_rate),
                settings.variation.eliminate_duplicates},
      objectives_(settings.objectives),
      population_size_(population_size),
      crossover_rate_(settings.variation.crossover_rate),
      mutation_rate_(settings.variation.mutation_rate),
      seed_(seed),
      rng_(StreamRng::seed_from_u64(seed)) {
    start_population(population_, settings.initial_genomes, population_size, breeding_.genome, rng_);
}

template <class G, class C, class M>
Nsga2<G, C, M>::Nsga2(Nsga2State<G, C, M>&& state)
    : breeding_(std::move(state.breeding)),
      objectives_(state.senses),
      population_size_(state.population_size),
      crossover_rate_(state.crossover_rate),
      mutation_rate_(state.mutation_rate),
      seed_(state.seed),
      rng_(std::move(state.rng)),
      population_(std::move(state.population)),
      ranks_(std::move(state.ranks)),
      crowding_(std::move(state.crowding)),
      offspring_(std::move(state.children)),
      pending_(std::move(state.pending)),
      front_(std::move(state.front)),
      discarded_(std::move(state.discarded)),
      started_(state.initialised),
      asked_(state.asked),
      generation_(state.generation),
      evaluations_(state.evaluations),
      last_improvement_(state.last_improvement) {}

template <class G, class C, class M>
Nsga2<G, C, M> Nsga2<G, C, M>::from_state(Nsga2State<G, C, M> state) {
    return Nsga2(std::move(state));
}

template <class G, class C, class M>
std::uint64_t Nsga2<G, C, M>::crowded_tournament(std::span<const std::uint64_t> ranks,
                                                    std::span<const double> crowding, StreamRng& rng) {
    const std::uint64_t n = ranks.size();
    QUORLANE_ENSURE(n >= 2, "a tournament needs two members");
    const std::uint64_t i = rng.below(n);
    std::uint64_t j = rng.below(n - 1);
    if (j >= i) ++j;
    if (ranks[i] < ranks[j]) return i;
    if (ranks[j] < ranks[i]) return j;
    QUORLANE_ENSURE(i < crowding.size() && j < crowding.size(), "every member has a crowding distance");
    if (crowding[i] > crowding[j]) return i;
    if (crowding[j] > crowding[i]) return j;
    return (rng.next_u64() >> 63) != 0 ? j : i;
}

template <class G, class C, class M>
auto Nsga2<G, C, M>::ask() -> core::Ask<Individual> {
    if (asked_) return answer();
    pending_.clear();
    if (!started_) {
        pending_.resize(population_.size());
        std::iota(pending_.begin(), pending_.end(), std::uint64_t{0});
    } else {
        breed::breed(
            breeding_, std::span<const Individual>(population_), population_size_, rng_,
            [this](StreamRng& rng) { return crowded_tournament(ranks_, crowding_, rng); }, offspring_,
            spare_genomes_);
        for (std::size_t i = 0; i < offspring_.size(); ++i)
            if (!offspring_[i].fitness) pending_.push_back(i);
    }
    asked_ = true;
    return answer();
}

template <class G, class C, class M>
auto Nsga2<G, C, M>::answer() const -> core::Ask<Individual> {
    const std::vector<Individual>& list = started_ ? offspring_ : population_;
    return {std::span<const Individual>(list), std::span<const std::uint64_t>(pending_)};
}

template <class G, class C, class M>
Status Nsga2<G, C, M>::tell(std::span<const MultiFitness> values) {
    if (Status ok = core::open_tell(asked_, pending_.size(), values.size(), evaluations_); !ok) return ok;
    if (!started_) {
        for (std::size_t k = 0; k < values.size(); ++k)
            population_[static_cast<std::size_t>(pending_[k])].fitness = values[k];
        rank_first_population();
    } else {
        for (std::size_t k = 0; k < values.size(); ++k)
            offspring_[static_cast<std::size_t>(pending_[k])].fitness = values[k];
        ++generation_;
        select_survivors();
    }
    rebuild_front();
    started_ = true;
    return {};
}

template <class G, class C, class M>
void Nsga2<G, C, M>::rank_first_population() {
    with_objective_count(objectives_.size(), [&]<std::size_t K>() { rank_first_population_for<K>(); });
}

template <class G, class C, class M>
void Nsga2<G, C, M>::select_survivors() {
    with_objective_count(objectives_.size(), [&]<std::size_t K>() { select_survivors_for<K>(); });
}

template <class G, class C, class M>
void Nsga2<G, C, M>::rebuild_front() {
    with_objective_count(objectives_.size(), [&]<std::size_t K>() { rebuild_front_for<K>(); });
}

template <class G, class C, class M>
template <std::size_t K>
void Nsga2<G, C, M>::rank_first_population_for() {
    std::vector<MultiFitness> points;
    points.reserve(population_.size());
    for (const Individual& member : population_) points.push_back(nsga2_detail::point_of(member, K));
    const std::span<const MultiFitness> all(points);
    const pareto::Fronts fronts = pareto::non_dominated_sort<K>(all, objectives_.template head<K>());
    ranks_.assign(population_.size(), 0);
    crowding_.assign(population_.size(), 0.0);
    for (std::size_t h = 0; h < fronts.size(); ++h) {
        const std::vector<double> distances = pareto::crowding_distance<K>(all, fronts[h]);
        for (std::size_t k = 0; k < fronts[h].size(); ++k) {
            ranks_[static_cast<std::size_t>(fronts[h][k])] = h;
            crowding_[static_cast<std::size_t>(fronts[h][k])] = distances[k];
        }
    }
}

template <class G, class C, class M>
template <std::size_t K>
void Nsga2<G, C, M>::select_survivors_for() {
    // Parents first, then children: within a front the surviving parents come first.
    std::vector<Individual> merged = std::move(population_);
    population_.clear();
    const std::uint64_t n_old = merged.size();
    merged.reserve(merged.size() + offspring_.size());
    for (Individual& child : offspring_) merged.push_back(std::move(child));
    offspring_.clear();

    std::vector<MultiFitness> points;
    points.reserve(merged.size());
    for (const Individual& member : merged) points.push_back(nsga2_detail::point_of(member, K));
    const std::span<const MultiFitness> all(points);
    const pareto::Fronts fronts = pareto::non_dominated_sort<K>(all, objectives_.template head<K>());

    std::vector<nsga2_detail::Chosen> chosen;
    chosen.reserve(static_cast<std::size_t>(population_size_));
    for (std::size_t h = 0; h < fronts.size() && chosen.size() < population_size_; ++h) {
        const pareto::Front& front = fronts[h];
        const std::vector<double> distances = pareto::crowding_distance<K>(all, front);
        const std::uint64_t places = population_size_ - chosen.size();
        if (front.size() <= places) {
            for (std::size_t k = 0; k < front.size(); ++k) chosen.push_back({front[k], h, distances[k]});
            continue;
        }
        // The cut front: the largest distances first (IEEE total order), equal
        // distances by a random key, smallest first.
        std::vector<std::uint64_t> keys(front.size());
        for (std::uint64_t& key : keys) key = rng_.next_u64();
        std::vector<std::size_t> order(front.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            const auto da = fitness_detail::total_order_key(distances[a]);
            const auto db = fitness_detail::total_order_key(distances[b]);
            if (da != db) return da > db;
            return keys[a] < keys[b];
        });
        for (std::size_t r = 0; r < places; ++r) chosen.push_back({front[order[r]], h, distances[order[r]]});
    }

    std::vector<bool> marked(merged.size(), false);
    for (const auto& entry : chosen) {
        QUORLANE_ENSURE(!marked[entry.index], "every survivor is a different merged member");
        marked[entry.index] = true;
    }
    // The losing children of the previous selection have been seen by the loop.
    for (Individual& member : discarded_) spare_genomes_.push_back(std::move(member.genome));
    discarded_.clear();
    for (std::size_t i = n_old; i < merged.size(); ++i)
        if (!marked[i]) discarded_.push_back(std::move(merged[i]));

    ranks_.clear();
    crowding_.clear();
    population_.reserve(chosen.size());
    for (const auto& entry : chosen) {
        Individual& member = merged[entry.index];
        if (entry.index < n_old) member.grow_older();
        population_.push_back(std::move(member));
        ranks_.push_back(entry.rank);
        crowding_.push_back(entry.distance);
    }
    for (std::size_t i = 0; i < n_old; ++i)
        if (!marked[i]) spare_genomes_.push_back(std::move(merged[i].genome));
}

template <class G, class C, class M>
template <std::size_t K>
void Nsga2<G, C, M>::rebuild_front_for() {
    if (rebuild_improves<K>(front_, objectives_.template head<K>(), [&] {
            store_front<Genome>(front_, std::span<const Individual>(population_),
                                   RankedPositions{0, population_.size(), ranks_});
        }))
        last_improvement_ = generation_;
}

}  // namespace quorlane::multi
