// The branch of `run` for real genomes: the route of the algorithm's "type".

#include <fmt/format.h>

#include "config/algorithm_kinds.hpp"
#include "overload.hpp"
#include "run/pieces/messages.hpp"
#include "run/pieces/operators.hpp"
#include "run/routes.hpp"

namespace quorlane::run {
namespace {

// Quotes the algorithm's tag inside the phrase handed to not_available: a tag of abc gives the
// algorithm "abc". It serves the last row of the visit in run_real, for algorithms without a row
// of their own.
std::string algorithm_not_available(const config::Algorithm& algorithm) {
    return not_available(fmt::format("the algorithm \"{}\"", config::kind_of(algorithm).tag));
}

}  // namespace

// One row per algorithm.
Finished run_real(Genome<Real> genome, const config::Algorithm& algorithm, const Request& request, Hooks& hooks) {
    // This comes before the visit because reading an expected that holds no value is undefined. It
    // also sets which message wins: a genome that failed to build is reported even when the
    // algorithm would be refused as well, Neat included.
    if (!genome) return Refusal{std::move(genome.error())};
    // Refers into the by-value parameter, which lives until the chosen route has returned, so the
    // rows can capture it by reference.
    const Real& real = *genome;
    // Overload resolution picks the row: a lambda naming the exact settings type beats the generic
    // one at the end, so the order of rows has no effect. An algorithm without its own row still
    // compiles and lands in the generic refusal, so a new route needs a row here. All rows must
    // return the same type, which is why those that build a Refusal spell out Finished.
    return std::visit(
        Overload{
            [&](const config::Ga& settings) { return run_real_ga(settings, real, request, hooks); },
            [&](const config::Neat&) -> Finished {
                // Has its own row so that the user reads why the pairing can't work, not the
                // general message that the algorithm is unavailable.
                return Refusal{"Neat evolves its own networks: it takes no genome"};
            },
            [&](const config::De& settings) { return run_de(settings, real, request, hooks); },
            [&](const config::algorithm::Islands& settings) { return run_real_islands(settings, real, request, hooks); },
            [&](const config::algorithm::Es& settings) { return run_es(settings, real, request, hooks); },
            [&](const config::algorithm::Cmaes& settings) { return run_cmaes(settings, real, request, hooks); },
            [&](const config::algorithm::Pso& settings) { return run_pso(settings, real, request, hooks); },
            [&](const config::algorithm::OpenEs& settings) { return run_open_es(settings, real, request, hooks); },
            [&](const config::algorithm::Lbfgsb& settings) { return run_lbfgsb(settings, real, request, hooks); },
            [&](const config::algorithm::Mma& settings) { return run_mma(settings, real, request, hooks); },
            [&](const config::algorithm::Continuation& settings) {
                return run_continuation(settings, real, request, hooks);
            },
            [&](const config::Bo& settings) { return run_bo(settings, real, request, hooks); },
            [&](const config::algorithm::NelderMead& settings) {
                return run_nelder_mead(settings, real, request, hooks);
            },
            [&](const config::algorithm::LocalSearch& settings) {
                return run_local_search(settings, real, request, hooks);
            },
            [&](const config::algorithm::FirstOrder& settings) {
                return run_first_order(settings, real, request, hooks);
            },
            [&](const config::algorithm::Nsga2& settings) { return run_nsga2(settings, real, request, hooks); },
            [&](const config::algorithm::Nsga3& settings) { return run_nsga3(settings, real, request, hooks); },
            [&](const config::algorithm::Spea2& settings) { return run_spea2(settings, real, request, hooks); },
            [&](const config::algorithm::SmsEmoa& settings) { return run_sms_emoa(settings, real, request, hooks); },
            [&](const config::algorithm::Moead& settings) -> Finished {
                // With the differential-evolution crossover MOEA/D takes a route of its own.
                if (std::holds_alternative<config::crossover::DifferentialEvolution>(settings.variation.crossover))
                    return run_moead_de(settings, real, request, hooks);
                // Reached with every other crossover. Both routes get the same whole settings
                // record; only the crossover held in its variation decides between them.
                return run_moead(settings, real, request, hooks);
            },
            [&](const auto&) -> Finished { return Refusal{algorithm_not_available(algorithm)}; },
        },
        static_cast<const config::Algorithm::variant&>(algorithm));
}

}  // namespace quorlane::run
