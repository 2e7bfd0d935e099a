/*
 * Holds the differential evolution engine's one instantiation, which other units link to.
 */
#include "run/instances/de.hpp"

QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::de::De)
