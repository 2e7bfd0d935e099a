#pragma once
// The saved state of MMA and GCMMA (its field list is the state's own,
// algorithm/mma/mma.hpp) and the checks that make a decoded state one the method can
// run (the constructor's ranges; m from `constraint_count`, and with it per-function
// lists of m + 1 values, m multipliers and an m × n Jacobian, computed without
// overflow, or all of them empty while m is unknown; points of the genome's length; a
// restoration within its steps).

#include <string>

#include "algorithm/mma/mma.hpp"
#include "checkpoint/saved.hpp"
#include "checkpoint/saved_type_name.hpp"

namespace quorlane::checkpoint {

bool mma_state_valid(const algorithm::mma::MmaState& state);

template <>
struct Codec<algorithm::mma::Mma> {
    using A = algorithm::mma::Mma;
    static std::string name() { return saved_type_name(SavedAlgorithm::Mma, GenomeKind::Real); }
    static void encode(PayloadWriter& out, const A& method);
    // Refuses a state that fails mma_state_valid before building the method.
    static Decoded<A> decode(PayloadReader& in);
    static bool validate(const A&) { return true; }
};

}  // namespace quorlane::checkpoint
