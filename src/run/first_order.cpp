// "first_order" on real genomes.

#include "run/first_order.hpp"

#include "checkpoint/first_order_codec.hpp"
#include "run/any_algorithm.hpp"
#include "run/control/gradient.hpp"
#include "run/local_settings.hpp"
#include "run/pieces/messages.hpp"
#include "run/pieces/stop.hpp"
#include "run/routes.hpp"

namespace quorlane::run {

namespace fo = algorithm::first_order;

namespace {

// Flattens the variant of step rules into one struct tagged with its kind. Fields that a rule does
// not use keep the values of the empty initialisation, so a reader of the struct should look at
// `kind` first.
fo::FirstOrderStep step_from_config(const config::FirstOrderStep& step) {
    using K = fo::FirstOrderStep::Kind;
    fo::FirstOrderStep made{};
    std::visit(
        [&made](const auto& rule) {
            using R = std::decay_t<decltype(rule)>;
            // The alternatives are told apart at compile time, so each instantiation touches just
            // the fields its own rule type has.
            if constexpr (std::is_same_v<R, config::step::Gradient>) {
                made.kind = K::Gradient;
                made.learning_rate = rule.learning_rate;
            } else if constexpr (std::is_same_v<R, config::step::Momentum> ||
                                 std::is_same_v<R, config::step::Nesterov>) {
                made.kind = std::is_same_v<R, config::step::Momentum> ? K::Momentum : K::Nesterov;
                made.learning_rate = rule.learning_rate;
                made.momentum = rule.momentum;
            } else {
                // This branch takes whatever the tests above leave over and labels everything but
                // Adam as Adamw. A new rule type with the same field names would compile and run
                // as Adamw, so give it a branch of its own.
                made.kind = std::is_same_v<R, config::step::Adam> ? K::Adam : K::Adamw;
                made.learning_rate = rule.learning_rate.value_or(0.001);
                made.beta1 = rule.beta1.value_or(0.9);
                made.beta2 = rule.beta2.value_or(0.999);
                made.epsilon = rule.epsilon.value_or(1e-8);
                // The inner test is resolved at compile time too, so Adam's type needs no
                // `weight_decay` member. For Adam the field stays as initialised.
                if constexpr (std::is_same_v<R, config::step::Adamw>) made.weight_decay = rule.weight_decay;
            }
        },
        static_cast<const config::FirstOrderStep::variant&>(step));
    return made;
}

}  // namespace

// Stops at the first refusal, so a record with both a wrong objective list and bad gradient keys
// reports the objectives. Converting the step rule comes first but has no way to fail.
std::expected<fo::FirstOrderSettings, std::string> first_order_settings(const config::algorithm::FirstOrder& settings,
                                                                       const Real& genome,
                                                                       std::span<const config::Objective> objectives) {
    fo::FirstOrderSettings made{.real = genome};
    made.step = step_from_config(settings.step);
    auto objective = require_one_objective(objectives);
    if (!objective) return std::unexpected(std::move(objective.error()));
    // Both keys go in together because whether a difference step is acceptable depends on the
    // gradients chosen.
    auto gradients = gradients_from_config(settings.gradients, settings.difference_step);
    if (!gradients) return std::unexpected(std::move(gradients.error()));
    made.gradients = *gradients;
    // The defaults fill in for absent keys only; a tolerance given as 0 is passed on as 0.
    made.gradient_tolerance = settings.gradient_tolerance.value_or(1e-6);
    made.step_tolerance = settings.step_tolerance.value_or(1e-12);
    made.restarts = settings.restarts;
    made.initial_genome = settings.initial_genome;
    made.seed = settings.seed;
    made.minimize = *objective == config::Objective::Minimize;
    return made;
}

std::expected<fo::FirstOrder, std::string> gradient_method_from_config(const config::algorithm::FirstOrder& settings,
                                                                       const Real& genome,
                                                                       std::span<const config::Objective> objectives) {
    // The settings are handed over still wrapped in their expected, so create_local_method
    // receives a refusal from them as well as good settings, and one return type covers both.
    return create_local_method<fo::FirstOrder>(first_order_settings(settings, genome, objectives));
}

// The message of either stage, settings or creation, arrives here as a plain string and is wrapped
// as a Refusal; on success the method is moved into the shared run driver.
Finished run_first_order(const config::algorithm::FirstOrder& settings, const Real& genome, const Request& request,
                         Hooks& hooks) {
    auto built = gradient_method_from_config(settings, genome, request.objectives);
    if (!built) return Refusal{std::move(built.error())};
    return run_single(std::move(*built), request, hooks);
}

}  // namespace quorlane::run
