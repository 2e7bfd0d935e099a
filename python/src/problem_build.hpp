#pragma once
// Building a problem from its description with the interpreter lock released: a rotation
// of thousands of genes takes a minute or more. The build runs on a thread of its own
// while the calling thread looks for pending signals every 50 ms; an interrupt (Ctrl-C)
// cancels the build, which stops within one row of the rotation, and is raised.

#include <string_view>

#include <expected>
#include <string>

#include "config/run.hpp"
#include "run/problem.hpp"

namespace quorlane::py {

// run::read_problem of the text for the run. Called with the interpreter lock held;
// throws PythonError with the pending exception set when a signal handler raised one.
std::expected<quorlane::run::Problem, std::string> read_problem_released(std::string_view text,
                                                                         const config::Run& run);

}  // namespace quorlane::py
