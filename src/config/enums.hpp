#pragma once
// The named values of the run configuration: each setting whose JSON value is one name out
// of a fixed list. Enumerators follow the order of the names, which is also the position
// a name stands for.

#include <cstdint>

#include "neat/network/activation.hpp"
#include "objective.hpp"

namespace quorlane::config {

// The sense of one objective: "maximize", "minimize"; the algorithms share it, so it
// lives below them (objective.hpp).
using Objective = quorlane::Objective;

// What a staged run carries into its next stage: "state", "point".
enum class Keep : std::uint8_t { State, Point };

// Evolution strategy: "intermediate", "dominant".
enum class Recombination : std::uint8_t { Intermediate, Dominant };
// Evolution strategy: "comma", "plus".
enum class EsSelection : std::uint8_t { Comma, Plus };
// Evolution strategy: "one", "per_gene".
enum class StepSizes : std::uint8_t { One, PerGene };

// CMA-ES: "never", "ipop", "bipop", "stop".
enum class CmaesRestarts : std::uint8_t { Never, Ipop, Bipop, Stop };
// CMA-ES: "full", "diagonal".
enum class Covariance : std::uint8_t { Full, Diagonal };

// MMA: "mma", "gcmma".
enum class MmaMethod : std::uint8_t { Mma, Gcmma };
// First-order methods and L-BFGS-B: "auto", "supplied", "forward", "central".
enum class Gradients : std::uint8_t { Auto, Supplied, Forward, Central };

// Island model: "ring", "fully_connected", "random", "isolated".
enum class Topology : std::uint8_t { Ring, FullyConnected, Random, Isolated };

// NEAT: "fully_connected", "unconnected".
enum class InitialTopology : std::uint8_t { FullyConnected, Unconnected };
// NEAT: "normalized", "raw".
enum class Sharing : std::uint8_t { Normalized, Raw };
// NEAT nodes and fixed networks: "identity", "tanh", "sigmoid", "relu", "steep_sigmoid"
// (neat/network/activation.hpp).
using Activation = neat::Activation;

// The differential-evolution crossover of MOEA/D: "bounce", "random".
enum class Repair : std::uint8_t { Bounce, Random };

// Bayesian optimisation: "matern52", "squared_exponential".
enum class Kernel : std::uint8_t { Matern52, SquaredExponential };
// Bayesian optimisation: "standardize", "log".
enum class OutputTransform : std::uint8_t { Standardize, Log };
// Bayesian optimisation: "believer", "liar-min", "liar-mean", "liar-max".
enum class Fantasy : std::uint8_t { Believer, LiarMin, LiarMean, LiarMax };

// Nelder-Mead's named coefficient sets: "adaptive", "standard".
enum class NelderMeadCoefficientsName : std::uint8_t { Adaptive, Standard };

// Differential evolution's named strategies: "rand1", "best1".
enum class DeStrategyName : std::uint8_t { Rand1, Best1 };
// Differential evolution without restarts: "never".
enum class DeRestartsName : std::uint8_t { Never };

}  // namespace quorlane::config
