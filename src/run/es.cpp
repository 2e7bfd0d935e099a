// "es" on real genomes: the self-adaptive evolution strategy with its defaults.

#include "run/es.hpp"

#include "checkpoint/es_codec.hpp"
#include "run/any_algorithm.hpp"
#include "run/control/swarm.hpp"
#include "run/pieces/messages.hpp"
#include "run/pieces/stop.hpp"
#include "run/routes.hpp"

namespace quorlane::run {

namespace es = algorithm::es;

// Checks the objectives before filling anything in, so a wrong objective list is the only refusal
// this function itself gives. The other values are copied without a range check and go on to
// Es::create, which can refuse them.
std::expected<es::EsSettings, std::string> es_settings(const config::algorithm::Es& settings, const Real& genome,
                                                      std::span<const config::Objective> objectives) {
    auto objective = require_one_objective(objectives);
    if (!objective) return std::unexpected(std::move(objective.error()));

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
    // Only an absent key takes the default: a given 0 stays 0 and is left for Es::create to judge.
    made.initial_step = settings.initial_step.value_or(0.3);
    // The cast carries the enumerator's number across, not its name, as it does for the step sizes
    // and the recombination kind. The config enums and the algorithm's enums must therefore number
    // their enumerators alike; reordering one side alone would compile and quietly choose another
    // variant.
    made.selection = static_cast<es::EsSelection>(settings.selection.value_or(config::EsSelection::Comma));
    made.step_sizes = static_cast<es::StepSizes>(settings.step_sizes.value_or(config::StepSizes::PerGene));
    made.minimize = *objective == config::Objective::Minimize;
    made.parallel_breeding = settings.parallel_breeding.value_or(false);
    return made;
}

// Two stages can refuse, the settings with a ready message and create with a core error that
// error_message puts into words. Either way the function returns before run_single, so no run
// starts.
Finished run_es(const config::algorithm::Es& settings, const Real& genome, const Request& request, Hooks& hooks) {
    auto made = es_settings(settings, genome, request.objectives);
    if (!made) return Refusal{std::move(made.error())};
    auto built = es::Es::create(std::move(*made));
    if (!built) return Refusal{error_message(built.error())};
    return run_single(std::move(*built), request, hooks);
}

}  // namespace quorlane::run
