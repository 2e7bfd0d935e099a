#pragma once
// A built-in problem for a run: read from its description and checked against the
// run's configuration (the number of objectives, the sense of the objective, then
// the genome kind and its size). A refusal is a message.

#include <atomic>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "config/run.hpp"
#include "problems/build.hpp"

namespace quorlane::run {

struct Problem {
    problems::BuiltProblem built;
};

std::optional<std::string> check_problem(const problems::BuiltProblem& problem, const config::Run& run);

// The description read, built and checked; a description of the control task is
// refused as not available yet, before anything else is read.
std::expected<Problem, std::string> read_problem(std::string_view description, const config::Run& run,
                                                const std::atomic<bool>* cancel = nullptr);

}  // namespace quorlane::run
