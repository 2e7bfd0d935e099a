#include <gtest/gtest.h>

#include "rng/chacha8.hpp"
#include "vectors.hpp"

namespace quorlane::rng::chacha8_test {
namespace {

using namespace quorlane::test_vectors;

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
    for (std::uint64_t counter : {0ULL, 0xfffffffeULL, 0xfffffffffffffffeULL, 1ULL << 60}) {
        std::uint32_t out[64];
        chacha8_blocks4(key, counter, 0x0123456789abcdefULL, out);
        for (std::uint64_t b = 0; b < 4; ++b) {
            const ChaChaBlock single = chacha8_block(key, counter + b, 0x0123456789abcdefULL);
            for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(out[16 * b + i], single[i]) << counter << "+" << b;
        }
    }
}

}  // namespace
}  // namespace quorlane::rng
