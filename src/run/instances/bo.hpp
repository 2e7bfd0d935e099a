#pragma once
// The engine of Bayesian optimisation on real genomes, instantiated once in bo.cpp.

#include "algorithm/bo/bo.hpp"
#include "engine/engine.hpp"

QUORLANE_EXTERN_ENGINE(quorlane::algorithm::bo::Bo)
