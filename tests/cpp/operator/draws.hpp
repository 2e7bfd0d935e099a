#pragma once
// Helpers of the operator tests: how many 64-bit draws an operation took.

#include <cstdint>

#include "rng/stream_rng.hpp"

namespace quorlane::op::test {

// Every draw of the library is a 64-bit draw of two stream words.
inline std::uint64_t draws_between(const StreamRng& before, const StreamRng& after) {
    return static_cast<std::uint64_t>((after.word_position() - before.word_position()) / 2);
}

// Runs f(rng) on a stream of the seed and returns the draws it took.
template <class F>
std::uint64_t count_draws(StreamRng& rng, F&& f) {
    const StreamRng before = rng;
    f(rng);
    return draws_between(before, rng);
}

}  // namespace quorlane::op::test
