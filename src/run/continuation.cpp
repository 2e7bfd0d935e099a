// "continuation" on real genomes: the wrapped gradient method is built from its own
// record, then staged. One driver per wrapped method, identical but for its type.

#include <type_traits>
#include <utility>
#include <variant>

#include "checkpoint/continuation_codec.hpp"
#include "run/any_algorithm.hpp"
#include "run/control/gradient.hpp"
#include "run/first_order.hpp"
#include "run/lbfgsb.hpp"
#include "run/mma.hpp"
#include "run/pieces/messages.hpp"
#include "run/routes.hpp"

namespace quorlane::run {
namespace {

namespace staged = algorithm::continuation;

constexpr const char* needs_on_stage = "a Continuation needs on_stage";
constexpr const char* wraps_gradient_method = "Continuation wraps a gradient method: FirstOrder, Lbfgsb or Mma";

// On_stage first, whatever the stage settings hold; then the stage settings; then the
// single-objective driver (resume, stop condition, the rest).
template <class Method>
Finished run_staged(Method method, const config::algorithm::Continuation& settings, const Request& request,
                    Hooks& hooks) {
    staged::StageHookPtr on_stage = hooks.on_stage();
    if (!on_stage) return Refusal{needs_on_stage};
    staged::ContinuationBuilder<Method> builder(std::move(method));
    builder.stages(settings.stages).on_stage(std::move(on_stage));
    // Generations and keep reach the builder only when given; otherwise its own defaults stand.
    if (settings.generations) builder.generations(*settings.generations);
    if (settings.keep)
        builder.keep(*settings.keep == config::Keep::Point ? staged::Keep::Point : staged::Keep::State);
    if (staged::StageFinishedHookPtr finished = hooks.on_stage_finished()) builder.on_stage_finished(std::move(finished));
    // build is called on an rvalue and may consume the builder with the method and hooks inside
    // it, so every option has to be set before this line.
    auto built = std::move(builder).build();
    if (!built) return Refusal{error_message(built.error())};
    return run_single(std::move(*built), request, hooks);
}

// The type of the inner record selects the gradient_method_from_config overload, and the type of
// its result becomes Method in run_staged. The wrapped method is built first, so an error in its
// own record is reported ahead of a missing on_stage.
template <class Settings>
Finished build_and_stage(const Settings& inner, const config::algorithm::Continuation& settings, const Real& genome,
                         const Request& request, Hooks& hooks) {
    auto method = gradient_method_from_config(inner, genome, request.objectives);
    if (!method) return Refusal{std::move(method.error())};
    return run_staged(std::move(*method), settings, request, hooks);
}

}  // namespace

// Dispatches on the record of the wrapped algorithm. settings.algorithm must hold one, as it is
// dereferenced at once.
Finished run_continuation(const config::algorithm::Continuation& settings, const Real& genome, const Request& request,
                          Hooks& hooks) {
    const config::Algorithm& inner = *settings.algorithm;
    // The lambda spells out its return type because its branches give a Finished and a Refusal,
    // and std::visit needs one type for all alternatives. The cast to the variant base gives
    // std::visit the variant itself.
    return std::visit(
        [&](const auto& record) -> Finished {
            using R = std::decay_t<decltype(record)>;
            // if constexpr keeps build_and_stage from being instantiated for the other records. A
            // Cmaes record, for example, compiles to the refusal alone. To wrap a further gradient
            // method, add its record here and give it a gradient_method_from_config overload.
            if constexpr (std::is_same_v<R, config::algorithm::FirstOrder> ||
                          std::is_same_v<R, config::algorithm::Lbfgsb> || std::is_same_v<R, config::algorithm::Mma>)
                return build_and_stage(record, settings, genome, request, hooks);
            else
                return Refusal{wraps_gradient_method};
        },
        static_cast<const config::Algorithm::variant&>(inner));
}

}  // namespace quorlane::run
