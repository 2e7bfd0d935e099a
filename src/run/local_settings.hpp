#pragma once
// Settings reading shared by the local methods: the gradients of "first_order" and
// "lbfgsb", and the construction of those, "mma" and "nelder_mead" from their settings.

#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "config/enums.hpp"
#include "error.hpp"
#include "gradient.hpp"
#include "run/pieces/messages.hpp"

namespace quorlane::run {

// The gradient source of "gradients" (default "auto"); a "difference_step" only goes
// with estimated gradients, so it is refused with any other kind.
inline std::expected<Gradients, std::string> gradients_from_config(std::optional<config::Gradients> gradients,
                                                                   std::optional<double> difference_step) {
    const config::Gradients kind = gradients.value_or(config::Gradients::Auto);
    if (difference_step && kind != config::Gradients::Forward && kind != config::Gradients::Central)
        return std::unexpected(std::string("difference_step needs gradients=\"forward\" or \"central\""));
    switch (kind) {
    case config::Gradients::Supplied: return Gradients::Supplied{};
    case config::Gradients::Forward: return Gradients::Forward{difference_step};
    case config::Gradients::Central: return Gradients::Central{difference_step};
    case config::Gradients::Auto: break;
    }
    return Gradients::Auto{};
}

// The method of the read settings, or the message of its refusal; a refused initial
// genome is reported against "initial_genome", where the user gave it.
template <class Method, class Settings>
std::expected<Method, std::string> create_local_method(std::expected<Settings, std::string> settings) {
    if (!settings) return std::unexpected(std::move(settings.error()));
    auto built = Method::create(std::move(*settings));
    if (!built) {
        const Error& error = built.error();
        if (error.kind() == Error::Kind::InvalidGenome)
            return std::unexpected(error_message(Error::invalid_setting("initial_genome", error.text())));
        return std::unexpected(error_message(error));
    }
    return std::move(*built);
}

}  // namespace quorlane::run
