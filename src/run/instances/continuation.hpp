#pragma once
// The engines of the continuations over the three gradient methods, each instantiated
// once in continuation_<method>.cpp.

#include "algorithm/continuation/continuation.hpp"
#include "checkpoint/continuation_codec.hpp"
#include "engine/engine.hpp"
#include "run/control/gradient.hpp"

QUORLANE_EXTERN_ENGINE(quorlane::algorithm::continuation::Continuation<quorlane::algorithm::first_order::FirstOrder>)
QUORLANE_EXTERN_ENGINE(quorlane::algorithm::continuation::Continuation<quorlane::algorithm::lbfgsb::Lbfgsb>)
QUORLANE_EXTERN_ENGINE(quorlane::algorithm::continuation::Continuation<quorlane::algorithm::mma::Mma>)
