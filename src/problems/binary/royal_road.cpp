/*
 * Scores a genome by the total length of its complete blocks, with one scoring loop serving both
 * the flat and the hierarchical road. The two factories add their own check on the number of
 * blocks and then share the private constructor, which checks the block size and the total length.
 * Evaluation and the optimum both go through value(), so they cannot disagree on the scoring.
 */
#include "problems/binary/royal_road.hpp"

#include <bit>
#include <limits>

#include <fmt/format.h>

#include "internal_failure.hpp"
#include "problems/binary/bits.hpp"
#include "problems/binary/references.hpp"
#include "problems/problem.hpp"
#include "settings.hpp"

namespace quorlane::problems::binary {

RoyalRoad::RoyalRoad(std::uint64_t blocks, std::uint64_t block_size, bool hierarchical)
    : blocks_(blocks), block_size_(block_size), hierarchical_(hierarchical) {
    if (block_size == 0) internal_failure("a royal road's blocks have at least 1 bit");
    std::uint64_t total = 0;
    // Saturating keeps a wrapped product from passing as a small one: 2^63 + 4 blocks of 2 bits
    // would wrap to 8.
    if (__builtin_mul_overflow(blocks, block_size, &total)) total = std::numeric_limits<std::uint64_t>::max();
    if (total < 1 || total > settings::max_count) internal_failure(fmt::format("RoyalRoad takes 1 to 2^24 bits, not {}", total));
}

RoyalRoad RoyalRoad::create(std::uint64_t blocks, std::uint64_t block_size) {
    if (blocks == 0) internal_failure("a royal road needs at least 1 block");
    return RoyalRoad(blocks, block_size, false);
}

RoyalRoad RoyalRoad::hierarchical(std::uint64_t blocks, std::uint64_t block_size) {
    // The loop in value() doubles the span until it equals the genome length, so it ends only for
    // a power of two: 3 blocks of 4 bits would go 4, 8, 16 and step over 12. Zero has no single
    // bit and is refused here as well.
    if (!std::has_single_bit(blocks)) {
        internal_failure(fmt::format("a hierarchical royal road needs a power of 2 blocks, not {}", blocks));
    }
    return RoyalRoad(blocks, block_size, true);
}

std::uint64_t RoyalRoad::bits() const { return checked_bits(blocks_ * block_size_); }

double RoyalRoad::value(const BinaryGenome& genome) const {
    const std::uint64_t n = blocks_ * block_size_;
    std::uint64_t total = 0;
    // With 4 blocks of 2 bits and the genome 11 11 11 00, span 2 adds 6, span 4 adds 4 and span 8
    // adds 0, giving 10; the flat road stops after the first span with 6.
    for (std::uint64_t s = block_size_;; s *= 2) {
        std::uint64_t complete = 0;
        for (std::uint64_t from = 0; from < n; from += s) complete += count_ones(genome, from, from + s) == s ? 1 : 0;
        total += s * complete;
        if (!hierarchical_ || s == n) break;
    }
    return static_cast<double>(total);
}

Fitness RoyalRoad::evaluate(const BinaryGenome& genome) const {
    require_length(name(), blocks_ * block_size_, genome);
    return unconstrained_fitness(value(genome));
}

std::optional<BinaryOptimum> RoyalRoad::optimum() const {
    BinaryGenome ones = all_ones(blocks_ * block_size_);
    const double best = value(ones);
    return BinaryOptimum{best, {std::move(ones)}, true};
}

std::string_view RoyalRoad::reference() const {
    return hierarchical_ ? references::hierarchical_royal_road : references::royal_road;
}

std::optional<std::string_view> RoyalRoad::reference_url() const {
    if (hierarchical_) return std::nullopt;
    return references::royal_road_url;
}

}  // namespace quorlane::problems::binary
