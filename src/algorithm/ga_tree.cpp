/*
 * Instantiates the tree-genome Ga and its Islands from the bodies in both definitions headers.
 */
#include "algorithm/ga_tree.hpp"

#include "algorithm/ga_definitions.hpp"
#include "algorithm/islands_definitions.hpp"

namespace quorlane::algorithm {

template class ga::Ga<ga::TreeGp, op::AnySelect, gp::TreeCrossover, gp::TreeMutate>;
template class islands::Islands<ga::TreeGa>;

}  // namespace quorlane::algorithm
