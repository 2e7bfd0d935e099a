// The "nsga2" route of binary genomes, for 2 to 6 objectives.

#include "run/nsga2.hpp"

namespace quorlane::run {

Finished run_nsga2(const config::algorithm::Nsga2& settings, const Binary& genome, const Request& request, Hooks& hooks) {
    return run_nsga2_route(settings, genome, request, hooks);
}

}  // namespace quorlane::run
