// SMS-EMOA over integer genomes for 2 to 6 objectives: the algorithm and the "sms_emoa"
// route, compiled once here.

#include "multi/sms_emoa/sms_emoa_definitions.hpp"
#include "run/sms_emoa.hpp"

namespace quorlane::multi::sms_emoa {
QUORLANE_MULTI_SMS_EMOA_ALL_K(, Integer, op::ListCrossover, op::UniformMutation)
}  // namespace quorlane::multi::sms_emoa

namespace quorlane::run {

Finished run_sms_emoa(const config::algorithm::SmsEmoa& settings, const Integer& genome, const Request& request,
                      Hooks& hooks) {
    return run_sms_emoa_route(settings, genome, request, hooks);
}

}  // namespace quorlane::run
