/*
 * Packs a run's progress and its three prepared values into a seven-item tuple, calls the control
 * with it, and turns a Python exception into a recorded error and a false result.
 */
#include "control/call.hpp"

namespace quorlane::py::control {

Error control_raised() { return Error::invalid_setting("control", "the control raised an exception"); }

bool call_control(const fitness::PythonFitness& python, PyObject* control, PyObject* running,
                  const engine::Progress& progress, std::array<Ref, 3> tail, quorlane::run::Lender& lender) {
    try {
        // Joins whole seconds and the nanosecond part: 2 s and 500,000,000 ns give 2.5.
        const double seconds =
            static_cast<double>(progress.elapsed.nanoseconds) / 1e9 + static_cast<double>(progress.elapsed.seconds);
        Ref head[3] = {from_u64(progress.generation), from_u64(progress.evaluations), from_f64(seconds)};
        Ref args = Ref::steal(check(PyTuple_New(7)));
        // PyTuple_SetItem takes over the reference it is given, so the borrowed `running` needs
        // one of its own first.
        PyTuple_SetItem(args.get(), 0, Ref::borrow(running).release());
        for (Py_ssize_t i = 0; i < 3; ++i) PyTuple_SetItem(args.get(), 1 + i, head[i].release());
        for (Py_ssize_t i = 0; i < 3; ++i) PyTuple_SetItem(args.get(), 4 + i, tail[i].release());
        Ref answer;
        {
            quorlane::run::LentScope lent(lender);
            answer = Ref::steal(call_object(control, args.get()));
        }
        check(answer.get());
        return true;
    } catch (const PythonError&) {
        python.record_pending();
        return false;
    }
}

}  // namespace quorlane::py::control
