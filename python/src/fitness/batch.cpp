#include "fitness/batch.hpp"

#include "fitness/batch_returns.hpp"

namespace quorlane::py::fitness {

std::optional<std::vector<FitnessOutcome>> call_batch(const PythonFitness& python, PyObject* array,
                                                      std::size_t genomes) {
    try {
        // The argument tuple holds a reference of its own, so the refcount test of the
        // next generation sees whether the function kept one.
        Ref args = Ref::steal(check(PyTuple_Pack(1, array)));
        Ref returned = Ref::steal(check(call_object(python.fitness.get(), args.get())));
        args = Ref();
        if (python.gradient_source == GradientSource::Combined) return parse_batch_tuple(returned.get(), genomes);
        return parse_batch_scores(returned.get(), genomes);
    } catch (const PythonError&) {
        python.record_pending();
        return std::nullopt;
    }
}

}  // namespace quorlane::py::fitness
