/*
 * Draws, checks, exchanges and unpacks genomes whose bit i sits at position i % 64 of word i / 64.
 * A well-formed genome has just enough words for its length, and the unused high bits of its last
 * word are 0. Drawing masks those bits, the word check refuses genomes that break the rule, and
 * the exchange keeps it by touching only bits below the length.
 */
#include "genome/binary.hpp"

#include <fmt/format.h>

#include "settings.hpp"

namespace quorlane {

namespace {

// Rounds up without the overflow that adding 63 first could cause: 65 bits need 1 + 1 = 2 words,
// 128 need 2.
std::uint64_t word_count(std::uint64_t bits) { return bits / 64 + (bits % 64 != 0); }

}  // namespace

Result<Binary> Binary::create(std::uint64_t len) {
    if (len == 0) return fail(Error::invalid_setting("len", "a binary genome needs at least 1 bit"));
    if (auto ok = settings::check_at_most_2_24("len", len); !ok) return fail(ok.error());
    return Binary(len);
}

BinaryGenome Binary::random_genome(StreamRng& rng) const {
    BinaryGenome out;
    out.len = len_;
    out.words.resize(word_count(len_));
    for (auto& word : out.words) word = rng.next_u64();
    // For 70 bits the last word keeps its low 6. At a multiple of 64 the mask would be 0 and wipe
    // a full word, so the step is skipped.
    if (len_ % 64 != 0) out.words.back() &= (std::uint64_t{1} << (len_ % 64)) - 1;
    return out;
}

BinaryGenome Binary::zeros(std::uint64_t n) {
    return {std::vector<std::uint64_t>(static_cast<std::size_t>(word_count(n)), 0), n};
}

Status Binary::check_words(const BinaryGenome& genome) {
    const std::uint64_t used = genome.len % 64;
    // With no words there is no last one to read, and with `used` 0 the whole last word is in use,
    // so neither case has stray bits.
    const std::uint64_t stray = genome.words.empty() || used == 0 ? 0 : genome.words.back() >> used;
    if (genome.words.size() != word_count(genome.len) || stray != 0)
        return fail(Error::invalid_genome(
            fmt::format("{} words with unused bits {:#x} for {} bits", genome.words.size(), stray, genome.len)));
    return {};
}

Status Binary::check_genome(const BinaryGenome& genome) const {
    if (genome.len != len_) return fail(Error::invalid_genome(fmt::format("expected {} bits, got {}", len_, genome.len)));
    return check_words(genome);
}

void Binary::swap_range(BinaryGenome& a, BinaryGenome& b, std::uint64_t from, std::uint64_t to) {
    QUORLANE_ENSURE(a.len == b.len && a.words.size() == b.words.size() && a.words.size() == word_count(a.len),
                    "bits were exchanged between binary genomes of different lengths");
    QUORLANE_ENSURE(from <= to && to <= a.len, "bits were exchanged outside a binary genome");
    // Must come before `to - 1`, which would wrap around when both ends are 0.
    if (from == to) return;
    auto exchange = [](std::uint64_t& x, std::uint64_t& y, std::uint64_t mask) {
        // `d` marks the masked positions where the words differ; flipping those in both swaps
        // them. 1100 and 1010 under mask 0110 become 1010 and 1100.
        const std::uint64_t d = (x ^ y) & mask;
        x ^= d;
        y ^= d;
    };
    const std::uint64_t w0 = from / 64, w1 = (to - 1) / 64;
    const std::uint64_t low_mask = ~std::uint64_t{0} << (from % 64);
    const std::uint64_t high_bits = (to - 1) % 64 + 1;
    // The range [60, 70) takes bits 60 to 63 of word 0 and, with `high_bits` 6, bits 0 to 5 of
    // word 1. A full 64 is handled apart because shifting by the word's width is undefined.
    const std::uint64_t high_mask = high_bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << high_bits) - 1;
    if (w0 == w1) {
        exchange(a.words[w0], b.words[w0], low_mask & high_mask);
        return;
    }
    exchange(a.words[w0], b.words[w0], low_mask);
    for (std::uint64_t w = w0 + 1; w < w1; ++w) std::swap(a.words[w], b.words[w]);
    exchange(a.words[w1], b.words[w1], high_mask);
}

std::vector<std::uint8_t> Binary::to_bits(std::span<const BinaryGenome> genomes) {
    std::vector<std::uint8_t> out;
    for (const BinaryGenome& g : genomes)
        for (std::uint64_t i = 0; i < g.len; ++i) out.push_back(static_cast<std::uint8_t>((g.words[i / 64] >> (i % 64)) & 1));
    return out;
}

}  // namespace quorlane
