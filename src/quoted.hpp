#pragma once
// A text shown in a message as the user or program gave it: between double quotes,
// with a backslash before double quotes and backslashes, \0, \t, \r and \n for those
// characters, and \u{..} with the hexadecimal code point (lower case, no leading zeros)
// for the combining marks and the other characters that are not printable
// (quoted_escapes.hpp). Every other character, non-ASCII ones included, stays as it
// is. A byte that starts no well-formed UTF-8 sequence shows as \x with its two
// hexadecimal digits, so the quoted text is always valid UTF-8.

#include <string>
#include <string_view>

namespace quorlane {

std::string quoted(std::string_view text);

}  // namespace quorlane
