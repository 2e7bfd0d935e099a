// The branch of `run` for adaptive real genomes, in a translation unit of its own.

#include "run/list_branch.hpp"

namespace quorlane::py::run {

RunResult run_adaptive_real(std::expected<AdaptiveReal, std::string> genome, const config::Algorithm& algorithm,
                            RunContext& context) {
    return run_list<AdaptiveReal>(std::move(genome), algorithm, context);
}

}  // namespace quorlane::py::run
