#pragma once
// The validating constructor of the genetic algorithm. Included by the translation
// units that instantiate Ga (ga_definitions.hpp).

#include <utility>

#include "algorithm/ga.hpp"
#include "algorithm/genome_ops.hpp"
#include "algorithm/storage_limit.hpp"
#include "operator/variation.hpp"

namespace quorlane::algorithm::ga {

template <class G, class S, class C, class M>
Result<Ga<G, S, C, M>> Ga<G, S, C, M>::create(Settings settings) {
    const Result<std::uint64_t> n = detail::check_population_size(settings.population_size);
    if (!n) return fail(n.error());
    if (Status ok = check_genome_table_size("population_size", *n, "individuals", settings.genome); !ok)
        return fail(ok.error());
    if (auto rates = op::Variation::check_rates(settings.crossover_rate, settings.mutation_rate,
                                                settings.crossover.recombines());
        !rates)
        return fail(rates.error());
    if (Status ok = detail::check_initial_count(*n, settings.initial_genomes.size()); !ok) return fail(ok.error());
    for (const Genome& genome : settings.initial_genomes)
        if (Status ok = check_genome(settings.genome, genome); !ok) return fail(ok.error());
    const auto capacity = static_cast<std::uint64_t>(std::vector<Individual>().max_size());
    if (Status ok = settings.scheme.check(*n, capacity); !ok) return fail(ok.error());
    // A (μ,λ) scheme may breed more children than the population holds.
    if (Status ok = check_genome_table_size("scheme", settings.scheme.children(*n), "children", settings.genome); !ok)
        return fail(ok.error());
    if (settings.memetic) {
        if (Status ok = detail::check_memetic(*settings.memetic, settings.scheme, *n); !ok) return fail(ok.error());
        const std::uint64_t neighbours = settings.memetic->parents * settings.memetic->neighbors;
        if (Status ok = check_genome_table_size("memetic", neighbours, "neighbours", settings.genome); !ok)
            return fail(ok.error());
    }

    const std::uint64_t seed = settings.seed ? *settings.seed : StreamRng::from_thread_rng().next_u64();
    return Ga(std::move(settings), *n, seed);
}

template <class G, class S, class C, class M>
Status Ga<G, S, C, M>::set_crossover(C crossover) {
    if (auto rates = op::Variation::check_rates(crossover_rate_, mutation_rate_, crossover.recombines()); !rates)
        return fail(rates.error());
    crossover_ = std::move(crossover);
    crossover_sampler_ = op::RateSampler::create(crossover_rate_);
    return {};
}

template <class G, class S, class C, class M>
Status Ga<G, S, C, M>::set_crossover_rate(double rate) {
    if (auto rates = op::Variation::check_rates(rate, mutation_rate_, crossover_.recombines()); !rates)
        return fail(rates.error());
    crossover_rate_ = rate;
    crossover_sampler_ = op::RateSampler::create(rate);
    return {};
}

template <class G, class S, class C, class M>
Status Ga<G, S, C, M>::set_mutation_rate(double rate) {
    if (auto rates = op::Variation::check_rates(crossover_rate_, rate, crossover_.recombines()); !rates)
        return fail(rates.error());
    mutation_rate_ = rate;
    mutation_sampler_ = op::RateSampler::create(rate);
    return {};
}

template <class G, class S, class C, class M>
Ga<G, S, C, M>::Ga(Settings&& settings, std::uint64_t population_size, std::uint64_t seed)
    : genome_(std::move(settings.genome)),
      select_(std::move(settings.select)),
      crossover_(std::move(settings.crossover)),
      mutate_(std::move(settings.mutate)),
      minimize_(settings.minimize),
      population_size_(population_size),
      crossover_rate_(settings.crossover_rate),
      mutation_rate_(settings.mutation_rate),
      crossover_sampler_(op::RateSampler::create(settings.crossover_rate)),
      mutation_sampler_(op::RateSampler::create(settings.mutation_rate)),
      scheme_(settings.scheme),
      seed_(seed),
      rng_(StreamRng::seed_from_u64(seed)),
      parallel_breeding_(settings.parallel_breeding),
      memetic_(settings.memetic) {
    // The given genomes first, in their order; the random ones are the first draws of
    // the stream.
    population_.reserve(population_size);
    for (Genome& genome : settings.initial_genomes) population_.push_back(Individual(std::move(genome)));
    while (population_.size() < population_size) population_.push_back(Individual(random_genome(genome_, rng_)));
}

template <class G, class S, class C, class M>
Ga<G, S, C, M> Ga<G, S, C, M>::from_state(GaState<G, S, C, M> state) {
    return Ga(std::move(state));
}

template <class G, class S, class C, class M>
Ga<G, S, C, M>::Ga(GaState<G, S, C, M>&& s)
    : genome_(std::move(s.genome)),
      select_(std::move(s.select)),
      crossover_(std::move(s.crossover)),
      mutate_(std::move(s.mutate)),
      minimize_(s.minimize),
      population_size_(s.population_size),
      crossover_rate_(s.crossover_rate),
      mutation_rate_(s.mutation_rate),
      crossover_sampler_(s.crossover_sampler),
      mutation_sampler_(s.mutation_sampler),
      scheme_(s.scheme),
      seed_(s.seed),
      rng_(std::move(s.rng)),
      parallel_breeding_(s.parallel_breeding),
      population_(std::move(s.population)),
      offspring_(std::move(s.offspring)),
      discarded_(std::move(s.discarded)),
      memetic_(s.memetic),
      memetic_parents_(std::move(s.memetic_parents)),
      evaluated_(s.evaluated),
      ask_pending_(s.ask_pending),
      pending_(std::move(s.pending)),
      generation_(s.generation),
      evaluations_(s.evaluations),
      best_(std::move(s.best)),
      last_improvement_(s.last_improvement) {}

}  // namespace quorlane::algorithm::ga
