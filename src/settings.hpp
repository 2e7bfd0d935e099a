#pragma once
// Checks of size, count and range settings that every builder shares, one per
// message family, so that a refusal reads the same wherever it comes from. Each
// refusal is an InvalidSetting for the named setting; every real-valued test is
// written so that NaN fails it.

#include <cstdint>
#include <optional>

#include "error.hpp"

namespace quorlane::settings {

inline constexpr std::uint64_t max_count = 16777216;  // 2^24

// Sizes above 2^24 are refused so that no builder allocates unbounded memory.
Result<std::uint64_t> check_at_most_2_24(const char* setting, std::uint64_t value);

// "at least 1" has two wordings, both part of the messages users read; each family
// keeps its own.
// A count of 0: "must be at least 1".
Status check_at_least_1(const char* setting, std::uint64_t value);
// A count of 0, shown: "must be at least 1, got 0".
Status check_at_least_1_got_0(const char* setting, std::uint64_t value);
// 1 to 2^24: check_at_least_1, then check_at_most_2_24.
Status check_1_to_2_24(const char* setting, std::uint64_t value);
// 1 to 2^24: check_at_least_1_got_0, then check_at_most_2_24.
Status check_1_to_2_24_got_0(const char* setting, std::uint64_t value);
// 1 to 2^24 in one text: "must be between 1 and 2^24, got {}".
Status check_between_1_and_2_24(const char* setting, std::uint64_t value);
// A period of 0 generations: "must be at least 1 generation".
Status check_at_least_1_generation(const char* setting, std::uint64_t value);
// Restarts of a local method, 0 times: "times must be at least 1 (`Restarts::Never` for
// none)" on "restarts"; absent restarts are never.
Status check_restart_times(std::optional<std::uint64_t> times);

// (0, 1]: "must be greater than 0 and at most 1, got {}".
Status check_above_0_at_most_1(const char* setting, double value);
// (0, 2]: "must be greater than 0 and at most 2, got {}".
Status check_above_0_at_most_2(const char* setting, double value);
// [0, 1]: "must be between 0 and 1, got {}".
Status check_between_0_and_1(const char* setting, double value);
// [0, inf), -0 passing: "must be 0 or more and finite, got {}".
Status check_0_or_more_finite(const char* setting, double value);
// The same for a pair of values under one setting: "must be 0 or more and finite,
// got {} and {}".
Status check_0_or_more_finite(const char* setting, double first, double second);
// The same range in the other wording: "must be finite and at least 0, got {}".
Status check_finite_at_least_0(const char* setting, double value);
// (0, inf): "must be positive and finite, got {}".
Status check_positive_finite(const char* setting, double value);
// (0, inf), in the other wording: "must be greater than 0 and finite, got {}".
Status check_above_0_finite(const char* setting, double value);

}  // namespace quorlane::settings
