#pragma once
// The engine of MMA, instantiated once in mma.cpp.

#include "algorithm/mma/mma.hpp"
#include "checkpoint/mma_codec.hpp"
#include "engine/engine.hpp"
#include "run/control/gradient.hpp"

QUORLANE_EXTERN_ENGINE(quorlane::algorithm::mma::Mma)
