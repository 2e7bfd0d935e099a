#pragma once
// Folder config/ (layer 3, ingredients): the records a run is described by, read
// from JSON. Uses the JSON layer and the base; never an algorithm (run/ translates
// records into settings).
//
// The run configuration: the genome, the algorithm, the senses of the objectives and the
// stop conditions, with the two readings of its text that the run entry makes.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/algorithm.hpp"
#include "config/enums.hpp"
#include "config/genome.hpp"
#include "json/read_error.hpp"
#include "json/value.hpp"

namespace quorlane::config {

// Each set key becomes one stop condition of the run entry.
struct Stop {
    std::optional<std::uint64_t> generations{};
    std::optional<std::uint64_t> evaluations{};
    std::optional<double> target{};
    std::optional<double> seconds{};
    std::optional<std::uint64_t> stagnation{};
    friend bool operator==(const Stop&, const Stop&) = default;
};

struct Run {
    Genome genome{};
    Algorithm algorithm{};
    std::vector<Objective> objectives{};  // one for a single-objective run, 2 to 6 otherwise
    Stop stop{};
    friend bool operator==(const Run&, const Run&) = default;
};

// The first reading: the run record from the start of the text, with the key path of a
// fault. What follows the record is not examined here.
json::Read<Run> read_run(std::string_view text);

// The compact JSON of a run record, keys in declaration order; it reads back to the same.
std::string run_json(const Run& run);

// A fault of the first reading as the user sees it: "invalid setting `{path}`: {fault}".
std::string invalid_setting_message(const json::ReadError& fault);

// A configuration read both ways: the record, and the whole text as a plain value (which
// also makes sure nothing but white space follows the record).
struct Configuration {
    Run run{};
    json::Value value{};
};

// Both readings; a fault of the first gives invalid_setting_message, a fault of the second
// (in practice trailing text) its own text alone.
std::expected<Configuration, std::string> read_configuration(std::string_view text);

}  // namespace quorlane::config
