#pragma once
// The saved state of the natural-gradient evolution strategy (OpenES; its field list
// is the state's own, algorithm/open_es.hpp), and the checks that make a decoded
// state one the strategy can step (the ranges its constructor admits, P/2 noise
// vectors and P members (one more with the mean) of the genome's length, the
// optimiser's moments, pending positions inside the population).

#include <string>

#include "algorithm/open_es.hpp"
#include "checkpoint/saved.hpp"
#include "checkpoint/saved_type_name.hpp"

namespace quorlane::checkpoint {

template <>
struct Codec<algorithm::open_es::OpenEs> {
    using A = algorithm::open_es::OpenEs;
    static std::string name() { return saved_type_name(SavedAlgorithm::OpenEs, GenomeKind::Real); }
    static void encode(PayloadWriter& out, const A& open_es);
    static Decoded<A> decode(PayloadReader& in);
    static bool validate(const A& open_es);
};

}  // namespace quorlane::checkpoint
