// The branches of the list genome kinds (permutation, binary, integer, adaptive real):
// the algorithms such a genome can run, built with the kind's two operator builders,
// and a fixed refusal for the others. One template serves the four kinds.

#include "run/routes.hpp"

#include <expected>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "checkpoint/ga_codec.hpp"
#include "config/algorithm.hpp"
#include "run/any_algorithm.hpp"
#include "run/control/ga.hpp"
#include "run/ga.hpp"
#include "run/islands_drive.hpp"
#include "run/local_search.hpp"
#include "run/pieces/list_operators.hpp"
#include "run/pieces/messages.hpp"
#include "run/pieces/stop.hpp"

namespace quorlane::run {

// Picks the message from the type of settings the record holds, not from its values. The results
// are string literals, so the pointer stays valid for the whole program and the caller has nothing
// to free.
const char* needs_other_genome(const config::Algorithm& algorithm) {
    return std::visit(
        [](const auto& settings) -> const char* {
            using S = std::decay_t<decltype(settings)>;
            namespace a = config::algorithm;
            // The tests are resolved at compile time for each alternative of the variant. An
            // algorithm missing from this chain still compiles and falls to the last text, so a
            // new one that lists cannot run needs its own row here.
            if constexpr (std::is_same_v<S, config::Neat>) return "Neat evolves its own networks: it takes no genome";
            else if constexpr (std::is_same_v<S, config::De>) return "De needs a Real genome";
            else if constexpr (std::is_same_v<S, a::Es>) return "Es needs a Real genome";
            else if constexpr (std::is_same_v<S, a::Cmaes>) return "Cmaes needs a Real genome";
            else if constexpr (std::is_same_v<S, a::Pso>) return "Pso needs a Real genome";
            else if constexpr (std::is_same_v<S, a::OpenEs>) return "OpenEs needs a Real genome";
            else if constexpr (std::is_same_v<S, a::FirstOrder>) return "FirstOrder needs a Real genome";
            else if constexpr (std::is_same_v<S, config::Bo>) return "Bo needs a Real or an Integer genome";
            else if constexpr (std::is_same_v<S, a::NelderMead>) return "NelderMead needs a Real genome";
            else if constexpr (std::is_same_v<S, a::Mma>) return "Mma needs a Real genome";
            else if constexpr (std::is_same_v<S, a::Lbfgsb>) return "Lbfgsb needs a Real genome";
            else if constexpr (std::is_same_v<S, a::Continuation>) return "Continuation needs a Real genome";
            // The list branches route every other algorithm themselves.
            else return "a list genome takes this algorithm";
        },
        static_cast<const config::Algorithm::variant&>(algorithm));
}

namespace {

// Shared by the list kinds; `ga_from_config` gets the genome's type through `G` and returns either
// a complete algorithm or a message. The algorithm is moved into `run_single`, so it is not usable
// here afterwards.
template <class G>
Finished run_ga(const config::Ga& settings, const G& genome, const Request& request, Hooks& hooks) {
    auto built = ga_from_config(settings, genome, request.objectives);
    if (!built) return Refusal{std::move(built.error())};
    return run_single(std::move(*built), request, hooks);
}

// One row per algorithm a list genome takes.
template <class G>
Finished run_list(Genome<G> genome, const config::Algorithm& algorithm, const Request& request, Hooks& hooks) {
    // A genome that failed to build is reported before the algorithm is looked at: a bad genome
    // together with "de" gives the genome's message, not "De needs a Real genome". The check also
    // has to come before each `*genome` below.
    if (!genome) return Refusal{std::move(genome.error())};
    // A view, not a copy: it relies on `request` outliving the run, which holds because the caller
    // keeps it until this function returns.
    const std::span<const config::Objective> objectives = request.objectives;
    // The lambda states its return type because `std::visit` needs the same one from each
    // alternative, while the rows return either `Finished` or a `Refusal` that converts to it.
    return std::visit(
        [&](const auto& settings) -> Finished {
            using S = std::decay_t<decltype(settings)>;
            namespace a = config::algorithm;
            // Discarded rows are not instantiated, so a route such as `run_nsga2` is compiled only
            // against its own settings type. An algorithm without a row ends in the refusal at the
            // bottom, which is why a row added here must not also stay in `needs_other_genome`.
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

}  // namespace

// The genome is taken by value and moved into `run_list`, whose parameter then owns it; the
// references handed to the routes stay valid until the run has returned.
Finished run_permutation(Genome<Permutation> genome, const config::Algorithm& algorithm, const Request& request,
                         Hooks& hooks) {
    return run_list<Permutation>(std::move(genome), algorithm, request, hooks);
}

// An unsupported record such as "pso" ends as the refusal "Pso needs a Real genome" without a run
// being started.
Finished run_binary(Genome<Binary> genome, const config::Algorithm& algorithm, const Request& request, Hooks& hooks) {
    return run_list<Binary>(std::move(genome), algorithm, request, hooks);
}

// A failed integer genome also comes in through this parameter and leaves as a `Refusal`, so
// callers need not test it first.
Finished run_integer(Genome<Integer> genome, const config::Algorithm& algorithm, const Request& request,
                     Hooks& hooks) {
    return run_list<Integer>(std::move(genome), algorithm, request, hooks);
}

// `AdaptiveReal` is a type apart from `Real`, so "de" is refused here, and a "de" member inside
// "islands" gets the same "De needs a Real genome" text.
Finished run_adaptive_real(Genome<AdaptiveReal> genome, const config::Algorithm& algorithm, const Request& request,
                           Hooks& hooks) {
    return run_list<AdaptiveReal>(std::move(genome), algorithm, request, hooks);
}

}  // namespace quorlane::run
