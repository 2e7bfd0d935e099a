#pragma once
// The records every saved state is made of: evaluations, the objective's sense, the
// random stream, the genome kinds of the five list genomes and their values, the
// individual, and the operator records of the genetic algorithm (rate samplers,
// mutation amounts, crossovers, mutations, parent selection).
//
// `Record<T>` writes and reads one value of T. The genome values have their own
// entries: `Record<Permutation::Genome>` is a permutation, checked as one, not any
// list of counts. Readers check the form of what they read; a genome kind is rebuilt
// through its validating constructor, so a decoded kind is one the settings could
// have built. Every refusal is RecordRejected.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "checkpoint/payload.hpp"
#include "fitness.hpp"
#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"
#include "genome/integer.hpp"
#include "genome/permutation.hpp"
#include "genome/real.hpp"
#include "individual.hpp"
#include "operator/any_select.hpp"
#include "operator/crossover.hpp"
#include "operator/mutation.hpp"
#include "operator/permutation.hpp"
#include "operator/rate.hpp"
#include "rng/stream_rng.hpp"

// Reads one value into `name`, or returns the reader's failure from the enclosing
// decoder.
#define QUORLANE_TAKE(name, expr) \
    auto name = (expr);           \
    if (!name) return ::quorlane::checkpoint::reject(name.error());

// The tree genome kind, declared ahead so that its `fits` joins the overloads below: the
// state checks call `fits` unqualified from templates, and argument-dependent lookup does
// not reach this namespace from a tree's types.
namespace quorlane::gp {
struct Tree;
namespace trees {
struct Op;
}  // namespace trees
namespace representation {
template <class Operation>
class Gp;
}  // namespace representation
}  // namespace quorlane::gp

namespace quorlane::checkpoint {

template <class T>
struct Record;

#define QUORLANE_RECORD(T)                              \
    template <>                                         \
    struct Record<T> {                                  \
        static void put(PayloadWriter& out, const T& value); \
        static Decoded<T> take(PayloadReader& in);      \
    };

// A single objective value and violation; NaN values come back as the one invalid form.
QUORLANE_RECORD(Fitness)
QUORLANE_RECORD(StreamRng)
QUORLANE_RECORD(op::RateSampler)
QUORLANE_RECORD(op::MutationAmount)
QUORLANE_RECORD(op::OrderCrossovers)
QUORLANE_RECORD(op::OrderMutation)
QUORLANE_RECORD(op::RealCrossover)
QUORLANE_RECORD(op::RealMutation)
QUORLANE_RECORD(op::ListCrossover)
QUORLANE_RECORD(op::BitFlip)
QUORLANE_RECORD(op::UniformMutation)
QUORLANE_RECORD(op::SelfAdaptiveMutation)
QUORLANE_RECORD(op::AnySelect)
// Genome kinds.
QUORLANE_RECORD(Permutation)
QUORLANE_RECORD(Real)
QUORLANE_RECORD(Binary)
QUORLANE_RECORD(Integer)
QUORLANE_RECORD(AdaptiveReal)
// Genome values: permutation, real, binary, integer, adaptive real.
QUORLANE_RECORD(Permutation::Genome)
QUORLANE_RECORD(Real::Genome)
QUORLANE_RECORD(Binary::Genome)
QUORLANE_RECORD(Integer::Genome)
QUORLANE_RECORD(AdaptiveReal::Genome)

#undef QUORLANE_RECORD

// The sense of one objective: 0 maximize, 1 minimize.
void put_objective(PayloadWriter& out, bool minimize);
// Whether the objective is minimized.
Decoded<bool> take_objective(PayloadReader& in);

// A two-valued choice other than a bool: the values 0 and 1, else RecordRejected.
Decoded<bool> take_choice(PayloadReader& in);

// The settings an operator would be built from, so that a decoded selection passes
// the ranges the settings admit through the same checks.
op::SelectSettings select_settings(const op::AnySelect& select);

template <class T>
void put_option(PayloadWriter& out, const std::optional<T>& value) {
    out.put_option(value.has_value());
    if (value) Record<T>::put(out, *value);
}

template <class T>
Decoded<std::optional<T>> take_option(PayloadReader& in) {
    auto present = in.take_option();
    if (!present) return reject(present.error());
    if (!*present) return std::optional<T>{};
    auto value = Record<T>::take(in);
    if (!value) return reject(value.error());
    return std::optional<T>(std::move(*value));
}

template <class T>
void put_seq(PayloadWriter& out, const auto& values) {
    out.put_seq(values.size());
    for (const T& value : values) Record<T>::put(out, value);
}

template <class T>
DecodeStatus take_seq(PayloadReader& in, std::vector<T>& out) {
    return in.take_seq_into(out, [](PayloadReader& r) { return Record<T>::take(r); });
}

void put_counts(PayloadWriter& out, const auto& counts) {
    out.put_seq(counts.size());
    for (std::uint64_t count : counts) out.put_varint(count);
}

DecodeStatus take_counts(PayloadReader& in, std::vector<std::uint64_t>& out);

// An individual: genome, optional fitness, age.
template <class G>
struct Record<quorlane::Individual<G>> {
    static void put(PayloadWriter& out, const quorlane::Individual<G>& member) {
        Record<G>::put(out, member.genome);
        put_option(out, member.fitness);
        out.put_varint(member.age);
    }
    static Decoded<quorlane::Individual<G>> take(PayloadReader& in) {
        auto genome = Record<G>::take(in);
        if (!genome) return reject(genome.error());
        auto fitness = take_option<Fitness>(in);
        if (!fitness) return reject(fitness.error());
        auto age = in.take_varint(Width::U32);
        if (!age) return reject(age.error());
        quorlane::Individual<G> member(std::move(*genome));
        member.fitness = *fitness;
        member.age = static_cast<std::uint32_t>(*age);
        return member;
    }
};

// Whether a stored genome fits the run's genome kind: its length, and for integer
// genomes every gene within its bounds (the operators index the bounds by gene). A tree
// fits when it is a genome of the representation: primitives of its set, argument and
// return types that match, constants of their types, depth and size within the limits
// (checkpoint/tree_records.cpp).
bool fits(const Permutation& kind, const Permutation::Genome& genome);
bool fits(const Real& kind, const Real::Genome& genome);
bool fits(const Binary& kind, const Binary::Genome& genome);
bool fits(const Integer& kind, const Integer::Genome& genome);
bool fits(const AdaptiveReal& kind, const AdaptiveReal::Genome& genome);
bool fits(const gp::representation::Gp<gp::trees::Op>& kind, const gp::Tree& tree);

// Every index below `size`.
bool all_below(std::span<const std::uint64_t> indices, std::size_t size);

}  // namespace quorlane::checkpoint
