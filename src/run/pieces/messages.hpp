#pragma once
// Folder run/pieces/ (layer 7, run): what the routes build from a record and the control
// slot builds again for a change: operators, stop conditions, the pieces of some
// algorithms' settings, and the texts of refusals. Uses config/, the algorithms and the
// layers below; never the rest of run/ (the routes and run/control/ use it).
//
// The texts a run refuses with that are not a single setting's own: the refusal of
// what this version does not carry out yet (never ignored silently), and library
// errors under the names the Python package shows for their settings.

#include <optional>
#include <string>
#include <string_view>

#include "error.hpp"

namespace quorlane::run {

std::string not_available(std::string_view what);

// The message of a library error as the user sees it: setting names are the Python
// package's shown names; `owner` names the record of a genome setting ("Real").
std::string error_message(const Error& error, std::optional<std::string_view> owner = std::nullopt);

struct ShownName {
    std::string_view setting;
    std::string_view shown;
};
// As error_message, with two shown names that take precedence over the table.
std::string error_message_with_names(const ShownName (&names)[2], const Error& error);
std::string setting_name(std::string_view setting, std::optional<std::string_view> owner);

}  // namespace quorlane::run
