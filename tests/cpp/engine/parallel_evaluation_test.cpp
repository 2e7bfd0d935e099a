/*
 * Compares the ways of evaluating an ask: a serial walk, the thread pool and one batch call must
 * all give the same entries. An ask names individuals by position, a table source answers with the
 * row of the same index, and entry j of the output belongs to position j. Entries are compared as
 * text through describe, since NaN isn't equal to itself and -0 equals 0. Output vectors start
 * with an old entry to show when it is replaced and when it is kept.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/fakes.hpp"
#include "evaluation/generation.hpp"
#include "evaluation/parallel.hpp"
#include "evaluation/serial.hpp"
#include "pool.hpp"

namespace quorlane::evaluation::parallel_evaluation_test {
namespace {

using core::Ask;
using engine::fakes::describe;
using engine::fakes::individuals;
using engine::fakes::TableSource;
using engine::fakes::TestGenome;
using engine::fakes::TestIndividual;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
// Equal to 0.0 under ==, so only the described text can show whether the sign was kept.
const double negative_zero = -0.0;

TEST(ParallelEvaluation, EntriesInAskOrderEqualTheSerialWalkForAnyThreadCount) {
    std::vector<FitnessOutcome> outcomes;
    for (int i = 0; i < 40; ++i) {
        // The order of the branches decides the overlaps: 38 matches the first two tests and
        // becomes NaN, and 27 matches the second and third and gets the violation -13.5. Errors,
        // plain values and a ready -0 are thus mixed through the table.
        if (i % 7 == 3) outcomes.push_back(FitnessOutcome::score(nan));
        else if (i % 11 == 5) outcomes.push_back(FitnessOutcome::constrained(i, -0.5 * i));
        else if (i % 13 == 1) outcomes.push_back(FitnessOutcome::ready(Fitness{negative_zero, 1}));
        else outcomes.push_back(FitnessOutcome::constrained(i * 1.5, (i % 3) * 0.25));
    }
    TableSource<FitnessOutcome> source(outcomes);
    const auto population = individuals(outcomes.size());
    // Out of order, with repeats.
    std::vector<std::uint64_t> positions;
    // Gives 5, 22, 39, 16 and so on. 17 and 40 share no factor, so every 40 steps visit each row
    // once and the 200 positions ask for each row five times.
    for (std::uint64_t i = 0; i < 200; ++i) positions.push_back((i * 17 + 5) % 40);
    const Ask<TestIndividual> ask{population, positions};

    std::vector<Result<Fitness>> serial;
    evaluate_indexed(ask, source, serial);
    ASSERT_EQ(serial.size(), positions.size());
    for (std::size_t threads : {1u, 2u, 3u, 8u}) {
        // Declared inside the loop, so each limit ends before the next is set.
        pool::ThreadLimit limit(threads);
        std::vector<Result<Fitness>> parallel = {Fitness{1, 1}};  // emptied first
        evaluate_parallel(ask, source, parallel);
        ASSERT_EQ(parallel.size(), serial.size());
        for (std::size_t j = 0; j < serial.size(); ++j) EXPECT_EQ(describe(parallel[j]), describe(serial[j])) << j;
    }
    // The entry of index j belongs to position j of the ask.
    EXPECT_EQ(describe(serial[0]), describe(outcomes[5].check()));
    // positions[1] is (17 + 5) % 40 = 22.
    EXPECT_EQ(describe(serial[1]), describe(outcomes[22].check()));

    // An empty ask must still clear the old entry.
    std::vector<Result<Fitness>> none = {Fitness{1, 1}};
    evaluate_parallel(Ask<TestIndividual>{population, {}}, source, none);
    EXPECT_TRUE(none.empty());
}

using Multi = MultiFitness;
using MultiOutcome = MultiFitnessOutcome;

// Row i is the outcome of individual i, and multi_entries[i] is its expected text, so the two
// tables must be changed together.
const std::vector<MultiOutcome> multi_rows = {
    MultiOutcome::score({1, 2}),
    MultiOutcome::score({1, nan}),
    MultiOutcome::score({negative_zero, 3}),
    MultiOutcome::constrained({1, 2}, -1),
    MultiOutcome::constrained({nan, nan}, -0.25),
    MultiOutcome::constrained({1, 2}, nan),
    MultiOutcome::constrained({4, 5}, negative_zero),
    MultiOutcome::invalid(2),
    MultiOutcome::ready(Multi{{negative_zero, nan}, 0}),
    MultiOutcome::constrained({inf, -inf}, inf),
};
// A score of -0 is normalised to 0, while a ready fitness passes through with its -0 and NaN
// intact. When a row has both NaN values and a negative violation, as in the fifth, the violation
// is the error reported. An invalid outcome is an entry of NaN values and not an error.
const std::vector<std::string> multi_entries = {
    "1,2/0",
    "fitness value is NaN",
    "0,3/0",
    "invalid fitness: a constraint violation can't be negative, got -1",
    "invalid fitness: a constraint violation can't be negative, got -0.25",
    "fitness value is NaN",
    "4,5/0",
    "nan,nan/0",
    "-0,nan/0",
    "inf,-inf/inf",
};

TEST(GenerationEvaluation, EachGenomeSeriallyOrOnThePoolGivesTheSameEntries) {
    TableSource<MultiOutcome> source(multi_rows);
    const auto population = individuals(multi_rows.size());
    // Rows 3 and 0 are asked for twice, an error and a valid entry, and each repeat needs its own
    // entry.
    const std::vector<std::uint64_t> positions = {9, 0, 1, 2, 3, 3, 4, 5, 6, 7, 8, 0};
    const Ask<TestIndividual> ask{population, positions};

    for (bool parallel : {false, true}) {
        for (std::size_t threads : {1u, 4u}) {
            pool::ThreadLimit limit(threads);
            std::vector<Result<Multi>> evaluated = {Multi{}};  // entries of an earlier generation go
            evaluate_each(ask, parallel, source, evaluated);
            ASSERT_EQ(evaluated.size(), positions.size());
            for (std::size_t j = 0; j < positions.size(); ++j)
                EXPECT_EQ(describe(evaluated[j]), multi_entries[positions[j]]) << j << " parallel " << parallel;
        }
    }
}

TEST(GenerationEvaluation, ABatchChecksItsCountBeforeItReplacesTheEntries) {
    TableSource<MultiOutcome> source(multi_rows);
    const auto population = individuals(multi_rows.size());
    const std::vector<std::uint64_t> positions = {3, 0, 8, 8, 1};
    const Ask<TestIndividual> ask{population, positions};

    std::vector<Result<Multi>> evaluated = {Multi{{7, 7}, 0}};
    // Makes the source return one outcome too few, 4 for the 5 asked.
    source.drop = 1;
    Status count = evaluate_batch(ask, source, evaluated);
    ASSERT_FALSE(count.has_value());
    EXPECT_EQ(count.error().kind(), Error::Kind::FitnessCount);
    EXPECT_EQ(count.error().message(), "expected 5 fitness values, got 4");
    ASSERT_EQ(evaluated.size(), 1u);  // left as it was
    EXPECT_EQ(describe(evaluated[0]), "7,7/0");

    source.drop = 0;
    // Succeeds although positions 3 and 1 are bad rows: the status covers only the count, and
    // errors of single genomes stay in their entries.
    ASSERT_TRUE(evaluate_batch(ask, source, evaluated).has_value());
    ASSERT_EQ(evaluated.size(), positions.size());
    for (std::size_t j = 0; j < positions.size(); ++j)
        EXPECT_EQ(describe(evaluated[j]), multi_entries[positions[j]]) << j;

    // Zero outcomes for zero positions is a matching count, so the old entries are replaced by
    // none.
    ASSERT_TRUE(evaluate_batch(Ask<TestIndividual>{population, {}}, source, evaluated).has_value());
    EXPECT_TRUE(evaluated.empty());
}

}  // namespace
}  // namespace quorlane::evaluation
