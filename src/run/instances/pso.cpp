/*
 * The particle swarm engine's only instantiation, matching its extern declaration.
 */
#include "run/instances/pso.hpp"

QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::pso::Pso)
