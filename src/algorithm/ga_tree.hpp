#pragma once
// The genetic algorithm and its island model over GP trees: the module's general
// primitive type, any selection, the tree crossover and the tree mutation. Both are
// instantiated once, in ga_tree.cpp.

#include "algorithm/ga.hpp"
#include "algorithm/islands.hpp"
#include "gp/crossover.hpp"
#include "gp/mutation.hpp"
#include "gp/representation.hpp"

namespace quorlane::algorithm {

namespace ga {
using TreeGp = gp::representation::Gp<gp::trees::Op>;
using TreeGa = Ga<TreeGp, op::AnySelect, gp::TreeCrossover, gp::TreeMutate>;
extern template class Ga<TreeGp, op::AnySelect, gp::TreeCrossover, gp::TreeMutate>;
}  // namespace ga

namespace islands {
using TreeGaIslands = Islands<ga::TreeGa>;
extern template class Islands<ga::TreeGa>;
}  // namespace islands

}  // namespace quorlane::algorithm
