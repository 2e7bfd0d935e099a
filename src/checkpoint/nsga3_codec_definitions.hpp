/*
 * Writes an NSGA-III run part by part, rebuilds it from those parts and checks the result. encode
 * and decode are matched by hand, so a part added, dropped or moved in one needs the same change
 * in the other. The objective count is not read from the payload: the reader must hold it before
 * decode starts, and it sizes the senses and every point. decode passes the parts on without
 * comparing them with each other; validate does that on the built run.
 */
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

template <class G, class C, class M>
void Codec<multi::nsga3::Nsga3<G, C, M>>::encode(PayloadWriter& out, const A& a) {
    using Member = typename A::Individual;
    Record<multi::Breeding<G, C, M>>::put(out, a.breeding());
    put_senses(out, a.senses().span());
    // The directions need a count of their own, since their number is independent of the objective
    // count.
    out.put_seq(a.reference_directions().size());
    for (const auto& row : a.reference_directions()) put_point(out, row.span());
    out.put_varint(a.population_size());
    out.put_f64(a.crossover_rate());
    out.put_f64(a.mutation_rate());
    out.put_varint(a.seed());
    Record<StreamRng>::put(out, a.rng());
    put_seq<Member>(out, a.population());
    put_brood<Member>(out, a.offspring(), a.pending(), a.front(), a.discarded());
    const auto& reference = a.reference_points();
    put_point(out, reference.ideal.span());
    put_point(out, reference.worst.span());
    // Only a flag goes ahead of the extremes, not their number, because decode reads exactly one
    // row per objective: three rows for 3 objectives.
    out.put_option(reference.extremes.has_value());
    if (reference.extremes)
        for (const auto& row : *reference.extremes) put_point(out, row.span());
    put_progress(out, a, a.initialized());
}

template <class G, class C, class M>
auto Codec<multi::nsga3::Nsga3<G, C, M>>::decode(PayloadReader& in) -> Decoded<A> {
    using Member = typename A::Individual;
    using BreedingRecord = Record<multi::Breeding<G, C, M>>;
    QUORLANE_TAKE(breeding, BreedingRecord::take(in));
    // The count comes from the saved-type name, which the reader was given.
    const std::size_t count = in.objectives();
    // Has to come before the senses are made, as it keeps the count within their capacity.
    if (count < 2 || count > ObjectiveSenses::capacity) return reject();
    ObjectiveSenses senses = ObjectiveSenses::filled(count);
    if (auto ok = take_senses(in, senses.writable()); !ok) return reject(ok.error());
    // A point of `count` values.
    auto take_row = [count](PayloadReader& r) -> Decoded<ObjectiveValues> {
        // The row is given its full length first, so that the span handed to take_point covers
        // `count` values to be filled in place.
        ObjectiveValues row = ObjectiveValues::zeros(count);
        if (auto read = take_point(r, std::span<double>(row.data(), count)); !read) return reject(read.error());
        return row;
    };
    multi::nsga3::ReferenceDirections directions;
    if (auto ok = in.take_seq_into(directions, take_row); !ok) return reject(ok.error());
    QUORLANE_TAKE(population_size, in.take_varint(Width::U64));
    QUORLANE_TAKE(crossover_rate, in.take_f64());
    QUORLANE_TAKE(mutation_rate, in.take_f64());
    QUORLANE_TAKE(seed, in.take_varint(Width::U64));
    QUORLANE_TAKE(rng, Record<StreamRng>::take(in));
    std::vector<Member> population, children, front, discarded;
    std::vector<std::uint64_t> pending;
    if (auto ok = take_seq(in, population); !ok) return reject(ok.error());
    // The four lists come back in the order put_brood was given them; `children` is what encode
    // calls the offspring.
    if (auto ok = take_brood(in, children, pending, front, discarded); !ok) return reject(ok.error());
    multi::nsga3::AnyReferencePoints reference;
    QUORLANE_TAKE(ideal, take_row(in));
    QUORLANE_TAKE(worst, take_row(in));
    reference.ideal = *ideal;
    reference.worst = *worst;
    QUORLANE_TAKE(has_extremes, in.take_option());
    if (*has_extremes) {
        // Makes the optional hold an empty list, which the loop then fills; without it there would
        // be nothing to push the rows into.
        reference.extremes.emplace();
        for (std::size_t k = 0; k < count; ++k) {
            QUORLANE_TAKE(row, take_row(in));
            reference.extremes->push_back(*row);
        }
    }
    QUORLANE_TAKE(progress, take_progress(in));
    // All reading is finished by now, so the order of these initialisers follows the state's
    // declaration, as C++ requires, and not the payload.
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

template <class G, class C, class M>
bool Codec<multi::nsga3::Nsga3<G, C, M>>::validate(const A& a) {
    // The directions as the constructor admits them: at least one, each non-negative,
    // finite and not all 0.
    if (a.reference_directions().empty()) return false;
    for (const auto& row : a.reference_directions())
        if (!direction_ok(row.span())) return false;
    if (!generation_fits(a)) return false;
    // The condition picks one of two rules: an initialized run needs a fully evaluated population,
    // while one not yet initialized must have an empty front.
    if (a.initialized() ? !all_evaluated(a.population()) : !a.front().empty()) return false;
    return progress_fits(a, a.initialized());
}

}  // namespace quorlane::checkpoint
