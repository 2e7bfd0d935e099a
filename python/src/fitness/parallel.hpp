#pragma once
// The parallel path of a generation. The genomes are claimed one by one, in genome
// order, by threads that hold the interpreter lock, each calling the fitness on the
// genomes it claims until none is left: the run's thread first, and the worker pool's
// threads (helpers) once calls prove slow (100 us or more; at once when every call
// of the run's thread was that slow in the generation before). A cheap fitness that
// holds the lock is so called back to back on the run's thread, as on the serial
// path, without a lock handover per call; one that releases it (a sleep, a large
// NumPy operation) lets a helper take the lock and claim the next genome meanwhile, so
// calls overlap as far as the fitness allows. Only one helper at a time queues for
// the lock; the others wait for their turn outside it.
//
// An error is recorded like any error, with the genome's index as its order: no
// genome is claimed after it, the calls under way finish, and of their errors the one
// of the lowest genome is raised (every lower genome was claimed before it), as on the
// serial path. The run's thread looks for signals (Ctrl-C) between its calls and every
// 50 ms while the helpers' last calls finish; an interrupt stops the claims in the same
// way. The generation is complete before the path returns.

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

// Calls body(i) with the interpreter lock held for each i in [0, n) as described
// above. Called without the interpreter lock. A failure of a helper (an internal
// failure in a body, or a thread that can't be started) is rethrown here.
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
