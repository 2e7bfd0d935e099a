#pragma once
// The engines that drive the island models; each is compiled once, with its model,
// in islands_de.cpp or islands_ga.cpp.

#include "algorithm/islands.hpp"
#include "engine/engine.hpp"
#include "engine/genome_keys.hpp"

QUORLANE_EXTERN_ENGINE(quorlane::algorithm::islands::DeIslands)
QUORLANE_EXTERN_ENGINE(quorlane::algorithm::islands::RealGaIslands)
QUORLANE_EXTERN_ENGINE(quorlane::algorithm::islands::IntegerGaIslands)
QUORLANE_EXTERN_ENGINE(quorlane::algorithm::islands::BinaryGaIslands)
QUORLANE_EXTERN_ENGINE(quorlane::algorithm::islands::PermutationGaIslands)
QUORLANE_EXTERN_ENGINE(quorlane::algorithm::islands::AdaptiveRealGaIslands)
