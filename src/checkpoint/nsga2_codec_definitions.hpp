#pragma once
// The definitions of the NSGA-II codec, for the translation units that instantiate it
// (nsga2_codec.cpp, and tree_codec.cpp for trees).

#include "checkpoint/nsga2_codec.hpp"

#include <utility>
#include <vector>

#include "checkpoint/multi_codec_checks.hpp"
#include "checkpoint/multi_progress.hpp"

namespace quorlane::checkpoint {


template <class G, class C, class M>
void Codec<multi::Nsga2<G, C, M>>::encode(PayloadWriter& out, const A& a) {
    using Member = typename A::Individual;
    Record<multi::Breeding<G, C, M>>::put(out, a.breeding());
    put_senses(out, a.objectives().span());
    out.put_varint(a.population_size());
    out.put_f64(a.crossover_rate());
    out.put_f64(a.mutation_rate());
    out.put_varint(a.seed());
    Record<StreamRng>::put(out, a.rng());
    put_seq<Member>(out, a.population());
    put_counts(out, a.ranks());
    put_f64s(out, a.crowding());
    put_brood<Member>(out, a.offspring(), a.pending(), a.front(), a.discarded());
    put_progress(out, a, a.started());
}

template <class G, class C, class M>
auto Codec<multi::Nsga2<G, C, M>>::decode(PayloadReader& in) -> Decoded<A> {
    using Member = typename A::Individual;
    using BreedingRecord = Record<multi::Breeding<G, C, M>>;
    QUORLANE_TAKE(breeding, BreedingRecord::take(in));
    // The count comes from the saved-type name, which the reader was given.
    const std::size_t count = in.objectives();
    if (count < 2 || count > ObjectiveSenses::capacity) return reject();
    ObjectiveSenses senses = ObjectiveSenses::filled(count);
    if (auto ok = take_senses(in, senses.writable()); !ok) return reject(ok.error());
    QUORLANE_TAKE(population_size, in.take_varint(Width::U64));
    QUORLANE_TAKE(crossover_rate, in.take_f64());
    QUORLANE_TAKE(mutation_rate, in.take_f64());
    QUORLANE_TAKE(seed, in.take_varint(Width::U64));
    QUORLANE_TAKE(rng, Record<StreamRng>::take(in));
    std::vector<Member> population, children, front, discarded;
    std::vector<std::uint64_t> ranks, pending;
    std::vector<double> crowding;
    if (auto ok = take_seq(in, population); !ok) return reject(ok.error());
    if (auto ok = take_counts(in, ranks); !ok) return reject(ok.error());
    if (auto ok = take_f64s(in, crowding); !ok) return reject(ok.error());
    if (auto ok = take_brood(in, children, pending, front, discarded); !ok) return reject(ok.error());
    QUORLANE_TAKE(progress, take_progress(in));
    return A::from_state({
        .breeding = std::move(*breeding),
        .senses = senses,
        .population_size = *population_size,
        .crossover_rate = *crossover_rate,
        .mutation_rate = *mutation_rate,
        .seed = *seed,
        .rng = std::move(*rng),
        .population = std::move(population),
        .ranks = std::move(ranks),
        .crowding = std::move(crowding),
        .children = std::move(children),
        .pending = std::move(pending),
        .front = std::move(front),
        .discarded = std::move(discarded),
        .initialised = progress->initialised,
        .asked = progress->asked,
        .generation = progress->generation,
        .evaluations = progress->evaluations,
        .last_improvement = progress->last_improvement,
    });
}

template <class G, class C, class M>
bool Codec<multi::Nsga2<G, C, M>>::validate(const A& a) {
    if (!generation_fits(a)) return false;
    const std::uint64_t n = a.population_size();
    // Once told, one rank and one distance per member, and every member and every
    // front member evaluated; before, nothing ranked.
    if (a.started()) {
        if (a.ranks().size() != n || a.crowding().size() != n) return false;
        if (!all_evaluated(a.population())) return false;
    } else if (!a.ranks().empty() || !a.crowding().empty() || !a.front().empty()) {
        return false;
    }
    return progress_fits(a, a.started());
}

}  // namespace quorlane::checkpoint
