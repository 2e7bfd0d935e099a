#pragma once
// The one place where a genome meets the Python fitness function: the genome as its
// Python value, the call, and the return read by the run's parser. Nothing raised
// here leaves: an exception is recorded for the run (which also sets the abort
// flag) and the call gives no outcome.

#include <Python.h>

#include <optional>
#include <span>
#include <vector>

#include "fitness.hpp"
#include "fitness/caught_error.hpp"
#include "fitness/genome_value.hpp"
#include "fitness/python_fitness.hpp"
#include "fitness/returns.hpp"
#include "lib/errors.hpp"

namespace quorlane::py::fitness {

// Calls `fitness` with the value as its only argument and parses the return.
// Nothing when the call or the parse raised (recorded). The caller holds the lock.
std::optional<FitnessOutcome> call_on_value(const PythonFitness& python, Ref value, Parser parser);

// Nothing, without converting or calling, once the run is aborting.
template <class Genome>
std::optional<FitnessOutcome> call(const PythonFitness& python, const Genome& genome, Parser parser) {
    if (python.aborted()) return std::nullopt;
    Ref value;
    try {
        value = genome_value(python, genome);
    } catch (const PythonError&) {
        python.record_pending();
        return std::nullopt;
    }
    return call_on_value(python, std::move(value), parser);
}

// One outcome per genome, in order; the invalid outcome where a call gives nothing.
// Once an error has set the abort flag the remaining genomes are not passed to
// Python. The caller holds the lock for the whole loop.
template <class Genome>
std::vector<FitnessOutcome> collect_calls(std::span<const Genome* const> genomes, const PythonFitness& python,
                                          Parser parser) {
    std::vector<FitnessOutcome> outcomes;
    outcomes.reserve(genomes.size());
    for (const Genome* genome : genomes)
        outcomes.push_back(call(python, *genome, parser).value_or(FitnessOutcome::invalid()));
    return outcomes;
}

}  // namespace quorlane::py::fitness
