#pragma once
// Folder python/src/networks/ (layer 8): the fixed-topology networks from Python
// (`Network`) and the `Policy` objects that carry a ready-to-run controller (a fixed
// network with its weights, or a compiled NEAT network with the affine map of its
// actions) into the control tasks. A NEAT policy shares the network's compiled program,
// which nothing changes, and keeps node values of its own.

#include <Python.h>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "lib/class_type.hpp"
#include "neat/network/evaluators.hpp"
#include "nn/fixed.hpp"
#include "nn/neat_policy.hpp"

namespace quorlane::py::networks {

// A compiled NEAT network with its counts and the map of its actions.
template <class E>
struct NeatPolicyValue {
    E network;
    std::uint64_t inputs = 0;
    std::uint64_t outputs = 0;
    double scale = 1.0;
    double offset = 0.0;
};

struct FixedPolicyValue {
    nn::FixedNetwork network;
    std::vector<double> weights;  // as many as the network has, checked when made
};

// What a Policy object holds: it owns all of it, so it outlives what it was made from.
using PolicyValue = std::variant<NeatPolicyValue<quorlane::neat::FeedForward>,
                                 NeatPolicyValue<quorlane::neat::Recurrent>, FixedPolicyValue>;

std::uint64_t policy_inputs(const PolicyValue& value);
std::uint64_t policy_outputs(const PolicyValue& value);

struct PolicyClass {
    using Value = PolicyValue;
    static constexpr const char* name = "Policy";
    static constexpr const char* module = "quorlane._quorlane";
    static constexpr const char* doc =
        "A network with its weights, or a NEAT network's evaluator: a policy for the control tasks.\n"
        "It runs inside the library. See docs/networks.md and docs/control.md.";
    static constexpr bool subclassable = false;
    static void members(ClassMembers& m);
};
using PolicyType = ClassType<PolicyClass>;

// A new Policy object owning the value.
Ref policy_to_py(PolicyValue value);

// A policy value made ready to run, without the lock: it owns the value and the core
// policy over it (a NEAT policy, or the evaluator of the fixed network and its weights),
// and acts as that policy. Made where it is used (no allocation for a NEAT policy); not
// movable: the core policy points into the value.
class ReadyPolicy final : public nn::Policy {
public:
    explicit ReadyPolicy(PolicyValue value) : value_(std::move(value)) {}

    // Makes the core policy: fails with "the network has {} weights, not {}" for a fixed
    // network whose weights do not fit it. Once per object.
    std::expected<void, std::string> start();

    void act(std::span<const double> observation, std::span<double> action) override {
        policy_->act(observation, action);
    }
    void reset() override { policy_->reset(); }
    // The core policy itself, without this forwarding layer; after a successful start.
    nn::Policy& policy() { return *policy_; }
    std::uint64_t inputs() const { return policy_inputs(value_); }
    std::uint64_t outputs() const { return policy_outputs(value_); }

    ReadyPolicy(const ReadyPolicy&) = delete;
    ReadyPolicy& operator=(const ReadyPolicy&) = delete;

private:
    PolicyValue value_;
    std::variant<std::monostate, nn::FeedForwardPolicy, nn::RecurrentPolicy, nn::FixedEvaluator> runner_;
    nn::Policy* policy_ = nullptr;
};

}  // namespace quorlane::py::networks
