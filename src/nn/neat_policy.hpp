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

// Borrows the network: it must outlive the policy.
class FeedForwardPolicy final : public Policy {
public:
    FeedForwardPolicy(neat::FeedForward& network, double scale = 1.0, double offset = 0.0)
        : network_(&network), scale_(scale), offset_(offset) {}
    void act(std::span<const double> observation, std::span<double> action) override {
        network_->activate(observation, action);
        scale_actions(action, scale_, offset_);
    }
    void reset() override {}

private:
    neat::FeedForward* network_;
    double scale_;
    double offset_;
};

class RecurrentPolicy final : public Policy {
public:
    RecurrentPolicy(neat::Recurrent& network, double scale = 1.0, double offset = 0.0)
        : network_(&network), scale_(scale), offset_(offset) {}
    // One time step.
    void act(std::span<const double> observation, std::span<double> action) override {
        network_->activate(observation, action);
        scale_actions(action, scale_, offset_);
    }
    void reset() override { network_->reset(); }

private:
    neat::Recurrent* network_;
    double scale_;
    double offset_;
};

}  // namespace quorlane::nn
