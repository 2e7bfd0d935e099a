// The branch of `run` for integer genomes, in a translation unit of its own.

#include "run/list_branch.hpp"

namespace quorlane::run {

Finished run_integer(Genome<Integer> genome, const config::Algorithm& algorithm, const Request& request, Hooks& hooks) {
    return run_list<Integer>(std::move(genome), algorithm, request, hooks);
}

}  // namespace quorlane::run
