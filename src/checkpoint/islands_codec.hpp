#pragma once
// The saved state of the island model over genetic-algorithm or differential
// evolution islands (its field list is the state's own, algorithm/islands.hpp: the
// island count and each island's own state, then the model's fields); and the checks
// that make a decoded model one that can run (islands of one genome kind and
// objective, each a state of its own kind that holds together, the last ask's counts
// matching its batch).

#include <string_view>

#include "algorithm/islands.hpp"
#include "checkpoint/de_codec.hpp"
#include "checkpoint/ga_codec.hpp"

namespace quorlane::checkpoint {

template <class Member>
struct IslandsName {
    static constexpr std::string_view value = GaNames<typename Member::Kind>::islands;
};
template <>
struct IslandsName<algorithm::de::De> {
    static constexpr std::string_view value = names::islands_de;
};

template <class Member>
struct Codec<algorithm::islands::Islands<Member>> {
    using A = algorithm::islands::Islands<Member>;
    static constexpr std::string_view name = IslandsName<Member>::value;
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
