// SPEA2 over integer, binary and permutation genomes for 2 to 6 objectives: the algorithm
// and the "spea2" route, compiled once here. The other kinds are in spea2_real_valued.cpp:
// one unit of all five would be the longest of the build.

#include "multi/spea2/spea2_definitions.hpp"
#include "run/spea2.hpp"

namespace quorlane::multi::spea2 {
QUORLANE_MULTI_SPEA2_ALL_K(, Integer, op::ListCrossover, op::UniformMutation)
QUORLANE_MULTI_SPEA2_ALL_K(, Binary, op::ListCrossover, op::BitFlip)
QUORLANE_MULTI_SPEA2_ALL_K(, Permutation, op::OrderCrossovers, op::OrderMutation)
}  // namespace quorlane::multi::spea2

namespace quorlane::run {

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

}  // namespace quorlane::run
