/*
 * Compiles the differential evolution islands apart from the genetic algorithm's islands.
 */
#include "run/instances/islands.hpp"

QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::islands::DeIslands)
