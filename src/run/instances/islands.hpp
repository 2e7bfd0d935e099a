#pragma once
// The engines of the island models, instantiated once each in islands_de.cpp and
// islands_ga.cpp.

#include "algorithm/islands.hpp"
#include "checkpoint/islands_codec.hpp"
#include "engine/engine.hpp"
#include "run/control/de.hpp"
#include "run/control/ga.hpp"

QUORLANE_EXTERN_ENGINE(quorlane::algorithm::islands::DeIslands)
QUORLANE_EXTERN_ENGINE(quorlane::algorithm::islands::RealGaIslands)
QUORLANE_EXTERN_ENGINE(quorlane::algorithm::islands::IntegerGaIslands)
QUORLANE_EXTERN_ENGINE(quorlane::algorithm::islands::BinaryGaIslands)
QUORLANE_EXTERN_ENGINE(quorlane::algorithm::islands::PermutationGaIslands)
QUORLANE_EXTERN_ENGINE(quorlane::algorithm::islands::AdaptiveRealGaIslands)
