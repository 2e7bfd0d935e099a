#pragma once
// The engines of the genetic algorithm over each genome kind, instantiated once each
// in ga.cpp.

#include "algorithm/ga.hpp"
#include "checkpoint/ga_codec.hpp"
#include "engine/engine.hpp"
#include "run/control/ga.hpp"

QUORLANE_EXTERN_ENGINE(quorlane::algorithm::ga::RealGa)
QUORLANE_EXTERN_ENGINE(quorlane::algorithm::ga::IntegerGa)
QUORLANE_EXTERN_ENGINE(quorlane::algorithm::ga::BinaryGa)
QUORLANE_EXTERN_ENGINE(quorlane::algorithm::ga::PermutationGa)
QUORLANE_EXTERN_ENGINE(quorlane::algorithm::ga::AdaptiveRealGa)
