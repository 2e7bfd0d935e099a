#pragma once
// The saved state of NSGA-II over each list genome, for any objective count: its 19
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

template <class G, class C, class M>
struct Codec<multi::Nsga2<G, C, M>> {
    using A = multi::Nsga2<G, C, M>;
    // The objective count is part of the name.
    static std::string name(std::size_t k) { return saved_type_name(SavedAlgorithm::Nsga2, genome_kind_of<G>, k); }
    static void encode(PayloadWriter& out, const A& nsga2);
    // Reads as many objectives as the reader's count (PayloadReader::set_objectives).
    static Decoded<A> decode(PayloadReader& in);
    static bool validate(const A& nsga2);
};

#define QUORLANE_NSGA2_CODEC_ALL(EXTERN)                                                             \
    EXTERN template struct Codec<multi::Nsga2<Permutation, op::OrderCrossovers, op::OrderMutation>>; \
    EXTERN template struct Codec<multi::Nsga2<Real, op::RealCrossover, op::RealMutation>>;           \
    EXTERN template struct Codec<multi::Nsga2<Binary, op::ListCrossover, op::BitFlip>>;              \
    EXTERN template struct Codec<multi::Nsga2<Integer, op::ListCrossover, op::UniformMutation>>;     \
    EXTERN template struct Codec<multi::Nsga2<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation>>;

QUORLANE_NSGA2_CODEC_ALL(extern)

}  // namespace quorlane::checkpoint
