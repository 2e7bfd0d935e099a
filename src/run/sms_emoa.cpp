// The "sms_emoa" route of every list genome kind and of real genomes: the kind's two
// operators (their refusals first), the number of objectives (2 to 6), then the
// settings with the defaults of omitted keys (offspring: the population size;
// crossover rate 0.9, mutation rate 1.0, duplicates eliminated), SMS-EMOA's own checks
// through error_message, and the run through run_any_front (run/any_front.hpp),
// compiled once per genome kind for every multi-objective algorithm. The algorithm is
// compiled in multi/sms_emoa/sms_emoa.cpp.

#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "config/multi.hpp"
#include "checkpoint/sms_emoa_codec.hpp"
#include "multi/sms_emoa/sms_emoa.hpp"
#include "run/any_front.hpp"
#include "run/front_route.hpp"
#include "run/pieces/list_operators.hpp"
#include "run/pieces/messages.hpp"
#include "run/routes.hpp"

namespace quorlane::run {

namespace {

template <class G>
Finished run_sms_emoa_route(const config::algorithm::SmsEmoa& settings, const G& genome, const Request& request,
                            Hooks& hooks) {
    return run_bred_route<multi::sms_emoa::SmsEmoa, G>(
        settings, request, hooks, [&](ObjectiveSenses senses, auto&& variation) {
            return multi::sms_emoa::SmsEmoaSettings<G, typename OperatorsOf<G>::Crossover,
                                                    typename OperatorsOf<G>::Mutation>{
                .genome = genome,
                .objectives = senses,
                .population_size = settings.population_size,
                .offspring = settings.offspring,
                .seed = settings.seed,
                .variation = std::move(variation),
            };
        });
}

}  // namespace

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
