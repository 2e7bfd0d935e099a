/*
 * Checks the ChaCha8 block function against a table of known answers, then uses it as the
 * reference for the routines that fill four consecutive blocks at once. Each runnable four-block
 * routine must agree word for word with single blocks, including where the 64-bit counter carries
 * or wraps. The last test checks which routine is picked for given processor features.
 */
#include <gtest/gtest.h>

#include "math/fma_paths.hpp"
#include "rng/chacha8.hpp"
#include "rng/chacha8_paths.hpp"
#include "vectors.hpp"

namespace quorlane::rng::chacha8_test {
namespace {

using namespace quorlane::test_vectors;

// Reads eight hexadecimal words in key order. A shorter list throws from at() and does not leave
// zero words in the key.
ChaChaKey key_of(const std::string& words) {
    auto list = split(words);
    ChaChaKey key{};
    for (std::size_t i = 0; i < 8; ++i) key[i] = static_cast<std::uint32_t>(hex(list.at(i)));
    return key;
}

TEST(ChaCha8, BlocksMatchKnownAnswers) {
    auto rows = read_table("rng/chacha8-blocks.tsv");
    ASSERT_GE(rows.size(), 40u);
    for (const Row& row : rows) {
        const ChaChaBlock block = chacha8_block(key_of(row[2]), dec(row[3]), dec(row[4]));
        auto expected = split(row[5]);
        ASSERT_EQ(expected.size(), 16u);
        for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(block[i], hex(expected[i])) << row[0] << " word " << i;
    }
}

// The four-lane refill must equal four single blocks, also where the counter carries
// into its high word and where it wraps past 2^64.
TEST(ChaCha8, FourLaneBlocksEqualSingleBlocks) {
    const ChaChaKey key = {1, 2, 3, 4, 0xdeadbeef, 6, 7, 0xffffffff};
    // The second and third counters end in fffffffe, so the carry or the wrap falls between the
    // second and third of the four blocks. A lane that only adds to the low word would differ from
    // there on.
    for (std::uint64_t counter : {0ULL, 0xfffffffeULL, 0xfffffffffffffffeULL, 1ULL << 60}) {
        std::uint32_t out[64];
        chacha8_blocks4(key, counter, 0x0123456789abcdefULL, out);
        for (std::uint64_t b = 0; b < 4; ++b) {
            const ChaChaBlock single = chacha8_block(key, counter + b, 0x0123456789abcdefULL);
            for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(out[16 * b + i], single[i]) << counter << "+" << b;
        }
    }
}

// The refill implementations this processor can run: the 128-bit lanes always, AVX2
// where it is present.
std::vector<std::pair<Blocks4Routine, const char*>> runnable_refills() {
    std::vector<std::pair<Blocks4Routine, const char*>> out = {{&chacha8_blocks4_lanes, "lanes"}};
    // Running AVX2 instructions on a processor without them would crash the test, so the routine
    // is listed only after the feature check.
    if (math::cpu_features() & math::feature_avx2) out.push_back({&chacha8_blocks4_avx2, "avx2"});
    return out;
}

// Every implementation gives the known-answer blocks at any place among its four, with
// counters carrying into the high word and wrapping past 2^64.
TEST(ChaCha8, EveryRefillImplementationGivesTheKnownBlocks) {
    auto rows = read_table("rng/chacha8-blocks.tsv");
    ASSERT_GE(rows.size(), 40u);
    for (const auto& [routine, name] : runnable_refills()) {
        for (const Row& row : rows) {
            const ChaChaKey key = key_of(row[2]);
            const std::uint64_t counter = dec(row[3]);
            auto expected = split(row[5]);
            for (std::uint64_t place = 0; place < 4; ++place) {
                std::uint32_t out[64];
                // Starting place blocks earlier puts the known block in that lane. The subtraction
                // is unsigned: counter 0 with place 1 starts at 2^64 - 1, and the lane after it
                // wraps back to 0.
                routine(key.data(), counter - place, dec(row[4]), out);
                for (std::size_t i = 0; i < 16; ++i)
                    ASSERT_EQ(out[16 * place + i], hex(expected[i])) << name << " " << row[0] << " place " << place;
            }
        }
        const ChaChaKey key = {1, 2, 3, 4, 0xdeadbeef, 6, 7, 0xffffffff};
        for (std::uint64_t counter : {0xfffffffeULL, 0xfffffffffffffffeULL, 0xffffffffffffffffULL}) {
            std::uint32_t out[64];
            routine(key.data(), counter, 7, out);
            for (std::uint64_t b = 0; b < 4; ++b) {
                const ChaChaBlock single = chacha8_block(key, counter + b, 7);
                for (std::size_t i = 0; i < 16; ++i) ASSERT_EQ(out[16 * b + i], single[i]) << name << " " << counter;
            }
        }
    }
}

TEST(ChaCha8, TheRefillIsChosenByTheProcessor) {
    EXPECT_EQ(chacha8_blocks4_for(0), &chacha8_blocks4_lanes);
    // Only addresses are compared and nothing is run, so this also holds on a processor without
    // AVX2.
    EXPECT_EQ(chacha8_blocks4_for(math::feature_avx2 | math::feature_fma3), &chacha8_blocks4_avx2);
    EXPECT_EQ(chacha8_blocks4_routine(), chacha8_blocks4_for(math::cpu_features()));
}

}  // namespace
}  // namespace quorlane::rng
