/*
 * Reads and changes the strategy and the control scheme of differential evolution, for a single
 * engine and for one island of an island model. Values travel as JSON text: the two text functions
 * write the engine's current variant, and set_de parses a configuration record, converts it and
 * applies it. The island versions first split the island's index off the name and then use the
 * same get_de and set_de on that island.
 */
#include "run/control/de.hpp"

#include <type_traits>
#include <variant>

#include "config/de.hpp"
#include "json/writer.hpp"
#include "run/control/values.hpp"
#include "run/pieces/de.hpp"

namespace quorlane::run {
namespace {

namespace de = algorithm::de;

// Keys in ascending byte order.
std::string strategy_text(const de::Strategy& strategy) {
    json::Writer out;
    std::visit(
        [&](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            // Rand1 and Best1 have no parameters and are written as bare strings. The other
            // strategies become an object with no type name, in which the key p or max_p tells
            // them apart. An alternative added to the variant would fall into the last branch and
            // fail to compile unless it had archive and max_p.
            if constexpr (std::is_same_v<S, de::Rand1>) out.string("rand1");
            else if constexpr (std::is_same_v<S, de::Best1>) out.string("best1");
            else {
                out.begin_object();
                out.key("archive");
                out.real(s.archive);
                if constexpr (std::is_same_v<S, de::CurrentToPBest>) {
                    out.key("p");
                    out.real(s.p);
                } else {
                    out.key("max_p");
                    out.real(s.max_p);
                }
                out.end_object();
            }
        },
        static_cast<const de::Strategy::variant&>(strategy));
    return out.take();
}

// The object names no scheme, so its keys identify it: cr and f for Fixed, cr with max_f and min_f
// for Dither, c for Jade, and memory for the remaining case. The three keys of Dither are in byte
// order, which puts max_f before min_f.
std::string control_text(const de::Control& control) {
    json::Writer out;
    out.begin_object();
    std::visit(
        [&](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, de::Fixed>) {
                out.key("cr");
                out.real(c.cr);
                out.key("f");
                out.real(c.f);
            } else if constexpr (std::is_same_v<C, de::Dither>) {
                out.key("cr");
                out.real(c.cr);
                out.key("max_f");
                out.real(c.max_f);
                out.key("min_f");
                out.real(c.min_f);
            } else if constexpr (std::is_same_v<C, de::Jade>) {
                out.key("c");
                out.real(c.c);
            } else {
                out.key("memory");
                out.unsigned_integer(c.memory);
            }
        },
        static_cast<const de::Control::variant&>(control));
    out.end_object();
    return out.take();
}

ControlResult<std::string> get_de(const de::De& de, std::string_view name) {
    if (name == "strategy") return strategy_text(de.strategy());
    if (name == "control") return control_text(de.control());
    return no_setting(name);
}

// The record is read in full before the engine is touched, so a value that cannot be read changes
// nothing. The setter may still turn down a readable one, and control::applied turns its answer
// into the status.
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

// The name "2/strategy" splits into island 2 and the rest "strategy", which get_de then treats
// like the name of a lone engine's setting. The number of islands goes into the split, and a name
// that fails it is refused before any island is indexed.
ControlResult<std::string> IslandsControl::get(Model& model, std::string_view name) {
    auto split = control::split_island_setting(name, model.islands().size());
    if (!split) return std::unexpected(std::move(split.error()));
    return get_de(model.islands()[split->island], split->rest);
}
ControlStatus IslandsControl::set(Model& model, std::string_view name, std::string_view value) {
    auto split = control::split_island_setting(name, model.islands().size());
    if (!split) return std::unexpected(std::move(split.error()));
    // Changes go through island_for_change, while reads index islands() directly. Keep to it when
    // adding a setter, so that every change takes the same way into the model.
    return set_de(model.island_for_change(split->island), split->rest, value);
}
ControlStatus IslandsControl::reevaluate(Model& model) { return control::reevaluate(model); }

}  // namespace quorlane::run
