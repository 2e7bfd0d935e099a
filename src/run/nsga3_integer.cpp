// The "nsga3" route of integer genomes, for 2 to 6 objectives.

#include "run/nsga3.hpp"

namespace quorlane::run {

Finished run_nsga3(const config::algorithm::Nsga3& settings, const Integer& genome, const Request& request, Hooks& hooks) {
    return run_nsga3_route(settings, genome, request, hooks);
}

}  // namespace quorlane::run
