// "local_search": the acceptance rule, and the route of real genomes.

#include "run/local_search.hpp"

#include "run/routes.hpp"

namespace quorlane::run {

namespace ls = algorithm::local_search;

// Without a rule, the result is the default-constructed `Acceptance`, so the default lives in that
// struct and not here.
ls::Acceptance acceptance_from_config(const std::optional<config::Acceptance>& acceptance) {
    ls::Acceptance made{};
    if (!acceptance) return made;
    std::visit(
        [&made](const auto& rule) {
            using R = std::decay_t<decltype(rule)>;
            // Each branch writes the kind and the fields its rule has; the others keep their
            // initial values and should be read only for the matching kind.
            if constexpr (std::is_same_v<R, config::acceptance::Improving>) {
                made.kind = ls::Acceptance::Kind::Improving;
            } else if constexpr (std::is_same_v<R, config::acceptance::NotWorse>) {
                made.kind = ls::Acceptance::Kind::NotWorse;
            } else if constexpr (std::is_same_v<R, config::acceptance::Annealing>) {
                made.kind = ls::Acceptance::Kind::Annealing;
                made.initial_temperature = rule.initial_temperature;
                made.cooling = rule.cooling;
            } else {
                // Takes whatever rule is left. A new rule without a `tenure` fails to compile here
                // instead of passing as Tabu.
                made.kind = ls::Acceptance::Kind::Tabu;
                made.tenure = rule.tenure;
            }
        },
        static_cast<const config::Acceptance::variant&>(*acceptance));
    return made;
}

// Plain function around the template, so callers can run real genomes without instantiating it
// themselves.
Finished run_local_search(const config::algorithm::LocalSearch& settings, const Real& genome, const Request& request,
                          Hooks& hooks) {
    return run_local_search_of(settings, genome, request, hooks);
}

}  // namespace quorlane::run
