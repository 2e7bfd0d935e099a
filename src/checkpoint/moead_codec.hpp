#pragma once
// The saved state of MOEA/D over each list genome (and real genomes bred by
// differential evolution) and objective count: its 22 fields in order, and the checks
// that make a decoded state one the algorithm can run (weights, neighbourhoods and
// population of one length within the constructor's range, each neighbourhood of
// distinct positions with its own subproblem first, the settings' ranges, genomes of
// the run's kind, every pending position inside its list).

#include <cstddef>
#include <string>
#include <type_traits>

#include "checkpoint/saved.hpp"
#include "checkpoint/saved_type_name.hpp"
#include "multi/moead/moead.hpp"

namespace quorlane::checkpoint {

template <class G, class C, class M, std::size_t K>
struct Codec<multi::moead::Moead<G, C, M, K>> {
    using A = multi::moead::Moead<G, C, M, K>;
    static std::string name(std::size_t k = K) {
        return saved_type_name(std::is_same_v<C, multi::moead::DifferentialEvolutionCrossover> ? SavedAlgorithm::MoeadDe
                                                                                             : SavedAlgorithm::Moead,
                               genome_kind_of<G>, k);
    }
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
