#pragma once
// Folder python/src/control/ (layer 8, the module): the `Running` class handed to a
// run's `control`, and the control call itself. The class reaches the run's algorithm
// only through the core's RunningSlot (src/run/control/), one operation at a time.

#include <Python.h>

#include <memory>

#include "lib/ref.hpp"
#include "run/control/running_slot.hpp"

namespace quorlane::py::control {

// A new `Running` object sharing the slot. The caller holds the interpreter lock.
Ref make_running(std::shared_ptr<quorlane::run::Controllable> slot);

}  // namespace quorlane::py::control
