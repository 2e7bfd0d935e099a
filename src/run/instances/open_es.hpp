#pragma once
// The engine of the natural-gradient evolution strategy, instantiated once in open_es.cpp.

#include "algorithm/open_es.hpp"
#include "checkpoint/open_es_codec.hpp"
#include "engine/engine.hpp"
#include "run/control/swarm.hpp"

QUORLANE_EXTERN_ENGINE(quorlane::algorithm::open_es::OpenEs)
