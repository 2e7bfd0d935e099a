/*
 * Evaluates a whole generation through Python and collects its gradients with the scores, and
 * reports which extras a run supplies. The batch call holds the interpreter lock throughout and
 * gives either all outcomes or nothing.
 */
#include "fitness/extras.hpp"

#include "fitness/batch_returns.hpp"

namespace quorlane::py::fitness {

Provision provision_of(const PythonFitness& python) {
    const bool gradient = python.gradient_source != GradientSource::None;
    return {python.constraint_count, gradient, gradient && python.constraint_count > 0};
}

Ref call_with(PyObject* callable, PyObject* argument) {
    Ref args = Ref::steal(check(PyTuple_Pack(1, argument)));
    return Ref::steal(check(call_object(callable, args.get())));
}

template <class Genome>
std::optional<std::vector<FitnessOutcome>> batch_call_with_gradient(const PythonFitness& python,
                                                                    std::span<const Genome* const> genomes,
                                                                    std::span<double> gradients) {
    WithLock lock;
    // Tested once the lock is held, so an error recorded while waiting for it still prevents the
    // call.
    if (python.aborted()) return std::nullopt;
    try {
        Ref array = genes::batch_array<Genome>(genomes);
        Ref returned = call_with(python.fitness.get(), array.get());
        switch (python.gradient_source) {
        // Without a gradient source the caller's buffer is left unwritten.
        case GradientSource::None: return parse_batch_scores(returned.get(), genomes.size());
        case GradientSource::Combined: return parse_batch_tuple(returned.get(), genomes.size(), gradients);
        case GradientSource::Callable: {
            std::vector<FitnessOutcome> outcomes = parse_batch_scores(returned.get(), genomes.size());
            // The scores are already parsed, so their object can be replaced. The gradient
            // callable gets the same array object, including any change the fitness function made
            // to it.
            returned = call_with(python.gradient.get(), array.get());
            extract_gradients(returned.get(), gradients, genomes.size());
            return outcomes;
        }
        }
    } catch (const PythonError&) {
        python.record_pending();
    }
    return std::nullopt;
}

// These match the extern declarations in the header; a further genome type needs an entry in both
// places.
template std::optional<std::vector<FitnessOutcome>> batch_call_with_gradient<std::vector<double>>(
    const PythonFitness&, std::span<const std::vector<double>* const>, std::span<double>);
template std::optional<std::vector<FitnessOutcome>> batch_call_with_gradient<std::vector<std::int64_t>>(
    const PythonFitness&, std::span<const std::vector<std::int64_t>* const>, std::span<double>);

}  // namespace quorlane::py::fitness
