// "mma" on real genomes.

#include "run/mma.hpp"

#include "checkpoint/mma_codec.hpp"
#include "run/any_algorithm.hpp"
#include "run/control/gradient.hpp"
#include "run/local_settings.hpp"
#include "run/pieces/messages.hpp"
#include "run/pieces/stop.hpp"
#include "run/routes.hpp"

namespace quorlane::run {

namespace mma = algorithm::mma;

// Checks the objectives, then copies the record. Numeric ranges are not tested here; `Mma::create`
// receives the values as given.
std::expected<mma::MmaSettings, std::string> mma_settings(const config::algorithm::Mma& settings,
                                                          const Real& genome,
                                                          std::span<const config::Objective> objectives) {
    auto objective = require_one_objective(objectives);
    if (!objective) return std::unexpected(std::move(objective.error()));
    mma::MmaSettings made{.real = genome};
    // Two enums with the same names are bridged by hand: Gcmma maps to Gcmma, and an omitted
    // method or any other value to Mma.
    made.method = settings.method.value_or(config::MmaMethod::Mma) == config::MmaMethod::Gcmma ? mma::MmaMethod::Gcmma
                                                                                              : mma::MmaMethod::Mma;
    // Each key falls back on its own: a record with just `asymptote_increase` 1.5 gets 0.5, 0.7
    // and 1.5 for the three asymptote settings.
    made.asymptote_initial = settings.asymptote_initial.value_or(0.5);
    made.asymptote_decrease = settings.asymptote_decrease.value_or(0.7);
    made.asymptote_increase = settings.asymptote_increase.value_or(1.2);
    made.move_limit = settings.move_limit.value_or(0.5);
    made.constraint_cost = settings.constraint_cost.value_or(1000.0);
    made.kkt_tolerance = settings.kkt_tolerance.value_or(1e-9);
    made.step_tolerance = settings.step_tolerance.value_or(1e-10);
    // An explicit false survives, because `value_or` asks whether the key was given and not
    // whether its value is true.
    made.restoration = settings.restoration.value_or(true);
    made.parallel_sums = settings.parallel_sums.value_or(false);
    made.initial_genome = settings.initial_genome;
    made.seed = settings.seed;
    made.minimize = *objective == config::Objective::Minimize;
    return made;
}

// Overload chosen by the type of the settings, so code written over several gradient methods can
// call one name. Errors from reading and from `create` come back through the same string.
std::expected<mma::Mma, std::string> gradient_method_from_config(const config::algorithm::Mma& settings,
                                                                 const Real& genome,
                                                                 std::span<const config::Objective> objectives) {
    return create_local_method<mma::Mma>(mma_settings(settings, genome, objectives));
}

// The method is complete before `run_single` takes it over; a refusal returns earlier, with no
// evaluation started from here.
Finished run_mma(const config::algorithm::Mma& settings, const Real& genome, const Request& request, Hooks& hooks) {
    auto built = gradient_method_from_config(settings, genome, request.objectives);
    if (!built) return Refusal{std::move(built.error())};
    return run_single(std::move(*built), request, hooks);
}

}  // namespace quorlane::run
