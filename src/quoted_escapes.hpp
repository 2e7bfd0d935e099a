#pragma once
// The code points a quoted text (quoted.hpp) shows as \u{...}: the combining marks
// (general categories Mn, Mc, Me), which shown bare would sit on the character before
// them, and the characters that are not printable: controls, format characters,
// surrogates, private use, unassigned code points, the line and paragraph separators and
// every space separator but U+0020. The table is generated from the Unicode Character
// Database by tools/quoted_escapes.py (quoted_escapes.cpp names the version); the core
// does not ask Python at run time.

#include <span>
#include <string_view>

namespace quorlane::quoted_escapes {

// A run of code points, both ends included.
struct Range {
    char32_t first;
    char32_t last;
};

// Sorted, disjoint and not adjacent (two neighbouring runs would be one).
std::span<const Range> ranges();

// The Unicode version the table follows, such as "14.0.0".
std::string_view unicode_version();

// Whether `cp` is inside one of the ranges: O(log n) in their number.
bool escaped(char32_t cp);

}  // namespace quorlane::quoted_escapes
