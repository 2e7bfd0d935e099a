/*
 * The single unit that compiles the CMA-ES engine for its includers.
 */
#include "run/instances/cmaes.hpp"

QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::cmaes::Cmaes)
