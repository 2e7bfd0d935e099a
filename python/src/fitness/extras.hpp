#pragma once
// Evaluation through the Python fitness with the extras a gradient-based or
// constrained algorithm asks for: the gradient, the m constraint values and their
// Jacobian, written into the engine's buffers. What the function returns depends on
// where gradients come from and on m:
//
//   gradients     m    fitness(x) returns                       gradient from
//   none          0    a number, None or (score, violation)     -
//   none          >0   (value, constraint values)               -
//   a callable    0    a number, None or (score, violation)     gradient(x)
//   combined      0    (value, gradient)                        the second item
//   either        >0   (value, gradient, constraint values, jacobian)
//
// A batch run without constraints gets a generation's gradients in one call (two with
// a gradient callable); constrained runs always go genome by genome. Everything runs
// on the run's thread, which takes the interpreter lock itself; failures are recorded
// for the run and give invalid outcomes.

#include <Python.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "fitness.hpp"
#include "fitness/call.hpp"
#include "fitness/extras_returns.hpp"
#include "fitness/genome_value.hpp"
#include "fitness/python_fitness.hpp"
#include "fitness/returns.hpp"
#include "genes/genome_arrays.hpp"
#include "lib/lock.hpp"

namespace quorlane::py::fitness {

// What the Python side supplies: the constraint values always; the gradient with a
// gradient source; the Jacobian with a gradient source and constraints.
struct Provision {
    std::uint64_t constraints = 0;
    bool gradient = false;
    bool jacobian = false;
};
Provision provision_of(const PythonFitness& python);

// Calls `callable` with the one argument; the new reference of its return. Throws
// PythonError. The caller holds the lock.
Ref call_with(PyObject* callable, PyObject* argument);

// One genome with its extras buffers. `plain` is the run's per-genome parser, for
// the call that needs no extras.
template <class Genome>
FitnessOutcome evaluate_with(const PythonFitness& python, const Genome& genome, const Extras& extras,
                             Parser plain) {
    if (python.aborted()) return FitnessOutcome::invalid();
    const std::uint64_t m = python.constraint_count;
    if (m == 0 && !extras.gradient) {
        WithLock lock;
        return call(python, genome, plain).value_or(FitnessOutcome::invalid());
    }
    WithLock lock;
    // An error recorded on another thread meanwhile stops the call.
    if (python.aborted()) return FitnessOutcome::invalid();
    try {
        Ref value = genome_value(genome);
        if (m > 0) {
            Ref returned = call_with(python.fitness.get(), value.get());
            if (python.gradient_source == GradientSource::None)
                return parse_value_constraints_checked(returned.get(), m, extras.constraints);
            return parse_value_gradient_constraints_checked(returned.get(), m, extras);
        }
        switch (python.gradient_source) {
        case GradientSource::None:
            // No gradient from this source: the engine's buffer stays as it is.
            return call_on_value(python, std::move(value), &parse_score).value_or(FitnessOutcome::invalid());
        case GradientSource::Combined: {
            Ref returned = call_with(python.fitness.get(), value.get());
            return parse_value_gradient_checked(returned.get(), extras.gradient);
        }
        case GradientSource::Callable: {
            std::optional<FitnessOutcome> outcome = call_on_value(python, value, &parse_score);
            if (!outcome) return FitnessOutcome::invalid();
            Ref returned = call_with(python.gradient.get(), value.get());
            extract_gradient(returned.get(), *extras.gradient);
            return *outcome;
        }
        }
    } catch (const PythonError&) {
        python.record_pending();
    }
    return FitnessOutcome::invalid();
}

// One batch call for the generation that also delivers the gradients (N rows of n
// values, row after row); nothing when the run is aborting or an error was recorded.
// A new array is made for the call: the spare of the batch path is left alone.
template <class Genome>
std::optional<std::vector<FitnessOutcome>> batch_call_with_gradient(const PythonFitness& python,
                                                                    std::span<const Genome* const> genomes,
                                                                    std::span<double> gradients);

// A generation with its extras. `population` evaluates it without extras.
template <class Genome, class Population>
std::vector<FitnessOutcome> evaluate_population_with(const PythonFitness& python,
                                                     std::span<const Genome* const> genomes,
                                                     ExtrasBuffers& buffers, Parser plain,
                                                     Population&& population) {
    if (!buffers.gradient && !buffers.constraints && !buffers.jacobian) return population(genomes);
    if (!python.batch || python.constraint_count > 0) {
        std::vector<FitnessOutcome> outcomes;
        outcomes.reserve(genomes.size());
        for (std::size_t i = 0; i < genomes.size(); ++i)
            outcomes.push_back(evaluate_with(python, *genomes[i], buffers.row(i), plain));
        return outcomes;
    }
    if (!buffers.gradient) return population(genomes);
    if (!genomes.empty() && !python.aborted())
        if (auto outcomes = batch_call_with_gradient(python, genomes, std::span<double>(*buffers.gradient)))
            return std::move(*outcomes);
    return std::vector<FitnessOutcome>(genomes.size(), FitnessOutcome::invalid());
}

#define QUORLANE_BATCH_WITH_GRADIENT(Genome)                                                        \
    extern template std::optional<std::vector<FitnessOutcome>> batch_call_with_gradient<Genome>(    \
        const PythonFitness&, std::span<const Genome* const>, std::span<double>);
QUORLANE_BATCH_WITH_GRADIENT(std::vector<double>)
QUORLANE_BATCH_WITH_GRADIENT(std::vector<std::int64_t>)
#undef QUORLANE_BATCH_WITH_GRADIENT

}  // namespace quorlane::py::fitness
