/*
 * Passes one genome's value to the Python fitness function and parses the return; an exception at
 * any step is recorded and gives no outcome.
 */
#include "fitness/call.hpp"

namespace quorlane::py::fitness {

std::optional<FitnessOutcome> call_on_value(const PythonFitness& python, Ref value, Parser parser) {
    Ref args = Ref::steal(PyTuple_Pack(1, value.get()));
    if (!args) {
        python.record_pending();
        return std::nullopt;
    }
    // Dropped before the call, so the tuple holds this function's only remaining reference.
    value = Ref();
    Ref returned = Ref::steal(call_object(python.fitness.get(), args.get()));
    // The genome's value goes with the tuple, unless the function kept it.
    args = Ref();
    if (!returned) {
        python.record_pending();
        return std::nullopt;
    }
    try {
        return parser(returned.get(), python.constraint_count);
    } catch (const PythonError&) {
        python.record_pending();
        return std::nullopt;
    }
}

}  // namespace quorlane::py::fitness
