#pragma once
// The saved state of NSGA-II over each list genome and objective count: its 19
// fields in order, and the checks that make a decoded state one the algorithm can
// run (sizes within the constructor's ranges, genomes of the run's kind, one rank
// and one crowding distance per member once told, every pending position inside its
// list).

#include <cstddef>
#include <string>

#include "checkpoint/saved.hpp"
#include "checkpoint/saved_type_name.hpp"
#include "multi/nsga2.hpp"

namespace quorlane::checkpoint {

template <class G, class C, class M, std::size_t K>
struct Codec<multi::Nsga2<G, C, M, K>> {
    using A = multi::Nsga2<G, C, M, K>;
    static std::string name(std::size_t k = K) { return saved_type_name(SavedAlgorithm::Nsga2, genome_kind_of<G>, k); }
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
