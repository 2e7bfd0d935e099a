/*
 * Provides the single engine instantiation that the header's `extern template` relies on.
 */
#include "engine/fake_engine.hpp"

template class quorlane::engine::Engine<quorlane::engine::fakes::FakeAlgorithm>;
