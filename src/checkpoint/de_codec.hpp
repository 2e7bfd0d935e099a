#pragma once
// The saved state of differential evolution (its field list is the state's own,
// algorithm/de.hpp), and the checks that make a decoded state one the algorithm can
// run (the ranges its constructor admits, genomes of the run's length, every index
// inside the list it indexes, the memory slot inside the memory, one parameter pair
// per trial).

#include <string_view>

#include "algorithm/de.hpp"
#include "checkpoint/names.hpp"
#include "checkpoint/saved.hpp"

namespace quorlane::checkpoint {

template <>
struct Codec<algorithm::de::De> {
    using A = algorithm::de::De;
    static constexpr std::string_view name = names::de;
    static void encode(PayloadWriter& out, const A& de);
    static Decoded<A> decode(PayloadReader& in);
    static bool validate(const A& de);
};

}  // namespace quorlane::checkpoint
