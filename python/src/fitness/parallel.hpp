#pragma once
// The parallel path of a generation: one thread of its own maps the genomes over the
// worker pool, each call taking the interpreter lock for itself, while the run's
// thread waits in slices of 50 ms and looks for pending signals (Ctrl-C) between
// them. Calls overlap only while the fitness function itself releases the lock (a
// sleep, a large NumPy operation). An interrupt is recorded like any error: the calls
// not started yet are then skipped, those under way finish, and the generation is
// complete before the path returns.

#include <cstddef>
#include <functional>
#include <span>
#include <vector>

#include "fitness.hpp"
#include "fitness/call.hpp"
#include "fitness/python_fitness.hpp"
#include "fitness/returns.hpp"
#include "lib/lock.hpp"

namespace quorlane::py::fitness {

// Runs body(i) for i in [0, n) on the pool from a new thread and polls for signals
// until it is done. Called without the interpreter lock. A failure of the thread (an
// internal failure in a body, or a thread that can't be started) is rethrown here.
void map_polling_signals(const PythonFitness& python, std::size_t n, const std::function<void(std::size_t)>& body);

// One outcome per genome, in genome order whatever the schedule.
template <class Genome>
std::vector<FitnessOutcome> evaluate_parallel(const PythonFitness& python, std::span<const Genome* const> genomes,
                                              Parser parser) {
    std::vector<FitnessOutcome> outcomes(genomes.size(), FitnessOutcome::invalid());
    map_polling_signals(python, genomes.size(), [&](std::size_t i) {
        // Once the run aborts the workers don't queue for the lock just to skip.
        if (python.aborted()) return;
        WithLock lock;
        if (auto outcome = call(python, *genomes[i], parser)) outcomes[i] = *outcome;
    });
    return outcomes;
}

}  // namespace quorlane::py::fitness
