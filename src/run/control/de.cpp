#include "run/control/de.hpp"

#include <variant>

#include "config/de.hpp"
#include "config/reading.hpp"
#include "overload.hpp"
#include "run/control/values.hpp"
#include "run/pieces/de.hpp"

namespace quorlane::run {
namespace {

namespace de = algorithm::de;

// The records a setter reads, written back with their keys in ascending byte order.
std::string strategy_text(const de::Strategy& strategy) {
    const config::DeStrategy record = std::visit(
        Overload{
            [](const de::Rand1&) -> config::DeStrategy { return config::DeStrategyName::Rand1; },
            [](const de::Best1&) -> config::DeStrategy { return config::DeStrategyName::Best1; },
            [](const de::CurrentToPBest& s) -> config::DeStrategy {
                return config::de::CurrentToPBest{.p = s.p, .archive = s.archive};
            },
            [](const de::CurrentToPBestRandomP& s) -> config::DeStrategy {
                return config::de::CurrentToPBestRandomP{.max_p = s.max_p, .archive = s.archive};
            },
        },
        static_cast<const de::Strategy::variant&>(strategy));
    return json::to_json(record, json::KeyOrder::Bytes);
}

std::string control_text(const de::Control& control) {
    const config::DeControl record = std::visit(
        Overload{
            [](const de::Fixed& c) -> config::DeControl { return config::de::Fixed{.f = c.f, .cr = c.cr}; },
            [](const de::Dither& c) -> config::DeControl {
                return config::de::Dither{.min_f = c.min_f, .max_f = c.max_f, .cr = c.cr};
            },
            [](const de::Jade& c) -> config::DeControl { return config::de::Jade{.c = c.c}; },
            [](const de::Shade& c) -> config::DeControl { return config::de::Shade{.memory = c.memory}; },
        },
        static_cast<const de::Control::variant&>(control));
    return json::to_json(record, json::KeyOrder::Bytes);
}

ControlResult<std::string> get_de(const de::De& de, std::string_view name) {
    if (name == "strategy") return strategy_text(de.strategy());
    if (name == "control") return control_text(de.control());
    return no_setting(name);
}

ControlStatus set_de(de::De& de, std::string_view name, std::string_view value) {
    if (name == "strategy") {
        auto record = control::read_record<config::DeStrategy>(name, value);
        if (!record) return std::unexpected(std::move(record.error()));
        return control::applied(de.set_strategy(de_strategy(*record)));
    }
    if (name == "control") {
        auto record = control::read_record<config::DeControl>(name, value);
        if (!record) return std::unexpected(std::move(record.error()));
        return control::applied(de.set_control(de_control(*record)));
    }
    return no_setting(name);
}

}  // namespace

ControlResult<std::string> Control<de::De>::get(de::De& de, std::string_view name) { return get_de(de, name); }
ControlStatus Control<de::De>::set(de::De& de, std::string_view name, std::string_view value) {
    return set_de(de, name, value);
}
ControlStatus Control<de::De>::reevaluate(de::De& de) { return control::reevaluate(de); }

using IslandsControl = Control<algorithm::islands::Islands<de::De>>;

ControlResult<std::string> IslandsControl::get(Model& model, std::string_view name) {
    auto split = control::split_island_setting(name, model.islands().size());
    if (!split) return std::unexpected(std::move(split.error()));
    return get_de(model.islands()[split->island], split->rest);
}
ControlStatus IslandsControl::set(Model& model, std::string_view name, std::string_view value) {
    auto split = control::split_island_setting(name, model.islands().size());
    if (!split) return std::unexpected(std::move(split.error()));
    return set_de(model.island_for_change(split->island), split->rest, value);
}
ControlStatus IslandsControl::reevaluate(Model& model) { return control::reevaluate(model); }

}  // namespace quorlane::run
