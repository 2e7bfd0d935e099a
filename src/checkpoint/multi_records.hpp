#pragma once
// The records the multi-objective states share: the objective senses, the
// multi-objective evaluation and member, the breeding record, and lists of f64.
// The K-dependent entries are thin: they hand spans to routines compiled once for
// every K.

#include <array>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "checkpoint/records.hpp"
#include "config/enums.hpp"
#include "multi/generation.hpp"
#include "multi/moead/de_crossover.hpp"
#include "objective.hpp"

namespace quorlane::checkpoint {

// K senses, no count: 0 maximize, 1 minimize. Reading them sets the reader's
// objective count to K.
void put_senses(PayloadWriter& out, std::span<const config::Objective> senses);
DecodeStatus take_senses(PayloadReader& in, std::span<config::Objective> senses);

// The senses of a state whose objective count the reader was given (from the
// saved-type name): that many senses, no count; a count outside 2 to 6 is refused.
template <>
struct Record<ObjectiveSenses> {
    static void put(PayloadWriter& out, const ObjectiveSenses& senses) { put_senses(out, senses.span()); }
    static Decoded<ObjectiveSenses> take(PayloadReader& in) {
        const std::size_t count = in.objectives();
        if (count < 2 || count > ObjectiveSenses::capacity) return reject();
        ObjectiveSenses senses = ObjectiveSenses::filled(count);
        if (auto ok = take_senses(in, senses.writable()); !ok) return reject(ok.error());
        return senses;
    }
};

// K values then the violation, no count. All values NaN reads as the invalid
// record (violation 0); a NaN or negative violation, or only some values NaN, is
// refused; negative zeros read as positive zeros.
void put_multi_values(PayloadWriter& out, std::span<const double> values, double violation);
DecodeStatus take_multi_values(PayloadReader& in, std::span<double> values, double& violation);

// A point of K f64, no count.
void put_point(PayloadWriter& out, std::span<const double> point);
DecodeStatus take_point(PayloadReader& in, std::span<double> point);

// A reference direction as a constructor admits it: every component non-negative
// and finite, not all 0.
bool direction_ok(std::span<const double> direction);

// A list of f64: count, then 8 bytes each.
void put_f64s(PayloadWriter& out, std::span<const double> values);
DecodeStatus take_f64s(PayloadReader& in, std::vector<double>& out);

// A point of a field list: the reader's objective count of f64, no count.
template <>
struct Record<ObjectiveValues> {
    static void put(PayloadWriter& out, const ObjectiveValues& point) { put_point(out, point.span()); }
    static Decoded<ObjectiveValues> take(PayloadReader& in);
};

// One point per objective (as NSGA-III's extreme points): the reader's objective
// count of points, no count.
template <>
struct Record<PerObjective<ObjectiveValues>> {
    static void put(PayloadWriter& out, const PerObjective<ObjectiveValues>& points) {
        for (const ObjectiveValues& point : points) put_point(out, point.span());
    }
    static Decoded<PerObjective<ObjectiveValues>> take(PayloadReader& in);
};

// MOEA/D's differential-evolution crossover: f, cr, the sampler prepared from cr, and
// the repair (0 bounce, 1 random).
template <>
struct Record<multi::moead::DifferentialEvolutionCrossover> {
    static void put(PayloadWriter& out, const multi::moead::DifferentialEvolutionCrossover& value);
    static Decoded<multi::moead::DifferentialEvolutionCrossover> take(PayloadReader& in);
};

// The reader's objective count of values (set with the senses), then the violation.
template <>
struct Record<MultiFitness> {
    static void put(PayloadWriter& out, const MultiFitness& value) {
        put_multi_values(out, value.values.span(), value.violation);
    }
    static Decoded<MultiFitness> take(PayloadReader& in);
};

// A multi-objective member: genome, optional evaluation, age.
template <class G>
struct Record<quorlane::Individual<G, MultiFitness>> {
    using Member = quorlane::Individual<G, MultiFitness>;
    static void put(PayloadWriter& out, const Member& member) {
        Record<G>::put(out, member.genome);
        put_option(out, member.fitness);
        out.put_varint(member.age);
    }
    static Decoded<Member> take(PayloadReader& in) {
        auto genome = Record<G>::take(in);
        if (!genome) return reject(genome.error());
        auto fitness = take_option<MultiFitness>(in);
        if (!fitness) return reject(fitness.error());
        auto age = in.take_varint(Width::U32);
        if (!age) return reject(age.error());
        Member member(std::move(*genome));
        member.fitness = *fitness;
        member.age = static_cast<std::uint32_t>(*age);
        return member;
    }
};

// The variation state: genome kind, crossover, mutation, the two samplers, and
// whether duplicates are eliminated.
template <class G, class C, class M>
struct Record<multi::Breeding<G, C, M>> {
    using B = multi::Breeding<G, C, M>;
    static void put(PayloadWriter& out, const B& b) {
        Record<G>::put(out, b.genome);
        Record<C>::put(out, b.crossover);
        Record<M>::put(out, b.mutate);
        Record<op::RateSampler>::put(out, b.crossover_sampler);
        Record<op::RateSampler>::put(out, b.mutation_sampler);
        out.put_bool(b.eliminate_duplicates);
    }
    static Decoded<B> take(PayloadReader& in) {
        using Sampler = Record<op::RateSampler>;
        QUORLANE_TAKE(genome, Record<G>::take(in));
        QUORLANE_TAKE(crossover, Record<C>::take(in));
        QUORLANE_TAKE(mutate, Record<M>::take(in));
        QUORLANE_TAKE(crossover_sampler, Sampler::take(in));
        QUORLANE_TAKE(mutation_sampler, Sampler::take(in));
        QUORLANE_TAKE(eliminate, in.take_bool());
        return B{std::move(*genome), std::move(*crossover), std::move(*mutate), *crossover_sampler, *mutation_sampler,
                 *eliminate};
    }
};

// Whether every member's genome fits the run's genome kind.
template <class G, class Members>
bool all_fit(const G& kind, const Members& members) {
    for (const auto& member : members)
        if (!fits(kind, member.genome)) return false;
    return true;
}

// Whether every member holds an evaluation.
template <class Members>
bool all_evaluated(const Members& members) {
    for (const auto& member : members)
        if (!member.fitness) return false;
    return true;
}

}  // namespace quorlane::checkpoint
