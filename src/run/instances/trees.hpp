#pragma once
// The engines of the tree runs: the genetic algorithm and its island model over trees,
// instantiated once each in trees.cpp (NSGA-II over trees runs through run/any_front.hpp).

#include "algorithm/ga_tree.hpp"
#include "checkpoint/tree_codec.hpp"
#include "engine/engine.hpp"
#include "run/control/ga_tree.hpp"

QUORLANE_EXTERN_ENGINE(quorlane::algorithm::ga::TreeGa)
QUORLANE_EXTERN_ENGINE(quorlane::algorithm::islands::TreeGaIslands)
