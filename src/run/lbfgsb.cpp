// "lbfgsb" on real genomes.

#include "run/lbfgsb.hpp"

#include "run/drive.hpp"
#include "run/instances/lbfgsb.hpp"
#include "run/messages.hpp"
#include "run/routes.hpp"
#include "run/stop.hpp"

namespace quorlane::run {

namespace lbfgsb = algorithm::lbfgsb;

std::expected<lbfgsb::LbfgsbSettings, std::string> lbfgsb_settings(const config::algorithm::Lbfgsb& settings,
                                                                   const Real& genome,
                                                                   std::span<const config::Objective> objectives) {
    auto objective = require_one_objective(objectives);
    if (!objective) return std::unexpected(std::move(objective.error()));
    const config::Gradients kind = settings.gradients.value_or(config::Gradients::Auto);
    if (settings.difference_step && kind != config::Gradients::Forward && kind != config::Gradients::Central)
        return std::unexpected(std::string("difference_step needs gradients=\"forward\" or \"central\""));

    lbfgsb::LbfgsbSettings made{.real = genome};
    switch (kind) {
    case config::Gradients::Auto: made.gradients = Gradients::Auto{}; break;
    case config::Gradients::Supplied: made.gradients = Gradients::Supplied{}; break;
    case config::Gradients::Forward: made.gradients = Gradients::Forward{settings.difference_step}; break;
    case config::Gradients::Central: made.gradients = Gradients::Central{settings.difference_step}; break;
    }
    made.restarts = settings.restarts;
    made.seed = settings.seed;
    made.initial_genome = settings.initial_genome;
    made.memory = settings.memory.value_or(10);
    made.gradient_tolerance = settings.gradient_tolerance.value_or(1e-5);
    made.function_tolerance = settings.function_tolerance.value_or(2.220446049250313e-09);
    made.max_line_search = settings.max_line_search.value_or(20);
    made.keep_pairs = settings.keep_pairs.value_or(false);
    made.minimize = *objective == config::Objective::Minimize;
    return made;
}

std::expected<lbfgsb::Lbfgsb, std::string> gradient_method_from_config(const config::algorithm::Lbfgsb& settings,
                                                              const Real& genome,
                                                              std::span<const config::Objective> objectives) {
    auto made = lbfgsb_settings(settings, genome, objectives);
    if (!made) return std::unexpected(std::move(made.error()));
    auto built = lbfgsb::Lbfgsb::create(std::move(*made));
    if (!built) {
        const Error& error = built.error();
        if (error.kind() == Error::Kind::InvalidGenome)
            return std::unexpected(error_message(Error::invalid_setting("initial_genome", error.text())));
        return std::unexpected(error_message(error));
    }
    return std::move(*built);
}

Finished run_lbfgsb(const config::algorithm::Lbfgsb& settings, const Real& genome, const Request& request,
                    Hooks& hooks) {
    auto built = gradient_method_from_config(settings, genome, request.objectives);
    if (!built) return Refusal{std::move(built.error())};
    return run_single(std::move(*built), request, hooks);
}

}  // namespace quorlane::run
