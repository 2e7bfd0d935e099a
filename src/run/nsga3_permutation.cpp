// The "nsga3" route of permutation genomes, for 2 to 6 objectives.

#include "run/nsga3.hpp"

namespace quorlane::run {

Finished run_nsga3(const config::algorithm::Nsga3& settings, const Permutation& genome, const Request& request, Hooks& hooks) {
    return run_nsga3_route(settings, genome, request, hooks);
}

}  // namespace quorlane::run
