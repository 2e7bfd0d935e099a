// "de" on real genomes: the settings reader and the route.

#include "run/de.hpp"

#include "checkpoint/de_codec.hpp"
#include "run/any_algorithm.hpp"
#include "run/control/de.hpp"
#include "run/messages.hpp"
#include "run/routes.hpp"
#include "run/stop.hpp"

namespace quorlane::run {

namespace de = algorithm::de;

de::Strategy de_strategy(const config::DeStrategy& strategy) {
    if (const auto* name = std::get_if<config::DeStrategyName>(&strategy))
        return *name == config::DeStrategyName::Rand1 ? de::Strategy(de::Rand1{}) : de::Strategy(de::Best1{});
    if (const auto* pbest = std::get_if<config::de::CurrentToPBest>(&strategy))
        return de::CurrentToPBest{pbest->p, pbest->archive};
    const auto& random_p = std::get<config::de::CurrentToPBestRandomP>(strategy);
    return de::CurrentToPBestRandomP{random_p.max_p, random_p.archive};
}

de::Control de_control(const config::DeControl& control) {
    return std::visit(
        [](const auto& c) -> de::Control {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, config::de::Fixed>) return de::Fixed{c.f, c.cr};
            else if constexpr (std::is_same_v<C, config::de::Dither>) return de::Dither{c.min_f, c.max_f, c.cr};
            else if constexpr (std::is_same_v<C, config::de::Jade>) return de::Jade{c.c};
            else return de::Shade{c.memory};
        },
        static_cast<const config::DeControl::variant&>(control));
}

std::expected<de::DeSettings, std::string> de_settings(const config::De& settings, const Real& genome,
                                                      std::span<const config::Objective> objectives) {
    de::DeSettings made = de::default_settings(genome, true, settings.l_shade);
    if (settings.population_size) made.population_size = *settings.population_size;
    made.seed = settings.seed;
    if (settings.strategy) made.strategy = de_strategy(*settings.strategy);
    if (settings.control) made.control = de_control(*settings.control);
    if (settings.restarts) {
        if (const auto* on = std::get_if<config::de::OnStagnation>(&*settings.restarts))
            made.restarts = de::OnStagnation{on->tolerance, on->patience};
        else made.restarts = std::nullopt;
    }
    made.parallel_breeding = settings.parallel_breeding.value_or(false);

    auto objective = require_one_objective(objectives);
    if (!objective) return std::unexpected(std::move(objective.error()));
    made.minimize = *objective == config::Objective::Minimize;
    return made;
}

std::expected<de::De, std::string> de_from_config(const config::De& settings, const Real& genome,
                                                  std::span<const config::Objective> objectives) {
    auto made = de_settings(settings, genome, objectives);
    if (!made) return std::unexpected(std::move(made.error()));
    auto built = de::De::create(std::move(*made));
    if (!built) return std::unexpected(error_message(built.error()));
    return std::move(*built);
}

Finished run_de(const config::De& settings, const Real& genome, const Request& request, Hooks& hooks) {
    auto built = de_from_config(settings, genome, request.objectives);
    if (!built) return Refusal{std::move(built.error())};
    return run_single(std::move(*built), request, hooks);
}

}  // namespace quorlane::run
