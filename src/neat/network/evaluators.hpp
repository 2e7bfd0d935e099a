#pragma once
// A NEAT network compiled for evaluation: FeedForward in one pass per input vector,
// Recurrent one time step per call, each connection carrying its source's value from
// the end of the previous step.

#include <cstdint>
#include <span>
#include <vector>

#include "error.hpp"
#include "neat/network/genome.hpp"

namespace quorlane::neat {

struct Step {
    std::uint32_t node = 0;  // position in the node list, not id
    std::uint32_t first = 0;
    std::uint32_t end = 0;  // the step's entries of incoming
    Activation activation = Activation::Identity;
};

struct Incoming {
    std::uint32_t source = 0;
    double weight = 0;
};

// What both evaluators keep: the steps in evaluation order with their incoming
// connections, where the outputs and the bias sit, and a value per node.
class CompiledNetwork {
public:
    std::uint32_t inputs() const { return inputs_; }
    std::size_t outputs() const { return output_positions_.size(); }

protected:
    // Checks the sizes, then sets the input and bias values.
    void load(std::span<const double> input, std::span<double> output);
    void store(std::span<double> output) const;

    std::vector<Step> steps_;
    std::vector<Incoming> incoming_;
    std::vector<std::uint32_t> output_positions_;
    std::vector<double> values_;
    std::uint32_t inputs_ = 0;
    std::uint32_t bias_position_ = 0;
};

class FeedForward : public CompiledNetwork {
public:
    // Fails on a node id missing or out of order, or on a cycle of enabled genes.
    static Result<FeedForward> compile(const NeatNetwork& network);
    // `input` holds `inputs()` values, `output` room for `outputs()`; anything else is
    // the caller's fault.
    void activate(std::span<const double> input, std::span<double> output);
};

class Recurrent : public CompiledNetwork {
public:
    // Cycles and genes from a node to itself are allowed.
    static Result<Recurrent> compile(const NeatNetwork& network);
    // One time step.
    void activate(std::span<const double> input, std::span<double> output);
    // Back to the state before the first step.
    void reset();

private:
    std::vector<double> next_;
};

}  // namespace quorlane::neat
