#pragma once
// The records of tree runs: the tree representation (primitive set, initialisation,
// depth and size limits), the tree genome, and the tree crossover and mutations.
//
// The representation is rebuilt through the set builder and the representation's
// validating constructor, so a decoded one is one a run's settings could have built. A
// tree is read as stored; whether it fits the representation is `fits` (declared beside
// the other genome kinds' in records.hpp), which the state checks ask for every stored
// tree, since the evaluator and the operators rely on trees of their set.

#include "checkpoint/records.hpp"
#include "gp/crossover.hpp"
#include "gp/mutation.hpp"
#include "gp/representation.hpp"

namespace quorlane::checkpoint {

// The representation of tree runs: trees over the general operation of sets read from
// JSON.
using TreeRepresentation = gp::representation::Gp<gp::trees::Op>;

#define QUORLANE_TREE_RECORD(T)                              \
    template <>                                              \
    struct Record<T> {                                       \
        static void put(PayloadWriter& out, const T& value); \
        static Decoded<T> take(PayloadReader& in);           \
    };

QUORLANE_TREE_RECORD(TreeRepresentation)
QUORLANE_TREE_RECORD(gp::Tree)
QUORLANE_TREE_RECORD(gp::TreeCrossover)
QUORLANE_TREE_RECORD(gp::GpMutation)
QUORLANE_TREE_RECORD(gp::TreeMutate)

#undef QUORLANE_TREE_RECORD

}  // namespace quorlane::checkpoint
