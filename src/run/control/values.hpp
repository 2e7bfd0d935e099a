#pragma once
// The pieces every algorithm type's settings share: a setting's new value read from
// its JSON text (only blanks may surround it), a value written as compact JSON, a
// core error as the user reads it, and the split of an island's setting name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "config/text.hpp"
#include "error.hpp"
#include "json/read_error.hpp"
#include "run/control/running_slot.hpp"

namespace quorlane::run::control {

// "invalid setting `{name}`: {the reader's message}"
std::unexpected<ControlError> unreadable(std::string_view name, const json::ReadError& error);
// The core error under the names the Python package shows.
std::unexpected<ControlError> refused(const Error& error);

ControlResult<double> read_number(std::string_view name, std::string_view text);
ControlResult<std::pair<double, double>> read_number_pair(std::string_view name, std::string_view text);
// A count: a JSON integer from 0 to 2^64 - 1 (no fraction, exponent or sign).
ControlResult<std::uint64_t> read_count(std::string_view name, std::string_view text);

// A record of the run configuration (Select, Crossover, Mutate, DeStrategy, DeControl).
template <class T>
ControlResult<T> read_record(std::string_view name, std::string_view text) {
    json::Read<T> read = config::from_text<T>(text);
    if (!read) return unreadable(name, read.error());
    return std::move(*read);
}

// A core operation's outcome as a setting's or a command's.
inline ControlStatus applied(Status status) {
    if (!status) return refused(status.error());
    return {};
}
// "reevaluate" on a population method: its whole population evaluated again.
template <class A>
ControlStatus reevaluate(A& algorithm) {
    return applied(algorithm.reevaluate());
}

// A real as a JSON number in its shortest form (null when not finite).
std::string number_text(double value);

struct IslandSetting {
    std::size_t island;
    std::string_view rest;
};
// "{island}/{setting}": the island's number in decimal (an optional "+", leading
// zeros allowed) below `islands`, then the member's own name, which may hold slashes.
ControlResult<IslandSetting> split_island_setting(std::string_view name, std::size_t islands);

}  // namespace quorlane::run::control
