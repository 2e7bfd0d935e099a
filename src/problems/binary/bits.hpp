#pragma once
// Word-level helpers shared by the bit-string problems: counting set bits of a range,
// building the genomes their optima report, and the two invariants every problem
// checks (its stored length, and the length of the genome it is given).

#include <algorithm>
#include <bit>
#include <cstdint>
#include <span>
#include <string_view>

#include "genome/binary.hpp"

namespace quorlane::problems::binary {

// Set bits among genes from .. to - 1 (from <= to <= len), a word piece at a time.
inline std::uint64_t count_ones(const BinaryGenome& genome, std::uint64_t from, std::uint64_t to) {
    std::uint64_t count = 0;
    while (from < to) {
        const std::uint64_t word = from / 64, offset = from % 64;
        const std::uint64_t width = std::min<std::uint64_t>(64 - offset, to - from);
        std::uint64_t bits = genome.words[word] >> offset;
        if (width < 64) bits &= (std::uint64_t{1} << width) - 1;
        count += static_cast<std::uint64_t>(std::popcount(bits));
        from += width;
    }
    return count;
}

// n one bits, the tail of the last word clear.
BinaryGenome all_ones(std::uint64_t n);
// n bits (n <= 64), gene i being bit i of the mask.
BinaryGenome from_mask(std::uint64_t n, std::uint64_t mask);
// One gene per byte, a gene set when its byte is not 0.
BinaryGenome from_flags(std::span<const std::uint8_t> flags);

// A problem's stored length through the genome kind's own check: a length outside 1 to
// 2^24 cannot survive construction, so it is a broken invariant.
std::uint64_t checked_bits(std::uint64_t bits);
// Stops with "{name} takes genomes of {bits} bits" when the genome's length differs.
void require_length(std::string_view name, std::uint64_t bits, const BinaryGenome& genome);
// Stops with "{name} takes 1 to 2^24 bits, not {bits}" outside that range.
void require_bit_count(std::string_view name, std::uint64_t bits);

}  // namespace quorlane::problems::binary
