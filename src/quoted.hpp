#pragma once
// A text shown in a message as the user or program gave it: between double quotes,
// with double quotes, backslashes and control characters escaped.

#include <string>
#include <string_view>

namespace quorlane {

std::string quoted(std::string_view text);

}  // namespace quorlane
