// NSGA-II over GP trees for two objectives, with its generational steps and the front
// rebuilds of trees.

#include "multi/nsga2_tree.hpp"

#include "multi/generation_definitions.hpp"
#include "multi/nsga2_definitions.hpp"

namespace quorlane::multi {

QUORLANE_MULTI_STORE_FRONT(, gp::Tree)
template struct GenerationSteps<gp::representation::Gp<gp::trees::Op>, gp::TreeCrossover, gp::TreeMutate>;
template class Nsga2<gp::representation::Gp<gp::trees::Op>, gp::TreeCrossover, gp::TreeMutate>;

}  // namespace quorlane::multi
