#pragma once
// The genome of the configuration, built with its checks, and the branch of its
// kind. A genome that cannot be built reaches its branch as the message naming the
// genome's setting, so that it is reported before anything about the algorithm.

#include "config/run.hpp"
#include "run/context.hpp"
#include "run/result.hpp"

namespace quorlane::py::run {

RunResult dispatch_genome(const config::Run& run, RunContext& context);

}  // namespace quorlane::py::run
