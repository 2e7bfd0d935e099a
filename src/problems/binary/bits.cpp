/*
 * Builds bit genomes that keep the unused high bits of the last word clear, and turns a wrong
 * length or bit count into an internal failure rather than a returned error.
 */
#include "problems/binary/bits.hpp"

#include <fmt/format.h>

#include "internal_failure.hpp"
#include "settings.hpp"

namespace quorlane::problems::binary {

BinaryGenome all_ones(std::uint64_t n) {
    BinaryGenome genome = Binary::zeros(n);
    for (std::uint64_t& word : genome.words) word = ~std::uint64_t{0};
    // With n = 70 the second word keeps 70 % 64 = 6 genes, so it becomes 63. Multiples of 64 skip
    // this, as their last word is full.
    if (n % 64 != 0) genome.words.back() = (std::uint64_t{1} << (n % 64)) - 1;
    return genome;
}

BinaryGenome from_mask(std::uint64_t n, std::uint64_t mask) {
    QUORLANE_ENSURE(n <= 64, "a mask holds at most 64 genes");
    BinaryGenome genome = Binary::zeros(n);
    // Shifting a 64-bit value by 64 is undefined, so n == 64 uses the mask whole; n = 3 keeps mask
    // & 7.
    if (n > 0) genome.words[0] = n == 64 ? mask : mask & ((std::uint64_t{1} << n) - 1);
    return genome;
}

BinaryGenome from_flags(std::span<const std::uint8_t> flags) {
    BinaryGenome genome = Binary::zeros(flags.size());
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (flags[i]) genome.words[i / 64] |= std::uint64_t{1} << (i % 64);
    }
    return genome;
}

std::uint64_t checked_bits(std::uint64_t bits) {
    if (auto kind = Binary::create(bits); !kind) internal_failure("checked by the constructor: " + kind.error().message());
    return bits;
}

void require_length(std::string_view name, std::uint64_t bits, const BinaryGenome& genome) {
    if (genome.len != bits) {
        internal_failure(fmt::format("{} takes genomes of {} bits: the genome has {}, the problem {}", name, bits,
                                     genome.len, bits));
    }
}

void require_bit_count(std::string_view name, std::uint64_t bits) {
    if (bits < 1 || bits > settings::max_count) internal_failure(fmt::format("{} takes 1 to 2^24 bits, not {}", name, bits));
}

}  // namespace quorlane::problems::binary
