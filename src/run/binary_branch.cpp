// The branch of `run` for binary genomes, in a translation unit of its own.

#include "run/list_branch.hpp"

namespace quorlane::run {

Finished run_binary(Genome<Binary> genome, const config::Algorithm& algorithm, const Request& request, Hooks& hooks) {
    return run_list<Binary>(std::move(genome), algorithm, request, hooks);
}

}  // namespace quorlane::run
