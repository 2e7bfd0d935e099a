#pragma once
// The saved states of tree runs: the genetic algorithm, its island model and NSGA-II
// over GP trees, in the layouts of their list-genome counterparts with the tree records
// in place of the list ones. A decoded state is refused unless every stored tree (the
// population, the offspring, the discarded, the best, the islands' batch and displaced
// members, the front) is a genome of the decoded representation: the evaluator and the
// operators index the set by the trees' nodes.

#include "algorithm/ga_tree.hpp"
#include "checkpoint/ga_codec.hpp"
#include "checkpoint/islands_codec.hpp"
#include "checkpoint/nsga2_codec.hpp"
#include "checkpoint/tree_records.hpp"
#include "multi/nsga2_tree.hpp"

namespace quorlane::checkpoint {

extern template struct Codec<algorithm::ga::TreeGa>;
extern template struct Codec<algorithm::islands::TreeGaIslands>;
extern template struct Codec<multi::TreeNsga2>;

}  // namespace quorlane::checkpoint
