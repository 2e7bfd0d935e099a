#pragma once
// The definitions of the NSGA-III codec, for the translation units that instantiate it
// (nsga3_codec.cpp).

#include "checkpoint/nsga3_codec.hpp"

#include <array>
#include <utility>
#include <vector>

#include "checkpoint/multi_codec_checks.hpp"
#include "checkpoint/multi_progress.hpp"

namespace quorlane::checkpoint {

template <class G, class C, class M, std::size_t K>
void Codec<multi::nsga3::Nsga3<G, C, M, K>>::encode(PayloadWriter& out, const A& a) {
    using Member = typename A::Individual;
    Record<multi::Breeding<G, C, M>>::put(out, a.breeding());
    put_senses(out, a.senses());
    out.put_seq(a.reference_directions().size());
    for (const auto& row : a.reference_directions()) put_point(out, row);
    out.put_varint(a.population_size());
    out.put_f64(a.crossover_rate());
    out.put_f64(a.mutation_rate());
    out.put_varint(a.seed());
    Record<StreamRng>::put(out, a.rng());
    put_seq<Member>(out, a.population());
    put_brood<Member>(out, a.offspring(), a.pending(), a.front(), a.discarded());
    const auto& reference = a.reference_points();
    put_point(out, reference.ideal);
    put_point(out, reference.worst);
    out.put_option(reference.extremes.has_value());
    if (reference.extremes)
        for (const auto& row : *reference.extremes) put_point(out, row);
    put_progress(out, a, a.initialized());
}

template <class G, class C, class M, std::size_t K>
auto Codec<multi::nsga3::Nsga3<G, C, M, K>>::decode(PayloadReader& in) -> Decoded<A> {
    using Member = typename A::Individual;
    using BreedingRecord = Record<multi::Breeding<G, C, M>>;
    using Point = std::array<double, K>;
    QUORLANE_TAKE(breeding, BreedingRecord::take(in));
    std::array<config::Objective, K> senses{};
    if (auto ok = take_senses(in, senses); !ok) return reject(ok.error());
    multi::nsga3::Directions<K> directions;
    if (auto ok = in.take_seq_into(directions, [](PayloadReader& r) -> Decoded<Point> {
            Point row{};
            if (auto read = take_point(r, row); !read) return reject(read.error());
            return row;
        });
        !ok)
        return reject(ok.error());
    QUORLANE_TAKE(population_size, in.take_varint(Width::U64));
    QUORLANE_TAKE(crossover_rate, in.take_f64());
    QUORLANE_TAKE(mutation_rate, in.take_f64());
    QUORLANE_TAKE(seed, in.take_varint(Width::U64));
    QUORLANE_TAKE(rng, Record<StreamRng>::take(in));
    std::vector<Member> population, children, front, discarded;
    std::vector<std::uint64_t> pending;
    if (auto ok = take_seq(in, population); !ok) return reject(ok.error());
    if (auto ok = take_brood(in, children, pending, front, discarded); !ok) return reject(ok.error());
    multi::nsga3::ReferencePoints<K> reference;
    if (auto ok = take_point(in, reference.ideal); !ok) return reject(ok.error());
    if (auto ok = take_point(in, reference.worst); !ok) return reject(ok.error());
    QUORLANE_TAKE(has_extremes, in.take_option());
    if (*has_extremes) {
        reference.extremes.emplace();
        for (auto& row : *reference.extremes)
            if (auto ok = take_point(in, row); !ok) return reject(ok.error());
    }
    QUORLANE_TAKE(progress, take_progress(in));
    return A::from_state({
        .breeding = std::move(*breeding),
        .senses = senses,
        .reference_directions = std::move(directions),
        .population_size = *population_size,
        .crossover_rate = *crossover_rate,
        .mutation_rate = *mutation_rate,
        .seed = *seed,
        .rng = std::move(*rng),
        .population = std::move(population),
        .children = std::move(children),
        .pending = std::move(pending),
        .front = std::move(front),
        .discarded = std::move(discarded),
        .reference = std::move(reference),
        .initialised = progress->initialised,
        .asked = progress->asked,
        .generation = progress->generation,
        .evaluations = progress->evaluations,
        .last_improvement = progress->last_improvement,
    });
}

template <class G, class C, class M, std::size_t K>
bool Codec<multi::nsga3::Nsga3<G, C, M, K>>::validate(const A& a) {
    // The directions as the constructor admits them: at least one, each non-negative,
    // finite and not all 0.
    if (a.reference_directions().empty()) return false;
    for (const auto& row : a.reference_directions())
        if (!direction_ok(row)) return false;
    if (!generation_fits(a)) return false;
    if (a.initialized() ? !all_evaluated(a.population()) : !a.front().empty()) return false;
    return progress_fits(a, a.initialized());
}

}  // namespace quorlane::checkpoint
