#pragma once
// A built-in multi-objective problem as the fitness source of a run of K objectives
// over genomes of one kind, built for K from the run's checked description. Each
// evaluation is the problem's ready record; a genome the problem cannot take (another
// kind or length; the run's checks keep that from happening) gets the invalid record,
// and once the abort flag is set no problem is evaluated any more. Instantiated per
// genome kind in front_problem_source.cpp, so that the routes need no problem
// headers.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/run_fitness.hpp"
#include "fitness.hpp"
#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"

namespace quorlane::run {

struct Problem;

// For the run's objective count, which is the problem's.
template <class Genome>
std::unique_ptr<engine::RunFitness<Genome, MultiFitnessOutcome>> front_problem_source(
    const Problem& problem, std::size_t objectives, std::shared_ptr<const std::atomic<bool>> abort);

#define QUORLANE_FRONT_PROBLEM_SOURCE(EXTERN, GENOME)                                                            \
    EXTERN template std::unique_ptr<engine::RunFitness<GENOME, MultiFitnessOutcome>> front_problem_source<GENOME>( \
        const Problem&, std::size_t, std::shared_ptr<const std::atomic<bool>>);

using FrontRealGenes = std::vector<double>;
using FrontIntegerGenes = std::vector<std::int64_t>;
using FrontPermutationGenes = std::vector<std::uint64_t>;
QUORLANE_FRONT_PROBLEM_SOURCE(extern, FrontRealGenes)
QUORLANE_FRONT_PROBLEM_SOURCE(extern, FrontIntegerGenes)
QUORLANE_FRONT_PROBLEM_SOURCE(extern, FrontPermutationGenes)
QUORLANE_FRONT_PROBLEM_SOURCE(extern, BinaryGenome)
QUORLANE_FRONT_PROBLEM_SOURCE(extern, AdaptiveRealGenome)

}  // namespace quorlane::run
