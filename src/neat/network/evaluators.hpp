#pragma once
// A NEAT network compiled for evaluation: FeedForward in one pass per input vector,
// Recurrent one time step per call, each connection carrying its source's value from
// the end of the previous step.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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

// The node values of one evaluator, held inline up to `inline_capacity` nodes: copying
// an evaluator (a policy per episode) then allocates nothing for the networks NEAT
// usually makes.
class NodeValues {
public:
    static constexpr std::size_t inline_capacity = 16;

    NodeValues() = default;
    // `count` zeros.
    explicit NodeValues(std::size_t count);
    NodeValues(const NodeValues& other);
    NodeValues& operator=(const NodeValues& other);
    NodeValues(NodeValues&& other) noexcept;
    NodeValues& operator=(NodeValues&& other) noexcept;
    ~NodeValues() = default;

    double* data() { return data_; }
    const double* data() const { return data_; }
    double& operator[](std::size_t i) { return data_[i]; }
    double operator[](std::size_t i) const { return data_[i]; }
    std::size_t size() const { return size_; }
    void fill(double value);

private:
    std::array<double, inline_capacity> small_;  // the first size_ set, the rest never read
    std::vector<double> large_;  // used when size_ > inline_capacity
    std::size_t size_ = 0;
    double* data_ = small_.data();
};

// What compiling makes: the steps in evaluation order with their incoming connections,
// where the outputs and the bias sit. Never changed once made, so every copy of an
// evaluator (the Python object, its policies, each episode's copy) shares one, from any
// thread; each copy keeps node values of its own.
struct CompiledProgram {
    std::vector<Step> steps;
    std::vector<Incoming> incoming;
    std::vector<std::uint32_t> output_positions;
    std::uint32_t inputs = 0;
    std::uint32_t bias_position = 0;
};

class CompiledNetwork {
public:
    // 0 and 0 before compilation.
    std::uint32_t inputs() const { return program_ ? program_->inputs : 0; }
    std::size_t outputs() const { return program_ ? program_->output_positions.size() : 0; }
    // The shared program; for tests of the sharing.
    const CompiledProgram* program() const { return program_.get(); }

protected:
    // Checks the sizes, then sets the input and bias values.
    void load(std::span<const double> input, std::span<double> output);
    void store(std::span<double> output) const;

    std::shared_ptr<const CompiledProgram> program_;
    NodeValues values_;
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
    NodeValues next_;
};

}  // namespace quorlane::neat
