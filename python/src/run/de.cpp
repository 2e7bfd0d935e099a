// "de" on real genomes. Its defaults hang on one key: with `l_shade` the algorithm is
// L-SHADE (a population that shrinks over that many evaluations, a memory of 6, no
// restarts), without it SHADE with restarts on stagnation. A key that is given always
// wins over its default.

#include "algorithm/de.hpp"
#include "engine/instances/de.hpp"
#include "lib/errors.hpp"
#include "run/driver.hpp"
#include "run/real_routes.hpp"

namespace quorlane::py::run {
namespace {

namespace de = algorithm::de;

// Turns the configured settings into a de::De and runs it. de_from_config starts from the defaults
// and overwrites them with the keys that are given, using strategy_of and control_of to map the
// configuration's variants to the algorithm's types. run_de then passes the algorithm to
// run_single, or returns the message if it could not be built.
de::Strategy strategy_of(const config::DeStrategy& strategy) {
    if (const auto* name = std::get_if<config::DeStrategyName>(&strategy))
        return *name == config::DeStrategyName::Rand1 ? de::Strategy(de::Rand1{}) : de::Strategy(de::Best1{});
    if (const auto* pbest = std::get_if<config::de::CurrentToPBest>(&strategy))
        return de::CurrentToPBest{pbest->p, pbest->archive};
    // Whatever is neither a name nor CurrentToPBest must be this alternative: std::get throws
    // std::bad_variant_access otherwise, so a further strategy needs a branch of its own above.
    const auto& random_p = std::get<config::de::CurrentToPBestRandomP>(strategy);
    return de::CurrentToPBestRandomP{random_p.max_p, random_p.archive};
}

de::Control control_of(const config::DeControl& control) {
    return std::visit(
        [](const auto& c) -> de::Control {
            using C = std::decay_t<decltype(c)>;
            // The last branch does not test its type: a control that matches none of the first
            // three is taken as Shade, and compiles just if it has a `memory` member.
            if constexpr (std::is_same_v<C, config::de::Fixed>) return de::Fixed{c.f, c.cr};
            else if constexpr (std::is_same_v<C, config::de::Dither>) return de::Dither{c.min_f, c.max_f, c.cr};
            else if constexpr (std::is_same_v<C, config::de::Jade>) return de::Jade{c.c};
            else return de::Shade{c.memory};
        },
        static_cast<const config::DeControl::variant&>(control));
}

}  // namespace

// Builds without running: the context is const and its objectives are all that is read from it, so
// the caller gets either a finished algorithm or a message.
std::expected<de::De, std::string> de_from_config(const config::De& settings, const Real& genome,
                                                  const RunContext& context) {
    de::DeSettings made = de::default_settings(genome, true, settings.l_shade);
    if (settings.population_size) made.population_size = *settings.population_size;
    made.seed = settings.seed;
    if (settings.strategy) made.strategy = strategy_of(*settings.strategy);
    if (settings.control) made.control = control_of(*settings.control);
    // There are three cases: an absent key keeps the default, OnStagnation replaces it with its
    // own tolerance and patience, and another given value turns restarts off even where the
    // default has them on.
    if (settings.restarts) {
        if (const auto* on = std::get_if<config::de::OnStagnation>(&*settings.restarts))
            made.restarts = de::OnStagnation{on->tolerance, on->patience};
        else made.restarts = std::nullopt;
    }
    made.parallel_breeding = settings.parallel_breeding.value_or(false);

    auto objective = require_one_objective(context.objectives);
    if (!objective) return std::unexpected(std::move(objective.error()));
    made.minimize = *objective == config::Objective::Minimize;

    auto built = de::De::create(std::move(made));
    if (!built) return std::unexpected(error_message(built.error()));
    return std::move(*built);
}

RunResult run_de(const config::De& settings, const Real& genome, RunContext& context) {
    auto built = de_from_config(settings, genome, context);
    if (!built) return std::move(built.error());
    return run_single(std::move(*built), context);
}

}  // namespace quorlane::py::run
