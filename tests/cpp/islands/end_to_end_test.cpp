/*
 * Runs whole island models through the engine on classic test functions. Each test builds members
 * with distinct seeds, joins them with `model` and hands the result to `drive`, which sets the
 * stop conditions, records the genomes of each pass and checks the engine's views against the
 * islands' own lists. Two tests ask only that the target is reached within the budget. The last
 * one repeats a run under different thread limits and compares the recorded passes bit for bit.
 */
#include <gtest/gtest.h>

#include <bit>
#include <string_view>
#include <vector>

#include "algorithm/islands.hpp"
#include "engine/engine.hpp"
#include "engine/problem_fitness.hpp"
#include "islands/islands_fixtures.hpp"
#include "pool.hpp"
#include "problems/classic.hpp"

namespace quorlane::algorithm::islands::end_to_end_test {
namespace {

using namespace islands_test;

// Checked at compile time, so an algorithm that stops meeting these concepts breaks the build
// instead of failing a test.
static_assert(core::AskTell<DeIslands> && core::HasSecondList<DeIslands> && !core::Converging<DeIslands>);
static_assert(core::AskTell<RealGaIslands> && core::AskTell<PermutationGaIslands>);

// The lookup's result is dereferenced at once, so `name` must be one that it finds.
problems::BoxedProblem classic(std::string_view name, std::uint64_t genes) {
    return problems::find_classic_function(name)->make(genes);
}

// Apart from the problem's bounds, the seed and the breeding flag, all members are set up alike:
// 20 members, minimizing, no restarts.
de::De de_member(const problems::Problem& problem, std::uint64_t seed, bool parallel_breeding) {
    de::DeSettings s = de::default_settings(problem.bounds(), true, std::nullopt);
    s.population_size = 20;
    s.seed = seed;
    s.restarts = std::nullopt;
    s.parallel_breeding = parallel_breeding;
    return *de::De::create(std::move(s));
}

// What an observer saw in one pass.
struct Pass {
    std::vector<std::vector<double>> population;
    std::vector<std::vector<double>> second;
};

// No field depends on `M`; it only ties a trace to the kind of island that produced it.
template <class M>
struct Traced {
    engine::Outcome<Member> outcome;
    std::vector<Pass> passes;
};

template <class M>
Traced<M> drive(Islands<M> islands, const problems::Problem& problem, std::uint64_t budget, double target,
             bool parallel) {
    const engine::ProblemFitness<Genome, problems::Problem> fitness(problem);
    // Declared before the engine because the observer below writes into it by reference.
    Traced<M> run;
    auto engine = engine::Engine<Islands<M>>(std::move(islands), fitness)
                      .stop_when(engine::StopCondition::target(target))
                      .stop_when(engine::StopCondition::evaluations(budget))
                      .parallel(parallel)
                      .observe([&](const auto& view) {
                          Pass pass;
                          for (const Member& m : view.population) pass.population.push_back(m.genome);
                          for (const Member& m : view.second_list) pass.second.push_back(m.genome);
                          run.passes.push_back(std::move(pass));
                      });
    // The views are the islands' lists, island 0 first, read after each tell.
    engine = std::move(engine).observe([&](const auto& view) {
        std::size_t at = 0;
        std::size_t second_at = 0;
        // This observer reads the `engine` variable itself, which cannot be named inside its own
        // `auto` initializer, so it is added in a second statement.
        const auto& model = engine.algorithm();
        for (const M& island : model.islands()) {
            for (const Member& m : island.population()) EXPECT_EQ(view.population[at++].genome, m.genome);
            for (const Member& m : island.second_list()) EXPECT_EQ(view.second_list[second_at++].genome, m.genome);
        }
        EXPECT_EQ(at, view.population.size());
        // The view ends with the members pushed out by migration. Only their number is checked
        // here, not their genomes.
        EXPECT_EQ(second_at + model.departed().size(), view.second_list.size());
        EXPECT_EQ(view.progress.minimize, model.islands()[0].minimize());
    });
    auto outcome = engine.run();
    EXPECT_TRUE(outcome) << outcome.error().message();
    run.outcome = std::move(*outcome);
    return run;
}

TEST(IslandsEndToEnd, DifferentialEvolutionIslandsSolveRastrigin) {
    const problems::BoxedProblem rastrigin = classic("rastrigin", 6);
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        std::vector<de::De> members;
        // Seed 1 gives the members seeds 10 to 13, seed 2 gives 20 to 23, so no two runs share a
        // member seed.
        for (std::uint64_t k = 0; k < 4; ++k) members.push_back(de_member(*rastrigin, 10 * seed + k, false));
        const Traced<de::De> run = drive(model(std::move(members), {Topology::Ring, 5, 2, seed}), *rastrigin, 60000,
                                      1e-6, false);
        // A pass costs 80 evaluations, so the budget of 60000 allows about 750 passes; running out
        // of it would give another reason.
        EXPECT_EQ(run.outcome.reason, engine::StopReason::Target) << seed;
        EXPECT_EQ(run.passes.front().population.size(), 80u);
    }
}

TEST(IslandsEndToEnd, GeneticAlgorithmIslandsSolveTheSphere) {
    const problems::BoxedProblem sphere = classic("sphere", 4);
    std::vector<ga::RealGa> members;
    for (std::uint64_t k = 0; k < 3; ++k) {
        auto made = ga::RealGa::create(ga::RealGa::Settings{
            .population_size = 20,
            .seed = k,
            .select = op::AnySelect(op::Tournament{3}),
            .crossover = op::RealCrossover(op::SimulatedBinaryCrossover{15.0}),
            .mutate = op::RealMutation(
                op::PolynomialMutation(op::MutationAmount::rate(op::RateSampler::create(0.25)), 20.0)),
            .scheme = ga::Scheme::generational(2),
            .genome = sphere->bounds(),
        });
        ASSERT_TRUE(made);
        members.push_back(std::move(*made));
    }
    // With three fully connected islands sending one member each, every island receives two at a
    // migration, every fourth generation.
    const Traced<ga::RealGa> run =
        drive(model(std::move(members), {Topology::FullyConnected, 4, 1, 3}), *sphere, 60000, 1e-6, true);
    EXPECT_EQ(run.outcome.reason, engine::StopReason::Target);
}

// Compares bit patterns, not values: 0.0 and -0.0 count as different, and a NaN equals the same
// NaN. The sizes are compared first so that indexing `b` stays in range.
bool same_bits(const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k].size() != b[k].size()) return false;
        for (std::size_t j = 0; j < a[k].size(); ++j)
            if (std::bit_cast<std::uint64_t>(a[k][j]) != std::bit_cast<std::uint64_t>(b[k][j])) return false;
    }
    return true;
}

TEST(IslandsEndToEnd, SameSeedSameMigrationsForAnyThreadCount) {
    const problems::BoxedProblem rastrigin = classic("rastrigin", 5);
    // Rebuilds everything from the same seeds, so the thread limit is the only thing that differs
    // between calls. Breeding and the engine both run in parallel, and the random topology also
    // puts the draws of migration targets under test.
    auto run = [&](std::size_t threads) {
        pool::ThreadLimit limit(threads);
        std::vector<de::De> members;
        for (std::uint64_t k = 0; k < 4; ++k) members.push_back(de_member(*rastrigin, 50 + k, true));
        return drive(model(std::move(members), {Topology::Random, 2, 3, 8}), *rastrigin, 4000, 0, true);
    };
    const Traced<de::De> first = run(1);
    // 4000 evaluations at 80 a pass give about 50 passes; a much shorter run would compare too few
    // migrations.
    ASSERT_GT(first.passes.size(), 40u);
    // The limit of 1 is run again, which also checks that a plain repeat gives the same result.
    for (std::size_t threads : {1u, 2u, 8u}) {
        const Traced<de::De> other = run(threads);
        ASSERT_EQ(other.passes.size(), first.passes.size());
        for (std::size_t p = 0; p < first.passes.size(); ++p) {
            // Every population and every departure (the migrations' traces) alike.
            ASSERT_TRUE(same_bits(other.passes[p].population, first.passes[p].population)) << threads << " " << p;
            ASSERT_TRUE(same_bits(other.passes[p].second, first.passes[p].second)) << threads << " " << p;
        }
        EXPECT_EQ(other.outcome.evaluations, first.outcome.evaluations);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(other.outcome.best.fitness->value),
                  std::bit_cast<std::uint64_t>(first.outcome.best.fitness->value));
    }
}

}  // namespace
}  // namespace quorlane::algorithm::islands
