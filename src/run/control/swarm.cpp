/*
 * Maps setting names to the state and setters of the swarm and the evolution strategies. Pso and
 * OpenEs read from their state and parse a new value before any setter runs, so a text that cannot
 * be read changes nothing. Es and Cmaes refuse every name, yet share the same re-evaluation helper
 * as the other two.
 */
#include "run/control/swarm.hpp"

#include <variant>

#include "json/schema.hpp"
#include "run/control/values.hpp"

namespace quorlane::run {
namespace {


}  // namespace

using algorithm::cmaes::Cmaes;
using algorithm::es::Es;
using algorithm::open_es::OpenEs;
using algorithm::pso::Pso;

ControlResult<std::string> Control<Pso>::get(Pso& pso, std::string_view name) {
    if (name == "inertia") return control::number_text(pso.state().inertia);
    // Written as one value from the state, as a change also gives both coefficients at once.
    if (name == "acceleration") return json::to_json(pso.state().acceleration);
    return no_setting(name);
}

ControlStatus Control<Pso>::set(Pso& pso, std::string_view name, std::string_view value) {
    if (name == "inertia") {
        auto inertia = control::read_number(name, value);
        if (!inertia) return std::unexpected(std::move(inertia.error()));
        // Parsing only shows that the text is a number; the swarm's setter can still refuse it,
        // and control::applied passes that on.
        return control::applied(pso.set_inertia(*inertia));
    }
    if (name == "acceleration") {
        // There is no name for one coefficient alone, so to change one the caller must send the
        // other again with its current value.
        auto pair = control::read_number_pair(name, value);
        if (!pair) return std::unexpected(std::move(pair.error()));
        return control::applied(pso.set_acceleration(pair->first, pair->second));
    }
    return no_setting(name);
}

ControlStatus Control<Pso>::reevaluate(Pso& pso) { return control::reevaluate(pso); }

ControlResult<std::string> Control<OpenEs>::get(OpenEs& es, std::string_view name) {
    // The optimizer is a variant, and the generic lambda is compiled for each alternative. An
    // optimizer added without a learning_rate member, or with one of another type, therefore fails
    // to compile here.
    if (name == "learning_rate")
        return control::number_text(std::visit([](const auto& o) { return o.learning_rate; }, es.state().optimizer));
    if (name == "sigma") return control::number_text(es.state().sigma);
    return no_setting(name);
}

ControlStatus Control<OpenEs>::set(OpenEs& es, std::string_view name, std::string_view value) {
    if (name == "learning_rate" || name == "sigma") {
        auto number = control::read_number(name, value);
        if (!number) return std::unexpected(std::move(number.error()));
        // Only two names get this far, so anything but sigma sets the learning rate; a name added
        // to the test above needs its own branch here.
        return control::applied(name == "sigma" ? es.set_sigma(*number) : es.set_learning_rate(*number));
    }
    return no_setting(name);
}

ControlStatus Control<OpenEs>::reevaluate(OpenEs& es) { return control::reevaluate(es); }

// The algorithm is left unnamed because it is not consulted: the answer depends on the name alone.
ControlResult<std::string> Control<Es>::get(Es&, std::string_view name) { return no_settings_get(name); }
ControlStatus Control<Es>::set(Es&, std::string_view name, std::string_view) { return no_settings_set(name); }
ControlStatus Control<Es>::reevaluate(Es& es) { return control::reevaluate(es); }

ControlResult<std::string> Control<Cmaes>::get(Cmaes&, std::string_view name) { return no_settings_get(name); }
ControlStatus Control<Cmaes>::set(Cmaes&, std::string_view name, std::string_view) { return no_settings_set(name); }
ControlStatus Control<Cmaes>::reevaluate(Cmaes& es) { return control::reevaluate(es); }

}  // namespace quorlane::run
