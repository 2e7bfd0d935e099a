/*
 * Turns a setting's name and value into either success or a refusal worded for the user. The
 * whole-number checks compare with 0 and `max_count`, and the combined ones call two single-bound
 * checks in turn, so at most one refusal comes back. The real-valued checks test for the accepted
 * range and fall through to a refusal, mostly built by `refuse` from the range's wording and the
 * value. No state is kept, so the checks can be called in any order.
 */
#include "settings.hpp"

#include <fmt/format.h>

#include <cmath>
#include <string_view>
#include <utility>

#include "float_text.hpp"

namespace quorlane::settings {

namespace {

Status refuse(const char* setting, std::string_view range, double value) {
    return fail(Error::invalid_setting(setting, fmt::format("must be {}, got {}", range, float_display(value))));
}

// `x >= 0` holds for -0.0 and is false for NaN, so `isfinite` only has +inf left to reject.
bool zero_or_more_finite(double x) { return x >= 0 && std::isfinite(x); }
bool above_0_finite(double x) { return x > 0 && std::isfinite(x); }

}  // namespace

Result<std::uint64_t> check_at_most_2_24(const char* setting, std::uint64_t value) {
    if (value > max_count)
        return fail(Error::invalid_setting(setting, fmt::format("must be at most {} (2^24), got {}", max_count, value)));
    return value;
}

Status check_at_least_1(const char* setting, std::uint64_t value) {
    if (value == 0) return fail(Error::invalid_setting(setting, "must be at least 1"));
    return {};
}

Status check_at_least_1_got_0(const char* setting, std::uint64_t value) {
    if (value == 0) return fail(Error::invalid_setting(setting, "must be at least 1, got 0"));
    return {};
}

Status check_1_to_2_24(const char* setting, std::uint64_t value) {
    // The lower bound goes first, so 0 gets the "at least 1" text and 16777217 passes here to be
    // refused by the next line.
    if (Status ok = check_at_least_1(setting, value); !ok) return ok;
    // The upper check returns a `Result` carrying the count, not a `Status`, so its error is moved
    // out and wrapped again.
    if (auto ok = check_at_most_2_24(setting, value); !ok) return fail(std::move(ok).error());
    return {};
}

Status check_1_to_2_24_got_0(const char* setting, std::uint64_t value) {
    if (Status ok = check_at_least_1_got_0(setting, value); !ok) return ok;
    if (auto ok = check_at_most_2_24(setting, value); !ok) return fail(std::move(ok).error());
    return {};
}

Status check_between_1_and_2_24(const char* setting, std::uint64_t value) {
    // Both ends are inclusive and share one text, so 0 and 16777217 read alike apart from the
    // number.
    if (value >= 1 && value <= max_count) return {};
    return fail(Error::invalid_setting(setting, fmt::format("must be between 1 and 2^24, got {}", value)));
}

Status check_at_least_1_generation(const char* setting, std::uint64_t value) {
    if (value == 0) return fail(Error::invalid_setting(setting, "must be at least 1 generation"));
    return {};
}

Status check_restart_times(std::optional<std::uint64_t> times) {
    // An empty optional passes; only a count that is present and 0 is refused.
    if (times && *times == 0)
        return fail(Error::invalid_setting("restarts", "times must be at least 1 (`Restarts::Never` for none)"));
    return {};
}

Status check_above_0_at_most_2(const char* setting, double value) {
    if (value > 0 && value <= 2) return {};
    return refuse(setting, "greater than 0 and at most 2", value);
}

Status check_above_0_at_most_1(const char* setting, double value) {
    if (value > 0 && value <= 1) return {};
    return refuse(setting, "greater than 0 and at most 1", value);
}

Status check_between_0_and_1(const char* setting, double value) {
    if (value >= 0 && value <= 1) return {};
    return refuse(setting, "between 0 and 1", value);
}

Status check_0_or_more_finite(const char* setting, double value) {
    if (zero_or_more_finite(value)) return {};
    return refuse(setting, "0 or more and finite", value);
}

Status check_0_or_more_finite(const char* setting, double first, double second) {
    // One bad value refuses the pair, and the text shows both without saying which one failed.
    if (zero_or_more_finite(first) && zero_or_more_finite(second)) return {};
    return fail(Error::invalid_setting(setting, fmt::format("must be 0 or more and finite, got {} and {}",
                                                            float_display(first), float_display(second))));
}

Status check_finite_at_least_0(const char* setting, double value) {
    if (zero_or_more_finite(value)) return {};
    return refuse(setting, "finite and at least 0", value);
}

Status check_positive_finite(const char* setting, double value) {
    if (above_0_finite(value)) return {};
    return refuse(setting, "positive and finite", value);
}

Status check_above_0_finite(const char* setting, double value) {
    if (above_0_finite(value)) return {};
    return refuse(setting, "greater than 0 and finite", value);
}

}  // namespace quorlane::settings
