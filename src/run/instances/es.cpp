/*
 * Compiles the evolution strategy's engine once, matching the header's extern declaration.
 */
#include "run/instances/es.hpp"

QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::es::Es)
