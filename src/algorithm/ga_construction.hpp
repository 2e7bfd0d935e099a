/*
 * Builds a Ga from checked settings or from a saved state, and changes its crossover and rates
 * while it runs. Settings go through create, which tests them step by step and reaches the private
 * constructor only when every test has passed; the constructor itself tests nothing. A saved state
 * skips both the tests and the drawing of a population. The setters repeat the joint rate check
 * before they write, so rate, operator and sampler change together or not at all.
 */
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
    // The checked size is used from here on; every later check that depends on the population
    // takes *n, not the raw setting.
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
    // The most individuals a vector can hold on this platform, given to the scheme check as its
    // upper bound.
    const auto capacity = static_cast<std::uint64_t>(std::vector<Individual>().max_size());
    // Must pass before children(*n) is asked for below, since that count is derived from the
    // scheme.
    if (Status ok = settings.scheme.check(*n, capacity); !ok) return fail(ok.error());
    // A (μ,λ) scheme may breed more children than the population holds.
    if (Status ok = check_genome_table_size("scheme", settings.scheme.children(*n), "children", settings.genome); !ok)
        return fail(ok.error());
    if (settings.memetic) {
        if (Status ok = detail::check_memetic(*settings.memetic, settings.scheme, *n); !ok) return fail(ok.error());
        // Formed only after check_memetic has accepted both factors; 3 parents with 4 neighbours
        // each give 12 extra genomes per ask.
        const std::uint64_t neighbours = settings.memetic->parents * settings.memetic->neighbors;
        if (Status ok = check_genome_table_size("memetic", neighbours, "neighbours", settings.genome); !ok)
            return fail(ok.error());
    }

    // A drawn seed is stored in the state like a given one, so a run started without a seed can
    // still be repeated from seed().
    const std::uint64_t seed = settings.seed ? *settings.seed : StreamRng::from_thread_rng().next_u64();
    return Ga(std::move(settings), *n, seed);
}

template <class G, class S, class C, class M>
Status Ga<G, S, C, M>::set_crossover(C crossover) {
    // The current rates were accepted for the old operator; whether the new one recombines can
    // change that verdict, so they are checked again with it.
    if (auto rates = op::Variation::check_rates(state_.crossover_rate, state_.mutation_rate, crossover.recombines());
        !rates)
        return fail(rates.error());
    state_.crossover = std::move(crossover);
    state_.crossover_sampler = op::RateSampler::create(state_.crossover_rate);
    return {};
}

template <class G, class S, class C, class M>
Status Ga<G, S, C, M>::set_crossover_rate(double rate) {
    if (auto rates = op::Variation::check_rates(rate, state_.mutation_rate, state_.crossover.recombines()); !rates)
        return fail(rates.error());
    // Rate and sampler are written together: breeding reads only the sampler, while the later rate
    // checks read only the rate.
    state_.crossover_rate = rate;
    state_.crossover_sampler = op::RateSampler::create(rate);
    return {};
}

template <class G, class S, class C, class M>
Status Ga<G, S, C, M>::set_mutation_rate(double rate) {
    if (auto rates = op::Variation::check_rates(state_.crossover_rate, rate, state_.crossover.recombines()); !rates)
        return fail(rates.error());
    state_.mutation_rate = rate;
    state_.mutation_sampler = op::RateSampler::create(rate);
    return {};
}

// The designated initialisers must follow the declaration order of GaState. Fields not named keep
// their defaults, so evaluated is false and the first ask lists the population instead of
// breeding.
template <class G, class S, class C, class M>
Ga<G, S, C, M>::Ga(Settings&& settings, std::uint64_t population_size, std::uint64_t seed)
    : state_{.genome = std::move(settings.genome),
             .select = std::move(settings.select),
             .crossover = std::move(settings.crossover),
             .mutate = std::move(settings.mutate),
             .minimize = settings.minimize,
             .population_size = population_size,
             .crossover_rate = settings.crossover_rate,
             .mutation_rate = settings.mutation_rate,
             .crossover_sampler = op::RateSampler::create(settings.crossover_rate),
             .mutation_sampler = op::RateSampler::create(settings.mutation_rate),
             .scheme = settings.scheme,
             .seed = seed,
             .rng = StreamRng::seed_from_u64(seed),
             .parallel_breeding = settings.parallel_breeding,
             .memetic = settings.memetic} {
    // The given genomes first, in their order; the random ones are the first draws of
    // the stream.
    state_.population.reserve(population_size);
    for (Genome& genome : settings.initial_genomes) state_.population.push_back(Individual(std::move(genome)));
    // With a size of 10 and 3 given genomes, 7 are drawn; with 10 given, the stream is left
    // untouched. The kind is read from state_, because settings.genome has already been moved
    // from.
    while (state_.population.size() < population_size)
        state_.population.push_back(Individual(random_genome(state_.genome, state_.rng)));
}

// The spare storage starts empty, which costs allocations but changes no result.
template <class G, class S, class C, class M>
Ga<G, S, C, M> Ga<G, S, C, M>::from_state(GaState<G, S, C, M> state) {
    return Ga(std::move(state));
}

template <class G, class S, class C, class M>
Ga<G, S, C, M>::Ga(GaState<G, S, C, M>&& s) : state_(std::move(s)) {}

}  // namespace quorlane::algorithm::ga
