// The "moead" route of permutation genomes, for 2 to 6 objectives.

#include "run/moead.hpp"

namespace quorlane::run {

Finished run_moead(const config::algorithm::Moead& settings, const Permutation& genome, const Request& request, Hooks& hooks) {
    return run_moead_route(settings, genome, request, hooks);
}

}  // namespace quorlane::run
