#pragma once
// The engine of the fake algorithm, instantiated once in fake_engine.cpp so that the
// engine tests share one copy.

#include "engine/engine.hpp"
#include "engine/fakes.hpp"

extern template class quorlane::engine::Engine<quorlane::engine::fakes::FakeAlgorithm>;
