// SMS-EMOA over integer, binary and permutation genomes for 2 to 6 objectives: the algorithm
// and the "sms_emoa" route, compiled once here. The other kinds are in sms_emoa_real_valued.cpp:
// one unit of all five would be the longest of the build.

#include "multi/sms_emoa/sms_emoa_definitions.hpp"
#include "run/sms_emoa.hpp"

namespace quorlane::multi::sms_emoa {
QUORLANE_MULTI_SMS_EMOA_ALL_K(, Integer, op::ListCrossover, op::UniformMutation)
QUORLANE_MULTI_SMS_EMOA_ALL_K(, Binary, op::ListCrossover, op::BitFlip)
QUORLANE_MULTI_SMS_EMOA_ALL_K(, Permutation, op::OrderCrossovers, op::OrderMutation)
}  // namespace quorlane::multi::sms_emoa

namespace quorlane::run {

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

}  // namespace quorlane::run
