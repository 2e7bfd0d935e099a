#pragma once
// The saved state of differential evolution (its field list is the state's own,
// algorithm/de.hpp), and the checks that make a decoded state one the algorithm can
// run (the ranges its constructor admits, genomes of the run's length, every index
// inside the list it indexes, the memory slot inside the memory, one parameter pair
// per trial).

#include <string>

#include "algorithm/de.hpp"
#include "checkpoint/saved.hpp"
#include "checkpoint/saved_type_name.hpp"

namespace quorlane::checkpoint {

template <>
struct Codec<algorithm::de::De> {
    using A = algorithm::de::De;
    static std::string name() { return saved_type_name(SavedAlgorithm::De, GenomeKind::Real); }
    static void encode(PayloadWriter& out, const A& de);
    static Decoded<A> decode(PayloadReader& in);
    static bool validate(const A& de);
};

}  // namespace quorlane::checkpoint
