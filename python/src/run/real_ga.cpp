// "ga" on real genomes, in a translation unit of its own.

#include "run/ga.hpp"
#include "run/real_routes.hpp"

namespace quorlane::py::run {

RunResult run_real_ga(const config::Ga& settings, const Real& genome, RunContext& context) {
    return run_ga(settings, genome, context);
}

}  // namespace quorlane::py::run
