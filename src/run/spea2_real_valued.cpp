// SPEA2 over real and self-adaptive real genomes for 2 to 6 objectives: the algorithm
// and the "spea2" route, compiled once here. The other kinds are in spea2_discrete.cpp:
// one unit of all five would be the longest of the build.

#include "multi/spea2/spea2_definitions.hpp"
#include "run/spea2.hpp"

namespace quorlane::multi::spea2 {
QUORLANE_MULTI_SPEA2_ALL_K(, Real, op::RealCrossover, op::RealMutation)
QUORLANE_MULTI_SPEA2_ALL_K(, AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation)
}  // namespace quorlane::multi::spea2

namespace quorlane::run {

Finished run_spea2(const config::algorithm::Spea2& settings, const Real& genome, const Request& request,
                   Hooks& hooks) {
    return run_spea2_route(settings, genome, request, hooks);
}

Finished run_spea2(const config::algorithm::Spea2& settings, const AdaptiveReal& genome, const Request& request,
                   Hooks& hooks) {
    return run_spea2_route(settings, genome, request, hooks);
}

}  // namespace quorlane::run
