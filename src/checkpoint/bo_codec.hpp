#pragma once
// The saved state of Bayesian optimisation over real and integer genes (its field list
// is the state's own, algorithm/bo/bo.hpp; the last four fields, unused by the
// algorithm, are written back as they were read) and the checks that make a decoded
// state one the algorithm can run (the constructor's ranges; `constraint_count` values
// per evaluated point and one hyperparameter entry per constraint, or neither while
// the count is unknown; genomes of the genome's length; the handed-out positions
// inside `candidates`).

#include <string>

#include "algorithm/bo/bo.hpp"
#include "checkpoint/saved.hpp"
#include "checkpoint/saved_type_name.hpp"

namespace quorlane::checkpoint {

template <class G>
bool bo_state_valid(const algorithm::bo::BoState<G>& state);

template <class G>
struct BoCodec {
    using A = algorithm::bo::Bo<G>;
    static void encode(PayloadWriter& out, const A& algorithm);
    // Refuses a state that fails bo_state_valid before building the algorithm.
    static Decoded<A> decode(PayloadReader& in);
    static bool validate(const A&) { return true; }
};

template <>
struct Codec<algorithm::bo::Bo<Real>> : BoCodec<Real> {
    static std::string name() { return saved_type_name(SavedAlgorithm::Bo, GenomeKind::Real); }
};

template <>
struct Codec<algorithm::bo::Bo<Integer>> : BoCodec<Integer> {
    static std::string name() { return saved_type_name(SavedAlgorithm::Bo, GenomeKind::Integer); }
};

extern template struct BoCodec<Real>;
extern template struct BoCodec<Integer>;

}  // namespace quorlane::checkpoint
