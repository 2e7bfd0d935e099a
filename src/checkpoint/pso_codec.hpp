#pragma once
// The saved state of particle swarm optimisation (its field list is the state's own,
// algorithm/pso.hpp), and the checks that make a decoded state one the swarm can move (the ranges its constructor
// admits, one velocity of the genome's length per particle, one personal best per
// particle once the swarm was told, the pending positions inside the list the last
// ask handed out).

#include <string>

#include "algorithm/pso.hpp"
#include "checkpoint/saved.hpp"
#include "checkpoint/saved_type_name.hpp"

namespace quorlane::checkpoint {

template <>
struct Codec<algorithm::pso::Pso> {
    using A = algorithm::pso::Pso;
    static std::string name() { return saved_type_name(SavedAlgorithm::Pso, GenomeKind::Real); }
    static void encode(PayloadWriter& out, const A& pso);
    static Decoded<A> decode(PayloadReader& in);
    static bool validate(const A& pso);
};

}  // namespace quorlane::checkpoint
