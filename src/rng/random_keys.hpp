#pragma once
// Random tie-break keys: one 64-bit draw per entry of a list, in list order, so that
// the stream advances by exactly the list's length whatever the caller sorts with them.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "rng/stream_rng.hpp"

namespace quorlane::rng {

// `length` keys, the i-th the i-th next_u64 of the stream; none drawn for 0.
inline std::vector<std::uint64_t> random_keys(std::size_t length, StreamRng& rng) {
    std::vector<std::uint64_t> keys(length);
    for (std::uint64_t& key : keys) key = rng.next_u64();
    return keys;
}

}  // namespace quorlane::rng
