// Published values of the genome hash that breeding and the front share, and of the
// rate sampler that decides crossovers and mutations.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/key_hash.hpp"
#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"
#include "math/portable.hpp"
#include "multi/genome_index.hpp"
#include "operator/rate.hpp"

namespace quorlane::multi::identity_and_rates_test {
namespace {

// Fixed results that pin the hash bit for bit: a change in how a value, a length or the order of
// genes enters it breaks these even when equal genomes still hash alike.
TEST(GenomeIdentity, HashVectors) {
    EXPECT_EQ(genome_hash(std::vector<std::int64_t>{-1}), 0xa400e931be0d515cu);
    EXPECT_EQ(genome_hash(std::vector<std::int64_t>{3, 2, 1}), 0x2897da3839662ea2u);
    EXPECT_EQ(genome_hash(std::vector<std::uint64_t>{0, 1, 2}), 0xe6d074806006b2afu);
    EXPECT_EQ(genome_hash(std::vector<double>{1.0, 2.0}), 0x5e55c1735fdc4842u);
    EXPECT_EQ(genome_hash(AdaptiveRealGenome{{1.0, 2.0}, 0.5}), 0x75b2f05d661941e7u);
    EXPECT_EQ(genome_hash(BinaryGenome{{5}, 4}), 0xd7f096ddba4d8123u) << "the word of 1, 0, 1 with another length";
    // 65 bits take two words, of which the second holds a single bit.
    EXPECT_EQ(genome_hash(BinaryGenome{{~std::uint64_t{0}, 1}, 65}), 0xa6a0268b5a977a83u);

    core::TreeKeyHasher primitive(1);
    primitive.primitive(3);
    EXPECT_EQ(primitive.finish(), 0x2c58d63707a0cd1eu);
    core::TreeKeyHasher constant(1);
    constant.constant(2, 1.5);
    EXPECT_EQ(constant.finish(), 0x6de5d3fcebdb3815u);
}

TEST(GenomeIdentity, BitPatternsDecide) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Setting the lowest bit of the quiet NaN gives another NaN with a different bit pattern.
    const double other_nan = std::bit_cast<double>(std::bit_cast<std::uint64_t>(nan) | 1);
    // Under the == of doubles 0.0 equals -0.0 and no NaN equals itself. Identity goes by bits, so
    // both answers are reversed here.
    EXPECT_FALSE(same_genome(std::vector<double>{0.0}, std::vector<double>{-0.0}));
    EXPECT_TRUE(same_genome(std::vector<double>{1.0, nan}, std::vector<double>{1.0, nan}));
    EXPECT_FALSE(same_genome(std::vector<double>{nan}, std::vector<double>{other_nan}));
    EXPECT_FALSE(same_genome(AdaptiveRealGenome{{1.0}, 0.5}, AdaptiveRealGenome{{1.0}, 0.25}));
    // The word is the same in both, so only the length tells them apart.
    EXPECT_FALSE(same_genome(BinaryGenome{{5}, 3}, BinaryGenome{{5}, 4}));
    EXPECT_TRUE(same_genome(AdaptiveRealGenome{{}, 0.5}, AdaptiveRealGenome{{}, 0.5}));
}

TEST(RateSamplerValues, ThresholdsAndLogarithms) {
    using Form = op::RateSampler::Form;
    const op::RateSampler three_quarters = op::RateSampler::create(0.75);
    EXPECT_EQ(three_quarters.form(), Form::Threshold);
    // The threshold is the probability scaled by 2^64: 0.75 * 2^64 = 3 * 2^62. Scaling by a power
    // of two adds no rounding, so the odd last digits for 0.9 and 0.1 come from those doubles
    // themselves.
    EXPECT_EQ(three_quarters.threshold(), std::uint64_t{3} << 62);
    const op::RateSampler nine_tenths = op::RateSampler::create(0.9);
    EXPECT_EQ(nine_tenths.form(), Form::Threshold);
    EXPECT_EQ(nine_tenths.threshold(), 16602069666338596864u);
    EXPECT_EQ(op::RateSampler::create(0.1).threshold(), 1844674407370955264u);
    // 1e-8 itself takes its logarithm from the library's log; below it, the series.
    const op::RateSampler tiny = op::RateSampler::create(1e-8);
    EXPECT_EQ(tiny.form(), Form::Skip);
    // 1e-8 * 2^64 is about 184467440737.1, and the fraction is dropped.
    EXPECT_EQ(tiny.threshold(), 184467440737u);
    EXPECT_EQ(tiny.log_q(), math::log(1 - 1e-8));
    // For 1e-300, 1 - p rounds to 1 and its logarithm would be 0. The series -p - p * p / 2 keeps
    // the value, and exact equality also pins the order of its operations.
    for (double p : {5e-9, 9.999999999999999e-9, 1e-300}) {
        const op::RateSampler s = op::RateSampler::create(p);
        EXPECT_EQ(s.form(), Form::Skip) << p;
        EXPECT_EQ(s.log_q(), (p * p) * -0.5 - p) << p;
    }
    // Probabilities of 1 or more mean always, while 0, negative values and NaN mean not at all, so
    // a sampler exists for every input here.
    for (double p : {7.0, 1.0}) EXPECT_EQ(op::RateSampler::create(p).form(), Form::All) << p;
    for (double p : {0.0, -0.5, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(op::RateSampler::create(p).form(), Form::None) << p;
}

}  // namespace
}  // namespace quorlane::multi
