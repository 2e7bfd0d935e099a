#pragma once
// The saved state of the genetic algorithm over each list genome (its field list is
// the state's own, algorithm/ga.hpp), and the checks that make a decoded state one the
// algorithm can run (sizes within the ranges its constructor admits, genomes of the
// run's kind, every index list inside the list it indexes).

#include <string_view>

#include "algorithm/ga.hpp"
#include "checkpoint/names.hpp"
#include "checkpoint/saved.hpp"

namespace quorlane::checkpoint {

// The saved-type names of a genome kind's genetic algorithm and of its island model.
template <class G>
struct GaNames;
template <>
struct GaNames<Permutation> {
    static constexpr std::string_view ga = names::ga_permutation, islands = names::islands_ga_permutation;
};
template <>
struct GaNames<Real> {
    static constexpr std::string_view ga = names::ga_real, islands = names::islands_ga_real;
};
template <>
struct GaNames<Binary> {
    static constexpr std::string_view ga = names::ga_binary, islands = names::islands_ga_binary;
};
template <>
struct GaNames<Integer> {
    static constexpr std::string_view ga = names::ga_integer, islands = names::islands_ga_integer;
};
template <>
struct GaNames<AdaptiveReal> {
    static constexpr std::string_view ga = names::ga_adaptive, islands = names::islands_ga_adaptive;
};

template <class G, class S, class C, class M>
struct Codec<algorithm::ga::Ga<G, S, C, M>> {
    using A = algorithm::ga::Ga<G, S, C, M>;
    static constexpr std::string_view name = GaNames<G>::ga;
    static void encode(PayloadWriter& out, const A& ga);
    static Decoded<A> decode(PayloadReader& in);
    static bool validate(const A& ga);
};

extern template struct Codec<algorithm::ga::RealGa>;
extern template struct Codec<algorithm::ga::IntegerGa>;
extern template struct Codec<algorithm::ga::BinaryGa>;
extern template struct Codec<algorithm::ga::PermutationGa>;
extern template struct Codec<algorithm::ga::AdaptiveRealGa>;

}  // namespace quorlane::checkpoint
