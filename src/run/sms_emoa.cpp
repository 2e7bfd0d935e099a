// The "sms_emoa" route of every list genome kind and of real genomes, for 2 to 6
// objectives (the algorithm is compiled in multi/sms_emoa/sms_emoa.cpp).

#include "run/sms_emoa.hpp"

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
