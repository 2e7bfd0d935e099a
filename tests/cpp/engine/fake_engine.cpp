#include "engine/fake_engine.hpp"

QUORLANE_INSTANTIATE_ENGINE(quorlane::engine::fakes::FakeAlgorithm)
