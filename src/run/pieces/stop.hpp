#pragma once
// The two checks every run branch makes before it builds or runs an algorithm: the
// stop condition from the configuration's `stop`, and the one objective that a
// single-objective algorithm needs. Refusals are message texts.

#include <expected>
#include <span>
#include <string>

#include "config/enums.hpp"
#include "config/run.hpp"
#include "engine/stop_condition.hpp"

namespace quorlane::run {

// The set members in the order generations, evaluations, target, seconds,
// stagnation; several are joined so that the first that holds ends the run.
std::expected<engine::StopCondition, std::string> stop_condition_from_config(const config::Stop& stop,
                                                                             bool single_objective);

// A non-negative number of seconds as a duration, rounded to the nearest
// nanosecond; the reason of a refusal otherwise.
std::expected<engine::Duration, std::string> duration_from_seconds(double seconds);

// The sense of the only objective, or the message for any other count.
std::expected<config::Objective, std::string> require_one_objective(std::span<const config::Objective> objectives);

// The text a single-objective algorithm gives for `count` objectives.
std::string one_objective_message(std::size_t count);

}  // namespace quorlane::run
