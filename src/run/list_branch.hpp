#pragma once
// What the branches of the list genome kinds (permutation, binary, integer, adaptive
// real) share: the algorithms such a genome can run, built with the kind's two
// operator builders, and a fixed refusal for the others. Each kind's branch is a
// translation unit of its own.

#include <expected>
#include <string>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

#include "config/algorithm.hpp"
#include "run/drive.hpp"
#include "run/ga.hpp"
#include "run/instances/ga.hpp"
#include "run/islands_drive.hpp"
#include "run/list_operators.hpp"
#include "run/local_search.hpp"
#include "run/messages.hpp"
#include "run/routes.hpp"
#include "run/stop.hpp"

namespace quorlane::run {

template <class G>
Finished run_ga(const config::Ga& settings, const G& genome, const Request& request, Hooks& hooks) {
    auto built = ga_from_config(settings, genome, request.objectives);
    if (!built) return Refusal{std::move(built.error())};
    return run_single(std::move(*built), request, hooks);
}

// One row per algorithm a list genome takes.
template <class G>
Finished run_list(Genome<G> genome, const config::Algorithm& algorithm, const Request& request, Hooks& hooks) {
    if (!genome) return Refusal{std::move(genome.error())};
    const std::span<const config::Objective> objectives = request.objectives;
    return std::visit(
        [&](const auto& settings) -> Finished {
            using S = std::decay_t<decltype(settings)>;
            namespace a = config::algorithm;
            if constexpr (std::is_same_v<S, config::Ga>) return run_ga(settings, *genome, request, hooks);
            else if constexpr (std::is_same_v<S, a::Islands>)
                return run_island_model(islands_members(settings.islands, *genome, objectives), settings, request,
                                        hooks);
            else if constexpr (std::is_same_v<S, a::LocalSearch>)
                return run_local_search_of(settings, *genome, request, hooks);
            else if constexpr (std::is_same_v<S, a::Nsga2>) return run_nsga2(settings, *genome, request, hooks);
            else if constexpr (std::is_same_v<S, a::Nsga3>) return run_nsga3(settings, *genome, request, hooks);
            else if constexpr (std::is_same_v<S, a::Spea2>) return run_spea2(settings, *genome, request, hooks);
            else if constexpr (std::is_same_v<S, a::Moead>) return run_moead(settings, *genome, request, hooks);
            else if constexpr (std::is_same_v<S, a::SmsEmoa>) return run_sms_emoa(settings, *genome, request, hooks);
            else return Refusal{needs_other_genome(algorithm)};
        },
        static_cast<const config::Algorithm::variant&>(algorithm));
}

}  // namespace quorlane::run
