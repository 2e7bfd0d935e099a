#pragma once
// The engines of the tree runs: the genetic algorithm and its island model over trees,
// and NSGA-II over trees for two objectives, instantiated once each in trees.cpp.

#include "algorithm/ga_tree.hpp"
#include "checkpoint/tree_codec.hpp"
#include "engine/engine.hpp"
#include "engine/multi_engine.hpp"
#include "multi/nsga2_tree.hpp"
#include "run/control/ga_tree.hpp"

QUORLANE_EXTERN_ENGINE(quorlane::algorithm::ga::TreeGa)
QUORLANE_EXTERN_ENGINE(quorlane::algorithm::islands::TreeGaIslands)
QUORLANE_EXTERN_MULTI_ENGINE(quorlane::multi::TreeNsga2)
