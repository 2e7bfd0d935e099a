/*
 * Holds the single-objective registry to one table of names and genome sizes. The same index runs
 * through the table, the problems from all() and the names from registry_names(), so a problem
 * added, dropped or moved in one of them makes the test fail. Each problem is also evaluated once,
 * and the index just past the end is tried on make_registered.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal_failure.hpp"
#include "problems/registry.hpp"

namespace quorlane::problems::registry_test {
namespace {

TEST(Registry, EntriesInOrderWithTheirSizes) {
    struct Row {
        const char* name;
        std::size_t genes;
    };
    const Row rows[] = {
        {"Sphere", 30}, {"AxisParallelEllipsoid", 30}, {"Schwefel1_2", 30}, {"Rastrigin", 30},
        {"Rosenbrock", 30}, {"Ackley", 30}, {"Griewank", 30}, {"Schwefel2_26", 30}, {"Levy", 30},
        {"Zakharov", 30}, {"StyblinskiTang", 30}, {"Michalewicz", 10}, {"Himmelblau", 2}, {"Branin", 2},
        {"GoldsteinPrice", 2}, {"SixHumpCamel", 2}, {"Hartmann3", 3}, {"Hartmann6", 6}, {"Shekel5", 4},
        {"Shekel7", 4}, {"Shekel10", 4}, {"Easom", 2}, {"Eggholder", 2}, {"SchafferF6", 2},
        {"Schwefel2_21", 30}, {"Schwefel2_22", 30}, {"DixonPrice", 30}, {"Trid", 10}, {"Powell", 24},
        {"Beale", 2}, {"Booth", 2}, {"Matyas", 2}, {"Bohachevsky1", 2}, {"Bohachevsky2", 2},
        {"Bohachevsky3", 2}, {"ThreeHumpCamel", 2}, {"Langermann", 2}, {"ShekelFoxholes", 2}, {"Kowalik", 4},
        {"SumOfDifferentPowers", 30}, {"Step", 30}, {"Quartic", 30}, {"Penalized1", 30}, {"Penalized2", 30},
        {"HighConditionedElliptic", 30}, {"BentCigar", 30}, {"Discus", 30}, {"DifferentPowers", 30},
        {"BucheRastrigin", 30}, {"NonContinuousRastrigin", 30}, {"Weierstrass", 30}, {"Katsuura", 30},
        {"HappyCat", 30}, {"HgBat", 30}, {"SchafferF7", 30}, {"RotatedHyperEllipsoid", 30},
        {"G01", 13}, {"G02", 20}, {"G03", 10}, {"G04", 5}, {"G05", 4}, {"G06", 2}, {"G07", 10}, {"G08", 2},
        {"G09", 7}, {"G10", 8}, {"G11", 2}, {"G12", 3}, {"G13", 5}, {"G14", 10}, {"G15", 3}, {"G16", 5},
        {"G17", 6}, {"G18", 9}, {"G19", 15}, {"G20", 24}, {"G21", 7}, {"G22", 22}, {"G23", 9}, {"G24", 2},
        {"WeldedBeam", 4}, {"WeldedBeamRagsdell", 4}, {"PressureVessel", 4}, {"TensionCompressionSpring", 3},
        {"SpeedReducer", 7}, {"ThreeBarTruss", 2}, {"CantileverBeam", 5}, {"CarSideImpact", 7},
    };
    // The three sizes are required to agree before the loop, which uses registry_size as the limit
    // for all three lists.
    ASSERT_EQ(std::size(rows), registry_size);
    const std::vector<BoxedProblem> problems = all();
    const std::vector<std::string_view> names = registry_names();
    ASSERT_EQ(problems.size(), registry_size);
    ASSERT_EQ(names.size(), registry_size);
    for (std::size_t i = 0; i < registry_size; ++i) {
        // The message counts from 1, so the entry at index 41 is reported as position 42.
        EXPECT_EQ(problems[i]->name(), rows[i].name) << "position " << i + 1;
        EXPECT_EQ(names[i], rows[i].name) << "position " << i + 1;
        EXPECT_EQ(problems[i]->bounds().len(), rows[i].genes) << rows[i].name;
        EXPECT_TRUE(problems[i]->minimize()) << rows[i].name;
        EXPECT_FALSE(problems[i]->reference().empty()) << rows[i].name;
        // Every entry evaluates a genome from its own bounds without stopping.
        std::vector<double> middle;
        // Kept in a local so that the range stays alive through the loop, should bounds() return
        // by value.
        const Real real = problems[i]->bounds();
        // The midpoint of each bound gives a genome of the right length that lies inside the
        // bounds.
        for (const Bound& b : real.bounds()) middle.push_back((b.low + b.high) * 0.5);
        EXPECT_NO_THROW(problems[i]->evaluate(middle)) << rows[i].name;
    }
    // The registry's Quartic is the noiseless one, with its gradient.
    EXPECT_TRUE(problems[41]->provides().gradient);
    // Valid indices end at registry_size - 1, so this is the first one that must be refused.
    EXPECT_THROW(make_registered(registry_size), InternalFailure);
}

}  // namespace
}  // namespace quorlane::problems
