#pragma once
// The saved state of NSGA-II over each list genome and objective count: its 19
// fields in order, and the checks that make a decoded state one the algorithm can
// run (sizes within the constructor's ranges, genomes of the run's kind, one rank
// and one crowding distance per member once told, every pending position inside its
// list).

#include <cstddef>
#include <string_view>

#include "checkpoint/names.hpp"
#include "checkpoint/saved.hpp"
#include "multi/nsga2.hpp"

namespace quorlane::checkpoint {

// The saved-type names of a genome kind's NSGA-II, by K.
template <class G>
struct Nsga2Names;
template <>
struct Nsga2Names<Permutation> {
    static constexpr std::string_view by_k[5] = {names::nsga2_permutation_2, names::nsga2_permutation_3,
                                                 names::nsga2_permutation_4, names::nsga2_permutation_5,
                                                 names::nsga2_permutation_6};
};
template <>
struct Nsga2Names<Real> {
    static constexpr std::string_view by_k[5] = {names::nsga2_real_2, names::nsga2_real_3, names::nsga2_real_4,
                                                 names::nsga2_real_5, names::nsga2_real_6};
};
template <>
struct Nsga2Names<Binary> {
    static constexpr std::string_view by_k[5] = {names::nsga2_binary_2, names::nsga2_binary_3,
                                                 names::nsga2_binary_4, names::nsga2_binary_5,
                                                 names::nsga2_binary_6};
};
template <>
struct Nsga2Names<Integer> {
    static constexpr std::string_view by_k[5] = {names::nsga2_integer_2, names::nsga2_integer_3,
                                                 names::nsga2_integer_4, names::nsga2_integer_5,
                                                 names::nsga2_integer_6};
};
template <>
struct Nsga2Names<AdaptiveReal> {
    static constexpr std::string_view by_k[5] = {names::nsga2_adaptive_2, names::nsga2_adaptive_3,
                                                 names::nsga2_adaptive_4, names::nsga2_adaptive_5,
                                                 names::nsga2_adaptive_6};
};

template <class G, class C, class M, std::size_t K>
struct Codec<multi::Nsga2<G, C, M, K>> {
    using A = multi::Nsga2<G, C, M, K>;
    static constexpr std::string_view name = Nsga2Names<G>::by_k[K - 2];
    static void encode(PayloadWriter& out, const A& nsga2);
    static Decoded<A> decode(PayloadReader& in);
    static bool validate(const A& nsga2);
};

#define QUORLANE_NSGA2_CODEC_ALL_K(EXTERN, G, C, M)            \
    EXTERN template struct Codec<multi::Nsga2<G, C, M, 2>>;   \
    EXTERN template struct Codec<multi::Nsga2<G, C, M, 3>>;   \
    EXTERN template struct Codec<multi::Nsga2<G, C, M, 4>>;   \
    EXTERN template struct Codec<multi::Nsga2<G, C, M, 5>>;   \
    EXTERN template struct Codec<multi::Nsga2<G, C, M, 6>>;

#define QUORLANE_NSGA2_CODEC_ALL(EXTERN)                                                   \
    QUORLANE_NSGA2_CODEC_ALL_K(EXTERN, Permutation, op::OrderCrossovers, op::OrderMutation) \
    QUORLANE_NSGA2_CODEC_ALL_K(EXTERN, Real, op::RealCrossover, op::RealMutation)           \
    QUORLANE_NSGA2_CODEC_ALL_K(EXTERN, Binary, op::ListCrossover, op::BitFlip)              \
    QUORLANE_NSGA2_CODEC_ALL_K(EXTERN, Integer, op::ListCrossover, op::UniformMutation)     \
    QUORLANE_NSGA2_CODEC_ALL_K(EXTERN, AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation)

QUORLANE_NSGA2_CODEC_ALL(extern)

}  // namespace quorlane::checkpoint
