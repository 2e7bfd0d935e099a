/*
 * Instantiates the engine that the header declares extern for De.
 */
#include "algorithm/de_engine.hpp"

QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::de::De)
