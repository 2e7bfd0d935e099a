#pragma once
// The saved state of SPEA2 over each list genome and objective count: its 18 fields
// in order, and the checks that make a decoded state one the algorithm can run (sizes
// within the constructor's ranges, one SPEA2 fitness per member once told, genomes of
// the run's kind, every pending position inside its list).

#include <cstddef>
#include <string_view>

#include "checkpoint/names.hpp"
#include "checkpoint/saved.hpp"
#include "multi/spea2/spea2.hpp"

namespace quorlane::checkpoint {

// The saved-type names of a genome kind's Spea2, by K.
template <class G, class C>
struct Spea2Names;
template <>
struct Spea2Names<Permutation, op::OrderCrossovers> {
    static constexpr std::string_view by_k[5] = {names::spea2_permutation_2, names::spea2_permutation_3, names::spea2_permutation_4, names::spea2_permutation_5, names::spea2_permutation_6};
};
template <>
struct Spea2Names<Real, op::RealCrossover> {
    static constexpr std::string_view by_k[5] = {names::spea2_real_2, names::spea2_real_3, names::spea2_real_4, names::spea2_real_5, names::spea2_real_6};
};
template <>
struct Spea2Names<Binary, op::ListCrossover> {
    static constexpr std::string_view by_k[5] = {names::spea2_binary_2, names::spea2_binary_3, names::spea2_binary_4, names::spea2_binary_5, names::spea2_binary_6};
};
template <>
struct Spea2Names<Integer, op::ListCrossover> {
    static constexpr std::string_view by_k[5] = {names::spea2_integer_2, names::spea2_integer_3, names::spea2_integer_4, names::spea2_integer_5, names::spea2_integer_6};
};
template <>
struct Spea2Names<AdaptiveReal, op::ListCrossover> {
    static constexpr std::string_view by_k[5] = {names::spea2_adaptive_2, names::spea2_adaptive_3, names::spea2_adaptive_4, names::spea2_adaptive_5, names::spea2_adaptive_6};
};

template <class G, class C, class M, std::size_t K>
struct Codec<multi::spea2::Spea2<G, C, M, K>> {
    using A = multi::spea2::Spea2<G, C, M, K>;
    static constexpr std::string_view name = Spea2Names<G, C>::by_k[K - 2];
    static void encode(PayloadWriter& out, const A& a);
    static Decoded<A> decode(PayloadReader& in);
    static bool validate(const A& a);
};

#define QUORLANE_SPEA2_CODEC_ALL_K(EXTERN, G, C, M) \
    EXTERN template struct Codec<multi::spea2::Spea2<G, C, M, 2>>; \
    EXTERN template struct Codec<multi::spea2::Spea2<G, C, M, 3>>; \
    EXTERN template struct Codec<multi::spea2::Spea2<G, C, M, 4>>; \
    EXTERN template struct Codec<multi::spea2::Spea2<G, C, M, 5>>; \
    EXTERN template struct Codec<multi::spea2::Spea2<G, C, M, 6>>;

#define QUORLANE_SPEA2_CODEC_ALL(EXTERN) \
    QUORLANE_SPEA2_CODEC_ALL_K(EXTERN, Permutation, op::OrderCrossovers, op::OrderMutation) \
    QUORLANE_SPEA2_CODEC_ALL_K(EXTERN, Real, op::RealCrossover, op::RealMutation) \
    QUORLANE_SPEA2_CODEC_ALL_K(EXTERN, Binary, op::ListCrossover, op::BitFlip) \
    QUORLANE_SPEA2_CODEC_ALL_K(EXTERN, Integer, op::ListCrossover, op::UniformMutation) \
    QUORLANE_SPEA2_CODEC_ALL_K(EXTERN, AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation)

QUORLANE_SPEA2_CODEC_ALL(extern)

}  // namespace quorlane::checkpoint
