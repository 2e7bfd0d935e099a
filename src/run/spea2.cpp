// The "spea2" route of every list genome kind and of real genomes, for 2 to 6
// objectives (the algorithm is compiled in multi/spea2/spea2.cpp).

#include "run/spea2.hpp"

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
