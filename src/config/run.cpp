/*
 * Turns the text of a run configuration into a Run record plus a plain JSON value, and a Run back
 * into text. The schemas of Stop and Run name the keys. read_configuration goes over the same text
 * twice and returns at the first fault, so a bad setting is reported with its key path.
 */
#include "config/run.hpp"

#include <utility>

#include "config/reading.hpp"

namespace quorlane::config {

using json::field;
using json::type_t;

constexpr auto json_schema(type_t<Stop>) {
    return json::record<Stop>("Stop", field("generations", &Stop::generations),
                              field("evaluations", &Stop::evaluations), field("target", &Stop::target),
                              field("seconds", &Stop::seconds), field("stagnation", &Stop::stagnation));
}

constexpr auto json_schema(type_t<Run>) {
    return json::record<Run>("Run", field("genome", &Run::genome), field("algorithm", &Run::algorithm),
                             field("objectives", &Run::objectives), field("stop", &Run::stop));
}

json::Read<Run> read_run(std::string_view text) { return json::read_first<Run>(text); }

std::string run_json(const Run& run) { return json::to_json(run); }

std::string invalid_setting_message(const json::ReadError& fault) {
    return "invalid setting `" + fault.path.text() + "`: " + fault.text();
}

std::expected<Configuration, std::string> read_configuration(std::string_view text) {
    auto run = read_run(text);
    if (!run) return std::unexpected(invalid_setting_message(run.error()));
    // Parses from the beginning again, not from where the record ended: with a good record
    // followed by a stray word, the first reading succeeds and this one fails.
    auto value = json::parse(text);
    if (!value) return std::unexpected(value.error().text());
    return Configuration{std::move(*run), std::move(*value)};
}

}  // namespace quorlane::config
