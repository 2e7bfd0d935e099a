// "lbfgsb" on real genomes.

#include "run/lbfgsb.hpp"

#include "checkpoint/lbfgsb_codec.hpp"
#include "run/any_algorithm.hpp"
#include "run/control/gradient.hpp"
#include "run/local_settings.hpp"
#include "run/pieces/messages.hpp"
#include "run/pieces/stop.hpp"
#include "run/routes.hpp"

namespace quorlane::run {

namespace lbfgsb = algorithm::lbfgsb;

// Translates the record without judging its numbers: a key that is given is copied as it stands,
// even a zero, and left to `Lbfgsb::create`.
std::expected<lbfgsb::LbfgsbSettings, std::string> lbfgsb_settings(const config::algorithm::Lbfgsb& settings,
                                                                   const Real& genome,
                                                                   std::span<const config::Objective> objectives) {
    auto objective = require_one_objective(objectives);
    if (!objective) return std::unexpected(std::move(objective.error()));
    // A step given without "gradients" is refused too: the kind then counts as Auto, which is
    // neither Forward nor Central.
    auto gradients = gradients_from_config(settings.gradients, settings.difference_step);
    if (!gradients) return std::unexpected(std::move(gradients.error()));

    lbfgsb::LbfgsbSettings made{.real = genome};
    made.gradients = *gradients;
    made.restarts = settings.restarts;
    made.seed = settings.seed;
    made.initial_genome = settings.initial_genome;
    made.memory = settings.memory.value_or(10);
    made.gradient_tolerance = settings.gradient_tolerance.value_or(1e-5);
    // The factor is 10^7 times 2^-52: about 2.22e-16 times 10^7 gives 2.22e-9.
    made.function_tolerance = settings.function_tolerance.value_or(2.220446049250313e-09);
    made.max_line_search = settings.max_line_search.value_or(20);
    made.keep_pairs = settings.keep_pairs.value_or(false);
    // The direction comes from the request's objective, not from the algorithm's record.
    made.minimize = *objective == config::Objective::Minimize;
    return made;
}

// Failed settings pass through `create_local_method` with their message unchanged, so
// `Lbfgsb::create` sees only settings that were read completely.
std::expected<lbfgsb::Lbfgsb, std::string> gradient_method_from_config(const config::algorithm::Lbfgsb& settings,
                                                              const Real& genome,
                                                              std::span<const config::Objective> objectives) {
    return create_local_method<lbfgsb::Lbfgsb>(lbfgsb_settings(settings, genome, objectives));
}

// Reading and construction both finish before `run_single` is called, so a refused configuration
// returns without the hooks being used here.
Finished run_lbfgsb(const config::algorithm::Lbfgsb& settings, const Real& genome, const Request& request,
                    Hooks& hooks) {
    auto built = gradient_method_from_config(settings, genome, request.objectives);
    if (!built) return Refusal{std::move(built.error())};
    return run_single(std::move(*built), request, hooks);
}

}  // namespace quorlane::run
