#pragma once
// The engines of Bayesian optimisation, instantiated once each in bo_real.cpp and
// bo_integer.cpp.

#include "algorithm/bo/bo.hpp"
#include "checkpoint/bo_codec.hpp"
#include "engine/engine.hpp"
#include "run/control/bo.hpp"

QUORLANE_EXTERN_ENGINE(quorlane::algorithm::bo::Bo<quorlane::Real>)
QUORLANE_EXTERN_ENGINE(quorlane::algorithm::bo::Bo<quorlane::Integer>)
