#pragma once
// The engine of differential evolution, instantiated once in de.cpp.

#include "algorithm/de.hpp"
#include "checkpoint/de_codec.hpp"
#include "engine/engine.hpp"
#include "run/control/de.hpp"

QUORLANE_EXTERN_ENGINE(quorlane::algorithm::de::De)
