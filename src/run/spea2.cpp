// SPEA2 over every list genome kind and real genomes, for 2 to 6 objectives: the
// algorithm and the "spea2" route, compiled once here.

#include "multi/spea2/spea2_definitions.hpp"
#include "run/spea2.hpp"

namespace quorlane::multi::spea2 {
QUORLANE_MULTI_SPEA2_ALL_K(, Real, op::RealCrossover, op::RealMutation)
QUORLANE_MULTI_SPEA2_ALL_K(, Integer, op::ListCrossover, op::UniformMutation)
QUORLANE_MULTI_SPEA2_ALL_K(, Binary, op::ListCrossover, op::BitFlip)
QUORLANE_MULTI_SPEA2_ALL_K(, Permutation, op::OrderCrossovers, op::OrderMutation)
QUORLANE_MULTI_SPEA2_ALL_K(, AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation)
}  // namespace quorlane::multi::spea2

namespace quorlane::run {

Finished run_spea2(const config::algorithm::Spea2& settings, const Real& genome, const Request& request,
                   Hooks& hooks) {
    return run_spea2_route(settings, genome, request, hooks);
}

Finished run_spea2(const config::algorithm::Spea2& settings, const Integer& genome, const Request& request,
                   Hooks& hooks) {
    return run_spea2_route(settings, genome, request, hooks);
}

Finished run_spea2(const config::algorithm::Spea2& settings, const Binary& genome, const Request& request,
                   Hooks& hooks) {
    return run_spea2_route(settings, genome, request, hooks);
}

Finished run_spea2(const config::algorithm::Spea2& settings, const Permutation& genome, const Request& request,
                   Hooks& hooks) {
    return run_spea2_route(settings, genome, request, hooks);
}

Finished run_spea2(const config::algorithm::Spea2& settings, const AdaptiveReal& genome, const Request& request,
                   Hooks& hooks) {
    return run_spea2_route(settings, genome, request, hooks);
}

}  // namespace quorlane::run
