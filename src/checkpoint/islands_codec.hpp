#pragma once
// The saved state of the island model over genetic-algorithm or differential
// evolution islands (its field list is the state's own, algorithm/islands.hpp: the
// island count and each island's own state, then the model's fields); and the checks
// that make a decoded model one that can run (islands of one genome kind and
// objective, each a state of its own kind that holds together, the last ask's counts
// matching its batch).

#include <string>
#include <type_traits>

#include "algorithm/islands.hpp"
#include "checkpoint/de_codec.hpp"
#include "checkpoint/ga_codec.hpp"
#include "checkpoint/saved_type_name.hpp"

namespace quorlane::checkpoint {

template <class Member>
struct Codec<algorithm::islands::Islands<Member>> {
    using A = algorithm::islands::Islands<Member>;
    static std::string name() {
        if constexpr (std::is_same_v<Member, algorithm::de::De>)
            return saved_type_name(SavedAlgorithm::IslandsDe, GenomeKind::Real);
        else
            return saved_type_name(SavedAlgorithm::IslandsGa, genome_kind_of<typename Member::Kind>);
    }
    static void encode(PayloadWriter& out, const A& model);
    static Decoded<A> decode(PayloadReader& in);
    static bool validate(const A& model);
};

extern template struct Codec<algorithm::islands::DeIslands>;
extern template struct Codec<algorithm::islands::RealGaIslands>;
extern template struct Codec<algorithm::islands::IntegerGaIslands>;
extern template struct Codec<algorithm::islands::BinaryGaIslands>;
extern template struct Codec<algorithm::islands::PermutationGaIslands>;
extern template struct Codec<algorithm::islands::AdaptiveRealGaIslands>;

}  // namespace quorlane::checkpoint
