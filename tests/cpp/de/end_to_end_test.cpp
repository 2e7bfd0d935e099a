/*
 * Runs whole differential-evolution optimisations through the engine and judges them by their
 * outcome. Each test builds a classic problem, derives settings from its bounds and passes both to
 * `solve`, which wires optimiser, fitness source and stop conditions together. Two tests check
 * over ten seeds that the target is reached within the budget; the last checks that the thread
 * count leaves a seeded run unchanged, bit for bit.
 */
#include <gtest/gtest.h>

#include <bit>
#include <string_view>

#include "algorithm/de.hpp"
#include "de/de_fixtures.hpp"
#include "engine/engine.hpp"
#include "engine/problem_fitness.hpp"
#include "pool.hpp"
#include "problems/classic.hpp"

namespace quorlane::algorithm::de::end_to_end_test {
namespace {

using Genome = std::vector<double>;
using ProblemSource = engine::ProblemFitness<Genome, problems::Problem>;
using Outcome = engine::Outcome<De::Individual>;

// Differential evolution restarts instead of stopping: the engine never sees it as
// converged. Its rejected trials are the engine's second list.
static_assert(core::AskTell<De> && core::HasSecondList<De> && !core::Converging<De>);

problems::BoxedProblem classic(std::string_view name, std::uint64_t genes) {
    return problems::find_classic_function(name)->make(genes);
}

// Runs until the target or the evaluation budget, on the worker pool when `parallel`.
Outcome solve(const problems::Problem& problem, DeSettings settings, std::uint64_t budget, double target,
              bool parallel = false) {
    const ProblemSource fitness(problem);
    Result<De> de = De::create(std::move(settings));
    EXPECT_TRUE(de) << de.error().message();
    // Either condition ends the run, and `outcome.reason` tells the callers which one did. The
    // budget is what bounds a run that misses its target.
    engine::Engine<De> engine = engine::Engine<De>(std::move(*de), fitness)
                                    .stop_when(engine::StopCondition::target(target))
                                    .stop_when(engine::StopCondition::evaluations(budget))
                                    .parallel(parallel);
    Result<Outcome> outcome = engine.run();
    EXPECT_TRUE(outcome) << outcome.error().message();
    return *outcome;
}

// Restarts are switched off and F and CR stay fixed, so a run has to succeed from its one starting
// population.
DeSettings rand1bin(const problems::Problem& problem, std::uint64_t n, double f, double cr, std::uint64_t seed) {
    DeSettings s = default_settings(problem.bounds(), true, std::nullopt);
    s.population_size = n;
    s.seed = seed;
    s.restarts = std::nullopt;
    s.strategy = Rand1{};
    s.control = Fixed{f, cr};
    return s;
}

TEST(DeEndToEnd, Rand1BinSolvesClassicProblems) {
    struct Case {
        std::string_view problem;
        double f, cr;
        std::uint64_t budget;
    };
    // 40 members; a crossover rate of 0 suits the separable Rastrigin, a high one
    // the Rosenbrock valley.
    const Case cases[] = {
        {"rastrigin", 0.5, 0.0, 30000},
        {"rosenbrock", 0.7, 0.9, 100000},
    };
    for (const Case& c : cases) {
        const problems::BoxedProblem problem = classic(c.problem, 10);
        int solved = 0;
        for (std::uint64_t seed = 1; seed <= 10; ++seed) {
            const Outcome outcome = solve(*problem, rand1bin(*problem, 40, c.f, c.cr, seed), c.budget, 1e-6);
            if (outcome.reason == engine::StopReason::Target) ++solved;
            // The slack is one generation of 40 members, since an ask is valued as a whole: a
            // budget of 30000 allows up to 30040.
            EXPECT_LE(outcome.evaluations, c.budget + 40);
        }
        // One seed in ten may miss the target.
        EXPECT_GE(solved, 9) << c.problem;
    }
}

TEST(DeEndToEnd, LShadeDefaultsSolveTheSphere) {
    // The L-SHADE defaults for 10 genes: 180 members falling to 4 over 20000 evaluations.
    const problems::BoxedProblem sphere = classic("sphere", 10);
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        // The budget given here must match the one given to `solve`, because the population
        // shrinks along it.
        DeSettings s = default_settings(sphere->bounds(), true, 20000);
        s.seed = seed;
        const Outcome outcome = solve(*sphere, s, 20000, 1e-8);
        EXPECT_EQ(outcome.reason, engine::StopReason::Target) << seed;
        EXPECT_LE(outcome.best.fitness->value, 1e-8);
    }
}

// Comparing bit patterns is stricter than `==`: 0.0 and -0.0 differ, while a NaN equals an
// identical NaN. The loop indexes both genomes by the length of the first, so both runs must come
// from the same problem.
bool same_run(const Outcome& a, const Outcome& b) {
    if (a.evaluations != b.evaluations || a.generations != b.generations || a.reason != b.reason) return false;
    if (std::bit_cast<std::uint64_t>(a.best.fitness->value) != std::bit_cast<std::uint64_t>(b.best.fitness->value))
        return false;
    for (std::size_t j = 0; j < a.best.genome.size(); ++j)
        if (std::bit_cast<std::uint64_t>(a.best.genome[j]) != std::bit_cast<std::uint64_t>(b.best.genome[j]))
            return false;
    return true;
}

TEST(DeEndToEnd, SameSeedSameRunForAnyThreadCount) {
    const problems::BoxedProblem rastrigin = classic("rastrigin", 8);
    for (bool parallel_breeding : {false, true}) {
        auto run = [&](std::size_t threads) {
            // Has to stay a named local, so that the limit is still in place while `solve` runs.
            pool::ThreadLimit limit(threads);
            DeSettings s = default_settings(rastrigin->bounds(), true, std::nullopt);
            s.population_size = 30;
            s.seed = 99;
            s.parallel_breeding = parallel_breeding;
            return solve(*rastrigin, s, 6000, 0, true);
        };
        const Outcome first = run(1);
        // Repeating one thread checks plain repeatability. Runs are compared only within one
        // breeding mode, not between the two.
        for (std::size_t threads : {1u, 3u, 8u}) EXPECT_TRUE(same_run(first, run(threads))) << threads;
    }
}

}  // namespace
}  // namespace quorlane::algorithm::de
