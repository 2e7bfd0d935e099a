#pragma once
// The definitions of the genetic algorithm's codec, for the units that instantiate it
// (ga_codec.cpp for the list genomes, tree_codec.cpp for trees). A genome kind's records
// and its `fits` are declared before this header is included.

#include "checkpoint/ga_codec.hpp"

#include <utility>
#include <vector>

#include "algorithm/storage_limit.hpp"
#include "checkpoint/records.hpp"
#include "operator/variation.hpp"

namespace quorlane::checkpoint {

#define TAKE QUORLANE_TAKE

template <class G, class S, class C, class M>
void Codec<algorithm::ga::Ga<G, S, C, M>>::encode(PayloadWriter& out, const A& ga) {
    using Individual = typename A::Individual;
    Record<G>::put(out, ga.genome());
    Record<S>::put(out, ga.select());
    Record<C>::put(out, ga.crossover());
    Record<M>::put(out, ga.mutate());
    put_objective(out, ga.minimize());
    out.put_varint(ga.population_size());
    out.put_f64(ga.crossover_rate());
    out.put_f64(ga.mutation_rate());
    Record<op::RateSampler>::put(out, ga.crossover_sampler());
    Record<op::RateSampler>::put(out, ga.mutation_sampler());
    out.put_variant(static_cast<std::uint32_t>(ga.scheme().kind));
    out.put_varint(ga.scheme().count);
    out.put_varint(ga.seed());
    Record<StreamRng>::put(out, ga.rng());
    out.put_bool(ga.parallel_breeding());
    put_seq<Individual>(out, ga.population());
    put_seq<Individual>(out, ga.offspring());
    put_seq<Individual>(out, ga.discarded());
    out.put_option(ga.memetic().has_value());
    if (ga.memetic()) {
        out.put_varint(ga.memetic()->parents);
        out.put_varint(ga.memetic()->neighbors);
    }
    put_counts(out, ga.memetic_parents());
    out.put_variant(ga.evaluated() ? 1 : 0);
    put_run_tail(out, ga.ask_pending(), ga.pending(), ga.generation(), ga.evaluations(), ga.best(),
                 ga.last_improvement());
}

template <class G, class S, class C, class M>
auto Codec<algorithm::ga::Ga<G, S, C, M>>::decode(PayloadReader& in) -> Decoded<A> {
    using Individual = typename A::Individual;
    using algorithm::ga::Scheme;
    TAKE(genome, Record<G>::take(in));
    TAKE(select, Record<S>::take(in));
    TAKE(crossover, Record<C>::take(in));
    TAKE(mutate, Record<M>::take(in));
    TAKE(minimize, take_objective(in));
    TAKE(population_size, in.take_varint(Width::U64));
    TAKE(crossover_rate, in.take_f64());
    TAKE(mutation_rate, in.take_f64());
    TAKE(crossover_sampler, Record<op::RateSampler>::take(in));
    TAKE(mutation_sampler, Record<op::RateSampler>::take(in));
    TAKE(scheme_kind, in.take_variant());
    if (*scheme_kind > 3) return reject();
    TAKE(scheme_count, in.take_varint(Width::U64));
    TAKE(seed, in.take_varint(Width::U64));
    TAKE(rng, Record<StreamRng>::take(in));
    TAKE(parallel_breeding, in.take_bool());
    std::vector<Individual> population, offspring, discarded;
    if (auto ok = take_seq(in, population); !ok) return reject(ok.error());
    if (auto ok = take_seq(in, offspring); !ok) return reject(ok.error());
    if (auto ok = take_seq(in, discarded); !ok) return reject(ok.error());
    TAKE(memetic_present, in.take_option());
    std::optional<algorithm::ga::Memetic> memetic;
    if (*memetic_present) {
        TAKE(parents, in.take_varint(Width::U64));
        TAKE(neighbors, in.take_varint(Width::U64));
        memetic = algorithm::ga::Memetic{*parents, *neighbors};
    }
    std::vector<std::uint64_t> memetic_parents;
    if (auto ok = take_counts(in, memetic_parents); !ok) return reject(ok.error());
    TAKE(evaluated, take_choice(in));
    TAKE(tail, take_run_tail<Individual>(in));
    return A::from_state({
        .genome = std::move(*genome),
        .select = std::move(*select),
        .crossover = std::move(*crossover),
        .mutate = std::move(*mutate),
        .minimize = *minimize,
        .population_size = *population_size,
        .crossover_rate = *crossover_rate,
        .mutation_rate = *mutation_rate,
        .crossover_sampler = *crossover_sampler,
        .mutation_sampler = *mutation_sampler,
        .scheme = Scheme{static_cast<Scheme::Kind>(*scheme_kind), *scheme_count},
        .seed = *seed,
        .rng = std::move(*rng),
        .parallel_breeding = *parallel_breeding,
        .population = std::move(population),
        .offspring = std::move(offspring),
        .discarded = std::move(discarded),
        .memetic = memetic,
        .memetic_parents = std::move(memetic_parents),
        .evaluated = *evaluated,
        .ask_pending = tail->asked,
        .pending = std::move(tail->pending),
        .generation = tail->generation,
        .evaluations = tail->evaluations,
        .best = std::move(tail->best),
        .last_improvement = tail->last_improvement,
    });
}

template <class G, class S, class C, class M>
bool Codec<algorithm::ga::Ga<G, S, C, M>>::validate(const A& ga) {
    namespace ga_detail = algorithm::ga::detail;
    // The ranges the constructor admits, through its own checks: a size of 2^63
    // would otherwise be taken as it stands and allocated for.
    const std::uint64_t n = ga.population_size();
    if (!ga_detail::check_population_size(n)) return false;
    if (!algorithm::check_genome_table_size("population_size", n, "individuals", ga.genome())) return false;
    if (!op::Variation::check_rates(ga.crossover_rate(), ga.mutation_rate(), ga.crossover().recombines())) return false;
    if (!op::AnySelect::from_settings(select_settings(ga.select()))) return false;
    const auto capacity = static_cast<std::uint64_t>(std::vector<typename A::Individual>().max_size());
    if (!ga.scheme().check(n, capacity)) return false;
    if (!algorithm::check_genome_table_size("scheme", ga.scheme().children(n), "children", ga.genome())) return false;
    if (ga.memetic()) {
        if (!ga_detail::check_memetic(*ga.memetic(), ga.scheme(), n)) return false;
        const std::uint64_t neighbours = ga.memetic()->parents * ga.memetic()->neighbors;
        if (!algorithm::check_genome_table_size("memetic", neighbours, "neighbours", ga.genome())) return false;
    }

    if (ga.population().size() != n) return false;
    const auto& kind = ga.genome();
    auto all_fit = [&](std::span<const typename A::Individual> members) {
        for (const auto& member : members)
            if (!fits(kind, member.genome)) return false;
        return true;
    };
    if (!all_fit(ga.population()) || !all_fit(ga.offspring()) || !all_fit(ga.discarded())) return false;
    if (ga.best() != nullptr && !fits(kind, ga.best()->genome)) return false;

    if (!all_below(ga.memetic_parents(), ga.population().size())) return false;
    if (ga.ask_pending()) {
        const std::size_t listed = ga.evaluated() ? ga.offspring().size() : ga.population().size();
        if (!all_below(ga.pending(), listed)) return false;
        if (ga.evaluated() && ga.memetic_parents().size() > ga.offspring().size()) return false;
    }
    return true;
}

}  // namespace quorlane::checkpoint
