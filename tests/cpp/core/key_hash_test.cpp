/*
 * Pins the 64-bit hashes of genome and tree keys to literal values. GenomeKey feeds a genome into
 * a GenomeHasher, while key_hash takes a list of words with an optional further word, and the
 * tests check that both routes agree. A change to the order of folding, to the finaliser or to the
 * way a gene becomes a word makes these tests fail.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/genome_hasher.hpp"
#include "core/genome_keys.hpp"
#include "core/key_hash.hpp"
#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"

namespace quorlane::core::key_hash_test {
namespace {

template <class G>
std::uint64_t genome_hash(const G& genome) {
    GenomeHasher hasher;
    GenomeKey<G>::hash(hasher, genome);
    return hasher.finish();
}

// The fixed values every genome-keyed table depends on, from an independent
// arbitrary-precision computation of the fold and the finaliser.
TEST(KeyHash, ListGenomesHashToTheirFixedValues) {
    using Permutation = std::vector<std::uint64_t>;
    using Integer = std::vector<std::int64_t>;
    using Real = std::vector<double>;
    // The gene type isn't part of the key, so empty lists of all three types share one hash.
    EXPECT_EQ(genome_hash(Permutation{}), 0x6d8315b9dee0feb1u);
    EXPECT_EQ(genome_hash(Integer{}), 0x6d8315b9dee0feb1u);
    EXPECT_EQ(genome_hash(Real{}), 0x6d8315b9dee0feb1u);
    EXPECT_EQ(genome_hash(Integer{1, 2, 3}), 0x3909f3bab13bdd93u);
    EXPECT_EQ(genome_hash(Permutation{0, 1, 2}), 0xe6d074806006b2afu);
    EXPECT_EQ(genome_hash(Real{0.0}), 0xe072f51004df07a0u);
    // Reals enter by bit pattern, so -0.0 and 0.0 hash apart although == calls them equal.
    EXPECT_EQ(genome_hash(Real{-0.0}), 0x9cfe8101f73a0e2du);
    EXPECT_EQ(genome_hash(BinaryGenome{{5}, 3}), 0x1c6068483a4c169fu);
    // A negative integer gene enters as its two's-complement pattern.
    EXPECT_EQ(genome_hash(Integer{-1}), key_hash(std::vector<std::uint64_t>{~std::uint64_t{0}}));
}

TEST(KeyHash, WordKeysAndWordAndCountKeys) {
    EXPECT_EQ(key_hash(std::vector<std::uint64_t>{}), 0x6d8315b9dee0feb1u);
    EXPECT_EQ(key_hash(std::vector<std::uint64_t>{1, 2, 3}), 0x3909f3bab13bdd93u);
    EXPECT_EQ(key_hash(std::vector<std::uint64_t>{1, 2, 3}, 64), 0x413168170b3bc62au);
    // Bit strings and self-adaptive genomes are word-and-count keys.
    EXPECT_EQ(genome_hash(BinaryGenome{{1, 2, 3}, 64}), 0x413168170b3bc62au);
    // The step takes the place of the count; the literals are the IEEE 754 patterns of 0.5, -1.0
    // and 0.25.
    EXPECT_EQ(genome_hash(AdaptiveRealGenome{{0.5, -1.0}, 0.25}),
              key_hash(std::vector<std::uint64_t>{0x3fe0000000000000u, 0xbff0000000000000u}, 0x3fd0000000000000u));
}

TEST(KeyHash, TreeKeys) {
    TreeKeyHasher constant(1);
    constant.constant(0, 1.0);
    EXPECT_EQ(constant.finish(), 0x54ae5b601c9b1e2au);

    TreeKeyHasher primitive(1);
    primitive.primitive(0);
    EXPECT_EQ(primitive.finish(), 0x9831d721f1f9d1c6u);

    // The constructor argument matches the number of node calls that follow, three here.
    TreeKeyHasher three(3);
    three.primitive(0);
    three.primitive(1);
    three.constant(0, 0.5);
    EXPECT_EQ(three.finish(), 0xcf101aec171d8042u);
}

TEST(KeyHash, KeysThatDifferOnlyInABitPatternOrTheFurtherWord) {
    TreeKeyHasher zero(1), negative_zero(1), other_type(1);
    zero.constant(0, 0.0);
    negative_zero.constant(0, -0.0);
    other_type.constant(1, 0.0);
    EXPECT_NE(zero.finish(), negative_zero.finish());
    // The first argument of constant is hashed too, so 0.0 under 0 and under 1 are different keys.
    EXPECT_NE(zero.finish(), other_type.finish());

    EXPECT_NE(genome_hash(BinaryGenome{{5}, 3}), genome_hash(BinaryGenome{{5}, 4}));
    // Equality has to see the length as well: both genomes hold the word 5, and only 3 against 4
    // bits tells them apart.
    EXPECT_FALSE(GenomeKey<BinaryGenome>::equal(BinaryGenome{{5}, 3}, BinaryGenome{{5}, 4}));
    EXPECT_NE(genome_hash(AdaptiveRealGenome{{1.0}, 0.5}), genome_hash(AdaptiveRealGenome{{1.0}, 0.25}));
    EXPECT_FALSE(GenomeKey<AdaptiveRealGenome>::equal(AdaptiveRealGenome{{1.0}, 0.5}, AdaptiveRealGenome{{1.0}, 0.25}));
}

}  // namespace
}  // namespace quorlane::core
