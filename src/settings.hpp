#pragma once
// Checks of size and count settings that every builder shares.

#include <cstdint>

#include "error.hpp"

namespace quorlane::settings {

inline constexpr std::uint64_t max_count = 16777216;  // 2^24

// Sizes above 2^24 are refused so that no builder allocates unbounded memory.
Result<std::uint64_t> check_at_most_2_24(const char* setting, std::uint64_t value);

}  // namespace quorlane::settings
