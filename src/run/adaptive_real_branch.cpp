// The branch of `run` for adaptive real genomes, in a translation unit of its own.

#include "run/list_branch.hpp"

namespace quorlane::run {

Finished run_adaptive_real(Genome<AdaptiveReal> genome, const config::Algorithm& algorithm, const Request& request, Hooks& hooks) {
    return run_list<AdaptiveReal>(std::move(genome), algorithm, request, hooks);
}

}  // namespace quorlane::run
