// "nelder_mead" on real genomes.

#include "run/nelder_mead.hpp"

#include "checkpoint/nelder_mead_codec.hpp"
#include "run/any_algorithm.hpp"
#include "run/control/gradient.hpp"
#include "run/local_settings.hpp"
#include "run/pieces/messages.hpp"
#include "run/pieces/stop.hpp"
#include "run/routes.hpp"

namespace quorlane::run {

namespace nm = algorithm::nelder_mead;

// Only the objectives can make this fail; the other values are copied or defaulted without a range
// check, and a refusal of them has to come from the step that builds the method in
// run_nelder_mead.
std::expected<nm::NelderMeadSettings, std::string> nelder_mead_settings(const config::algorithm::NelderMead& settings,
                                                                        const Real& genome,
                                                                        std::span<const config::Objective> objectives) {
    auto objective = require_one_objective(objectives);
    if (!objective) return std::unexpected(std::move(objective.error()));

    nm::NelderMeadSettings made{.real = genome};
    if (settings.coefficients) {
        // Omitted coefficients skip this block and keep what NelderMeadSettings starts with. A
        // name selects only the kind, and any name but Standard means Adaptive; numbers are copied
        // only for the custom record.
        if (const auto* name = std::get_if<config::NelderMeadCoefficientsName>(&*settings.coefficients))
            made.coefficients.kind = *name == config::NelderMeadCoefficientsName::Standard
                                         ? nm::NelderMeadCoefficients::Kind::Standard
                                         : nm::NelderMeadCoefficients::Kind::Adaptive;
        else {
            const auto& c = std::get<config::CustomCoefficients>(*settings.coefficients);
            // Filled by position: the kind, then reflection, expansion, contraction and shrink, so
            // the order must follow the members of NelderMeadCoefficients.
            made.coefficients = {nm::NelderMeadCoefficients::Kind::Custom, c.reflection, c.expansion, c.contraction,
                                 c.shrink};
        }
    }
    // An absolute step wins; the relative one is then neither used nor checked.
    made.initial_step = settings.initial_step_absolute ? nm::InitialStep{true, *settings.initial_step_absolute}
                                                       : nm::InitialStep{false, settings.initial_step.value_or(0.1)};
    made.tolerance = settings.tolerance.value_or(1e-9);
    made.speculative = settings.speculative.value_or(false);
    made.restarts = settings.restarts;
    made.seed = settings.seed;
    made.minimize = *objective == config::Objective::Minimize;
    // The settings are moved into the call and assigned back from its result, so `made` is whole
    // again before the return. Without an initial genome this step is skipped.
    if (settings.initial_genome) made = settings_with_initial(std::move(made), *settings.initial_genome);
    return made;
}

// Both parameters are taken by value, so a caller that moves them in hands over its buffers, and
// returning the parameter moves it out again. The genome's length and bounds are not compared with
// settings.real.
nm::NelderMeadSettings settings_with_initial(nm::NelderMeadSettings settings, std::vector<double> genome) {
    settings.initial_genome = std::move(genome);
    return settings;
}

// The settings go to create_local_method still wrapped in their std::expected, so one check below
// covers both a refused objective and a failed construction. The error is used as the refusal
// directly, without error_message.
Finished run_nelder_mead(const config::algorithm::NelderMead& settings, const Real& genome, const Request& request,
                         Hooks& hooks) {
    auto built = create_local_method<nm::NelderMead>(nelder_mead_settings(settings, genome, request.objectives));
    if (!built) return Refusal{std::move(built.error())};
    return run_single(std::move(*built), request, hooks);
}

}  // namespace quorlane::run
