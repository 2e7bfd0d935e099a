/*
 * Uses the multi-objective macro, since trees run NSGA-II with two objectives.
 */
#include "run/instances/trees.hpp"

QUORLANE_INSTANTIATE_MULTI_ENGINE(quorlane::multi::TreeNsga2)
