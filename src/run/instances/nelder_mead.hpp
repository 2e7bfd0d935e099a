#pragma once
// The engine of Nelder-Mead, instantiated once in nelder_mead.cpp.

#include "algorithm/nelder_mead/nelder_mead.hpp"
#include "checkpoint/nelder_mead_codec.hpp"
#include "engine/engine.hpp"
#include "run/control/gradient.hpp"

QUORLANE_EXTERN_ENGINE(quorlane::algorithm::nelder_mead::NelderMead)
