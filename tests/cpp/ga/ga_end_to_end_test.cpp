// The genetic algorithm driven by the run engine on built-in problems.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "algorithm/ga.hpp"
#include "core/genome_keys.hpp"
#include "engine/engine.hpp"
#include "engine/problem_fitness.hpp"
#include "pool.hpp"
#include "problems/binary/one_max.hpp"
#include "problems/classic_scalable.hpp"

namespace quorlane::algorithm::ga::ga_end_to_end_test {
namespace {

op::MutationAmount per_gene(double rate) { return op::MutationAmount::rate(op::RateSampler::create(rate)); }

template <class A, class P>
engine::Outcome<typename A::Individual> run(A algorithm, const P& problem, engine::StopCondition stop) {
    const engine::ProblemFitness<typename A::Genome, P> fitness(problem);
    auto outcome = engine::Engine<A>(std::move(algorithm), fitness).stop_when(std::move(stop)).run();
    if (!outcome) internal_failure(outcome.error().message());
    return std::move(*outcome);
}

// The (1+1) EA: one member, one child by standard bit mutation (each bit flipped
// with probability 1/n), the child kept unless strictly worse. Its expected time on
// OneMax from a random start is e·n·ln n − 1.89·n + O(log n) generations. The mean
// of 30 runs has a standard error of about 62 generations for n = 100, so the
// band is about 2.4 standard errors wide on each side. A child equal to its parent
// inherits its fitness, so the share of children evaluated measures the mutation
// rate itself: 1 − (1 − 1/n)^n; a rate of 2/n or 1/(2n) moves it by 0.2.
TEST(GaEndToEnd, OnePlusOneEaOnOneMaxTakesItsKnownTime) {
    const std::uint64_t n = 100;
    const problems::binary::OneMax one_max(n);
    double generations = 0, evaluations = 0;
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
        auto ga = BinaryGa::create(BinaryGa::Settings{
            .population_size = 1,
            .seed = seed,
            .select = op::AnySelect(op::Random{}),
            .crossover = op::ListCrossover(op::NoCrossover{}),
            .mutate = op::BitFlip(per_gene(1.0 / static_cast<double>(n))),
            .crossover_rate = 0.0,
            .scheme = Scheme::mu_plus_lambda(1),
            .genome = *Binary::create(n),
            .minimize = false,
        });
        ASSERT_TRUE(ga.has_value());
        const auto outcome = run(std::move(*ga), one_max,
                                 engine::StopCondition::any({engine::StopCondition::target(100.0),
                                                             engine::StopCondition::generations(100000)}));
        ASSERT_EQ(outcome.reason, engine::StopReason::Target) << seed;
        EXPECT_EQ(outcome.best.fitness->value, 100.0);
        generations += static_cast<double>(outcome.generations);
        evaluations += static_cast<double>(outcome.evaluations - 1);  // the first member's evaluation
    }
    const double nn = static_cast<double>(n);
    const double expected = std::numbers::e * nn * std::log(nn) - 1.89 * nn;  // 1062.8
    EXPECT_NEAR(generations / 30, expected, 150.0);
    EXPECT_NEAR(evaluations / generations, 1.0 - std::pow(1.0 - 1.0 / nn, nn), 0.015);
}

// A real-coded GA (binary tournaments of three, simulated binary crossover, polynomial
// mutation of a tenth of the genes, two elites) reaches 1e-6 on the 10-dimensional
// Sphere within 50,000 evaluations, from every seed tried, serial and parallel.
TEST(GaEndToEnd, RealCodedGaSolvesTheSphere) {
    const problems::Sphere sphere(10);
    for (bool parallel : {false, true}) {
        for (std::uint64_t seed = 1; seed <= 6; ++seed) {
            auto ga = RealGa::create(RealGa::Settings{
                .population_size = 30,
                .seed = seed,
                .select = op::AnySelect(op::Tournament{3}),
                .crossover = op::RealCrossover(op::SimulatedBinaryCrossover{15.0}),
                .mutate = op::RealMutation(op::PolynomialMutation(per_gene(0.1), 20.0)),
                .scheme = Scheme::generational(2),
                .genome = sphere.bounds(),
                .parallel_breeding = parallel,
            });
            ASSERT_TRUE(ga.has_value());
            const auto outcome = run(std::move(*ga), sphere,
                                     engine::StopCondition::any({engine::StopCondition::target(1e-6),
                                                                 engine::StopCondition::evaluations(50000)}));
            EXPECT_EQ(outcome.reason, engine::StopReason::Target) << seed << " parallel " << parallel;
            EXPECT_LE(outcome.best.fitness->value, 1e-6);
        }
    }
}

}  // namespace
}  // namespace quorlane::algorithm::ga
