#pragma once
// The "sms_emoa" route of every list genome kind and of real genomes: the kind's two
// operators (their refusals first), the number of objectives (2 to 6), then the
// driver compiled for that number: the settings with the defaults of omitted keys
// (offspring: the population size; crossover rate 0.9, mutation rate 1.0, duplicates
// eliminated), SMS-EMOA's own checks through error_message, and the run
// through run_any_front (run/any_front.hpp), whose engine is compiled once for SPEA2
// and SMS-EMOA together. Each kind's route is a translation unit of its own
// (sms_emoa_<kind>.cpp), which also compiles the algorithm.

#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "config/multi.hpp"
#include "multi/sms_emoa/sms_emoa.hpp"
#include "run/any_front.hpp"
#include "run/list_operators.hpp"
#include "run/messages.hpp"
#include "run/routes.hpp"

namespace quorlane::run {

template <class G, std::size_t K>
using SmsEmoaOf =
    multi::sms_emoa::SmsEmoa<G, typename OperatorsOf<G>::Crossover, typename OperatorsOf<G>::Mutation, K>;

std::string objective_count_message(std::size_t count);

template <class G, std::size_t K>
Finished run_sms_emoa_for(const config::algorithm::SmsEmoa& settings, const G& genome,
                          typename OperatorsOf<G>::Crossover crossover, typename OperatorsOf<G>::Mutation mutation,
                          const Request& request, Hooks& hooks) {
    using A = SmsEmoaOf<G, K>;
    std::array<config::Objective, K> senses{};
    for (std::size_t k = 0; k < K; ++k) senses[k] = request.objectives[k];
    typename A::Settings filled{
        .genome = genome,
        .objectives = senses,
        .population_size = settings.population_size,
        .offspring = settings.offspring,
        .seed = settings.seed,
        .variation = {.crossover = std::move(crossover),
                      .mutate = std::move(mutation),
                      .crossover_rate = settings.variation.crossover_rate.value_or(0.9),
                      .mutation_rate = settings.variation.mutation_rate.value_or(1.0),
                      .eliminate_duplicates = settings.variation.eliminate_duplicates.value_or(true)},
    };
    auto built = A::create(std::move(filled));
    if (!built) return Refusal{error_message(built.error())};
    using Any = AnyFront<typename A::Genome, K>;
    return run_any_front<typename A::Genome, K>(Any(std::move(*built)), request, hooks);
}

template <class G>
Finished run_sms_emoa_route(const config::algorithm::SmsEmoa& settings, const G& genome, const Request& request,
                            Hooks& hooks) {
    auto crossover = OperatorsOf<G>::crossover(settings.variation.crossover);
    if (!crossover) return Refusal{std::move(crossover.error())};
    auto mutation = OperatorsOf<G>::mutation(settings.variation.mutate);
    if (!mutation) return Refusal{std::move(mutation.error())};
    auto c = std::move(*crossover);
    auto m = std::move(*mutation);
    switch (request.objectives.size()) {
    case 2: return run_sms_emoa_for<G, 2>(settings, genome, std::move(c), std::move(m), request, hooks);
    case 3: return run_sms_emoa_for<G, 3>(settings, genome, std::move(c), std::move(m), request, hooks);
    case 4: return run_sms_emoa_for<G, 4>(settings, genome, std::move(c), std::move(m), request, hooks);
    case 5: return run_sms_emoa_for<G, 5>(settings, genome, std::move(c), std::move(m), request, hooks);
    case 6: return run_sms_emoa_for<G, 6>(settings, genome, std::move(c), std::move(m), request, hooks);
    default: return Refusal{objective_count_message(request.objectives.size())};
    }
}

}  // namespace quorlane::run
