// "es" on real genomes: the self-adaptive evolution strategy with its defaults.

#include "algorithm/es.hpp"
#include "engine/instances/es.hpp"
#include "lib/errors.hpp"
#include "run/driver.hpp"
#include "run/real_routes.hpp"

namespace quorlane::py::run {

RunResult run_es(const config::algorithm::Es& settings, const Real& genome, RunContext& context) {
    namespace es = algorithm::es;
    auto objective = require_one_objective(context.objectives);
    if (!objective) return std::move(objective.error());

    es::EsSettings made{.genome = genome};
    made.parents = settings.parents;
    made.offspring = settings.offspring;
    made.seed = settings.seed;
    // Recombination only when asked for: a kind mixes all parents unless `rho` says
    // how many; `rho` alone means intermediate recombination.
    if (settings.recombination)
        made.recombination = es::RecombinationSetting{static_cast<es::Recombination>(*settings.recombination),
                                                      settings.rho.value_or(settings.parents)};
    else if (settings.rho)
        made.recombination = es::RecombinationSetting{es::Recombination::Intermediate, *settings.rho};
    made.initial_step = settings.initial_step.value_or(0.3);
    made.selection = static_cast<es::EsSelection>(settings.selection.value_or(config::EsSelection::Comma));
    made.step_sizes = static_cast<es::StepSizes>(settings.step_sizes.value_or(config::StepSizes::PerGene));
    made.minimize = *objective == config::Objective::Minimize;
    made.parallel_breeding = settings.parallel_breeding.value_or(false);

    auto built = es::Es::create(std::move(made));
    if (!built) return error_message(built.error());
    return run_single(std::move(*built), context);
}

}  // namespace quorlane::py::run
