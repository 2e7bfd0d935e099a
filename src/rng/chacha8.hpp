#pragma once
// The ChaCha block function with 8 rounds (4 double rounds), in the original layout:
// 4 constant words, 8 key words, a 64-bit block counter (words 12, 13) and a 64-bit
// stream id (words 14, 15); each output word is the mixed word plus the input word.

#include <array>
#include <cstdint>

namespace quorlane::rng {

using ChaChaKey = std::array<std::uint32_t, 8>;
using ChaChaBlock = std::array<std::uint32_t, 16>;

// One block.
ChaChaBlock chacha8_block(const ChaChaKey& key, std::uint64_t counter, std::uint64_t stream);

// Four consecutive blocks (counters counter .. counter + 3, wrapping mod 2^64) into
// out[0..63], block after block. The four are computed side by side in vector lanes.
void chacha8_blocks4(const ChaChaKey& key, std::uint64_t counter, std::uint64_t stream, std::uint32_t* out);

}  // namespace quorlane::rng
