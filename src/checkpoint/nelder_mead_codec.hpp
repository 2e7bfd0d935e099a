#pragma once
// The saved state of Nelder-Mead (its field list is the state's own,
// algorithm/nelder_mead/nelder_mead.hpp) and the checks that make a decoded state
// one the method can run (the genome's own free genes, increasing and
// inside the bounds; one initial step per free gene; n + 1 vertices; every genome of
// the genome's length; the constructor's ranges; the positions an open ask handed
// out inside the list they index, and the trial points each step reads).

#include <string>

#include "algorithm/nelder_mead/nelder_mead.hpp"
#include "checkpoint/saved.hpp"
#include "checkpoint/saved_type_name.hpp"

namespace quorlane::checkpoint {

bool nelder_mead_state_valid(const algorithm::nelder_mead::NelderMeadState& state);

template <>
struct Codec<algorithm::nelder_mead::NelderMead> {
    using A = algorithm::nelder_mead::NelderMead;
    static std::string name() { return saved_type_name(SavedAlgorithm::NelderMead, GenomeKind::Real); }
    static void encode(PayloadWriter& out, const A& method);
    // Refuses a state that fails nelder_mead_state_valid before building the method.
    static Decoded<A> decode(PayloadReader& in);
    static bool validate(const A&) { return true; }
};

}  // namespace quorlane::checkpoint
