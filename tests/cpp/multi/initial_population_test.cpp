/*
 * Checks how a first population is built: missing binary genomes are filled from the random
 * stream, then genomes are wrapped into unevaluated individuals. Each stream test keeps a copy of
 * the generator made before the fill and draws the expected words from it. Comparing one more draw
 * afterwards shows that the fill used neither more nor fewer words. The last tests check that a
 * seed reproduces the population and that genomes are moved, keeping their order and buffers.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "multi/initial_population.hpp"

namespace quorlane::multi::initial_population_test {
namespace {

// Dereferences the result unchecked, so it is meant only for lengths that create accepts.
Binary bits(std::uint64_t n) { return *Binary::create(n); }

TEST(InitialPopulation, RandomBinaryGenomesAreTheStreamsWordsInOrder) {
    StreamRng rng = StreamRng::seed_from_u64(42);
    StreamRng copy = rng;
    std::vector<BinaryGenome> genomes = {Binary::zeros(65)};
    // The last two arguments are the first index to fill and the final size: index 0 is given, 1
    // and 2 are drawn.
    fill_random_binary_genomes(genomes, bits(65), rng, 1, 3);
    ASSERT_EQ(genomes.size(), 3u);
    EXPECT_EQ(genomes[0], Binary::zeros(65)) << "a given genome was changed";
    for (std::size_t i = 1; i < 3; ++i) {
        ASSERT_EQ(genomes[i].words.size(), 2u);
        EXPECT_EQ(genomes[i].len, 65u);
        EXPECT_EQ(genomes[i].words[0], copy.next_u64());
        // Only the lowest bit of the second word belongs to the genome.
        EXPECT_EQ(genomes[i].words[1], copy.next_u64() & 1u);
    }
    EXPECT_EQ(rng.next_u64(), copy.next_u64()) << "a draw too many or too few";
}

TEST(InitialPopulation, SixtyFourBitsKeepTheWholeWord) {
    StreamRng rng = StreamRng::seed_from_u64(7), copy = rng;
    std::vector<BinaryGenome> genomes;
    fill_random_binary_genomes(genomes, bits(64), rng, 0, 1);
    ASSERT_EQ(genomes.size(), 1u);
    // 64 bits fill the word exactly. A mask made from 64 % 64 = 0 bits would wrongly clear it.
    EXPECT_EQ(genomes[0].words, std::vector<std::uint64_t>{copy.next_u64()});
}

TEST(InitialPopulation, NoCountDrawsNothing) {
    StreamRng rng = StreamRng::seed_from_u64(3), copy = rng;
    std::vector<BinaryGenome> genomes(2, Binary::zeros(5));
    fill_random_binary_genomes(genomes, bits(5), rng, 2, 2);
    // The start lies beyond the final size, so an unsigned 2 - 4 must not turn into a huge count,
    // nor may the list be cut or extended.
    fill_random_binary_genomes(genomes, bits(5), rng, 4, 2);
    EXPECT_EQ(genomes.size(), 2u);
    EXPECT_EQ(rng.next_u64(), copy.next_u64());
}

TEST(InitialPopulation, TheSameSeedGivesTheSameFirstPopulation) {
    auto population = [] {
        StreamRng rng = StreamRng::seed_from_u64(99);
        std::vector<BinaryGenome> genomes;
        fill_random_binary_genomes(genomes, bits(130), rng, 0, 8);
        return from_genomes<3>(std::move(genomes));
    };
    const auto a = population(), b = population();
    ASSERT_EQ(a.size(), 8u);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].genome, b[i].genome);
        EXPECT_FALSE(a[i].fitness.has_value());
        EXPECT_EQ(a[i].age, 0u);
    }
    EXPECT_NE(a[0].genome, a[1].genome);
}

TEST(InitialPopulation, IndividualsTakeTheirGenomesInOrderWithoutCopying) {
    std::vector<std::vector<double>> genomes = {{1.0, 2.0}, {3.0}};
    // Taken before the move. The same address afterwards proves that the individual took over the
    // buffer.
    const double* first = genomes[0].data();
    auto individuals = from_genomes<2>(std::move(genomes));
    ASSERT_EQ(individuals.size(), 2u);
    EXPECT_EQ(individuals[0].genome.data(), first);
    EXPECT_EQ(individuals[1].genome, std::vector<double>{3.0});
    EXPECT_TRUE(from_genomes<6>(std::vector<BinaryGenome>{}).empty());
}

}  // namespace
}  // namespace quorlane::multi
