#pragma once
// The compiled NEAT networks as policies: the network's outputs, mapped to
// scale · output + offset unless the map is the identity (scale 1, offset 0), which
// leaves them bit for bit as they are, -0.0 included.

#include <span>

#include "neat/network/evaluators.hpp"
#include "nn/policy.hpp"

namespace quorlane::nn {

// Applies the affine map in place: the product first, then the sum. A NaN scale or
// offset makes every action NaN.
void scale_actions(std::span<double> action, double scale, double offset);

// Borrows the network: it must outlive the policy. One act is one time step of a
// recurrent network; a feed-forward one keeps no state to reset.
template <class Network>
class NetworkPolicy final : public Policy {
public:
    NetworkPolicy(Network& network, double scale = 1.0, double offset = 0.0)
        : network_(&network), scale_(scale), offset_(offset) {}
    void act(std::span<const double> observation, std::span<double> action) override {
        network_->activate(observation, action);
        scale_actions(action, scale_, offset_);
    }
    void reset() override {
        if constexpr (requires { network_->reset(); }) network_->reset();
    }

private:
    Network* network_;
    double scale_;
    double offset_;
};

using FeedForwardPolicy = NetworkPolicy<neat::FeedForward>;
using RecurrentPolicy = NetworkPolicy<neat::Recurrent>;

}  // namespace quorlane::nn
