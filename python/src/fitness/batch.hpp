#pragma once
// The batch path of a generation: every genome of the generation in one
// two-dimensional array, a row per genome, handed to the fitness function in one
// call. The array of the last call is written over in place when nothing but the
// run still refers to it and its shape and element type fit; otherwise a new one
// is made. Either way it goes back into the spare slot after the call, whatever
// the call or its parse gave.

#include <Python.h>

#include <optional>
#include <span>
#include <vector>

#include "fitness.hpp"
#include "fitness/python_fitness.hpp"
#include "genes/genome_arrays.hpp"
#include "lib/errors.hpp"
#include "lib/lock.hpp"
#include "gp/tree.hpp"
#include "neat/network/genome.hpp"

namespace quorlane::py::fitness {

// Calls `fitness` with the array and parses the return for that many genomes;
// nothing when the call or the parse raised (recorded). The caller holds the lock.
std::optional<std::vector<FitnessOutcome>> call_batch(const PythonFitness& python, PyObject* array,
                                                      std::size_t genomes);

// One outcome per genome, in order; all invalid when anything failed (recorded).
// Taken without the interpreter lock, which it holds throughout.
template <class Genome>
std::vector<FitnessOutcome> evaluate_batch(const PythonFitness& python, std::span<const Genome* const> genomes) {
    WithLock lock;
    // The reference count is read under the interpreter lock, so no other thread
    // can take a reference to the spare between the test and the refill.
    Ref array = python.spare_batch.take();
    if (array && !(Py_REFCNT(array.get()) == 1 && genes::fill_spare<Genome>(array.get(), genomes))) array = Ref();
    if (!array) {
        try {
            array = genes::batch_array<Genome>(genomes);
        } catch (const PythonError&) {
            python.record_pending();
            return std::vector<FitnessOutcome>(genomes.size(), FitnessOutcome::invalid());
        }
    }
    std::optional<std::vector<FitnessOutcome>> outcomes = call_batch(python, array.get(), genomes.size());
    python.spare_batch.put(std::move(array));
    if (!outcomes) return std::vector<FitnessOutcome>(genomes.size(), FitnessOutcome::invalid());
    return std::move(*outcomes);
}

// One outcome per genome from one call with the tuple of genome objects that
// `make_tuple` builds; all invalid when building, the call or the parse failed
// (recorded). Taken without the interpreter lock, which it holds throughout.
template <class MakeTuple>
std::vector<FitnessOutcome> evaluate_tuple_batch(const PythonFitness& python, std::size_t genomes,
                                                 MakeTuple&& make_tuple) {
    WithLock lock;
    Ref tuple;
    try {
        tuple = make_tuple();
    } catch (const PythonError&) {
        python.record_pending();
        return std::vector<FitnessOutcome>(genomes, FitnessOutcome::invalid());
    }
    std::optional<std::vector<FitnessOutcome>> outcomes = call_batch(python, tuple.get(), genomes);
    if (!outcomes) return std::vector<FitnessOutcome>(genomes, FitnessOutcome::invalid());
    return std::move(*outcomes);
}

// NEAT's networks go to the fitness as one tuple of NeatNetwork objects
// (python/src/neat/, in the module only).
std::vector<FitnessOutcome> evaluate_batch(const PythonFitness& python,
                                           std::span<const quorlane::neat::NeatNetwork* const> genomes);

// Trees go as one tuple of Tree objects of the run's set, for one objective or two
// (python/src/trees/, in the module only).
std::vector<FitnessOutcome> evaluate_batch(const PythonFitness& python, std::span<const gp::Tree* const> genomes);
std::vector<MultiFitnessOutcome> evaluate_tree_objectives_batch(const PythonFitness& python,
                                                                   std::span<const gp::Tree* const> genomes);

}  // namespace quorlane::py::fitness
