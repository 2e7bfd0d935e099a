#pragma once
// Networks of fixed shape whose weights come from outside as one flat vector (a real
// genome): the multilayer perceptron and the Elman network, a one-hidden-layer network
// whose hidden layer also sees its own values of the previous step (J. L. Elman,
// "Finding structure in time", Cognitive Science 14, 1990).
//
// Weight layout, read front to back with rows contiguous (b = 1 with a bias, else 0):
// - Mlp: a block per consecutive layer pair; a row per neuron of the later layer holding
//   the weights from the earlier layer's neurons in order, then the bias weight.
// - Elman: a row per hidden neuron (the inputs' weights, the previous hidden values'
//   weights, the bias), then a row per output (the new hidden values' weights, the bias).
// Every sum runs strictly left to right in that order, so outputs are the same bit for
// bit on every platform.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "error.hpp"
#include "neat/network/activation.hpp"
#include "nn/policy.hpp"

namespace quorlane::nn {

// Shared with the NEAT genome; the run configuration names them.
using Activation = neat::Activation;

// The largest layer size and the largest weight count, bias weights counted.
inline constexpr std::uint64_t max_size = std::uint64_t{1} << 24;

class MlpEvaluator;
class ElmanEvaluator;

struct Mlp {
    std::vector<std::uint64_t> layers;  // input layer first
    bool bias = true;
    Activation activation = Activation::Identity;         // hidden layers
    Activation output_activation = Activation::Identity;  // output layer

    // Checks the layer count, each size, then the weight total with a bias weight per
    // neuron whether or not `bias` is set; the result has a bias and identity outputs.
    static Result<Mlp> create(std::vector<std::uint64_t> layers, Activation activation);

    std::uint64_t inputs() const { return layers.front(); }
    std::uint64_t outputs() const { return layers.back(); }
    // Saturates at the largest 64-bit value on overflow, which no vector length matches.
    std::uint64_t weight_count() const;
    // Borrows both: they must outlive the evaluator.
    Result<MlpEvaluator> evaluator(std::span<const double> weights) const;
    // `inputs` and `outputs` hold exactly the network's counts; anything else is the
    // caller's fault.
    static void forward(MlpEvaluator& evaluator, std::span<const double> inputs, std::span<double> outputs);
};

struct Elman {
    std::uint64_t inputs = 0;
    std::uint64_t hidden = 0;
    std::uint64_t outputs = 0;
    Activation activation = Activation::Identity;
    Activation output_activation = Activation::Identity;
    bool bias = true;

    static Result<Elman> create(std::uint64_t inputs, std::uint64_t hidden, std::uint64_t outputs,
                                Activation activation);

    std::uint64_t weight_count() const;
    Result<ElmanEvaluator> evaluator(std::span<const double> weights) const;
    static void forward(ElmanEvaluator& evaluator, std::span<const double> inputs, std::span<double> outputs);
};

// Stateless between calls: the scratch vectors are written before they are read.
class MlpEvaluator final : public Policy {
public:
    void act(std::span<const double> observation, std::span<double> action) override {
        Mlp::forward(*this, observation, action);
    }
    void reset() override {}

private:
    friend struct Mlp;
    MlpEvaluator(const Mlp& network, std::span<const double> weights);
    const Mlp* network_;
    std::span<const double> weights_;
    std::vector<double> scratch_[2];
};

// Carries the hidden values of one step into the next until `reset`.
class ElmanEvaluator final : public Policy {
public:
    void act(std::span<const double> observation, std::span<double> action) override {
        Elman::forward(*this, observation, action);
    }
    void reset() override;

private:
    friend struct Elman;
    ElmanEvaluator(const Elman& network, std::span<const double> weights);
    const Elman* network_;
    std::span<const double> weights_;
    std::vector<double> context_;
    std::vector<double> fresh_;
};

// "the network has {} weights, not {}": how a wrong weight count reaches the user.
std::string weight_count_message(std::uint64_t expected, std::size_t given);

// A built network: an Mlp or an Elman.
class FixedNetwork {
public:
    FixedNetwork(Mlp mlp) : value_(std::move(mlp)) {}
    FixedNetwork(Elman elman) : value_(std::move(elman)) {}

    const std::variant<Mlp, Elman>& value() const { return value_; }
    bool is_mlp() const { return value_.index() == 0; }
    std::uint64_t inputs() const;
    std::uint64_t outputs() const;
    std::uint64_t weight_count() const;
    // Empty when `count` weights fit, else weight_count_message.
    std::string check_weights(std::size_t count) const;

private:
    std::variant<Mlp, Elman> value_;
};

// The evaluator of a FixedNetwork: borrows the network and the weights.
class FixedEvaluator {
public:
    // Fails with weight_count_message when the lengths differ.
    static std::expected<FixedEvaluator, std::string> create(const FixedNetwork& network,
                                                             std::span<const double> weights);
    Policy& policy() {
        return std::visit([](Policy& p) -> Policy& { return p; }, evaluator_);
    }

private:
    explicit FixedEvaluator(std::variant<MlpEvaluator, ElmanEvaluator> e) : evaluator_(std::move(e)) {}
    std::variant<MlpEvaluator, ElmanEvaluator> evaluator_;
};

}  // namespace quorlane::nn
