/*
 * Holds the byte layout of the parts that saved algorithms share: fitness, random stream,
 * operators, genome kinds and genomes. Each put has a take that reads the same parts in the same
 * order, and a choice between forms is saved as a leading index that decides what follows. A take
 * passes on the reader's own error when bytes run out or a word is malformed, and answers
 * RecordRejected when the words are readable but make no acceptable value. What needs a genome's
 * kind to judge waits for the fits overloads at the end.
 */
#include "checkpoint/records.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <variant>

namespace quorlane::checkpoint {

// TAKE(name, expression) binds the result to a name that the next lines dereference untested, so
// it has to leave the enclosing function on failure. Inside a lambda it leaves only the lambda,
// whose error then travels back through take_seq_into.
#define TAKE QUORLANE_TAKE

DecodeStatus take_counts(PayloadReader& in, std::vector<std::uint64_t>& out) {
    return in.take_seq_into(out, [](PayloadReader& r) { return r.take_varint(Width::U64); });
}

// Minimising is saved as 1 and maximising as 0, the same sense in which take_choice turns its
// index into a bool.
void put_objective(PayloadWriter& out, bool minimize) { out.put_variant(minimize ? 1 : 0); }

Decoded<bool> take_objective(PayloadReader& in) { return take_choice(in); }

// Reads a two-way choice saved as a variant index. Unlike take_bool it reads a varint and answers
// an index above 1 with RecordRejected, not InvalidBool.
Decoded<bool> take_choice(PayloadReader& in) {
    TAKE(index, in.take_varint(Width::U32));
    if (*index > 1) return reject();
    return *index == 1;
}

// Fitness.

void Record<Fitness>::put(PayloadWriter& out, const Fitness& value) {
    out.put_f64(value.value);
    out.put_f64(value.violation);
}

// Both numbers are read before either is judged, so the position ends past the record even when a
// NaN value turns the whole into the invalid fitness and the violation is ignored.
Decoded<Fitness> Record<Fitness>::take(PayloadReader& in) {
    TAKE(value, in.take_f64());
    TAKE(violation, in.take_f64());
    if (std::isnan(*value)) return Fitness::invalid();
    if (std::isnan(*violation) || *violation < 0) return reject();
    // Adding 0.0 turns -0.0 into +0.0 and changes no other number, so a zero comes back with one
    // bit pattern. A violation of -0.0 gets this far because it is not below 0.
    return Fitness{*value + 0.0, *violation + 0.0};
}

// The random stream.

void Record<StreamRng>::put(PayloadWriter& out, const StreamRng& rng) {
    const StreamState state = rng.state();
    // The key goes out raw, with no length in front; the take must therefore ask for exactly its
    // 32 bytes. The word position has its own 128-bit varint, since put_varint would cut it to 64
    // bits.
    out.put_bytes(state.key);
    out.put_varint(state.stream);
    out.put_u128(state.word_position);
    out.put_option(state.spare.has_value());
    if (state.spare) out.put_f64(*state.spare);
}

Decoded<StreamRng> Record<StreamRng>::take(PayloadReader& in) {
    StreamState state;
    TAKE(key, in.take_bytes(32));
    std::memcpy(state.key.data(), key->data(), 32);
    TAKE(stream, in.take_varint(Width::U64));
    state.stream = *stream;
    TAKE(position, in.take_u128());
    state.word_position = *position;
    // The spare is part of the state: if it were dropped, a restored stream would no longer match
    // the one that was saved. Its tag is written even when there is no value, to tell the reader
    // whether eight more bytes belong here.
    TAKE(spare, in.take_option());
    if (*spare) {
        TAKE(value, in.take_f64());
        state.spare = *value;
    }
    return StreamRng::from_state(state);
}

// Rate samplers and mutation amounts.

void Record<op::RateSampler>::put(PayloadWriter& out, const op::RateSampler& sampler) {
    using Form = op::RateSampler::Form;
    // The number of the form is the saved index, so reordering Form would change what existing
    // files mean. Only two forms carry data: Threshold adds one word, and Skip adds the same word
    // and then log_q.
    out.put_variant(static_cast<std::uint32_t>(sampler.form()));
    if (sampler.form() == Form::Threshold || sampler.form() == Form::Skip) out.put_varint(sampler.threshold());
    if (sampler.form() == Form::Skip) out.put_f64(sampler.log_q());
}

Decoded<op::RateSampler> Record<op::RateSampler>::take(PayloadReader& in) {
    using Form = op::RateSampler::Form;
    TAKE(index, in.take_variant());
    // Must come before the cast, which would otherwise make a Form that names no enumerator.
    if (*index > 4) return reject();
    const auto form = static_cast<Form>(*index);
    std::uint64_t threshold = 0;
    double log_q = 0;
    if (form == Form::Threshold || form == Form::Skip) {
        TAKE(t, in.take_varint(Width::U64));
        threshold = *t;
    }
    if (form == Form::Skip) {
        // The largest rate in question, 0.4, gives ln(0.6), about -0.51, so the bound of -1 leaves
        // room to spare. The test is written as a negated conjunction because NaN fails both
        // comparisons and is thereby rejected too.
        TAKE(l, in.take_f64());
        log_q = *l;
        // ln(1 - rate) of a rate below 0.4: a gap drawn with any other value is
        // negative, infinite or NaN, and the skip would leave the genes.
        if (!(log_q < 0.0 && log_q > -1.0)) return reject();
    }
    // Forms without data pass the zeros set above, so from_parts gets defined arguments for each
    // form.
    return op::RateSampler::from_parts(form, threshold, log_q);
}

// A rate is followed by its sampler, which opens with an index of its own, so two indices stand in
// a row. A count is a plain varint: 3 is saved as 0x01 0x03, and 300 as 0x01 0xAC 0x02.
void Record<op::MutationAmount>::put(PayloadWriter& out, const op::MutationAmount& amount) {
    if (amount.kind() == op::MutationAmount::Kind::Rate) {
        out.put_variant(0);
        Record<op::RateSampler>::put(out, amount.sampler());
    } else {
        out.put_variant(1);
        out.put_varint(amount.count());
    }
}

Decoded<op::MutationAmount> Record<op::MutationAmount>::take(PayloadReader& in) {
    TAKE(index, in.take_variant());
    if (*index == 0) {
        TAKE(sampler, Record<op::RateSampler>::take(in));
        return op::MutationAmount::rate(*sampler);
    }
    if (*index == 1) {
        TAKE(count, in.take_varint(Width::U64));
        return op::MutationAmount::count(*count);
    }
    return reject();
}

// Permutation operators.

void Record<op::OrderCrossovers>::put(PayloadWriter& out, const op::OrderCrossovers& crossover) {
    // Saved as the number of the kind, which the take casts back after checking that it is at most
    // 4. A new kind has to go at the end and raise that limit.
    out.put_variant(static_cast<std::uint32_t>(crossover.kind()));
}

Decoded<op::OrderCrossovers> Record<op::OrderCrossovers>::take(PayloadReader& in) {
    TAKE(index, in.take_variant());
    if (*index > 4) return reject();
    return op::OrderCrossovers(static_cast<op::OrderCrossovers::Kind>(*index));
}

void Record<op::OrderMutation>::put(PayloadWriter& out, const op::OrderMutation& mutation) {
    // Writes the enumerator's own number, while the take spells out 0 to 3 as literals. Kind must
    // therefore keep swap, inversion, insertion and scramble at those numbers. Only a swap has a
    // count behind its index.
    out.put_variant(static_cast<std::uint32_t>(mutation.kind()));
    if (mutation.kind() == op::OrderMutation::Kind::Swap) out.put_varint(mutation.count());
}

Decoded<op::OrderMutation> Record<op::OrderMutation>::take(PayloadReader& in) {
    TAKE(index, in.take_variant());
    switch (*index) {
    case 0: {
        TAKE(count, in.take_varint(Width::U64));
        return op::OrderMutation::swap(*count);
    }
    case 1: return op::OrderMutation::inversion();
    case 2: return op::OrderMutation::insertion();
    case 3: return op::OrderMutation::scramble();
    default: return reject();
    }
}

// Real and list crossovers. The saved indices are the format's, not the order in
// which the operator's variant declares its alternatives.

namespace {

// The branch is picked at compile time from the alternative's type, so the function serves the
// variants of both crossover records. The assertion in the last branch makes a new alternative
// fail to build until it gets an index, instead of being saved as an arithmetic crossover.
void put_list_alternative(PayloadWriter& out, const auto& op) {
    using T = std::decay_t<decltype(op)>;
    if constexpr (std::is_same_v<T, op::UniformCrossover>) {
        out.put_variant(0);
        out.put_f64(op.rate);
    } else if constexpr (std::is_same_v<T, op::PointCrossover>) {
        out.put_variant(1);
        out.put_varint(op.points);
    } else if constexpr (std::is_same_v<T, op::NoCrossover>) {
        out.put_variant(2);
    } else if constexpr (std::is_same_v<T, op::SimulatedBinaryCrossover>) {
        out.put_variant(3);
        out.put_f64(op.eta);
    } else if constexpr (std::is_same_v<T, op::BlendCrossover>) {
        out.put_variant(4);
        out.put_f64(op.alpha);
    } else {
        static_assert(std::is_same_v<T, op::ArithmeticCrossover>);
        out.put_variant(5);
        // The tag keeps a missing weight apart from a weight of 0: the first is one zero byte, the
        // second a one and eight zero bytes.
        out.put_option(op.weight.has_value());
        if (op.weight) out.put_f64(*op.weight);
    }
}

// Indices 0 to 2, shared by both crossover records; nullopt for another index.
template <class Operator>
Decoded<std::optional<Operator>> take_list_alternative(PayloadReader& in, std::uint32_t index) {
    switch (index) {
    case 0: {
        TAKE(rate, in.take_f64());
        return std::optional<Operator>(op::UniformCrossover{*rate});
    }
    case 1: {
        TAKE(points, in.take_varint(Width::U64));
        return std::optional<Operator>(op::PointCrossover{*points});
    }
    case 2: return std::optional<Operator>(op::NoCrossover{});
    // An empty optional is a success, not an error: nothing past the index has been read, so the
    // caller can go on to its own indices from the same position.
    default: return std::optional<Operator>();
    }
}

}  // namespace

void Record<op::RealCrossover>::put(PayloadWriter& out, const op::RealCrossover& crossover) {
    std::visit([&](const auto& op) { put_list_alternative(out, op); }, crossover.op());
}

Decoded<op::RealCrossover> Record<op::RealCrossover>::take(PayloadReader& in) {
    using Operator = op::RealCrossover::Operator;
    TAKE(index, in.take_variant());
    TAKE(shared, take_list_alternative<Operator>(in, *index));
    // The first star opens the Decoded, the second the optional inside it. Only an index that the
    // shared reader did not know reaches the switch, which is why the cases start at 3.
    if (*shared) return op::RealCrossover(**shared);
    switch (*index) {
    case 3: {
        TAKE(eta, in.take_f64());
        return op::RealCrossover(op::SimulatedBinaryCrossover{*eta});
    }
    case 4: {
        TAKE(alpha, in.take_f64());
        return op::RealCrossover(op::BlendCrossover{*alpha});
    }
    case 5: {
        TAKE(present, in.take_option());
        std::optional<double> weight;
        if (*present) {
            TAKE(w, in.take_f64());
            weight = *w;
        }
        return op::RealCrossover(op::ArithmeticCrossover{weight});
    }
    default: return reject();
    }
}

void Record<op::ListCrossover>::put(PayloadWriter& out, const op::ListCrossover& crossover) {
    std::visit([&](const auto& op) { put_list_alternative(out, op); }, crossover.op());
}

Decoded<op::ListCrossover> Record<op::ListCrossover>::take(PayloadReader& in) {
    TAKE(index, in.take_variant());
    TAKE(shared, take_list_alternative<op::ListCrossover::Operator>(in, *index));
    // Indices 3 to 5 are valid for a real crossover but have no meaning for a list, so they are
    // rejected here along with unknown ones.
    if (!*shared) return reject();
    return op::ListCrossover(**shared);
}

// Mutations.

void Record<op::RealMutation>::put(PayloadWriter& out, const op::RealMutation& mutation) {
    std::visit(
        [&](const auto& op) {
            using T = std::decay_t<decltype(op)>;
            // Each alternative writes its index and then its amount, and the last two add one
            // number. The take relies on this common order: it reads the amount once for all three
            // and stops before the number for a uniform mutation.
            if constexpr (std::is_same_v<T, op::UniformMutation>) {
                out.put_variant(0);
                Record<op::MutationAmount>::put(out, op.amount());
            } else if constexpr (std::is_same_v<T, op::GaussianMutation>) {
                out.put_variant(1);
                Record<op::MutationAmount>::put(out, op.amount());
                out.put_f64(op.sigma());
            } else {
                out.put_variant(2);
                Record<op::MutationAmount>::put(out, op.amount());
                out.put_f64(op.eta());
            }
        },
        mutation.op());
}

Decoded<op::RealMutation> Record<op::RealMutation>::take(PayloadReader& in) {
    TAKE(index, in.take_variant());
    // Checked before the amount is read, so an unknown index is reported as a rejected record and
    // not as whatever error its following bytes would cause.
    if (*index > 2) return reject();
    TAKE(amount, Record<op::MutationAmount>::take(in));
    if (*index == 0) return op::RealMutation(op::UniformMutation(*amount));
    TAKE(number, in.take_f64());
    if (*index == 1) return op::RealMutation(op::GaussianMutation(*amount, *number));
    return op::RealMutation(op::PolynomialMutation(*amount, *number));
}

// This record and the next have a single form and so no index in front. A uniform mutation that
// changes 3 genes is 0x01 0x03 here but 0x00 0x01 0x03 inside a RealMutation, so the two layouts
// cannot be swapped.
void Record<op::BitFlip>::put(PayloadWriter& out, const op::BitFlip& mutation) {
    Record<op::MutationAmount>::put(out, mutation.amount());
}

Decoded<op::BitFlip> Record<op::BitFlip>::take(PayloadReader& in) {
    TAKE(amount, Record<op::MutationAmount>::take(in));
    return op::BitFlip(*amount);
}

void Record<op::UniformMutation>::put(PayloadWriter& out, const op::UniformMutation& mutation) {
    Record<op::MutationAmount>::put(out, mutation.amount());
}

Decoded<op::UniformMutation> Record<op::UniformMutation>::take(PayloadReader& in) {
    TAKE(amount, Record<op::MutationAmount>::take(in));
    return op::UniformMutation(*amount);
}

// Only the learning rate is optional. The smallest step follows in either case, so the record is 9
// bytes long without a rate and 17 with one.
void Record<op::SelfAdaptiveMutation>::put(PayloadWriter& out, const op::SelfAdaptiveMutation& mutation) {
    out.put_option(mutation.learning_rate().has_value());
    if (mutation.learning_rate()) out.put_f64(*mutation.learning_rate());
    out.put_f64(mutation.min_step());
}

Decoded<op::SelfAdaptiveMutation> Record<op::SelfAdaptiveMutation>::take(PayloadReader& in) {
    TAKE(present, in.take_option());
    std::optional<double> rate;
    if (*present) {
        TAKE(r, in.take_f64());
        rate = *r;
    }
    TAKE(min_step, in.take_f64());
    return op::SelfAdaptiveMutation(rate, *min_step);
}

// Parent selection.

void Record<op::AnySelect>::put(PayloadWriter& out, const op::AnySelect& select) {
    std::visit(
        [&](const auto& s) {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, op::Tournament>) {
                out.put_variant(0);
                out.put_varint(s.size);
            } else if constexpr (std::is_same_v<T, op::Rank>) {
                out.put_variant(1);
                out.put_f64(s.pressure);
            } else if constexpr (std::is_same_v<T, op::Roulette>) {
                out.put_variant(2);
            } else if constexpr (std::is_same_v<T, op::StochasticUniversalSampling>) {
                out.put_variant(3);
            } else if constexpr (std::is_same_v<T, op::Truncation>) {
                out.put_variant(4);
                out.put_f64(s.fraction);
            } else if constexpr (std::is_same_v<T, op::Random>) {
                out.put_variant(5);
            } else if constexpr (std::is_same_v<T, op::LexicographicTournament>) {
                out.put_variant(6);
                out.put_varint(s.size);
                out.put_option(s.bucket_ratio.has_value());
                if (s.bucket_ratio) out.put_f64(*s.bucket_ratio);
            } else if constexpr (std::is_same_v<T, op::DoubleTournament>) {
                out.put_variant(7);
                out.put_varint(s.fitness_size);
                out.put_f64(s.parsimony);
                out.put_bool(s.size_first);
            } else {
                static_assert(std::is_same_v<T, op::Tarpeian>);
                out.put_variant(8);
                // The inner scheme is written as a complete record, index included, between the
                // outer index and the rate. The pointer is followed without a test, so a Tarpeian
                // must hold a scheme when it is saved.
                Record<op::AnySelect>::put(out, *s.select);
                out.put_f64(s.rate);
            }
        },
        select.scheme());
}

namespace {

// One scheme; `nested` marks the inner scheme of a Tarpeian, which may not be one
// itself, so that no nesting is read at all.
Decoded<op::AnySelect> take_select(PayloadReader& in, bool nested) {
    // Counts the alternatives only: it stops the build when a scheme is added or removed, but not
    // when two change places. That is harmless, since both directions name the types and never use
    // the variant's own index.
    static_assert(std::variant_size_v<op::AnySelect::Scheme> == 9, "the saved indices name nine schemes");
    TAKE(index, in.take_variant());
    switch (*index) {
    case 0: {
        TAKE(size, in.take_varint(Width::U64));
        return op::AnySelect(op::Tournament{*size});
    }
    case 1: {
        TAKE(pressure, in.take_f64());
        return op::AnySelect(op::Rank{*pressure});
    }
    case 2: return op::AnySelect(op::Roulette{});
    case 3: return op::AnySelect(op::StochasticUniversalSampling{});
    case 4: {
        TAKE(fraction, in.take_f64());
        return op::AnySelect(op::Truncation{*fraction});
    }
    case 5: return op::AnySelect(op::Random{});
    case 6: {
        TAKE(size, in.take_varint(Width::U64));
        TAKE(present, in.take_option());
        std::optional<double> ratio;
        if (*present) {
            TAKE(r, in.take_f64());
            ratio = *r;
        }
        return op::AnySelect(op::LexicographicTournament{*size, ratio});
    }
    case 7: {
        TAKE(size, in.take_varint(Width::U64));
        TAKE(parsimony, in.take_f64());
        TAKE(size_first, in.take_bool());
        return op::AnySelect(op::DoubleTournament{*size, *parsimony, *size_first});
    }
    case 8: {
        // Refused before any of the inner scheme is read, so the recursion goes one level deep at
        // most, however many 8s the payload strings together.
        if (nested) return reject();
        TAKE(inner, take_select(in, true));
        TAKE(rate, in.take_f64());
        return op::AnySelect(op::Tarpeian{std::make_shared<const op::AnySelect>(std::move(*inner)), *rate});
    }
    default: return reject();
    }
}

}  // namespace

Decoded<op::AnySelect> Record<op::AnySelect>::take(PayloadReader& in) { return take_select(in, false); }

// Copies a scheme's parameters into the one flat settings struct. Fields that the scheme does not
// have keep their defaults, and schemes without parameters match no branch and set only the kind.
// A Tarpeian gets the settings of its inner scheme by recursion.
op::SelectSettings select_settings(const op::AnySelect& select) {
    op::SelectSettings s;
    s.kind = select.kind();
    std::visit(
        [&](const auto& scheme) {
            using T = std::decay_t<decltype(scheme)>;
            if constexpr (std::is_same_v<T, op::Tournament>) {
                s.size = scheme.size;
            } else if constexpr (std::is_same_v<T, op::Rank>) {
                s.pressure = scheme.pressure;
            } else if constexpr (std::is_same_v<T, op::Truncation>) {
                s.fraction = scheme.fraction;
            } else if constexpr (std::is_same_v<T, op::LexicographicTournament>) {
                s.size = scheme.size;
                s.bucket_ratio = scheme.bucket_ratio;
            } else if constexpr (std::is_same_v<T, op::DoubleTournament>) {
                s.fitness_size = scheme.fitness_size;
                s.parsimony = scheme.parsimony;
                s.size_first = scheme.size_first;
            } else if constexpr (std::is_same_v<T, op::Tarpeian>) {
                if (scheme.select) s.select = std::make_shared<const op::SelectSettings>(select_settings(*scheme.select));
                s.rate = scheme.rate;
            }
        },
        select.scheme());
    return s;
}

// Genome kinds, rebuilt through their validating constructors.

void Record<Permutation>::put(PayloadWriter& out, const Permutation& kind) { out.put_varint(kind.len()); }

// Only the length is stored, and create decides whether it is allowed. Its own error is dropped,
// so the caller sees RecordRejected; the binary kind below works the same way.
Decoded<Permutation> Record<Permutation>::take(PayloadReader& in) {
    TAKE(len, in.take_varint(Width::U64));
    auto kind = Permutation::create(*len);
    if (!kind) return reject();
    return std::move(*kind);
}

void Record<Binary>::put(PayloadWriter& out, const Binary& kind) { out.put_varint(kind.len()); }

Decoded<Binary> Record<Binary>::take(PayloadReader& in) {
    TAKE(len, in.take_varint(Width::U64));
    auto kind = Binary::create(*len);
    if (!kind) return reject();
    return std::move(*kind);
}

namespace {

// Shared by the plain and the adaptive real kind: a count, then low and high for each gene. Three
// genes take 1 + 3 * 16 = 49 bytes.
void put_bounds(PayloadWriter& out, const Bounds& bounds) {
    out.put_seq(bounds.size());
    for (const Bound& b : bounds) {
        out.put_f64(b.low);
        out.put_f64(b.high);
    }
}

Decoded<Real> take_real(PayloadReader& in) {
    Bounds bounds;
    // The result type is spelled out because the body returns both an error and a Bound, from
    // which no single type could be deduced.
    auto read = in.take_seq_into(bounds, [](PayloadReader& r) -> Decoded<Bound> {
        TAKE(low, r.take_f64());
        TAKE(high, r.take_f64());
        return Bound{*low, *high};
    });
    // A failed read keeps its own error, while bounds that create refuses become RecordRejected.
    if (!read) return reject(read.error());
    auto kind = Real::create(bounds);
    if (!kind) return reject();
    return std::move(*kind);
}

}  // namespace

void Record<Real>::put(PayloadWriter& out, const Real& kind) { put_bounds(out, kind.bounds()); }

Decoded<Real> Record<Real>::take(PayloadReader& in) { return take_real(in); }

void Record<Integer>::put(PayloadWriter& out, const Integer& kind) {
    out.put_seq(kind.bounds().size());
    for (const IntegerBound& b : kind.bounds()) {
        // Zigzag keeps small negative bounds short: -5 and 5 are saved as the single bytes 9 and
        // 10, where a plain varint of -5 would need ten bytes.
        out.put_zigzag(b.low);
        out.put_zigzag(b.high);
    }
}

Decoded<Integer> Record<Integer>::take(PayloadReader& in) {
    std::vector<IntegerBound> bounds;
    auto read = in.take_seq_into(bounds, [](PayloadReader& r) -> Decoded<IntegerBound> {
        TAKE(low, r.take_zigzag());
        TAKE(high, r.take_zigzag());
        return IntegerBound{*low, *high};
    });
    if (!read) return reject(read.error());
    auto kind = Integer::create(bounds);
    if (!kind) return reject();
    return std::move(*kind);
}

void Record<AdaptiveReal>::put(PayloadWriter& out, const AdaptiveReal& kind) {
    put_bounds(out, kind.real().bounds());
    out.put_f64(kind.initial_step());
}

// The bounds come first and must already form a valid real kind; the step is then judged by
// AdaptiveReal::create together with that kind.
Decoded<AdaptiveReal> Record<AdaptiveReal>::take(PayloadReader& in) {
    TAKE(real, take_real(in));
    TAKE(step, in.take_f64());
    auto kind = AdaptiveReal::create(std::move(*real), *step);
    if (!kind) return reject();
    return std::move(*kind);
}

// Genome values.

void Record<Permutation::Genome>::put(PayloadWriter& out, const Permutation::Genome& genome) {
    put_counts(out, genome);
}

Decoded<Permutation::Genome> Record<Permutation::Genome>::take(PayloadReader& in) {
    Permutation::Genome genes;
    if (auto read = take_counts(in, genes); !read) return reject(read.error());
    // With n genes that are all below n and all different, each number from 0 to n - 1 occurs
    // exactly once. Of three genes, 2 0 1 passes, 0 0 1 fails at the second 0, and 0 1 3 fails at
    // the 3. The range test has to come first, as it guards the index into seen. An empty list
    // passes.
    std::vector<bool> seen(genes.size(), false);
    for (std::uint64_t gene : genes) {
        if (gene >= genes.size() || seen[gene]) return reject();
        seen[gene] = true;
    }
    return genes;
}

void Record<Real::Genome>::put(PayloadWriter& out, const Real::Genome& genome) {
    out.put_f64_seq(genome);
}

Decoded<Real::Genome> Record<Real::Genome>::take(PayloadReader& in) { return in.take_f64_seq(); }

void Record<Binary::Genome>::put(PayloadWriter& out, const Binary::Genome& genome) {
    // The words carry their own count, and the length in bits follows them. The take needs both
    // before check_words can compare one with the other.
    put_counts(out, genome.words);
    out.put_varint(genome.len);
}

Decoded<Binary::Genome> Record<Binary::Genome>::take(PayloadReader& in) {
    Binary::Genome genome;
    if (auto read = take_counts(in, genome.words); !read) return reject(read.error());
    TAKE(len, in.take_varint(Width::U64));
    genome.len = *len;
    if (!Binary::check_words(genome)) return reject();
    return genome;
}

void Record<Integer::Genome>::put(PayloadWriter& out, const Integer::Genome& genome) {
    out.put_seq(genome.size());
    for (std::int64_t x : genome) out.put_zigzag(x);
}

// Any 64-bit values are accepted at this point, since the bounds belong to the kind; the integer
// overload of fits hands them to the kind's own check.
Decoded<Integer::Genome> Record<Integer::Genome>::take(PayloadReader& in) {
    Integer::Genome genes;
    auto read = in.take_seq_into(genes, [](PayloadReader& r) { return r.take_zigzag(); });
    if (!read) return reject(read.error());
    return genes;
}

void Record<AdaptiveReal::Genome>::put(PayloadWriter& out, const AdaptiveReal::Genome& genome) {
    Record<Real::Genome>::put(out, genome.genes);
    out.put_f64(genome.step);
}

// Lays out the genes exactly as a real genome and adds the step at the end, so the gene count
// alone tells where the step begins.
Decoded<AdaptiveReal::Genome> Record<AdaptiveReal::Genome>::take(PayloadReader& in) {
    TAKE(genes, in.take_f64_seq());
    TAKE(step, in.take_f64());
    return AdaptiveReal::Genome{std::move(*genes), *step};
}

// Genomes against their kind.

bool fits(const Permutation& kind, const Permutation::Genome& genome) { return genome.size() == kind.len(); }
// Compares the length only, as the permutation overload does, whose genes were already checked on
// reading. Binary and integer genomes go through the kind's full check instead, and the adaptive
// overload looks at the genes and not at the step.
bool fits(const Real& kind, const Real::Genome& genome) { return genome.size() == kind.len(); }
bool fits(const Binary& kind, const Binary::Genome& genome) { return static_cast<bool>(kind.check_genome(genome)); }
bool fits(const Integer& kind, const Integer::Genome& genome) { return static_cast<bool>(kind.check(genome)); }
bool fits(const AdaptiveReal& kind, const AdaptiveReal::Genome& genome) { return genome.genes.size() == kind.len(); }

// True for an empty list whatever the size; with a size of 0, a single index is enough to fail.
// Repeated indices pass, so a caller that needs them distinct must check that itself.
bool all_below(std::span<const std::uint64_t> indices, std::size_t size) {
    for (std::uint64_t i : indices)
        if (i >= size) return false;
    return true;
}

}  // namespace quorlane::checkpoint
