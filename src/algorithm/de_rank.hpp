#pragma once
// The rank order of differential evolution: every valid individual (a fitness whose
// value is a number) before every invalid one, then the smaller violation, then the
// better value, both in the IEEE total order. Unlike the population order it makes
// no difference between a NaN value and no fitness at all.

#include <bit>
#include <compare>
#include <cstdint>
#include <optional>

#include "fitness.hpp"

namespace quorlane::algorithm::de::detail {

inline bool valid(const std::optional<Fitness>& fitness) { return fitness && !fitness->is_invalid(); }

inline std::weak_ordering rank_order(const std::optional<Fitness>& a, const std::optional<Fitness>& b, bool minimize) {
    const bool a_valid = valid(a), b_valid = valid(b);
    if (!a_valid || !b_valid) {
        if (a_valid == b_valid) return std::weak_ordering::equivalent;
        return a_valid ? std::weak_ordering::less : std::weak_ordering::greater;
    }
    return fitness_order(*a, *b, minimize);
}

inline bool ranks_before(const std::optional<Fitness>& a, const std::optional<Fitness>& b, bool minimize) {
    return rank_order(a, b, minimize) < 0;
}

// The order-preserving unsigned image of a real: sign bit flipped for positive
// values, every bit flipped for negative ones, so that -0.0 comes before +0.0.
inline std::uint64_t value_key(double x) {
    const auto bits = std::bit_cast<std::uint64_t>(x);
    return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

}  // namespace quorlane::algorithm::de::detail
