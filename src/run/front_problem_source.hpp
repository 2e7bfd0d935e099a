#pragma once
// A built-in multi-objective problem as the fitness source of a run of K objectives
// over genomes of one kind, built for K from the run's checked description. Each
// evaluation is the problem's ready record; a genome the problem cannot take (another
// kind or length; the run's checks keep that from happening) gets the invalid record,
// and once the abort flag is set no problem is evaluated any more. Instantiated per
// genome kind and K in front_problem_source.cpp, so that the routes need no problem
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

template <class Genome, std::size_t K>
std::unique_ptr<engine::RunFitness<Genome, MultiFitnessOutcome<K>>> front_problem_source(
    const Problem& problem, std::shared_ptr<const std::atomic<bool>> abort);

#define QUORLANE_FRONT_PROBLEM_SOURCE(EXTERN, GENOME, K)                                                            \
    EXTERN template std::unique_ptr<engine::RunFitness<GENOME, MultiFitnessOutcome<K>>> front_problem_source<GENOME, K>( \
        const Problem&, std::shared_ptr<const std::atomic<bool>>);
#define QUORLANE_FRONT_PROBLEM_SOURCES(EXTERN, GENOME)  \
    QUORLANE_FRONT_PROBLEM_SOURCE(EXTERN, GENOME, 2)    \
    QUORLANE_FRONT_PROBLEM_SOURCE(EXTERN, GENOME, 3)    \
    QUORLANE_FRONT_PROBLEM_SOURCE(EXTERN, GENOME, 4)    \
    QUORLANE_FRONT_PROBLEM_SOURCE(EXTERN, GENOME, 5)    \
    QUORLANE_FRONT_PROBLEM_SOURCE(EXTERN, GENOME, 6)

using FrontRealGenes = std::vector<double>;
using FrontIntegerGenes = std::vector<std::int64_t>;
using FrontPermutationGenes = std::vector<std::uint64_t>;
QUORLANE_FRONT_PROBLEM_SOURCES(extern, FrontRealGenes)
QUORLANE_FRONT_PROBLEM_SOURCES(extern, FrontIntegerGenes)
QUORLANE_FRONT_PROBLEM_SOURCES(extern, FrontPermutationGenes)
QUORLANE_FRONT_PROBLEM_SOURCES(extern, BinaryGenome)
QUORLANE_FRONT_PROBLEM_SOURCES(extern, AdaptiveRealGenome)

}  // namespace quorlane::run
