#pragma once
// The saved state of the genetic algorithm over each list genome (its field list is
// the state's own, algorithm/ga.hpp), and the checks that make a decoded state one the
// algorithm can run (sizes within the ranges its constructor admits, genomes of the
// run's kind, every index list inside the list it indexes).

#include <string>

#include "algorithm/ga.hpp"
#include "checkpoint/saved.hpp"
#include "checkpoint/saved_type_name.hpp"

namespace quorlane::checkpoint {

template <class G, class S, class C, class M>
struct Codec<algorithm::ga::Ga<G, S, C, M>> {
    using A = algorithm::ga::Ga<G, S, C, M>;
    static std::string name() { return saved_type_name(SavedAlgorithm::Ga, genome_kind_of<G>); }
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
