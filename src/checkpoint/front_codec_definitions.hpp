/*
 * Writes, rebuilds and checks the saved state of two multi-objective algorithms through one shared
 * set of templates in front_codec. encode and decode walk the same fields in the same order, and a
 * compile-time test on the algorithm type settles the places where the two layouts differ. decode
 * gathers the fields in locals and builds the algorithm through from_state at the end, so a failed
 * read leaves no half-filled one behind. Sizes, rates and positions are judged afterwards by
 * validate, on the built algorithm. The Codec members at the end supply what the shared templates
 * can't derive: the state type, the breeding record and the bound on children.
 */
#pragma once
// The definitions of the SPEA2 and SMS-EMOA codecs, for the translation units that
// instantiate them (front_codec_real.cpp and front_codec_lists.cpp, both families
// together).

#include <concepts>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "checkpoint/multi_codec_checks.hpp"
#include "checkpoint/multi_progress.hpp"
#include "checkpoint/sms_emoa_codec.hpp"
#include "checkpoint/spea2_codec.hpp"

namespace quorlane::checkpoint {

// SPEA2 and SMS-EMOA: one layout, SPEA2 with its fitness list after the population,
// SMS-EMOA with its offspring count after the population size.

namespace front_codec {

// The return type has to be exactly std::uint64_t. If offspring() came to return another type,
// this would turn false and the algorithm would be sent down the branches that carry a fitness
// list.
template <class A>
inline constexpr bool has_offspring_count = requires(const A& a) {
    { a.offspring() } -> std::same_as<std::uint64_t>;
};

// The order of the calls is the layout: a field added or moved here needs the same change in
// decode.
template <class A>
void encode(PayloadWriter& out, const A& a) {
    using Member = typename A::Individual;
    // The reference and const of the accessor's result are stripped, so the record chosen is that
    // of the plain type, the one decode is handed as BreedingRecord.
    Record<std::remove_cvref_t<decltype(a.variation())>>::put(out, a.variation());
    put_senses(out, a.senses());
    out.put_varint(a.population_size());
    if constexpr (has_offspring_count<A>) out.put_varint(a.offspring());
    out.put_f64(a.crossover_rate());
    out.put_f64(a.mutation_rate());
    out.put_varint(a.seed());
    Record<StreamRng>::put(out, a.rng());
    put_seq<Member>(out, a.population());
    if constexpr (!has_offspring_count<A>) put_f64s(out, a.archive_fitness());
    put_brood<Member>(out, a.children(), a.pending(), a.front(), a.discarded());
    put_progress(out, a, a.started());
}

// Only the objective count is checked for range here. A list may still disagree with
// population_size or offspring when from_state gets it; validate compares them.
template <class A, class State, class BreedingRecord>
Decoded<A> decode(PayloadReader& in) {
    using Member = typename A::Individual;
    QUORLANE_TAKE(breeding, BreedingRecord::take(in));
    // The count comes from the saved-type name, which the reader was given.
    const std::size_t count = in.objectives();
    // This comes before filled(count), so senses are never built for fewer than 2 objectives or
    // for more than they can hold.
    if (count < 2 || count > ObjectiveSenses::capacity) return reject();
    ObjectiveSenses senses = ObjectiveSenses::filled(count);
    if (auto ok = take_senses(in, senses.writable()); !ok) return reject(ok.error());
    QUORLANE_TAKE(population_size, in.take_varint(Width::U64));
    std::uint64_t offspring = 0;
    // Inside this branch count is the number of offspring and hides the objective count outside.
    // It is copied out because it ends with the branch; without the branch offspring stays 0 and
    // goes unused.
    if constexpr (has_offspring_count<A>) {
        QUORLANE_TAKE(count, in.take_varint(Width::U64));
        offspring = *count;
    }
    QUORLANE_TAKE(crossover_rate, in.take_f64());
    QUORLANE_TAKE(mutation_rate, in.take_f64());
    QUORLANE_TAKE(seed, in.take_varint(Width::U64));
    QUORLANE_TAKE(rng, Record<StreamRng>::take(in));
    std::vector<Member> population, children, front, discarded;
    std::vector<double> spea2_fitness;
    std::vector<std::uint64_t> pending;
    if (auto ok = take_seq<Member>(in, population); !ok) return reject(ok.error());
    if constexpr (!has_offspring_count<A>)
        if (auto ok = take_f64s(in, spea2_fitness); !ok) return reject(ok.error());
    if (auto ok = take_brood(in, children, pending, front, discarded); !ok) return reject(ok.error());
    QUORLANE_TAKE(progress, take_progress(in));
    // Each state is built in its own branch because one has no fitness list and the other no
    // offspring count. The designators must keep the order in which the state declares its fields,
    // or the code won't compile.
    if constexpr (has_offspring_count<A>)
        return A::from_state(State{.breeding = std::move(*breeding),
                                   .senses = senses,
                                   .population_size = *population_size,
                                   .offspring = offspring,
                                   .crossover_rate = *crossover_rate,
                                   .mutation_rate = *mutation_rate,
                                   .seed = *seed,
                                   .rng = std::move(*rng),
                                   .population = std::move(population),
                                   .children = std::move(children),
                                   .pending = std::move(pending),
                                   .front = std::move(front),
                                   .discarded = std::move(discarded),
                                   .initialised = progress->initialised,
                                   .asked = progress->asked,
                                   .generation = progress->generation,
                                   .evaluations = progress->evaluations,
                                   .last_improvement = progress->last_improvement});
    else
        return A::from_state(State{.breeding = std::move(*breeding),
                                   .senses = senses,
                                   .population_size = *population_size,
                                   .crossover_rate = *crossover_rate,
                                   .mutation_rate = *mutation_rate,
                                   .seed = *seed,
                                   .rng = std::move(*rng),
                                   .population = std::move(population),
                                   .spea2_fitness = std::move(spea2_fitness),
                                   .children = std::move(children),
                                   .pending = std::move(pending),
                                   .front = std::move(front),
                                   .discarded = std::move(discarded),
                                   .initialised = progress->initialised,
                                   .asked = progress->asked,
                                   .generation = progress->generation,
                                   .evaluations = progress->evaluations,
                                   .last_improvement = progress->last_improvement});
}

// The constructor's ranges, a full population, the children an ask breeds at most,
// every member of the run's kind, and an open ask's positions inside its list.
template <class A>
bool validate(const A& a, std::uint64_t children) {
    const auto& kind = a.variation().genome;
    const std::uint64_t n = a.population_size();
    if (!member_count_fits("population_size", n, 2, "individuals", kind)) return false;
    // The check also needs to know whether the crossover recombines, so the rates are judged
    // together with the operator they belong to.
    if (!op::Variation::check_rates(a.crossover_rate(), a.mutation_rate(), a.variation().crossover.recombines()))
        return false;
    // The population must be exactly full, while the children may be fewer than the bound. With n
    // = 100 and a bound of 100, 0 to 100 children pass and 101 are refused.
    if (a.population().size() != n || a.children().size() > children) return false;
    if (!members_fit(kind, a.population(), a.children(), a.front(), a.discarded())) return false;
    // Once started, a member without an evaluation is refused. Before that the population may
    // still await its results, but the front must be empty.
    if (a.started()) {
        if (!all_evaluated(a.population())) return false;
    } else if (!a.front().empty()) {
        return false;
    }
    // The open ask points into the children once the run has started and into the population
    // before. In a started run with 40 children, the positions inside the list are 0 to 39,
    // however large the population is.
    return told_progress_fits(a.front(), a.asked(), a.pending(),
                              a.started() ? a.children().size() : a.population().size(), a.last_improvement(),
                              a.generation());
}

}  // namespace front_codec

template <class G, class C, class M>
void Codec<multi::spea2::Spea2<G, C, M>>::encode(PayloadWriter& out, const A& a) {
    front_codec::encode(out, a);
}

template <class G, class C, class M>
auto Codec<multi::spea2::Spea2<G, C, M>>::decode(PayloadReader& in) -> Decoded<A> {
    return front_codec::decode<A, multi::spea2::Spea2State<G, C, M>, Record<multi::Breeding<G, C, M>>>(in);
}

template <class G, class C, class M>
bool Codec<multi::spea2::Spea2<G, C, M>>::validate(const A& a) {
    // The archive and its children keep a square distance matrix of (2n)^2 values.
    const std::uint64_t n = a.population_size();
    // The first test keeps the product from wrapping: at n = 2^24, 4 * n * n is 2^50, well within
    // 64 bits. Without it n = 2^31 would give 2^64, which wraps to 0 and would pass the table
    // limit.
    if (n > (std::uint64_t{1} << 24) || 4 * n * n > algorithm::max_table_values) return false;
    // One SPEA2 fitness per member once told, none before.
    if (a.archive_fitness().size() != (a.started() ? n : 0)) return false;
    // The population size doubles as the bound on children, since this algorithm has no offspring
    // count of its own.
    return front_codec::validate(a, n);
}

template <class G, class C, class M>
void Codec<multi::sms_emoa::SmsEmoa<G, C, M>>::encode(PayloadWriter& out, const A& a) {
    front_codec::encode(out, a);
}

template <class G, class C, class M>
auto Codec<multi::sms_emoa::SmsEmoa<G, C, M>>::decode(PayloadReader& in) -> Decoded<A> {
    return front_codec::decode<A, multi::sms_emoa::SmsEmoaState<G, C, M>, Record<multi::Breeding<G, C, M>>>(in);
}

template <class G, class C, class M>
bool Codec<multi::sms_emoa::SmsEmoa<G, C, M>>::validate(const A& a) {
    const std::uint64_t offspring = a.offspring();
    // The count is checked against the genome's size before it serves as the bound on children, so
    // a huge saved value can't make that bound meaningless.
    if (!member_count_fits("offspring", offspring, 1, "children", a.variation().genome)) return false;
    return front_codec::validate(a, offspring);
}

}  // namespace quorlane::checkpoint
