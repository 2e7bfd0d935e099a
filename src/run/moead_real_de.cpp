// The "moead" route of real genomes with the "differential_evolution" crossover, for 2
// to 6 objectives: the crossover's own checks come first, then the mutation's, then the
// number of objectives.

#include "run/moead.hpp"

namespace quorlane::run {

Finished run_moead_de(const config::algorithm::Moead& settings, const Real& genome, const Request& request,
                      Hooks& hooks) {
    const auto* configured = std::get_if<config::crossover::DifferentialEvolution>(&settings.variation.crossover);
    QUORLANE_ENSURE(configured != nullptr, "the differential-evolution route is taken for its crossover only");
    const auto repair = configured->repair.value_or(config::Repair::Bounce) == config::Repair::Random
                            ? multi::moead::DeRepair::Random
                            : multi::moead::DeRepair::Bounce;
    auto crossover = multi::moead::DifferentialEvolutionCrossover::create(configured->f, configured->cr, repair);
    if (!crossover) return Refusal{error_message(crossover.error())};
    auto mutation = real_mutation(settings.variation.mutate);
    if (!mutation) return Refusal{std::move(mutation.error())};
    return run_moead_k(settings, genome, std::move(*crossover), std::move(*mutation), request, hooks);
}

}  // namespace quorlane::run
