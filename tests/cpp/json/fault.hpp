#pragma once
// Test helpers: the fault of a reading as one comparable line.

#include <string>

#include "json/schema.hpp"

namespace quorlane::json::testing {

// "{message} @{line}:{column} [{path}]"; "ok" when the reading succeeds.
inline std::string describe(const ReadError& e) {
    return e.message + " @" + std::to_string(e.line) + ":" + std::to_string(e.column) + " [" + e.path.text() + "]";
}

template <class T>
std::string fault_of(const Read<T>& r) {
    return r ? std::string("ok") : describe(r.error());
}

// Reads `text` straight from the text as T.
template <class T>
std::string read_fault(std::string_view text) {
    return fault_of(read<T>(text));
}

// Reads `text` as a whole value first, then T from that value (no positions there).
template <class T>
std::string tree_fault(std::string_view text) {
    auto value = parse(text);
    if (!value) return "parse: " + describe(value.error());
    return fault_of(from_value<T>(*value));
}

}  // namespace quorlane::json::testing
