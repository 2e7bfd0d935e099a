#pragma once
// The engine that drives differential evolution; it is compiled once, in
// de_engine.cpp.

#include "algorithm/de.hpp"
#include "engine/engine.hpp"
#include "engine/genome_keys.hpp"

QUORLANE_EXTERN_ENGINE(quorlane::algorithm::de::De)
