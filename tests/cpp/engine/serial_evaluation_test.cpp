/*
 * Checks two steps that work on an ask, which pairs a population with a list of positions into it.
 * The first walks the asked individuals through a table of prepared outcomes, appends one fitness
 * for each and reports the first error once the walk is done. The second builds fresh individuals
 * from the asked genomes, taking recycled genome buffers before allocating. Both tests compare the
 * results position by position, so the order of the ask matters throughout.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/fakes.hpp"
#include "core/new_individuals.hpp"
#include "evaluation/serial.hpp"

namespace quorlane::evaluation::serial_evaluation_test {
namespace {

using core::Ask;
using core::new_individuals;
using engine::fakes::describe;
using engine::fakes::individuals;
using engine::fakes::TableSource;
using engine::fakes::TestGenome;
using engine::fakes::TestIndividual;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
const double negative_zero = -0.0;

TEST(SerialEvaluation, TheSingleObjectiveWalkTellsEveryGenomeAndReturnsTheFirstError) {
    struct Row {
        FitnessOutcome outcome;
        const char* told;
    };
    // Two rows carry a negative violation, -1 and then -2, and the error text checked below names
    // -1, so the later one does not replace it. A negative zero loses its sign through
    // `constrained` but keeps it through `ready`.
    const std::vector<Row> rows = {
        {FitnessOutcome::score(2.5), "2.5/0"},
        {FitnessOutcome::score(nan), "nan/0"},
        {FitnessOutcome::constrained(1, nan), "nan/0"},
        {FitnessOutcome::constrained(nan, 0.5), "nan/0"},
        {FitnessOutcome::constrained(1, -1), "nan/0"},  // the step's error
        {FitnessOutcome::constrained(nan, -2), "nan/0"},
        {FitnessOutcome::constrained(-3, 0.25), "-3/0.25"},
        {FitnessOutcome::constrained(negative_zero, negative_zero), "0/0"},
        {FitnessOutcome::invalid(), "nan/0"},
        {FitnessOutcome::ready(Fitness{negative_zero, 0}), "-0/0"},
        {FitnessOutcome::ready(Fitness{nan, 3}), "nan/3"},
        {FitnessOutcome::score(-inf), "-inf/0"},
        {FitnessOutcome::constrained(1, inf), "1/inf"},
    };
    std::vector<FitnessOutcome> outcomes;
    for (const Row& row : rows) outcomes.push_back(row.outcome);
    TableSource<FitnessOutcome> source(outcomes);
    const auto population = individuals(rows.size());
    std::vector<std::uint64_t> positions;
    for (std::size_t i = 0; i < rows.size(); ++i) positions.push_back(i);

    std::vector<Fitness> fitnesses = {Fitness{9, 9}};  // appended to, not replaced
    Status status = evaluate_indexed(Ask<TestIndividual>{population, positions}, source, fitnesses);
    ASSERT_FALSE(status.has_value());
    EXPECT_EQ(status.error().message(), "invalid fitness: a constraint violation can't be negative, got -1");
    // The error arises at index 4 of 13, yet the source is called 13 times: the 8 rows behind it
    // are still evaluated.
    EXPECT_EQ(source.calls(), rows.size());
    ASSERT_EQ(fitnesses.size(), rows.size() + 1);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(describe(fitnesses[i + 1]), rows[i].told) << "row " << i;

    // An empty ask evaluates nothing and succeeds.
    fitnesses.clear();
    EXPECT_TRUE(evaluate_indexed(Ask<TestIndividual>{population, {}}, source, fitnesses).has_value());
    EXPECT_TRUE(fitnesses.empty());
    EXPECT_EQ(source.calls(), rows.size());
}

TEST(NewIndividuals, ReuseSpareGenomesFromTheBackThenAllocate) {
    std::vector<TestIndividual> population;
    for (int i = 0; i < 4; ++i) {
        population.push_back(TestIndividual(TestGenome{{1.0 * i, 10.0 * i}}, Fitness{1.0 * i, 0}));
        population.back().age = 7;
    }
    // Position 1 appears twice and must give two separate individuals. Five positions against
    // three spares exercise both reuse and allocation.
    const std::vector<std::uint64_t> positions = {3, 1, 1, 0, 2};

    std::vector<TestGenome> spares;
    std::vector<const double*> buffers;
    for (int s = 0; s < 3; ++s) {
        // Eight genes leave room for the two that are copied in, so the buffer need not be
        // reallocated and its address can identify the spare afterwards.
        spares.push_back(TestGenome{std::vector<double>(8, -1.0)});
        buffers.push_back(spares.back().genes.data());
    }
    std::vector<TestIndividual> out;
    new_individuals(Ask<TestIndividual>{population, positions}, spares, out);

    EXPECT_TRUE(spares.empty());
    ASSERT_EQ(out.size(), positions.size());
    for (std::size_t j = 0; j < out.size(); ++j) {
        EXPECT_EQ(out[j].genome.genes, population[positions[j]].genome.genes) << j;
        // The sources carry a fitness and age 7, so an empty fitness and age 0 show that the
        // genome alone is taken over.
        EXPECT_FALSE(out[j].fitness.has_value()) << j;
        EXPECT_EQ(out[j].age, 0u) << j;
    }
    // The last spare serves first; the last two are new buffers of exactly the genome's size.
    EXPECT_EQ(out[0].genome.genes.data(), buffers[2]);
    EXPECT_EQ(out[1].genome.genes.data(), buffers[1]);
    EXPECT_EQ(out[2].genome.genes.data(), buffers[0]);
    EXPECT_EQ(out[3].genome.genes.capacity(), 2u);
    EXPECT_EQ(out[4].genome.genes.capacity(), 2u);
    // The asked individuals are untouched.
    EXPECT_EQ(population[1].age, 7u);
    EXPECT_TRUE(population[1].fitness.has_value());
}

}  // namespace
}  // namespace quorlane::evaluation
