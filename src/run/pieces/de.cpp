/*
 * Maps the configured strategy and control records of differential evolution onto the algorithm's
 * own variants, copying their numbers unchecked.
 */
#include "run/pieces/de.hpp"

#include <type_traits>
#include <variant>

namespace quorlane::run {

namespace de = algorithm::de;

de::Strategy de_strategy(const config::DeStrategy& strategy) {
    // Any name other than Rand1 yields Best1, so a further name needs its own case here.
    if (const auto* name = std::get_if<config::DeStrategyName>(&strategy))
        return *name == config::DeStrategyName::Rand1 ? de::Strategy(de::Rand1{}) : de::Strategy(de::Best1{});
    if (const auto* pbest = std::get_if<config::de::CurrentToPBest>(&strategy))
        return de::CurrentToPBest{pbest->p, pbest->archive};
    const auto& random_p = std::get<config::de::CurrentToPBestRandomP>(strategy);
    return de::CurrentToPBestRandomP{random_p.max_p, random_p.archive};
}

de::Control de_control(const config::DeControl& control) {
    // The cast passes std::visit the underlying variant type instead of DeControl itself.
    return std::visit(
        [](const auto& c) -> de::Control {
            using C = std::decay_t<decltype(c)>;
            // The final else is taken as Shade and reads c.memory, so a new alternative without
            // that member fails to compile instead of being mistaken for it.
            if constexpr (std::is_same_v<C, config::de::Fixed>) return de::Fixed{c.f, c.cr};
            else if constexpr (std::is_same_v<C, config::de::Dither>) return de::Dither{c.min_f, c.max_f, c.cr};
            else if constexpr (std::is_same_v<C, config::de::Jade>) return de::Jade{c.c};
            else return de::Shade{c.memory};
        },
        static_cast<const config::DeControl::variant&>(control));
}

}  // namespace quorlane::run
