#pragma once
// The engine of the self-adaptive evolution strategy, instantiated once in es.cpp.

#include "algorithm/es.hpp"
#include "checkpoint/es_codec.hpp"
#include "engine/engine.hpp"
#include "run/control/swarm.hpp"

QUORLANE_EXTERN_ENGINE(quorlane::algorithm::es::Es)
