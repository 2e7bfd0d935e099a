#pragma once
// One control call: control(running, generation, evaluations, seconds, best fitness,
// best genome, snapshot), the last six as `on_generation` gets them. Skipped when a
// callback already failed; the algorithm is lent only while the callable runs, and is
// back before its outcome is looked at. A raised exception becomes the run's error.

#include <Python.h>

#include <array>

#include "error.hpp"
#include "fitness/best_args.hpp"
#include "fitness/python_fitness.hpp"
#include "lib/convert.hpp"
#include "lib/errors.hpp"
#include "lib/lock.hpp"
#include "lib/ref.hpp"
#include "run/control/running_slot.hpp"
#include "run/hooks.hpp"

namespace quorlane::py::control {

// The run error that ends a run whose control raised (the Python exception is what
// the caller sees).
Error control_raised();

// Calls `control` with the head of its arguments and the generation's three values;
// false when it raised. The caller holds the interpreter lock.
bool call_control(const fitness::PythonFitness& python, PyObject* control, PyObject* running,
                  const engine::Progress& progress, std::array<Ref, 3> tail, quorlane::run::Lender& lender);

template <class Genome>
Status control_generation(const fitness::PythonFitness& python, PyObject* control, PyObject* running,
                          const quorlane::run::ControlView<Genome>& view) {
    if (python.has_error()) return {};
    WithLock lock;
    std::array<Ref, 3> tail;
    try {
        tail = fitness::best_generation_args(python, view.population, view.best, view.progress);
    } catch (const PythonError&) {
        python.record_pending();
        return fail(control_raised());
    }
    if (!call_control(python, control, running, view.progress, std::move(tail), view.lender))
        return fail(control_raised());
    return {};
}

}  // namespace quorlane::py::control
