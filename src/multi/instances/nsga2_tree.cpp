// NSGA-II over GP trees for two objectives, with the front rebuilds of trees.

#include "multi/nsga2_tree.hpp"

#include "multi/nsga2_definitions.hpp"

namespace quorlane::multi {

QUORLANE_MULTI_STORE_FRONT(, gp::Tree)
template class Nsga2<gp::representation::Gp<gp::trees::Op>, gp::TreeCrossover, gp::TreeMutate>;

}  // namespace quorlane::multi
