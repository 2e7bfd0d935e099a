#pragma once
// A text shown in a message as the user or program gave it: between double quotes,
// with a backslash before double quotes and backslashes, \n, \r, \t and \0 for those
// characters, and \u{..} with the hexadecimal code point for the other control
// characters (C0, DEL and C1). Every other byte, non-ASCII ones included, stays as
// it is.

#include <string>
#include <string_view>

namespace quorlane {

std::string quoted(std::string_view text);

}  // namespace quorlane
