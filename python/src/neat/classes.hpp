#pragma once
// Folder python/src/neat/ (layer 8): NEAT from Python: the network genome and its genes,
// the compiled evaluators, and `neat_network`, which pickling reads networks back with.

#include <Python.h>

#include "lib/class_type.hpp"
#include "neat/network/evaluators.hpp"
#include "neat/network/genome.hpp"

namespace quorlane::py::neat {

struct NetworkClass {
    using Value = quorlane::neat::NeatNetwork;
    static constexpr const char* name = "Network";
    static constexpr const char* module = "quorlane.neat";
    static constexpr const char* doc = "A NEAT network: node genes and connection genes. A NEAT run's genome (docs/neat.md).";
    static constexpr bool subclassable = false;
    static void members(ClassMembers& m);
};
using NetworkType = ClassType<NetworkClass>;

// A compiled evaluator with the counts it reports.
template <class E>
struct Compiled {
    E evaluator;
    std::uint64_t inputs = 0;
    std::uint64_t outputs = 0;
};

struct FeedForwardClass {
    using Value = Compiled<quorlane::neat::FeedForward>;
    static constexpr const char* name = "FeedForward";
    static constexpr const char* module = "quorlane.neat";
    static constexpr const char* doc =
        "A NEAT network compiled for feed-forward evaluation, from `NeatNetwork.feed_forward()`; a policy of "
        "the control tasks too.\nIt runs inside the library (docs/neat.md).";
    static constexpr bool subclassable = false;
    static void members(ClassMembers& m);
};
using FeedForwardType = ClassType<FeedForwardClass>;

struct RecurrentClass {
    using Value = Compiled<quorlane::neat::Recurrent>;
    static constexpr const char* name = "Recurrent";
    static constexpr const char* module = "quorlane.neat";
    static constexpr const char* doc =
        "A NEAT network compiled for recurrent evaluation, from `NeatNetwork.recurrent()`: a step of time per "
        "activation, until `reset`; a policy of the control tasks too.\nIt runs inside the library "
        "(docs/neat.md).";
    static constexpr bool subclassable = false;
    static void members(ClassMembers& m);
};
using RecurrentType = ClassType<RecurrentClass>;

// A new NeatNetwork holding a copy of the genome: a run's genome as the fitness and the
// results see it.
Ref network_to_py(const quorlane::neat::NeatNetwork& network);

}  // namespace quorlane::py::neat
