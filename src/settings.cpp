#include "settings.hpp"

#include <fmt/format.h>

namespace quorlane::settings {

Result<std::uint64_t> check_at_most_2_24(const char* setting, std::uint64_t value) {
    if (value > max_count)
        return fail(Error::invalid_setting(setting, fmt::format("must be at most {} (2^24), got {}", max_count, value)));
    return value;
}

}  // namespace quorlane::settings
