#pragma once
// The saved state of MOEA/D over each list genome (and real genomes bred by
// differential evolution) and objective count: its 22 fields in order, and the checks
// that make a decoded state one the algorithm can run (weights, neighbourhoods and
// population of one length within the constructor's range, each neighbourhood of
// distinct positions with its own subproblem first, the settings' ranges, genomes of
// the run's kind, every pending position inside its list).

#include <cstddef>
#include <string_view>

#include "checkpoint/names.hpp"
#include "checkpoint/saved.hpp"
#include "multi/moead/moead.hpp"

namespace quorlane::checkpoint {

// The saved-type names of a genome kind's Moead, by K.
template <class G, class C>
struct MoeadNames;
template <>
struct MoeadNames<Permutation, op::OrderCrossovers> {
    static constexpr std::string_view by_k[5] = {names::moead_permutation_2, names::moead_permutation_3, names::moead_permutation_4, names::moead_permutation_5, names::moead_permutation_6};
};
template <>
struct MoeadNames<Real, op::RealCrossover> {
    static constexpr std::string_view by_k[5] = {names::moead_real_2, names::moead_real_3, names::moead_real_4, names::moead_real_5, names::moead_real_6};
};
template <>
struct MoeadNames<Binary, op::ListCrossover> {
    static constexpr std::string_view by_k[5] = {names::moead_binary_2, names::moead_binary_3, names::moead_binary_4, names::moead_binary_5, names::moead_binary_6};
};
template <>
struct MoeadNames<Integer, op::ListCrossover> {
    static constexpr std::string_view by_k[5] = {names::moead_integer_2, names::moead_integer_3, names::moead_integer_4, names::moead_integer_5, names::moead_integer_6};
};
template <>
struct MoeadNames<AdaptiveReal, op::ListCrossover> {
    static constexpr std::string_view by_k[5] = {names::moead_adaptive_2, names::moead_adaptive_3, names::moead_adaptive_4, names::moead_adaptive_5, names::moead_adaptive_6};
};
template <>
struct MoeadNames<Real, multi::moead::DifferentialEvolutionCrossover> {
    static constexpr std::string_view by_k[5] = {names::moead_real_de_2, names::moead_real_de_3, names::moead_real_de_4, names::moead_real_de_5, names::moead_real_de_6};
};

template <class G, class C, class M, std::size_t K>
struct Codec<multi::moead::Moead<G, C, M, K>> {
    using A = multi::moead::Moead<G, C, M, K>;
    static constexpr std::string_view name = MoeadNames<G, C>::by_k[K - 2];
    static void encode(PayloadWriter& out, const A& a);
    static Decoded<A> decode(PayloadReader& in);
    static bool validate(const A& a);
};

#define QUORLANE_MOEAD_CODEC_ALL_K(EXTERN, G, C, M) \
    EXTERN template struct Codec<multi::moead::Moead<G, C, M, 2>>; \
    EXTERN template struct Codec<multi::moead::Moead<G, C, M, 3>>; \
    EXTERN template struct Codec<multi::moead::Moead<G, C, M, 4>>; \
    EXTERN template struct Codec<multi::moead::Moead<G, C, M, 5>>; \
    EXTERN template struct Codec<multi::moead::Moead<G, C, M, 6>>;

#define QUORLANE_MOEAD_CODEC_ALL(EXTERN) \
    QUORLANE_MOEAD_CODEC_ALL_K(EXTERN, Permutation, op::OrderCrossovers, op::OrderMutation) \
    QUORLANE_MOEAD_CODEC_ALL_K(EXTERN, Real, op::RealCrossover, op::RealMutation) \
    QUORLANE_MOEAD_CODEC_ALL_K(EXTERN, Binary, op::ListCrossover, op::BitFlip) \
    QUORLANE_MOEAD_CODEC_ALL_K(EXTERN, Integer, op::ListCrossover, op::UniformMutation) \
    QUORLANE_MOEAD_CODEC_ALL_K(EXTERN, AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation) \
    QUORLANE_MOEAD_CODEC_ALL_K(EXTERN, Real, multi::moead::DifferentialEvolutionCrossover, op::RealMutation)

QUORLANE_MOEAD_CODEC_ALL(extern)

}  // namespace quorlane::checkpoint
