/*
 * Compiles the NEAT engine once, so that its includers need not.
 */
#include "run/instances/neat.hpp"

QUORLANE_INSTANTIATE_ENGINE(quorlane::neat::Neat)
