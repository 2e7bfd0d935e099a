#pragma once
// The parallel path of a generation: one thread of its own starts the worker pool's
// threads on the genomes, while the run's thread waits in slices of 50 ms and looks
// for pending signals (Ctrl-C) between them.
//
// A worker takes the interpreter lock once and, holding it, claims the genomes one by
// one in genome order and calls the fitness on each. A fitness that holds the lock
// throughout is so called back to back by whichever worker has the lock, as the
// serial path would, instead of paying a lock handover per call; one that releases it
// (a sleep, a large NumPy operation) lets the next worker take the lock and claim the
// next genome meanwhile, so calls overlap as far as the fitness allows. Only one
// worker at a time queues for the lock; the others wait for their turn outside it.
//
// An error is recorded like any error, with the genome's index as its order: the
// genomes not claimed yet are then skipped, the calls under way finish, and of their
// errors the one of the lowest genome is raised (every lower genome was claimed
// before it). An interrupt stops the claims in the same way. The generation is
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

// Calls body(i) with the interpreter lock held for each i in [0, n), claimed in order
// by the pool's threads, from a new thread, polling for signals until it is done.
// Called without the interpreter lock. A failure of the thread (an internal failure
// in a body, or a thread that can't be started) is rethrown here.
void map_polling_signals(const PythonFitness& python, std::size_t n, const std::function<void(std::size_t)>& body);

// One outcome per genome, in genome order whatever the schedule.
template <class Genome>
std::vector<FitnessOutcome> evaluate_parallel(const PythonFitness& python, std::span<const Genome* const> genomes,
                                              Parser parser) {
    std::vector<FitnessOutcome> outcomes(genomes.size(), FitnessOutcome::invalid());
    map_polling_signals(python, genomes.size(), [&](std::size_t i) {
        if (auto outcome = call(python, *genomes[i], parser)) outcomes[i] = *outcome;
    });
    return outcomes;
}

}  // namespace quorlane::py::fitness
