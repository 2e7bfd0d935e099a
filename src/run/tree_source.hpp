#pragma once
// The built-in tree problem of a run (run/tree_problem.hpp) as the run's fitness source,
// for one objective (its error) or two (the error and the size). The problem is
// borrowed for the life of the source; every genome is invalid once `abort` is set.

#include <atomic>
#include <memory>

#include "engine/run_fitness.hpp"
#include "fitness.hpp"
#include "gp/tree.hpp"

namespace quorlane::run {

struct TreeProblem;

using TreeAbort = std::shared_ptr<const std::atomic<bool>>;

std::unique_ptr<engine::RunFitness<gp::Tree>> tree_problem_source(const TreeProblem& problem, TreeAbort abort);
std::unique_ptr<engine::RunFitness<gp::Tree, MultiFitnessOutcome>> tree_problem_front_source(
    const TreeProblem& problem, TreeAbort abort);

}  // namespace quorlane::run
