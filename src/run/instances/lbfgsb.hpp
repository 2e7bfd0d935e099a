#pragma once
// The engine of L-BFGS-B, instantiated once in lbfgsb.cpp.

#include "algorithm/lbfgsb/lbfgsb.hpp"
#include "checkpoint/lbfgsb_codec.hpp"
#include "engine/engine.hpp"
#include "run/control/gradient.hpp"

QUORLANE_EXTERN_ENGINE(quorlane::algorithm::lbfgsb::Lbfgsb)
