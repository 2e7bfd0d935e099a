/*
 * Pins the byte encoding of the records that checkpoint payloads share, and the refusal each
 * malformed one gets. A probe decodes bytes with a PayloadReader and writes the value back with a
 * PayloadWriter, so one table row tests both directions. The tests after the table cover what
 * fixed rows don't: a mutation rate whose plan is computed on creation, the exact bits of an
 * invalid fitness, and random streams that must continue after a reload as if they had not been
 * saved.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "checkpoint/records.hpp"
#include "payload_bytes.hpp"
#include "record_probe.hpp"
#include "operator/crossover.hpp"

namespace quorlane::checkpoint::records_test {
namespace {

using E = PayloadError;
using B = std::vector<std::uint8_t>;

using record_probe::Outcome;
using record_probe::Probe;
using record_probe::probe;

// The objective is read and written by free functions rather than a Record, so it needs its own
// probe. It doesn't check that the input is used up; in a row without a canonical form, leftover
// bytes show as a difference between the input and what is written back.
const Probe objective = [](const B& bytes) {
    PayloadReader in(bytes);
    auto value = take_objective(in);
    // The refusal is returned before any writing, because there is no value to encode; the empty
    // bytes beside it are not compared.
    if (!value) return Outcome{value.error(), {}};
    PayloadWriter out;
    put_objective(out, *value);
    return Outcome{std::nullopt, out.bytes()};
};

// A variable template, so a row can name optional_of<T> directly as its probe. In the rows below
// tag 00 means absent and 02 is refused as InvalidOptionTag, before anything of T is read.
template <class T>
const Probe optional_of = [](const B& bytes) {
    PayloadReader in(bytes);
    auto value = take_option<T>(in);
    if (!value) return Outcome{value.error(), {}};
    PayloadWriter out;
    put_option(out, *value);
    return Outcome{std::nullopt, out.bytes()};
};

using RealMember = Individual<Real::Genome>;

// Every byte example of the shared records for list genomes: what decodes (and
// encodes back to the same bytes, or to `canonical` where reading normalises), and
// each refusal with its kind.
TEST(SharedRecords, ByteTable) {
    // Fills the 32-byte key that opens a stream record. The stream number, the position and the
    // spare's tag follow it, so a 31-byte input runs out inside the key.
    const B key(32, 0);
    // Counts are varints, 7 bits per byte with the low bits first: 80 80 80 08 is 8 · 2^21 = 2^24,
    // the largest gene count accepted. Signed integers are zigzagged, so 0A is 5, 08 is 4 and 01
    // is -1. A binary genome is a word count, the words, then the bit length: 65 bits (41) need 2
    // words, and the second may use its lowest bit alone, so 01 passes and 02 is refused. The 0.75
    // rate holds 2^63 + 2^62, three quarters of 2^64. Bounds of -1e308 and 1e308 are finite, but
    // their difference isn't.
    const record_probe::ByteRow rows[] = {
        // evaluations
        {"fitness NaN with a negative violation is the invalid one", probe<Fitness>(),
         cat({f64(std::nan("")), f64(-3.0)}), std::nullopt, cat({f64(std::nan("")), f64(0.0)})},
        {"fitness with a negative violation", probe<Fitness>(), cat({f64(1.0), f64(-3.0)}), E::RecordRejected},
        {"fitness with a NaN violation", probe<Fitness>(), cat({f64(1.0), f64(std::nan(""))}), E::RecordRejected},
        {"negative zero violation becomes positive", probe<Fitness>(), cat({f64(1.0), f64(-0.0)}), std::nullopt,
         cat({f64(1.0), f64(0.0)})},
        {"negative zero value becomes positive", probe<Fitness>(), cat({f64(-0.0), f64(0.0)}), std::nullopt,
         cat({f64(0.0), f64(0.0)})},
        {"infinities pass", probe<Fitness>(), cat({f64(HUGE_VAL), f64(HUGE_VAL)}), std::nullopt},
        {"fitness cut short", probe<Fitness>(), f64(1.0), E::EndOfPayload},
        // individuals
        {"unevaluated real member of 2 genes", probe<RealMember>(), cat({{0x02}, f64(0.25), f64(-1.5), {0x00, 0x00}}),
         std::nullopt},
        {"largest age", probe<RealMember>(), {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, std::nullopt},
        {"age of six bytes", probe<RealMember>(), {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x10}, E::UnterminatedVarint},
        {"fitness tag 02", probe<RealMember>(), {0x00, 0x02, 0x00}, E::InvalidOptionTag},
        {"absent best", optional_of<RealMember>, {0x00}, std::nullopt},
        {"best tag 02", optional_of<RealMember>, {0x02}, E::InvalidOptionTag},
        // the objective
        {"minimize", objective, {0x01}, std::nullopt},
        {"objective 02", objective, {0x02}, E::RecordRejected},
        {"an over-long 0 is maximize", objective, {0x80, 0x00}, std::nullopt, B{0x00}},
        // genome kinds
        {"permutation of 0 genes", probe<Permutation>(), {0x00}, E::RecordRejected},
        {"permutation of 1 gene", probe<Permutation>(), {0x01}, std::nullopt},
        {"permutation of 2^24 genes", probe<Permutation>(), {0x80, 0x80, 0x80, 0x08}, std::nullopt},
        {"permutation of 2^24 + 1 genes", probe<Permutation>(), {0x81, 0x80, 0x80, 0x08}, E::RecordRejected},
        {"binary of 0 bits", probe<Binary>(), {0x00}, E::RecordRejected},
        {"binary of 2^24 bits", probe<Binary>(), {0x80, 0x80, 0x80, 0x08}, std::nullopt},
        {"binary of 2^24 + 1 bits", probe<Binary>(), {0x81, 0x80, 0x80, 0x08}, E::RecordRejected},
        {"a fixed real gene", probe<Real>(), cat({{0x01}, f64(0.0), f64(0.0)}), std::nullopt},
        {"an empty real range", probe<Real>(), cat({{0x01}, f64(1.0), f64(0.0)}), E::RecordRejected},
        {"a NaN bound", probe<Real>(), cat({{0x01}, f64(std::nan("")), f64(1.0)}), E::RecordRejected},
        {"an infinite range", probe<Real>(), cat({{0x01}, f64(0.0), f64(HUGE_VAL)}), E::RecordRejected},
        {"a range whose width overflows", probe<Real>(), cat({{0x01}, f64(-1e308), f64(1e308)}), E::RecordRejected},
        {"no real gene", probe<Real>(), {0x00}, E::RecordRejected},
        {"integer bounds 5..=5", probe<Integer>(), {0x01, 0x0A, 0x0A}, std::nullopt},
        {"integer bounds -1..=1", probe<Integer>(), {0x01, 0x01, 0x02}, std::nullopt},
        {"integer bounds 5..=4", probe<Integer>(), {0x01, 0x0A, 0x08}, E::RecordRejected},
        {"adaptive step 0.5", probe<AdaptiveReal>(), cat({{0x01}, f64(0.0), f64(1.0), f64(0.5)}), std::nullopt},
        {"adaptive step 0", probe<AdaptiveReal>(), cat({{0x01}, f64(0.0), f64(1.0), f64(0.0)}), E::RecordRejected},
        {"adaptive step -1", probe<AdaptiveReal>(), cat({{0x01}, f64(0.0), f64(1.0), f64(-1.0)}), E::RecordRejected},
        {"adaptive step NaN", probe<AdaptiveReal>(), cat({{0x01}, f64(0.0), f64(1.0), f64(std::nan(""))}),
         E::RecordRejected},
        // genome values
        {"permutation 1, 0", probe<Permutation::Genome>(), {0x02, 0x01, 0x00}, std::nullopt},
        {"permutation 1, 1", probe<Permutation::Genome>(), {0x02, 0x01, 0x01}, E::RecordRejected},
        {"permutation 0, 2", probe<Permutation::Genome>(), {0x02, 0x00, 0x02}, E::RecordRejected},
        {"empty permutation", probe<Permutation::Genome>(), {0x00}, std::nullopt},
        {"65 bits in 2 words", probe<Binary::Genome>(), {0x02, 0x05, 0x01, 0x41}, std::nullopt},
        {"65 bits in 1 word", probe<Binary::Genome>(), {0x01, 0x05, 0x41}, E::RecordRejected},
        {"65 bits with a stray bit", probe<Binary::Genome>(), {0x02, 0x05, 0x02, 0x41}, E::RecordRejected},
        {"64 bits, any word", probe<Binary::Genome>(),
         {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x40}, std::nullopt},
        {"no words for 0 bits", probe<Binary::Genome>(), {0x00, 0x00}, std::nullopt},
        {"one word for 0 bits", probe<Binary::Genome>(), {0x01, 0x00, 0x00}, E::RecordRejected},
        // a length near 2^64 must not wrap the word count
        {"2^64 - 1 bits in no words", probe<Binary::Genome>(),
         {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}, E::RecordRejected},
        {"integer genes -1, 2", probe<Integer::Genome>(), {0x02, 0x01, 0x04}, std::nullopt},
        {"adaptive genome", probe<AdaptiveReal::Genome>(), cat({{0x01}, f64(0.5), f64(0.1)}), std::nullopt},
        // rate samplers and amounts
        {"rate 0.5", probe<op::RateSampler>(), {0x02}, std::nullopt},
        {"rate 1", probe<op::RateSampler>(), {0x01}, std::nullopt},
        {"rate 0", probe<op::RateSampler>(), {0x00}, std::nullopt},
        {"rate 0.75", probe<op::RateSampler>(), {0x03, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0xC0, 0x01},
         std::nullopt},
        {"sampler index 05", probe<op::RateSampler>(), {0x05}, E::RecordRejected},
        // a skip plan's ln(1 - rate): a rate below 0.4 gives -0.51 < ln(1 - rate) < 0; any
        // other value draws gaps that are negative, infinite or NaN
        {"skip, rate 0.1", probe<op::RateSampler>(), cat({{0x04, 0x01}, f64(-0.10536051565782630)}), std::nullopt},
        {"skip, rate 1e-300", probe<op::RateSampler>(), cat({{0x04, 0x01}, f64(-1e-300)}), std::nullopt},
        {"skip, ln 0", probe<op::RateSampler>(), cat({{0x04, 0x01}, f64(0.0)}), E::RecordRejected},
        {"skip, ln -0", probe<op::RateSampler>(), cat({{0x04, 0x01}, f64(-0.0)}), E::RecordRejected},
        {"skip, ln 0.5", probe<op::RateSampler>(), cat({{0x04, 0x01}, f64(0.5)}), E::RecordRejected},
        {"skip, ln -1e304", probe<op::RateSampler>(), cat({{0x04, 0x01}, f64(-1e304)}), E::RecordRejected},
        {"skip, ln -inf", probe<op::RateSampler>(), cat({{0x04, 0x01}, f64(-HUGE_VAL)}), E::RecordRejected},
        {"skip, ln NaN", probe<op::RateSampler>(), cat({{0x04, 0x01}, f64(std::nan(""))}), E::RecordRejected},
        {"count 3", probe<op::MutationAmount>(), {0x01, 0x03}, std::nullopt},
        {"rate 0.5 per gene", probe<op::MutationAmount>(), {0x00, 0x02}, std::nullopt},
        {"amount index 02", probe<op::MutationAmount>(), {0x02}, E::RecordRejected},
        // operators
        {"uniform crossover", probe<op::RealCrossover>(), cat({{0x00}, f64(0.5)}), std::nullopt},
        {"arithmetic crossover", probe<op::RealCrossover>(), {0x05, 0x00}, std::nullopt},
        {"no crossover", probe<op::RealCrossover>(), {0x02}, std::nullopt},
        {"simulated binary crossover", probe<op::RealCrossover>(), cat({{0x03}, f64(15.0)}), std::nullopt},
        {"arithmetic weight tag 02", probe<op::RealCrossover>(), {0x05, 0x02}, E::InvalidOptionTag},
        {"real crossover 06", probe<op::RealCrossover>(), {0x06}, E::RecordRejected},
        {"list crossover points", probe<op::ListCrossover>(), {0x01, 0x02}, std::nullopt},
        {"list crossover 03", probe<op::ListCrossover>(), {0x03}, E::RecordRejected},
        {"gaussian, count 2, sigma 0.1", probe<op::RealMutation>(), cat({{0x01, 0x01, 0x02}, f64(0.1)}), std::nullopt},
        {"uniform mutation", probe<op::RealMutation>(), {0x00, 0x00, 0x01}, std::nullopt},
        {"real mutation 03", probe<op::RealMutation>(), {0x03}, E::RecordRejected},
        {"bit flip", probe<op::BitFlip>(), {0x01, 0x01}, std::nullopt},
        {"integer uniform mutation", probe<op::UniformMutation>(), {0x00, 0x02}, std::nullopt},
        {"self-adaptive without rate", probe<op::SelfAdaptiveMutation>(), cat({{0x00}, f64(1e-12)}), std::nullopt},
        {"self-adaptive with rate", probe<op::SelfAdaptiveMutation>(), cat({{0x01}, f64(0.3), f64(1e-12)}),
         std::nullopt},
        {"order crossover 04", probe<op::OrderCrossovers>(), {0x04}, std::nullopt},
        {"order crossover 05", probe<op::OrderCrossovers>(), {0x05}, E::RecordRejected},
        {"swap 3", probe<op::OrderMutation>(), {0x00, 0x03}, std::nullopt},
        {"scramble", probe<op::OrderMutation>(), {0x03}, std::nullopt},
        {"order mutation 04", probe<op::OrderMutation>(), {0x04}, E::RecordRejected},
        // selection
        {"tarpeian over a tournament of 3", probe<op::AnySelect>(), cat({{0x08, 0x00, 0x03}, f64(0.25)}),
         std::nullopt},
        {"tarpeian in a tarpeian", probe<op::AnySelect>(), {0x08, 0x08, 0x00, 0x03}, E::RecordRejected},
        {"double tournament size_first 02", probe<op::AnySelect>(), cat({{0x07, 0x02}, f64(1.4), {0x02}}),
         E::InvalidBool},
        {"double tournament", probe<op::AnySelect>(), cat({{0x07, 0x02}, f64(1.4), {0x01}}), std::nullopt},
        {"lexicographic bucket tag 02", probe<op::AnySelect>(), {0x06, 0x02, 0x02}, E::InvalidOptionTag},
        {"lexicographic with a bucket", probe<op::AnySelect>(), cat({{0x06, 0x02, 0x01}, f64(0.5)}), std::nullopt},
        {"rank", probe<op::AnySelect>(), cat({{0x01}, f64(1.5)}), std::nullopt},
        {"truncation", probe<op::AnySelect>(), cat({{0x04}, f64(0.5)}), std::nullopt},
        {"roulette, universal sampling, random", probe<op::AnySelect>(), {0x02}, std::nullopt},
        {"selection 09", probe<op::AnySelect>(), {0x09}, E::RecordRejected},
        // the stream
        {"stream spare tag 02", probe<StreamRng>(), cat({key, {0x00, 0x00, 0x02}}), E::InvalidOptionTag},
        {"stream key of 31 bytes", probe<StreamRng>(), B(31, 0), E::EndOfPayload},
        {"stream with a spare", probe<StreamRng>(), cat({key, {0x05, 0x11, 0x01}, f64(-0.5)}),
         std::nullopt},
    };
    // Values are compared as encoded bytes, not as doubles. That lets a NaN match itself and tells
    // -0.0 from 0.0, which the normalising rows rely on.
    record_probe::check_byte_rows(rows);
}

// The table feeds in finished plans; this starts from a rate and checks the plan that create()
// works out, as put() writes it.
TEST(SharedRecords, PreparedRatesEncodeTheirPlan) {
    // 0.1 · 2^64 truncated, then ln(0.9).
    PayloadWriter out;
    Record<op::RateSampler>::put(out, op::RateSampler::create(0.1));
    // Tag 04, then a nine-byte varint. The double nearest 0.1 times 2^64 is 0x1999999999999A00;
    // its lowest 7 bits are 0, which gives 80, and the next 7 are 0x34, which gives B4 with the
    // continuation bit.
    const B prefix = {0x04, 0x80, 0xB4, 0xE6, 0xCC, 0x99, 0xB3, 0xE6, 0xCC, 0x19};
    // Must stop the test on a wrong size: the comparison and the copy below read 10 and then 8
    // bytes without a check of their own.
    ASSERT_EQ(out.bytes().size(), prefix.size() + 8);
    EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), out.bytes().begin()));
    double log_q = 0;
    // The double starts at byte 10, which needn't be aligned for it, so the bytes are copied out
    // rather than read through a cast pointer.
    std::memcpy(&log_q, out.bytes().data() + prefix.size(), 8);
    // The last bits of a logarithm can differ between math libraries. Doubles near 0.105 lie about
    // 1.4e-17 apart, so the tolerance allows some seven steps.
    EXPECT_NEAR(log_q, -0.10536051565782630, 1e-16);
    // Rates that can't mutate anything share the one-byte form of rate 0. NaN belongs here because
    // it fails every ordered comparison, so a plain test for rate <= 0 would let it through.
    for (double nan_or_less : {std::nan(""), 0.0, -1.0}) {
        PayloadWriter never;
        Record<op::RateSampler>::put(never, op::RateSampler::create(nan_or_less));
        EXPECT_EQ(never.bytes(), B{0x00});
    }
}

TEST(SharedRecords, InvalidFitnessIsTheCanonicalNan) {
    // A NaN with stray low bits and the top fraction bit clear. Keeping it as read would let two
    // invalid fitness values differ in their bytes.
    const double odd_nan = std::bit_cast<double>(std::uint64_t{0x7FF4000000000123});
    // The violation is a valid 2.0 here, so its return as 0 comes from the NaN value and not from
    // a bad violation.
    const B bytes = cat({f64(odd_nan), f64(2.0)});
    PayloadReader in(bytes);
    auto got = Record<Fitness>::take(in);
    ASSERT_TRUE(got);
    // Compared as bits, since NaN doesn't equal itself and a plain comparison of the doubles would
    // fail even for the right result.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got->value), std::uint64_t{0x7FF8000000000000});
    EXPECT_EQ(got->violation, 0.0);
}

// A stream saved anywhere, and with a normal spare pending, draws on after reading
// what an unsaved copy draws.
TEST(SharedRecords, StreamsDrawOnAsIfNeverSaved) {
    // Each count is run with and without a spare, because the position and the spare are separate
    // parts of the record and either could be lost alone.
    for (int drawn : {0, 1, 15, 16, 64, 65}) {
        for (bool spare : {false, true}) {
            StreamRng rng = StreamRng::seed_from_u64(42);
            for (int i = 0; i < drawn; ++i) rng.next_u32();
            // One normal draw leaves a second value pending. It also moves the position, so the
            // spare has to be saved beside the position reached, not in place of it.
            if (spare) rng.standard_normal();
            PayloadWriter out;
            Record<StreamRng>::put(out, rng);
            // Saves the same stream a second time. If put() drew from the stream or used up its
            // spare, the two encodings would differ, and a run that saves checkpoints would part
            // from one that doesn't.
            PayloadWriter again;
            Record<StreamRng>::put(again, rng);
            EXPECT_EQ(out.bytes(), again.bytes()) << "saving moves the stream";
            PayloadReader in(out.bytes());
            auto restored = Record<StreamRng>::take(in);
            ASSERT_TRUE(restored);
            // 32 bytes of key and one byte each for stream number, position and spare tag make 35;
            // a pending spare adds its 8-byte double.
            EXPECT_EQ(out.bytes().size(), spare ? 43u : 35u);
            for (int i = 0; i < 40; ++i) {
                // The normal comes first on purpose: with a spare pending, the first round must
                // return it, so a lost spare shows at once. Equality is exact, as a resumed run
                // has to repeat the same values and not just close ones.
                EXPECT_EQ(restored->standard_normal(), rng.standard_normal()) << drawn << " " << spare;
                // Mixing in raw draws checks the position between normals as well, so a stream
                // that is off by one word can't go unnoticed.
                EXPECT_EQ(restored->next_u32(), rng.next_u32()) << drawn << " " << spare;
            }
        }
    }
    // A fresh stream: its key, stream 0, position 0, no spare.
    PayloadWriter fresh;
    Record<StreamRng>::put(fresh, StreamRng::seed_from_u64(7));
    // Guards the step back of three bytes below, which needs at least that many.
    ASSERT_EQ(fresh.bytes().size(), 35u);
    // Only the tail is compared: stream number, position and spare tag, all zero before the first
    // draw. The key ahead of them depends on the seed.
    EXPECT_EQ(B(fresh.bytes().end() - 3, fresh.bytes().end()), (B{0x00, 0x00, 0x00}));
}

}  // namespace
}  // namespace quorlane::checkpoint
