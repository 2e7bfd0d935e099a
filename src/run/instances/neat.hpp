#pragma once
// The engine of NEAT, instantiated once in neat.cpp. The cache keys networks by content.

#include "checkpoint/neat_codec.hpp"
#include "engine/engine.hpp"
#include "neat/neat.hpp"
#include "neat/network/key.hpp"
#include "run/control/neat.hpp"

QUORLANE_EXTERN_ENGINE(quorlane::neat::Neat)
