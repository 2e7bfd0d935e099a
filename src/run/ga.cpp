/*
 * Turns a checked "ga" record into a genetic algorithm over real genomes and runs it, and maps the
 * record's scheme to the algorithm's own.
 */
#include "run/ga.hpp"

#include <type_traits>
#include <variant>

#include "checkpoint/ga_codec.hpp"
#include "run/any_algorithm.hpp"
#include "run/control/ga.hpp"
#include "run/routes.hpp"

namespace quorlane::run {

// Dispatches on the alternative held; elitism, replacements or lambda passes through unchanged, so
// range checks are left to others.
algorithm::ga::Scheme scheme_of(const config::Scheme& scheme) {
    using algorithm::ga::Scheme;
    return std::visit(
        [](const auto& s) -> Scheme {
            using S = std::decay_t<decltype(s)>;
            namespace scheme = config::scheme;
            // The last branch takes every alternative not tested before it, so a new scheme needs
            // its own test above.
            if constexpr (std::is_same_v<S, scheme::Generational>) return Scheme::generational(s.elitism);
            else if constexpr (std::is_same_v<S, scheme::SteadyState>) return Scheme::steady_state(s.replacements);
            else if constexpr (std::is_same_v<S, scheme::MuPlusLambda>) return Scheme::mu_plus_lambda(s.lambda);
            else return Scheme::mu_comma_lambda(s.lambda);
        },
        static_cast<const config::Scheme::variant&>(scheme));
}

Finished run_real_ga(const config::Ga& settings, const Real& genome, const Request& request, Hooks& hooks) {
    // A refusal returns here, before the hooks are touched.
    auto built = ga_from_config(settings, genome, request.objectives);
    if (!built) return Refusal{std::move(built.error())};
    return run_single(std::move(*built), request, hooks);
}

}  // namespace quorlane::run
