#pragma once
// The engine of particle swarm optimisation, instantiated once in pso.cpp.

#include "algorithm/pso.hpp"
#include "checkpoint/pso_codec.hpp"
#include "engine/engine.hpp"
#include "run/control/swarm.hpp"

QUORLANE_EXTERN_ENGINE(quorlane::algorithm::pso::Pso)
