#pragma once
// The saved state of NSGA-III over each list genome and objective count: its 21
// fields in order, and the checks that make a decoded state one the algorithm can
// run (reference directions and sizes as the constructor admits them, genomes of the
// run's kind, every pending position inside its list).

#include <cstddef>
#include <string_view>

#include "checkpoint/names.hpp"
#include "checkpoint/saved.hpp"
#include "multi/nsga3/nsga3.hpp"

namespace quorlane::checkpoint {

// The saved-type names of a genome kind's NSGA-III, by K.
template <class G>
struct Nsga3Names;
template <>
struct Nsga3Names<Permutation> {
    static constexpr std::string_view by_k[5] = {names::nsga3_permutation_2, names::nsga3_permutation_3,
                                                 names::nsga3_permutation_4, names::nsga3_permutation_5,
                                                 names::nsga3_permutation_6};
};
template <>
struct Nsga3Names<Real> {
    static constexpr std::string_view by_k[5] = {names::nsga3_real_2, names::nsga3_real_3, names::nsga3_real_4,
                                                 names::nsga3_real_5, names::nsga3_real_6};
};
template <>
struct Nsga3Names<Binary> {
    static constexpr std::string_view by_k[5] = {names::nsga3_binary_2, names::nsga3_binary_3,
                                                 names::nsga3_binary_4, names::nsga3_binary_5,
                                                 names::nsga3_binary_6};
};
template <>
struct Nsga3Names<Integer> {
    static constexpr std::string_view by_k[5] = {names::nsga3_integer_2, names::nsga3_integer_3,
                                                 names::nsga3_integer_4, names::nsga3_integer_5,
                                                 names::nsga3_integer_6};
};
template <>
struct Nsga3Names<AdaptiveReal> {
    static constexpr std::string_view by_k[5] = {names::nsga3_adaptive_2, names::nsga3_adaptive_3,
                                                 names::nsga3_adaptive_4, names::nsga3_adaptive_5,
                                                 names::nsga3_adaptive_6};
};

template <class G, class C, class M, std::size_t K>
struct Codec<multi::nsga3::Nsga3<G, C, M, K>> {
    using A = multi::nsga3::Nsga3<G, C, M, K>;
    static constexpr std::string_view name = Nsga3Names<G>::by_k[K - 2];
    static void encode(PayloadWriter& out, const A& nsga3);
    static Decoded<A> decode(PayloadReader& in);
    static bool validate(const A& nsga3);
};

#define QUORLANE_NSGA3_CODEC_ALL_K(EXTERN, G, C, M)                  \
    EXTERN template struct Codec<multi::nsga3::Nsga3<G, C, M, 2>>;  \
    EXTERN template struct Codec<multi::nsga3::Nsga3<G, C, M, 3>>;  \
    EXTERN template struct Codec<multi::nsga3::Nsga3<G, C, M, 4>>;  \
    EXTERN template struct Codec<multi::nsga3::Nsga3<G, C, M, 5>>;  \
    EXTERN template struct Codec<multi::nsga3::Nsga3<G, C, M, 6>>;

QUORLANE_NSGA3_CODEC_ALL_K(extern, Permutation, op::OrderCrossovers, op::OrderMutation)
QUORLANE_NSGA3_CODEC_ALL_K(extern, Real, op::RealCrossover, op::RealMutation)
QUORLANE_NSGA3_CODEC_ALL_K(extern, Binary, op::ListCrossover, op::BitFlip)
QUORLANE_NSGA3_CODEC_ALL_K(extern, Integer, op::ListCrossover, op::UniformMutation)
QUORLANE_NSGA3_CODEC_ALL_K(extern, AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation)

}  // namespace quorlane::checkpoint
