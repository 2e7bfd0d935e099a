#pragma once
// The saved state of CMA-ES (its field list is the state's own, algorithm/cmaes.hpp;
// the strategy parameters and the eigen decomposition stored, never recomputed), and
// the checks that make a decoded state one the strategy can sample and update (the
// ranges its constructor admits, vectors of n values, matrices of n × n, λ draws,
// steps and members, histories within their bounds, pending positions below λ).

#include <string>

#include "algorithm/cmaes.hpp"
#include "checkpoint/saved.hpp"
#include "checkpoint/saved_type_name.hpp"

namespace quorlane::checkpoint {

template <>
struct Codec<algorithm::cmaes::Cmaes> {
    using A = algorithm::cmaes::Cmaes;
    static std::string name() { return saved_type_name(SavedAlgorithm::Cmaes, GenomeKind::Real); }
    static void encode(PayloadWriter& out, const A& cmaes);
    static Decoded<A> decode(PayloadReader& in);
    static bool validate(const A& cmaes);
};

}  // namespace quorlane::checkpoint
