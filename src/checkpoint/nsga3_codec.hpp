#pragma once
// The saved state of NSGA-III over each list genome and objective count: its 21
// fields in order, and the checks that make a decoded state one the algorithm can
// run (reference directions and sizes as the constructor admits them, genomes of the
// run's kind, every pending position inside its list).

#include <cstddef>
#include <string>

#include "checkpoint/saved.hpp"
#include "checkpoint/saved_type_name.hpp"
#include "multi/nsga3/nsga3.hpp"

namespace quorlane::checkpoint {

template <class G, class C, class M, std::size_t K>
struct Codec<multi::nsga3::Nsga3<G, C, M, K>> {
    using A = multi::nsga3::Nsga3<G, C, M, K>;
    static std::string name(std::size_t k = K) { return saved_type_name(SavedAlgorithm::Nsga3, genome_kind_of<G>, k); }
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
