#pragma once
// The refusal of a part of a run that this version does not carry out yet: never
// ignored silently.

#include <string>
#include <string_view>

#include <fmt/format.h>

namespace quorlane::py::run {

inline std::string not_available(std::string_view what) { return fmt::format("{} is not available yet", what); }

}  // namespace quorlane::py::run
