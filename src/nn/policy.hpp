#pragma once
// Folder nn/ (layer 3): fixed-topology networks (multilayer perceptrons and Elman
// networks whose weights are a flat real vector), their descriptions, and the policy
// interface through which control tasks drive any network. Uses layers 0-3, the NEAT
// evaluators of neat/network among them.
//
// A policy maps one observation to one action vector per control step. Tasks call
// `reset` once before the first step of every episode, so an episode's result never
// depends on earlier episodes. A policy is used by one thread at a time: `act` may write
// the network's scratch and state vectors.

#include <span>

namespace quorlane::nn {

class Policy {
public:
    virtual ~Policy() = default;
    // Fills `action` from `observation`; both lengths are what the policy was built for.
    virtual void act(std::span<const double> observation, std::span<double> action) = 0;
    // Forgets any state kept from earlier steps.
    virtual void reset() = 0;

protected:
    Policy() = default;
    Policy(const Policy&) = default;
    Policy& operator=(const Policy&) = default;
    Policy(Policy&&) = default;
    Policy& operator=(Policy&&) = default;
};

}  // namespace quorlane::nn
