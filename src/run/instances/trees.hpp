#pragma once
// The engine of NSGA-II over trees for two objectives, instantiated once in trees.cpp.

#include "checkpoint/tree_codec.hpp"
#include "engine/multi_engine.hpp"
#include "multi/nsga2_tree.hpp"

QUORLANE_EXTERN_MULTI_ENGINE(quorlane::multi::TreeNsga2)
