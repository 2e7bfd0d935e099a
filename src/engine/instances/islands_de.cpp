/*
 * Instantiates the engine template for the `DeIslands` algorithm through the macro.
 */
#include "engine/instances/islands.hpp"

QUORLANE_INSTANTIATE_ENGINE(quorlane::algorithm::islands::DeIslands)
