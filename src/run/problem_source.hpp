#pragma once
// A built-in problem as the fitness source of a run over genomes of one kind,
// instantiated once per kind in problem.cpp so that the routes need no problem
// headers. A problem of another kind gives every genome the invalid fitness (the
// problem checks keep that from happening).

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/run_fitness.hpp"
#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"

namespace quorlane::run {

struct Problem;

template <class Genome>
std::unique_ptr<engine::RunFitness<Genome>> problem_source(const Problem& problem,
                                                           std::shared_ptr<const std::atomic<bool>> abort);

extern template std::unique_ptr<engine::RunFitness<std::vector<double>>> problem_source(
    const Problem&, std::shared_ptr<const std::atomic<bool>>);
extern template std::unique_ptr<engine::RunFitness<std::vector<std::int64_t>>> problem_source(
    const Problem&, std::shared_ptr<const std::atomic<bool>>);
extern template std::unique_ptr<engine::RunFitness<std::vector<std::uint64_t>>> problem_source(
    const Problem&, std::shared_ptr<const std::atomic<bool>>);
extern template std::unique_ptr<engine::RunFitness<BinaryGenome>> problem_source(
    const Problem&, std::shared_ptr<const std::atomic<bool>>);
extern template std::unique_ptr<engine::RunFitness<AdaptiveRealGenome>> problem_source(
    const Problem&, std::shared_ptr<const std::atomic<bool>>);

}  // namespace quorlane::run
