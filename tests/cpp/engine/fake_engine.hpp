#pragma once
// The engine of the fake algorithm, instantiated once in fake_engine.cpp as the
// engine of every algorithm type is.

#include "engine/engine.hpp"
#include "engine/fakes.hpp"

QUORLANE_EXTERN_ENGINE(quorlane::engine::fakes::FakeAlgorithm)
