#pragma once
// The activation functions of network nodes, by name. The NEAT genome and the fixed
// networks of nn/ share them, and the run configuration reads them, so they sit here,
// below both of those.

#include <cstdint>

namespace quorlane::neat {

// "identity", "tanh", "sigmoid", "relu", "steep_sigmoid", in the order of their names.
enum class Activation : std::uint8_t { Identity, Tanh, Sigmoid, Relu, SteepSigmoid };

}  // namespace quorlane::neat
