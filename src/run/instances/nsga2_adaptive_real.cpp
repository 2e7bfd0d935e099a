/*
 * Compiles NSGA-II over adaptive real genomes for 2 to 6 objectives.
 */
#include "run/instances/nsga2.hpp"

QUORLANE_NSGA2_ENGINES(QUORLANE_INSTANTIATE_MULTI_ENGINE, AdaptiveRealNsga2)
