#pragma once
// The run's settings text: the configuration as compact JSON without its top-level
// "stop", with the members of every object in ascending byte order of their keys.
// Every checkpoint stores it and a resume compares it byte for byte, so stop
// conditions, white space and member order never matter, while any other change
// does (1 and 1.0 differ: integers are written plain, reals as reals).

#include <string>
#include <string_view>

namespace quorlane::run {

// `config` has already been read into the typed configuration, so it parses.
std::string settings_text(std::string_view config);

}  // namespace quorlane::run
