#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "algorithm/islands.hpp"
#include "islands/islands_fixtures.hpp"
#include "population.hpp"

namespace quorlane::algorithm::islands::migration_test {
namespace {

using namespace islands_test;

constexpr double lost = 1e9;  // the value of a trial that loses to its target

// Islands whose members start at the given genes, told the given values first.
DeIslands started(const std::vector<std::vector<double>>& genes, const std::vector<std::vector<double>>& values,
                  IslandSettings settings) {
    std::vector<de::De> members;
    for (std::size_t k = 0; k < genes.size(); ++k) members.push_back(de_island(genes[k], 100 + k));
    DeIslands islands = model(std::move(members), settings);
    const auto ask = islands.ask();
    std::vector<Fitness> told;
    for (const auto& list : values)
        for (double v : list) told.push_back(Fitness{v, 0});
    EXPECT_EQ(ask.size(), told.size());
    EXPECT_TRUE(islands.tell(told));
    return islands;
}

// A generation in which every trial loses, so that only migration changes the islands.
void quiet_generation(DeIslands& islands) {
    const auto ask = islands.ask();
    const Status told = islands.tell(std::vector<Fitness>(ask.size(), Fitness{lost, 0}));
    ASSERT_TRUE(told) << told.error().message();
}

TEST(IslandsMigration, RingMovesTheBestToTheNextIsland) {
    DeIslands islands = started({{0, 1, 2, 3}, {10, 11, 12, 13}, {20, 21, 22, 23}},
                                {{5, 3, 8, 1}, {2, 9, 4, 7}, {6, 6, 0, 6}}, {Topology::Ring, 1, 2, 1});
    EXPECT_EQ(islands.generation(), 0u);
    EXPECT_EQ(islands.evaluations(), 12u);
    EXPECT_TRUE(islands.departed().empty());
    quiet_generation(islands);
    EXPECT_EQ(islands.generation(), 1u);

    // Each island's two best (island 2's tie at 6 goes to the lower slot) replace the
    // next island's two worst, worst first (ties: the higher slot first).
    const std::vector<std::vector<double>> expected_genes{{20, 1, 22, 3}, {10, 3, 12, 1}, {20, 12, 22, 10}};
    const std::vector<std::vector<double>> expected_values{{6, 3, 0, 1}, {2, 1, 4, 3}, {6, 4, 0, 2}};
    for (std::size_t k = 0; k < 3; ++k) {
        const auto population = islands.islands()[k].population();
        EXPECT_EQ(genes_of(population), expected_genes[k]) << k;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(population[i].fitness->value, expected_values[k][i]);
            EXPECT_EQ(population[i].age, 1u);  // migrants keep their age
        }
    }
    // The members pushed out, island by island in population order.
    EXPECT_EQ(genes_of(islands.departed()), (std::vector<double>{0, 2, 11, 13, 21, 23}));
    EXPECT_EQ(islands.best()->genome, Genome{22});
    EXPECT_EQ(islands.last_improvement(), 0u);

    // The engine's views: all populations in island order; the islands' rejected
    // trials, then the departed.
    const auto population = islands.population();
    EXPECT_EQ(population.data(), islands.population().data());  // built once
    std::vector<double> all;
    for (const auto& row : expected_genes) all.insert(all.end(), row.begin(), row.end());
    EXPECT_EQ(genes_of(population), all);
    const auto second = islands.second_list();
    ASSERT_EQ(second.size(), 12u + 6u);
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(second[4 * k + i].genome, islands.islands()[k].rejected()[i].genome);
    EXPECT_EQ(genes_of(second.subspan(12)), (std::vector<double>{0, 2, 11, 13, 21, 23}));
    // A tell drops the views; the next read shows the new state.
    quiet_generation(islands);
    std::vector<double> now;
    for (const auto& island : islands.islands()) {
        const std::vector<double> genes = genes_of(island.population());
        now.insert(now.end(), genes.begin(), genes.end());
    }
    EXPECT_NE(now, all);
    EXPECT_EQ(genes_of(islands.population()), now);
    EXPECT_EQ(islands.second_list().size(), 12u + islands.departed().size());
}

TEST(IslandsMigration, OnlyOnMultiplesOfTheInterval) {
    DeIslands islands =
        started({{0, 1, 2, 3}, {10, 11, 12, 13}}, {{4, 3, 2, 1}, {4, 3, 2, 1}}, {Topology::Ring, 3, 1, 1});
    for (std::uint64_t g = 1; g <= 2; ++g) {
        quiet_generation(islands);
        EXPECT_EQ(genes_of(islands.islands()[0].population()), (std::vector<double>{0, 1, 2, 3}));
        EXPECT_TRUE(islands.departed().empty());
    }
    quiet_generation(islands);
    EXPECT_EQ(genes_of(islands.islands()[0].population()), (std::vector<double>{13, 1, 2, 3}));
    EXPECT_EQ(genes_of(islands.islands()[1].population()), (std::vector<double>{3, 11, 12, 13}));
    EXPECT_EQ(genes_of(islands.departed()), (std::vector<double>{0, 10}));
}

TEST(IslandsMigration, IsolatedAndRandomTopologies) {
    DeIslands isolated =
        started({{0, 1, 2, 3}, {10, 11, 12, 13}}, {{4, 3, 2, 1}, {4, 3, 2, 1}}, {Topology::Isolated, 0, 0, 5});
    for (int g = 0; g < 4; ++g) quiet_generation(isolated);
    EXPECT_EQ(genes_of(isolated.islands()[1].population()), (std::vector<double>{10, 11, 12, 13}));
    EXPECT_EQ(isolated.rng(), StreamRng::seed_from_u64(5));

    // Two islands: the only other island is the target, and each island draws once.
    DeIslands random =
        started({{0, 1, 2, 3}, {10, 11, 12, 13}}, {{4, 3, 2, 1}, {4, 3, 2, 1}}, {Topology::Random, 2, 1, 5});
    StreamRng expected = StreamRng::seed_from_u64(5);
    quiet_generation(random);
    EXPECT_EQ(random.rng(), expected);
    quiet_generation(random);
    expected.below(1);
    expected.below(1);
    EXPECT_EQ(random.rng(), expected);
    EXPECT_EQ(genes_of(random.islands()[0].population()), (std::vector<double>{13, 1, 2, 3}));
    EXPECT_EQ(genes_of(random.islands()[1].population()), (std::vector<double>{3, 11, 12, 13}));

    // Four islands: each sends to one other island, drawn in island order.
    DeIslands four = started({{0, 1, 2, 3}, {10, 11, 12, 13}, {20, 21, 22, 23}, {30, 31, 32, 33}},
                             {{4, 3, 2, 1}, {4, 3, 2, 1}, {4, 3, 2, 1}, {4, 3, 2, 1}}, {Topology::Random, 1, 1, 9});
    StreamRng draws = StreamRng::seed_from_u64(9);
    std::vector<std::size_t> received(4, 0);
    for (std::size_t i = 0; i < 4; ++i) {
        const auto e = static_cast<std::size_t>(draws.below(3));
        ++received[e < i ? e : e + 1];
    }
    quiet_generation(four);
    EXPECT_EQ(four.rng(), draws);
    for (std::size_t k = 0; k < 4; ++k) {
        // Each arrival replaces one member, the worst first (slot 0 holds 4).
        const auto population = four.islands()[k].population();
        std::size_t foreign = 0;
        for (const auto& member : population)
            if (static_cast<std::size_t>(member.genome[0]) / 10 != k) ++foreign;
        EXPECT_EQ(foreign, received[k]) << k;
    }
}

TEST(IslandsMigration, FullyConnectedTakesTheLowerSendersFirst) {
    // Four islands of five; each receives 2 + 2 + 2 and takes the first five.
    std::vector<std::vector<double>> genes, values;
    for (int k = 0; k < 4; ++k) {
        genes.push_back({});
        for (int i = 0; i < 5; ++i) genes.back().push_back(10.0 * k + i);
        values.push_back({5, 4, 3, 2, 1});
    }
    DeIslands islands = started(genes, values, {Topology::FullyConnected, 1, 2, 1});
    quiet_generation(islands);
    for (std::size_t j = 0; j < 4; ++j) {
        std::vector<double> arrivals;
        for (std::size_t k = 0; k < 4; ++k)
            if (k != j) arrivals.insert(arrivals.end(), {10.0 * k + 4, 10.0 * k + 3});
        arrivals.resize(5);
        // Arrival m takes the m-th worst slot: slots 0, 1, 2, 3, 4 in that order.
        EXPECT_EQ(genes_of(islands.islands()[j].population()), arrivals) << j;
    }
    EXPECT_EQ(islands.departed().size(), 20u);
}

TEST(IslandsMigration, AnArrivalEqualToARemovedMemberIsNotDeparted) {
    // Island 0's best {5} replaces island 1's worst, which is also {5}.
    DeIslands islands =
        started({{5, 1, 2, 3}, {5, 11, 12, 13}}, {{0, 3, 2, 1}, {9, 3, 2, 1}}, {Topology::Ring, 1, 1, 1});
    quiet_generation(islands);
    EXPECT_EQ(genes_of(islands.islands()[1].population()), (std::vector<double>{5, 11, 12, 13}));
    // Island 0 lost its worst, {1}, to island 1's best, {13}.
    EXPECT_EQ(genes_of(islands.departed()), (std::vector<double>{1}));
}

TEST(IslandsMigration, TellErrorsAndReevaluation) {
    DeIslands islands =
        started({{0, 1, 2, 3}, {10, 11, 12, 13}}, {{4, 3, 2, 1}, {4, 3, 2, 1}}, {Topology::Ring, 1, 1, 1});
    EXPECT_EQ(islands.tell(std::vector<Fitness>{}).error().message(), "`tell` was called without a preceding `ask`");
    const auto ask = islands.ask();
    EXPECT_EQ(islands.asked_counts()[0], 4u);
    EXPECT_EQ(islands.asked_counts()[1], 4u);
    const Status short_tell = islands.tell(std::vector<Fitness>(7, Fitness{lost, 0}));
    ASSERT_FALSE(short_tell);
    EXPECT_EQ(short_tell.error().message(), "expected 8 fitness values, got 7");
    EXPECT_EQ(islands.evaluations(), 8u);
    const Status refused = islands.reevaluate();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "a re-evaluation can only start after a `tell` and before the next `ask`");
    EXPECT_EQ(islands.ask().individuals.data(), ask.individuals.data());
    ASSERT_TRUE(islands.tell(std::vector<Fitness>(8, Fitness{lost, 0})));
    EXPECT_EQ(islands.generation(), 1u);
    EXPECT_EQ(islands.best()->fitness->value, 1);

    // A re-evaluation asks every whole population again and takes the best afresh,
    // without counting a generation or migrating.
    ASSERT_TRUE(islands.reevaluate());
    const auto again = islands.ask();
    ASSERT_EQ(again.size(), 8u);
    EXPECT_EQ(again.at(0).genome, islands.islands()[0].population()[0].genome);
    const std::vector<Fitness> worse{{40, 0}, {30, 0}, {20, 0}, {50, 0}, {60, 0}, {70, 0}, {80, 0}, {25, 0}};
    ASSERT_TRUE(islands.tell(worse));
    EXPECT_EQ(islands.generation(), 1u);
    EXPECT_EQ(islands.evaluations(), 24u);
    EXPECT_EQ(islands.best()->fitness->value, 20);
    EXPECT_TRUE(islands.departed().empty());
}

// An island with an ask of its own pending refuses the re-evaluation before any island
// is reset: the islands ahead of it keep their values.
TEST(IslandsMigration, RefusedReevaluationChangesNoIsland) {
    DeIslands islands =
        started({{0, 1, 2, 3}, {10, 11, 12, 13}}, {{4, 3, 2, 1}, {4, 3, 2, 1}}, {Topology::Ring, 1, 1, 1});
    ASSERT_TRUE(islands.islands()[0].started());
    (void)islands.island_for_change(1).ask();
    const Status refused = islands.reevaluate();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "a re-evaluation can only start after a `tell` and before the next `ask`");
    EXPECT_TRUE(islands.islands()[0].started());
    EXPECT_FALSE(islands.reevaluation_pending());
}

// A standalone copy of a GA island, driven alike, shows it just before migration.
TEST(IslandsMigration, GeneticAlgorithmIslandsOnARing) {
    auto members = [] { return std::vector<ga::RealGa>{ga_island(6, 2, 1), ga_island(5, 2, 2), ga_island(6, 2, 3)}; };
    RealGaIslands islands = model(members(), {Topology::Ring, 2, 2, 1});
    std::vector<ga::RealGa> twins = members();
    for (int g = 0; g < 2; ++g) {
        step(islands, sphere);
        for (ga::RealGa& twin : twins) step(twin, sphere);
    }
    step(islands, sphere);  // generation 2: migration
    for (ga::RealGa& twin : twins) step(twin, sphere);

    for (std::size_t j = 0; j < 3; ++j) {
        const ga::RealGa& sender = twins[(j + 2) % 3];
        std::vector<Member> sent(sender.population().begin(), sender.population().end());
        std::stable_sort(sent.begin(), sent.end(), [](const Member& a, const Member& b) {
            return population::compare(a, b, true) < 0;
        });
        sent.resize(2);
        std::vector<Member> expected(twins[j].population().begin(), twins[j].population().end());
        population::keep_best(expected, expected.size() - 2, true);
        expected.insert(expected.end(), sent.begin(), sent.end());
        const auto population = islands.islands()[j].population();
        ASSERT_EQ(population.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(population[i].genome, expected[i].genome) << j << " " << i;
            EXPECT_EQ(population[i].fitness->value, expected[i].fitness->value);
            EXPECT_EQ(population[i].age, expected[i].age);
        }
    }
    EXPECT_EQ(islands.departed().size(), 6u);
}

}  // namespace
}  // namespace quorlane::algorithm::islands
