/*
 * Compiles the engine of the natural-gradient evolution strategy for all includers.
 */
#include "run/instances/open_es.hpp"

QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::open_es::OpenEs)
