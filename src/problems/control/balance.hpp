#pragma once
// The balance problem: the weights of a fixed network form a real genome, scored by
// letting the network balance a control task.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "nn/fixed.hpp"
#include "problems/control/measures.hpp"
#include "problems/control/task.hpp"

namespace quorlane::problems::control {

enum class BalanceFitness : std::uint8_t { steps, damping };

struct Balance {
    nn::FixedNetwork network;
    ControlTask task;
    std::uint32_t steps = 0;
    BalanceFitness fitness = BalanceFitness::steps;

    // Reads {"task", "network", "fitness", "steps"} (a member "type" is ignored), builds
    // the network and checks that it fits the task. The refusal is the message shown.
    static std::expected<Balance, std::string> from_description(std::string_view text);
};

// "{task} needs a network of {} inputs and 1 output, not {} inputs and {} outputs", or
// empty when a network of `inputs` and `outputs` fits the task.
std::string fit_message(const ControlTask& task, std::uint64_t inputs, std::uint64_t outputs);

namespace balance {
// The measure of the network with `weights` on the task: steps balanced, or the damping
// fitness (NaN for the cart-pole). A weight vector of the wrong length, or an evaluator
// that cannot be built, gives the message instead. Safe from many threads at once.
std::expected<double, std::string> fitness(const Balance& balance, std::span<const double> weights,
                                           Interrupt* interrupt = nullptr);
}  // namespace balance

}  // namespace quorlane::problems::control
