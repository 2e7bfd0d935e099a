#pragma once
// The per-generation observer every released run installs: it looks for a pending
// interrupt, then, while the run is not aborting, calls `on_generation` with
// (generation, evaluations, seconds, best fitness, best genome, snapshot) and reads
// its answer. False stops the run; an exception, an answer that is not a truth
// value and an interrupt are recorded as the run's error. Either way the engine
// sees the abort flag after the observers and ends the run with "aborted".

#include <Python.h>

#include <array>
#include <cstdint>

#include "engine/progress.hpp"
#include "fitness/best_args.hpp"
#include "fitness/python_fitness.hpp"
#include "lib/errors.hpp"
#include "lib/lock.hpp"
#include "lib/ref.hpp"

namespace quorlane::py::fitness {

// Calls `on_generation` with the generation's six arguments and applies its answer;
// never throws PythonError (the caller holds the lock).
void call_on_generation(const PythonFitness& python, const engine::Progress& progress, std::array<Ref, 3> tail);

// Looks for a pending signal and records it. The caller holds the lock.
void check_signals(const PythonFitness& python);

// The engine's observer over a generation view of a single-objective run.
template <class View>
void observe_generation(const PythonFitness& python, const View& view) {
    WithLock lock;
    check_signals(python);
    if (!python.on_generation || python.aborted()) return;
    std::array<Ref, 3> tail;
    try {
        tail = best_generation_args(python, view.population, view.best, view.progress);
    } catch (const PythonError&) {
        python.record_pending();
        return;
    }
    call_on_generation(python, view.progress, std::move(tail));
}

}  // namespace quorlane::py::fitness
