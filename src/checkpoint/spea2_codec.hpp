#pragma once
// The saved state of SPEA2 over each list genome, for any objective count: its 18 fields
// in order, and the checks that make a decoded state one the algorithm can run (sizes
// within the constructor's ranges, one SPEA2 fitness per member once told, genomes of
// the run's kind, every pending position inside its list).

#include <cstddef>
#include <string>

#include "checkpoint/saved.hpp"
#include "checkpoint/saved_type_name.hpp"
#include "multi/spea2/spea2.hpp"

namespace quorlane::checkpoint {

template <class G, class C, class M>
struct Codec<multi::spea2::Spea2<G, C, M>> {
    using A = multi::spea2::Spea2<G, C, M>;
    // The objective count is part of the name; the reader takes it from there.
    static std::string name(std::size_t k) { return saved_type_name(SavedAlgorithm::Spea2, genome_kind_of<G>, k); }
    static void encode(PayloadWriter& out, const A& a);
    static Decoded<A> decode(PayloadReader& in);
    static bool validate(const A& a);
};

#define QUORLANE_SPEA2_CODEC(EXTERN, G, C, M) EXTERN template struct Codec<multi::spea2::Spea2<G, C, M>>;

#define QUORLANE_SPEA2_CODEC_ALL(EXTERN) \
    QUORLANE_SPEA2_CODEC(EXTERN, Permutation, op::OrderCrossovers, op::OrderMutation) \
    QUORLANE_SPEA2_CODEC(EXTERN, Real, op::RealCrossover, op::RealMutation) \
    QUORLANE_SPEA2_CODEC(EXTERN, Binary, op::ListCrossover, op::BitFlip) \
    QUORLANE_SPEA2_CODEC(EXTERN, Integer, op::ListCrossover, op::UniformMutation) \
    QUORLANE_SPEA2_CODEC(EXTERN, AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation)

QUORLANE_SPEA2_CODEC_ALL(extern)

}  // namespace quorlane::checkpoint
