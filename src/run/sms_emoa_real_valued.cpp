// SMS-EMOA over real and self-adaptive real genomes for 2 to 6 objectives: the algorithm
// and the "sms_emoa" route, compiled once here. The other kinds are in sms_emoa_discrete.cpp:
// one unit of all five would be the longest of the build.

#include "multi/sms_emoa/sms_emoa_definitions.hpp"
#include "run/sms_emoa.hpp"

namespace quorlane::multi::sms_emoa {
QUORLANE_MULTI_SMS_EMOA_ALL_K(, Real, op::RealCrossover, op::RealMutation)
QUORLANE_MULTI_SMS_EMOA_ALL_K(, AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation)
}  // namespace quorlane::multi::sms_emoa

namespace quorlane::run {

Finished run_sms_emoa(const config::algorithm::SmsEmoa& settings, const Real& genome, const Request& request,
                      Hooks& hooks) {
    return run_sms_emoa_route(settings, genome, request, hooks);
}

Finished run_sms_emoa(const config::algorithm::SmsEmoa& settings, const AdaptiveReal& genome, const Request& request,
                      Hooks& hooks) {
    return run_sms_emoa_route(settings, genome, request, hooks);
}

}  // namespace quorlane::run
