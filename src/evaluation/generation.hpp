#pragma once
// The two ways a multi-objective generation is evaluated into one checked
// entry per asked genome, in ask order: genome by genome through a built-in
// evaluator (serially or on the worker pool), or in one population evaluation
// of the Python fitness.

#include <cstddef>
#include <vector>

#include "core/ask.hpp"
#include "error.hpp"
#include "evaluation/parallel.hpp"
#include "evaluation/serial.hpp"
#include "fitness.hpp"

namespace quorlane::evaluation {

// Cannot fail: a bad outcome is its genome's entry.
template <class Individual, class Source, class Record>
void evaluate_each(const core::Ask<Individual>& ask, bool parallel, const Source& fitness,
                   std::vector<Result<Record>>& evaluated) {
    if (parallel) {
        evaluate_parallel(ask, fitness, evaluated);
        return;
    }
    evaluated.clear();
    evaluate_indexed(ask, fitness, evaluated);
}

// Hands the asked genomes to the source in one call. Another number of
// outcomes than genomes gives FitnessCount and leaves `evaluated` as it was;
// otherwise `evaluated` is emptied only then and refilled.
template <class Individual, class Source, class Record>
Status evaluate_batch(const core::Ask<Individual>& ask, const Source& fitness,
                      std::vector<Result<Record>>& evaluated) {
    using Genome = decltype(Individual::genome);
    std::vector<const Genome*> genomes;
    core::gather_genomes(ask, genomes);
    const auto outcomes = fitness.evaluate_population(genomes);
    if (outcomes.size() != genomes.size()) return fail(Error::fitness_count(genomes.size(), outcomes.size()));
    evaluated.clear();
    evaluations_from_batch<Record>(outcomes, evaluated);
    return {};
}

}  // namespace quorlane::evaluation
