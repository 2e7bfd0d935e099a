// SMS-EMOA over every list genome kind and real genomes, for 2 to 6 objectives: the
// algorithm and the "sms_emoa" route, compiled once here.

#include "multi/sms_emoa/sms_emoa_definitions.hpp"
#include "run/sms_emoa.hpp"

namespace quorlane::multi::sms_emoa {
QUORLANE_MULTI_SMS_EMOA_ALL_K(, Real, op::RealCrossover, op::RealMutation)
QUORLANE_MULTI_SMS_EMOA_ALL_K(, Integer, op::ListCrossover, op::UniformMutation)
QUORLANE_MULTI_SMS_EMOA_ALL_K(, Binary, op::ListCrossover, op::BitFlip)
QUORLANE_MULTI_SMS_EMOA_ALL_K(, Permutation, op::OrderCrossovers, op::OrderMutation)
QUORLANE_MULTI_SMS_EMOA_ALL_K(, AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation)
}  // namespace quorlane::multi::sms_emoa

namespace quorlane::run {

Finished run_sms_emoa(const config::algorithm::SmsEmoa& settings, const Real& genome, const Request& request,
                      Hooks& hooks) {
    return run_sms_emoa_route(settings, genome, request, hooks);
}

Finished run_sms_emoa(const config::algorithm::SmsEmoa& settings, const Integer& genome, const Request& request,
                      Hooks& hooks) {
    return run_sms_emoa_route(settings, genome, request, hooks);
}

Finished run_sms_emoa(const config::algorithm::SmsEmoa& settings, const Binary& genome, const Request& request,
                      Hooks& hooks) {
    return run_sms_emoa_route(settings, genome, request, hooks);
}

Finished run_sms_emoa(const config::algorithm::SmsEmoa& settings, const Permutation& genome, const Request& request,
                      Hooks& hooks) {
    return run_sms_emoa_route(settings, genome, request, hooks);
}

Finished run_sms_emoa(const config::algorithm::SmsEmoa& settings, const AdaptiveReal& genome, const Request& request,
                      Hooks& hooks) {
    return run_sms_emoa_route(settings, genome, request, hooks);
}

}  // namespace quorlane::run
