#pragma once
// The engine of CMA-ES, instantiated once in cmaes.cpp.

#include "algorithm/cmaes.hpp"
#include "checkpoint/cmaes_codec.hpp"
#include "engine/engine.hpp"
#include "run/control/swarm.hpp"

QUORLANE_EXTERN_ENGINE(quorlane::algorithm::cmaes::Cmaes)
