/*
 * Records a pending interrupt, and hands a generation's six values to the Python callback, whose
 * false answer stops the run.
 */
#include "fitness/observer.hpp"

#include "fitness/truth_value.hpp"
#include "lib/convert.hpp"

namespace quorlane::py::fitness {

void check_signals(const PythonFitness& python) {
    if (PyErr_CheckSignals() == -1) python.record_pending();
}

void call_on_generation(const PythonFitness& python, const engine::Progress& progress, std::array<Ref, 3> tail) {
    try {
        // The two parts add up: 2 seconds and 500000000 nanoseconds give 2.5.
        const double seconds =
            static_cast<double>(progress.elapsed.nanoseconds) / 1e9 + static_cast<double>(progress.elapsed.seconds);
        Ref head[3] = {from_u64(progress.generation), from_u64(progress.evaluations), from_f64(seconds)};
        Ref args = Ref::steal(check(PyTuple_New(6)));
        // PyTuple_SetItem takes over the reference, hence the release.
        for (Py_ssize_t i = 0; i < 3; ++i) PyTuple_SetItem(args.get(), i, head[i].release());
        for (Py_ssize_t i = 0; i < 3; ++i) PyTuple_SetItem(args.get(), 3 + i, tail[i].release());
        Ref answer = Ref::steal(check(call_object(python.on_generation.get(), args.get())));
        // Drops the tuple before the answer's truth is tested.
        args = Ref();
        if (!truth_value(answer.get())) python.stop();
    } catch (const PythonError&) {
        python.record_pending();
    }
}

}  // namespace quorlane::py::fitness
