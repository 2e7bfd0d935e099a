// "ga" on real genomes: the selection, crossover and mutation from their settings,
// one objective, the defaults of the rates and of the replacement scheme, then the
// validating constructor and the single-objective driver.

#include "algorithm/ga.hpp"
#include "operators/from_config.hpp"
#include "run/driver.hpp"
#include "run/real_routes.hpp"
#include "lib/errors.hpp"

namespace quorlane::py::run {
namespace {

// Maps the configured scheme to the algorithm's own. The last branch takes whatever the three
// named ones do not, so a new alternative that has a `lambda` member would compile and become
// mu-comma-lambda unnoticed.
algorithm::ga::Scheme scheme_of(const config::Scheme& scheme) {
    using algorithm::ga::Scheme;
    return std::visit(
        [](const auto& s) -> Scheme {
            using S = std::decay_t<decltype(s)>;
            // The branches must be `if constexpr`: the discarded ones are not instantiated, so
            // `elitism`, for instance, need not exist in the other alternatives.
            if constexpr (std::is_same_v<S, config::scheme::Generational>) return Scheme::generational(s.elitism);
            else if constexpr (std::is_same_v<S, config::scheme::SteadyState>) return Scheme::steady_state(s.replacements);
            else if constexpr (std::is_same_v<S, config::scheme::MuPlusLambda>) return Scheme::mu_plus_lambda(s.lambda);
            else return Scheme::mu_comma_lambda(s.lambda);
        },
        static_cast<const config::Scheme::variant&>(scheme));
}

}  // namespace

RunResult run_real_ga(const config::Ga& settings, const Real& genome, RunContext& context) {
    using algorithm::ga::RealGa;
    // Each check returns at its first failure, so the order decides which message the user sees: a
    // bad selection hides a bad mutation.
    if (settings.initial_genomes) return std::string("initial_genomes are the trees of a ql.gp.Gp genome");
    auto select = operators::any_select(settings.select);
    if (!select) return std::move(select.error());
    auto crossover = operators::real_crossover(settings.crossover);
    if (!crossover) return std::move(crossover.error());
    auto mutation = operators::real_mutation(settings.mutate);
    if (!mutation) return std::move(mutation.error());
    auto objective = require_one_objective(context.objectives);
    if (!objective) return std::move(objective.error());

    // The operators are moved out of their `expected` wrappers, which is valid just because the
    // checks above have returned on the empty ones.
    RealGa::Settings ga{.select = std::move(*select),
                        .crossover = std::move(*crossover),
                        .mutate = std::move(*mutation),
                        .genome = genome};
    ga.population_size = settings.population_size;
    ga.seed = settings.seed;
    // An omitted rate is not the same as zero: an explicit 0.0 is kept, while a missing value
    // becomes 0.9.
    ga.crossover_rate = settings.crossover_rate.value_or(0.9);
    ga.mutation_rate = settings.mutation_rate.value_or(1.0);
    // Without a configured scheme, the default held by the settings type stays in place.
    if (settings.scheme) ga.scheme = scheme_of(*settings.scheme);
    ga.parallel_breeding = settings.parallel_breeding.value_or(false);
    ga.minimize = *objective == config::Objective::Minimize;

    auto built = RealGa::create(std::move(ga));
    if (!built) return error_message(built.error());
    return run_single(std::move(*built), context);
}

}  // namespace quorlane::py::run
