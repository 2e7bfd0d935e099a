#pragma once
// A built-in problem against the run's configuration: the number of objectives, the
// sense of the objective, then the genome kind and its size. A refusal is a message.

#include <optional>
#include <string>

#include "config/run.hpp"
#include "problems/build.hpp"

namespace quorlane::py::run {

std::optional<std::string> check_problem(const problems::BuiltProblem& problem, const config::Run& run);

}  // namespace quorlane::py::run
