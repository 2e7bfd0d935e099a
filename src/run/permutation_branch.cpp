// The branch of `run` for permutation genomes, in a translation unit of its own.

#include "run/list_branch.hpp"

namespace quorlane::run {

Finished run_permutation(Genome<Permutation> genome, const config::Algorithm& algorithm, const Request& request, Hooks& hooks) {
    return run_list<Permutation>(std::move(genome), algorithm, request, hooks);
}

}  // namespace quorlane::run
