/*
 * Turns a balance description into a network and a task that fit each other, then scores weight
 * vectors on them. from_description reads, builds and checks, and stops at the first refusal;
 * fitness puts the weights into an evaluator and hands its policy to one of two measures.
 */
#include "problems/control/balance.hpp"

#include <limits>

#include <fmt/format.h>

#include "problems/control/read.hpp"

namespace quorlane::problems::control {

std::string fit_message(const ControlTask& task, std::uint64_t inputs, std::uint64_t outputs) {
    const std::size_t needed = observations_of(task);
    if (inputs == needed && outputs == 1) return {};
    return fmt::format("{} needs a network of {} inputs and 1 output, not {} inputs and {} outputs", task_name(task),
                       needed, inputs, outputs);
}

std::expected<Balance, std::string> Balance::from_description(std::string_view text) {
    auto read = read_balance_config(text);
    if (!read) return std::unexpected(std::move(read.error()));
    auto network = read->network.build();
    if (!network) return std::unexpected(std::move(network.error()));
    ControlTask task = build_task(read->task);
    // The network's size is known only after build, so the fit is checked here and not while
    // reading.
    if (std::string refused = fit_message(task, network->inputs(), network->outputs()); !refused.empty())
        return std::unexpected(std::move(refused));
    if (read->fitness == BalanceFitness::damping && std::holds_alternative<CartPole>(task))
        return std::unexpected(std::string("the damping fitness is DoublePole's, not CartPole's"));
    return Balance{std::move(*network), std::move(task), read->steps, read->fitness};
}

namespace balance {

std::expected<double, std::string> fitness(const Balance& balance, std::span<const double> weights,
                                           Interrupt* interrupt) {
    // The evaluator is local to the call, so the policy's changing state is not shared through the
    // Balance.
    auto evaluator = nn::FixedEvaluator::create(balance.network, weights);
    if (!evaluator) return std::unexpected(std::move(evaluator.error()));
    nn::Policy& policy = evaluator->policy();
    if (balance.fitness == BalanceFitness::damping) {
        const auto* pole = std::get_if<DoublePole>(&balance.task);
        // from_description refuses this pair, but a Balance can also be filled in directly, so the
        // task is checked again.
        if (pole == nullptr) return std::numeric_limits<double>::quiet_NaN();
        return damping_fitness(*pole, policy);
    }
    // A 32-bit count converts to double exactly.
    return static_cast<double>(episode_steps(balance.task, policy, balance.steps, interrupt));
}

}  // namespace balance

}  // namespace quorlane::problems::control
