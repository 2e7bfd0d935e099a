/*
 * Checks that each genome kind refuses bad settings and malformed genomes with exact messages, and
 * that random genomes take known draws from the generator. A kind is built by a call that returns
 * a result, and then makes genomes or checks them. Several random tests copy the generator first
 * and replay the expected draws on the copy, here named twin. Equal states at the end show that no
 * draw was added or lost; such a change would shift whatever is drawn later from the same seed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"
#include "genome/integer.hpp"
#include "genome/permutation.hpp"
#include "internal_failure.hpp"
#include "rng/sampling.hpp"

namespace quorlane::genomes_test {
namespace {

// Together these span the whole 64-bit range, whose 2^64 values are one more than a 64-bit count
// can hold.
constexpr std::int64_t min64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t max64 = std::numeric_limits<std::int64_t>::max();

// A null message stands for success. The ASSERT returns from this helper only, so after a failure
// the caller's loop still goes on to its next case.
template <class T>
void expect_message(const Result<T>& r, const char* message) {
    if (!message) {
        // The streamed text is evaluated only when the check fails, so error() isn't called on a
        // success.
        EXPECT_TRUE(r) << r.error().message();
        return;
    }
    ASSERT_FALSE(r) << message;
    EXPECT_EQ(r.error().message(), message);
}

TEST(Genomes, ConstructionMessages) {
    struct IntegerCase {
        std::vector<IntegerBound> bounds;
        const char* message;
    };
    // Both ends of a bound are inclusive, so {0, 0} is a range of one value and only a low end
    // above the high end is empty. The first empty range is the one named: in the fifth row genes
    // 1 and 2 are both wrong and the message gives gene 1.
    const IntegerCase integer_cases[] = {
        {{{0, 0}}, nullptr},
        {{{min64, max64}}, nullptr},  // no width check
        {{}, "invalid setting `bounds`: an integer genome needs at least 1 gene"},
        {{{5, 2}}, "invalid setting `bounds`: the range of gene 0 is empty: 5..=2"},
        {{{0, 1}, {5, 2}, {3, 1}}, "invalid setting `bounds`: the range of gene 1 is empty: 5..=2"},
        {{{-1, -7}}, "invalid setting `bounds`: the range of gene 0 is empty: -1..=-7"},
    };
    for (const auto& c : integer_cases) expect_message(Integer::create(c.bounds), c.message);
    // This overload repeats one bound for the given number of genes; 2^24 + 1 is the smallest
    // count refused.
    expect_message(Integer::create(IntegerBound{0, 1}, 16777217),
                   "invalid setting `bounds`: at most 16777216 (2^24) genes, got 16777217");
    expect_message(Integer::create(IntegerBound{0, 1}, 0), "invalid setting `bounds`: an integer genome needs at least 1 gene");

    struct LengthCase {
        std::uint64_t len;
        const char* binary;
        const char* permutation;
    };
    const LengthCase length_cases[] = {
        {0, "invalid setting `len`: a binary genome needs at least 1 bit",
         "invalid setting `len`: a permutation needs at least 1 gene"},
        {1, nullptr, nullptr},
        {16777216, nullptr, nullptr},
        {16777217, "invalid setting `len`: must be at most 16777216 (2^24), got 16777217",
         "invalid setting `len`: must be at most 16777216 (2^24), got 16777217"},
    };
    for (const auto& c : length_cases) {
        expect_message(Binary::create(c.len), c.binary);
        expect_message(Permutation::create(c.len), c.permutation);
    }

    struct StepCase {
        double step;
        const char* message;
    };
    // NaN has a row of its own because a test such as step <= 0 is false for it and would let it
    // through.
    const StepCase step_cases[] = {
        {1e-300, nullptr},
        {5e-324, nullptr},  // positive subnormals pass
        {0, "invalid setting `initial_step`: must be positive and finite, got 0"},
        {-1, "invalid setting `initial_step`: must be positive and finite, got -1"},
        {std::numeric_limits<double>::infinity(), "invalid setting `initial_step`: must be positive and finite, got inf"},
        {std::numeric_limits<double>::quiet_NaN(), "invalid setting `initial_step`: must be positive and finite, got NaN"},
    };
    const Real real = Real::create(Bounds{{0, 1}}).value();
    for (const auto& c : step_cases) expect_message(check_initial_step(real, c.step), c.message);
}

TEST(Genomes, GenomeChecks) {
    struct Case {
        Status status;
        const char* message;
    };
    const Integer integer = Integer::create(std::vector<IntegerBound>{{0, 3}, {-2, 2}}).value();
    const Permutation permutation = Permutation::create(3).value();
    // 65 bits need two words, with one used bit in the second. {1, 2} sets the bit after it, and
    // the message shows the unused part shifted down: 2 >> 1 = 0x1. In the same way 0xf0 for 4
    // bits gives 0xf. A wrong number of words fails even when the unused part is 0x0.
    const Binary binary = Binary::create(65).value();
    const AdaptiveReal adaptive = check_initial_step(Real::create(Bounds{{0, 1}}).value(), 0.5).value();
    // The static Permutation::check takes the length from the genome itself, so an empty one
    // passes. check_genome also compares it with the kind's own length: {1, 0} is a valid
    // permutation of two and fails for three.
    const Case cases[] = {
        {integer.check(std::vector<std::int64_t>{3, -2}), nullptr},  // both ends inside
        {integer.check(std::vector<std::int64_t>{4, -2}), "invalid genome: gene 0 is 4, outside 0..=3"},
        {integer.check(std::vector<std::int64_t>{1, 9, 1}), "invalid genome: expected 2 genes, got 3"},
        {Permutation::check(std::vector<std::uint64_t>{2, 0, 1}), nullptr},
        {Permutation::check(std::vector<std::uint64_t>{}), nullptr},
        {Permutation::check(std::vector<std::uint64_t>{1, 1, 5}),
         "invalid genome: not a permutation of 0..3: 1 is out of range or repeated"},  // the repeat comes first
        {Permutation::check(std::vector<std::uint64_t>{0, 3, 1}),
         "invalid genome: not a permutation of 0..3: 3 is out of range or repeated"},
        {Permutation::check(std::vector<std::uint64_t>{UINT64_MAX}),
         "invalid genome: not a permutation of 0..1: 18446744073709551615 is out of range or repeated"},
        {permutation.check_genome(std::vector<std::uint64_t>{1, 0}), "invalid genome: expected 3 genes, got 2"},
        {permutation.check_genome(std::vector<std::uint64_t>{1, 0, 2}), nullptr},
        {binary.check_genome({{1, 1}, 65}), nullptr},
        {binary.check_genome({{1, 2}, 65}), "invalid genome: 2 words with unused bits 0x1 for 65 bits"},
        {binary.check_genome({{1}, 65}), "invalid genome: 1 words with unused bits 0x0 for 65 bits"},
        {binary.check_genome({{1, 0}, 64}), "invalid genome: expected 65 bits, got 64"},
        {Binary::check_words({{~0ULL}, 64}), nullptr},
        {Binary::check_words({{}, 0}), nullptr},
        {Binary::check_words({{0}, 0}), "invalid genome: 1 words with unused bits 0x0 for 0 bits"},
        {Binary::check_words({{0xf0}, 4}), "invalid genome: 1 words with unused bits 0xf for 4 bits"},
        {adaptive.check_genome({{0.5}, 0.1}), nullptr},
        {adaptive.check_genome({{1.5}, 0.1}), "invalid genome: gene 0 is 1.5, outside 0.0..=1.0"},
        {adaptive.check_genome({{0.5}, 0}), "invalid genome: the step size must be positive and finite, got 0"},
    };
    for (const auto& c : cases) {
        if (!c.message) {
            EXPECT_TRUE(c.status) << c.status.error().message();
            continue;
        }
        ASSERT_FALSE(c.status) << c.message;
        EXPECT_EQ(c.status.error().message(), c.message);
    }
}

TEST(Genomes, RandomIntegerGenomes) {
    const Integer integer = Integer::create(std::vector<IntegerBound>{{0, 0}, {-5, 5}, {min64, max64}, {7, 8}}).value();
    // Gene 0 can only be 0, so it isn't among the genes that are free to change.
    EXPECT_EQ(integer.free_genes(), (std::vector<std::size_t>{1, 2, 3}));
    // The twin is copied before any draw, and the lines below must replay the draws in gene order
    // to reach the same state.
    StreamRng rng = StreamRng::seed_from_u64(6), twin = rng;
    const auto genome = integer.random_genome(rng);
    EXPECT_TRUE(integer.check(genome));
    EXPECT_EQ(genome[0], 0);
    EXPECT_EQ(twin.below(1), 0u);  // the fixed gene still draws
    // -5..=5 holds 11 values, so below(11) gives 0 to 10 and the sum reaches both ends.
    EXPECT_EQ(genome[1], -5 + static_cast<std::int64_t>(twin.below(11)));
    // The full range has too many values for a 64-bit limit, so the gene is one raw draw added to
    // the low end. The sum is unsigned because it may wrap, which would be undefined for signed
    // numbers: a draw of 0 gives min64 and the largest draw gives max64.
    EXPECT_EQ(genome[2], static_cast<std::int64_t>(static_cast<std::uint64_t>(min64) + twin.next_u64()));
    EXPECT_EQ(genome[3], 7 + static_cast<std::int64_t>(twin.below(2)));
    EXPECT_EQ(rng, twin);
}

TEST(Genomes, RandomBinaryGenomes) {
    struct Case {
        std::uint64_t len;
        std::uint64_t draws;
    };
    // Each word takes one 64-bit draw, so the draws are the length divided by 64, rounded up: 130
    // bits take 3.
    for (const Case c : {Case{1, 1}, Case{64, 1}, Case{65, 2}, Case{130, 3}}) {
        StreamRng rng = StreamRng::seed_from_u64(c.len), twin = rng;
        const auto genome = Binary::create(c.len)->random_genome(rng);
        // The position moves by 2 for each 64-bit draw.
        EXPECT_EQ(rng.word_position(), 2 * c.draws);
        EXPECT_TRUE(Binary::check_words(genome));
        for (std::uint64_t w = 0; w < c.draws; ++w) {
            const std::uint64_t raw = twin.next_u64();
            // Only a partly used last word is masked: for 130 bits it keeps 130 % 64 = 2 bits,
            // mask 0b11. Without the case for multiples of 64 the mask would be (1 << 0) - 1 = 0
            // and would clear a full word.
            const std::uint64_t keep = w + 1 < c.draws || c.len % 64 == 0 ? ~0ULL : (1ULL << (c.len % 64)) - 1;
            EXPECT_EQ(genome.words[w], raw & keep) << c.len;
        }
    }
    const BinaryGenome zeros = Binary::zeros(65);
    EXPECT_EQ(zeros.words, (std::vector<std::uint64_t>{0, 0}));
    EXPECT_TRUE(Binary::zeros(0).words.empty());
}

TEST(Genomes, BinarySwapRange) {
    // Against bit-by-bit exchange on random genomes, for ranges at and across word edges.
    struct Case {
        std::uint64_t len, from, to;
    };
    const Case cases[] = {{130, 0, 130}, {130, 5, 5}, {130, 3, 9}, {130, 60, 130}, {130, 60, 128}, {130, 64, 128},
                          {130, 0, 64}, {130, 63, 65}, {200, 1, 199}, {64, 0, 64}, {1, 0, 1}, {65, 64, 65}};
    StreamRng rng = StreamRng::seed_from_u64(77);
    for (const Case& c : cases) {
        const Binary kind = Binary::create(c.len).value();
        BinaryGenome a = kind.random_genome(rng), b = kind.random_genome(rng);
        // The expected genomes are copies and the loop reads only a and b, so a bit already
        // exchanged in ea can't leak into eb.
        BinaryGenome ea = a, eb = b;
        // The range is half-open: bit from is exchanged and bit to isn't, so 5..5 changes nothing.
        for (std::uint64_t i = c.from; i < c.to; ++i) {
            ea.set(i, b.bit(i));
            eb.set(i, a.bit(i));
        }
        Binary::swap_range(a, b, c.from, c.to);
        EXPECT_EQ(a, ea) << c.from << ".." << c.to;
        EXPECT_EQ(b, eb) << c.from << ".." << c.to;
        EXPECT_TRUE(Binary::check_words(a) && Binary::check_words(b));
    }
    // Ranges 3..9 and 60..130 touch only their bits.
    BinaryGenome ones = Binary::zeros(130), none = Binary::zeros(130);
    // 130 bits fill two words and 2 bits of a third, so 3 sets all the used bits of the last word.
    ones.words = {~0ULL, ~0ULL, 3};
    Binary::swap_range(ones, none, 60, 130);
    // Bits 60 to 63 are the top four of word 0, word 1 moves whole, and bits 128 and 129 give 3.
    EXPECT_EQ(none.words, (std::vector<std::uint64_t>{0xfULL << 60, ~0ULL, 3}));
    BinaryGenome x = Binary::zeros(130), y = Binary::zeros(130);
    y.words = {~0ULL, ~0ULL, 3};
    Binary::swap_range(x, y, 3, 9);
    // Bits 3 to 8 are six ones, 0x3f, moved up by 3.
    EXPECT_EQ(x.words, (std::vector<std::uint64_t>{0x3fULL << 3, 0, 0}));

    BinaryGenome shorter = Binary::zeros(64);
    // Unequal lengths, an end past the last bit and a reversed range all throw. An end may equal
    // the length, 130, but the index of a single bit must stay below it.
    EXPECT_THROW(Binary::swap_range(x, shorter, 0, 1), InternalFailure);
    EXPECT_THROW(Binary::swap_range(x, y, 5, 131), InternalFailure);
    EXPECT_THROW(Binary::swap_range(x, y, 9, 3), InternalFailure);
    EXPECT_THROW(x.bit(130), InternalFailure);
}

TEST(Genomes, BinaryToBits) {
    BinaryGenome a = Binary::zeros(3), b = Binary::zeros(2);
    a.words[0] = 0b101;
    b.words[0] = 0b10;
    const BinaryGenome both[] = {a, b};
    // One byte comes out per bit, lowest bit first, and the genomes follow each other without
    // padding: 0b101 gives 1, 0, 1 and 0b10 gives 0, 1.
    EXPECT_EQ(Binary::to_bits(both), (std::vector<std::uint8_t>{1, 0, 1, 0, 1}));
}

TEST(Genomes, RandomPermutations) {
    StreamRng rng = StreamRng::seed_from_u64(4);
    EXPECT_EQ(Permutation::create(1)->random_genome(rng), std::vector<std::uint64_t>{0});
    EXPECT_EQ(rng.word_position(), 0u) << "one gene draws nothing";
    StreamRng twin = rng;
    const auto two = Permutation::create(2)->random_genome(rng);
    // One draw below 2 settles the order: 1 keeps {0, 1} and 0 swaps the pair.
    EXPECT_EQ(two, twin.below(2) == 1 ? (std::vector<std::uint64_t>{0, 1}) : (std::vector<std::uint64_t>{1, 0}));
    EXPECT_EQ(rng, twin);
    // Every ordering of 3 genes comes up about equally often.
    std::map<std::vector<std::uint64_t>, int> counts;
    const Permutation three = Permutation::create(3).value();
    for (int i = 0; i < 6000; ++i) {
        auto g = three.random_genome(rng);
        ASSERT_TRUE(Permutation::check(g));
        ++counts[g];
    }
    ASSERT_EQ(counts.size(), 6u);
    // 6000 genomes over 6 orderings average 1000 each, with a standard deviation near sqrt(6000 *
    // 1/6 * 5/6) = 29, so 120 allows about four of them. The seed is fixed, so the counts change
    // only if the draws do.
    for (auto& [g, n] : counts) EXPECT_NEAR(n, 1000, 120);
}

TEST(Genomes, RandomAdaptiveRealGenomes) {
    const Real real = Real::create(Bounds{{0, 1}, {2, 2}, {-3, 3}}).value();
    const AdaptiveReal adaptive = check_initial_step(real, 0.25).value();
    StreamRng a = StreamRng::seed_from_u64(10), b = a;
    const auto genome = adaptive.random_genome(a);
    // The genes match those of a plain real genome from the same generator state, so nothing is
    // drawn for the step ahead of them; the step is simply the initial 0.25.
    EXPECT_EQ(genome.genes, real.random_genome(b));
    EXPECT_EQ(genome.step, 0.25);
    EXPECT_TRUE(adaptive.check_genome(genome));
}

}  // namespace
}  // namespace quorlane
