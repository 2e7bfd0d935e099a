#pragma once
// The bit-string genome kind. Bits are packed 64 to a word so that crossovers, random
// genomes and comparisons work a word at a time; bit i is bit i mod 64 of word i / 64,
// and the bits of the last word past the length are always 0.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "error.hpp"
#include "internal_failure.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane {

struct BinaryGenome {
    std::vector<std::uint64_t> words;  // ceil(len / 64)
    std::uint64_t len = 0;             // the number of bits

    bool bit(std::uint64_t i) const {
        QUORLANE_ENSURE(i < len, "a bit past the end of a binary genome was read");
        return (words[i / 64] >> (i % 64)) & 1;
    }
    void set(std::uint64_t i, bool value) {
        QUORLANE_ENSURE(i < len, "a bit past the end of a binary genome was written");
        const std::uint64_t mask = std::uint64_t{1} << (i % 64);
        words[i / 64] = value ? words[i / 64] | mask : words[i / 64] & ~mask;
    }
    void flip(std::uint64_t i) {
        QUORLANE_ENSURE(i < len, "a bit past the end of a binary genome was flipped");
        words[i / 64] ^= std::uint64_t{1} << (i % 64);
    }

    friend bool operator==(const BinaryGenome&, const BinaryGenome&) = default;
};

class Binary {
public:
    // No genes yet: only a place that a checkpoint reader fills; a run never starts from one.
    Binary() : len_(0) {}

    using Genome = BinaryGenome;

    // At least 1 and at most 2^24 bits; both refusals for `len`.
    static Result<Binary> create(std::uint64_t len);

    std::uint64_t len() const { return len_; }

    // ceil(len / 64) raw 64-bit draws, word 0 first; the tail of the last word cleared.
    Genome random_genome(StreamRng& rng) const;
    // A genome from outside: its length must be this kind's, then its words must fit it.
    Status check_genome(const BinaryGenome& genome) const;

    // n zero bits (no words for n = 0).
    static BinaryGenome zeros(std::uint64_t n);
    // The word count fits the length and no bit is set past it.
    static Status check_words(const BinaryGenome& genome);
    // Exchanges bits from .. to - 1 of two genomes of one length, touching partial
    // words only at the two ends. from <= to <= len is the caller's obligation.
    static void swap_range(BinaryGenome& a, BinaryGenome& b, std::uint64_t from, std::uint64_t to);
    // The bits of each genome in turn, as 0 and 1.
    static std::vector<std::uint8_t> to_bits(std::span<const BinaryGenome> genomes);

    friend bool operator==(const Binary&, const Binary&) = default;

private:
    explicit Binary(std::uint64_t len) : len_(len) {}
    std::uint64_t len_;
};

}  // namespace quorlane
