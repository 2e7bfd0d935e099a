#pragma once
// The saved state of the self-adaptive evolution strategy (its field list is the
// state's own, algorithm/es.hpp) and the checks that make a decoded state one the
// strategy can run (the ranges its constructor admits, μ parents and λ children each
// with a step list of the configured form, genomes of the run's length, the pending
// positions inside the list the last ask handed out).

#include <string>

#include "algorithm/es.hpp"
#include "checkpoint/saved.hpp"
#include "checkpoint/saved_type_name.hpp"

namespace quorlane::checkpoint {

template <>
struct Codec<algorithm::es::Es> {
    using A = algorithm::es::Es;
    static std::string name() { return saved_type_name(SavedAlgorithm::Es, GenomeKind::Real); }
    static void encode(PayloadWriter& out, const A& es);
    static Decoded<A> decode(PayloadReader& in);
    static bool validate(const A& es);
};

}  // namespace quorlane::checkpoint
