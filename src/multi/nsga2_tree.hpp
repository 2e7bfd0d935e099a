#pragma once
// NSGA-II over GP trees for two objectives (an error and a size, typically), with the
// tree crossover and mutation; instantiated once, in instances/nsga2_tree.cpp.

#include "gp/crossover.hpp"
#include "gp/mutation.hpp"
#include "gp/representation.hpp"
#include "multi/nsga2.hpp"

namespace quorlane::multi {

using TreeNsga2 = Nsga2<gp::representation::Gp<gp::trees::Op>, gp::TreeCrossover, gp::TreeMutate>;
extern template struct GenerationSteps<gp::representation::Gp<gp::trees::Op>, gp::TreeCrossover, gp::TreeMutate>;
extern template class Nsga2<gp::representation::Gp<gp::trees::Op>, gp::TreeCrossover, gp::TreeMutate>;
QUORLANE_MULTI_STORE_FRONT(extern, gp::Tree)

}  // namespace quorlane::multi
