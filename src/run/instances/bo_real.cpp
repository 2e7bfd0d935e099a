/*
 * Compiles the Bayesian optimisation engine for real genomes, declared extern in the header.
 */
#include "run/instances/bo.hpp"

QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::bo::Bo<quorlane::Real>)
