// "open_es" on real genomes: the search-gradient strategy with Adam by default.

#include "run/open_es.hpp"

#include <fmt/format.h>

#include "checkpoint/open_es_codec.hpp"
#include "run/any_algorithm.hpp"
#include "run/control/swarm.hpp"
#include "run/pieces/messages.hpp"
#include "run/pieces/stop.hpp"
#include "run/routes.hpp"

namespace quorlane::run {
namespace {

namespace open_es = algorithm::open_es;

// Anything that is not Sgd is read as Adam; std::get would throw std::bad_variant_access for a
// third alternative, so adding one needs a branch here. The numbers are passed by position and
// unchecked.
open_es::Optimizer optimizer_of(const config::Optimizer& optimizer) {
    if (const auto* sgd = std::get_if<config::optimizer::Sgd>(&optimizer))
        return open_es::Sgd{sgd->learning_rate, sgd->momentum};
    const auto& adam = std::get<config::optimizer::Adam>(optimizer);
    return open_es::Adam{adam.learning_rate, adam.beta1, adam.beta2};
}

}  // namespace

// Refuses only on the objectives, before anything is filled in; after that each value is copied or
// defaulted, and judging them is left to OpenEs::create in run_open_es.
std::expected<open_es::OpenEsSettings, std::string> open_es_settings(const config::algorithm::OpenEs& settings,
                                                                     const Real& genome,
                                                                     std::span<const config::Objective> objectives) {
    auto objective = require_one_objective(objectives);
    if (!objective) return std::unexpected(std::move(objective.error()));

    open_es::OpenEsSettings made{.seed = settings.seed, .genome = genome};
    made.population_size = settings.population_size;
    // The default applies to the optimizer as a whole: a configured one brings all its own
    // numbers, and nothing of Adam's 0.01, 0.9 and 0.999 is mixed into it.
    made.optimizer = settings.optimizer ? optimizer_of(*settings.optimizer) : open_es::Adam{0.01, 0.9, 0.999};
    // Handed on without comparing it with the genome; a mismatch comes back from OpenEs::create as
    // an InvalidGenome error, which run_open_es rewords.
    made.initial_mean = settings.initial_mean;
    made.sigma = settings.sigma.value_or(0.02);
    made.weight_decay = settings.weight_decay.value_or(0.0);
    made.evaluate_mean = settings.evaluate_mean.value_or(false);
    made.parallel_breeding = settings.parallel_breeding.value_or(false);
    made.minimize = *objective == config::Objective::Minimize;
    return made;
}

// Works in two stages with different errors: open_es_settings already returns refusal text, while
// OpenEs::create returns a typed error that still has to be turned into a message.
Finished run_open_es(const config::algorithm::OpenEs& settings, const Real& genome, const Request& request,
                     Hooks& hooks) {
    auto made = open_es_settings(settings, genome, request.objectives);
    if (!made) return Refusal{std::move(made.error())};
    auto built = open_es::OpenEs::create(std::move(*made));
    if (!built) {
        // A starting mean that does not fit the genome is reported under its setting.
        if (built.error().kind() == Error::Kind::InvalidGenome)
            return Refusal{fmt::format("invalid setting `initial_mean`: {}", built.error().text())};
        // The other kinds of error keep the general wording, since they are not tied to the
        // starting mean.
        return Refusal{error_message(built.error())};
    }
    return run_single(std::move(*built), request, hooks);
}

}  // namespace quorlane::run
