// The 56 classic functions as one table: their place in the catalogue, their known
// optima, and values away from the optima checked against independent computations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "problems/classic.hpp"
#include "problems/problem_test_support.hpp"

namespace quorlane::problems::classic_values_test {
namespace {

using test_support::golden_point;
using test_support::value_at;

// Checks the classic functions against tables: their order and gene counts, the optimum each
// problem reports, and values at points away from the optima. The tests either walk
// classic_functions() or look a row's name up through entry, build a problem with make(n), and
// compare what that problem returns. entry throws on an unknown name, so a misspelt row fails with
// that name in the message and no null pointer is dereferenced. The tests build their own problems
// and keep nothing between them, so their order does not matter.
const ClassicFunction& entry(std::string_view name) {
    const ClassicFunction* found = find_classic_function(name);
    if (found == nullptr) throw std::runtime_error("no classic function " + std::string(name));
    return *found;
}

// Positions 1 to 56 of the problem registry, with the number of genes each is built with.
TEST(ClassicFunctions, CatalogueFollowsTheRegistryOrder) {
    struct Row {
        std::string_view name;
        std::uint64_t genes;
    };
    // The order of the rows is part of the check: row i is compared with catalogue entry i, so
    // inserting or moving a function means changing the same position here.
    const Row rows[] = {
        {"Sphere", 30}, {"AxisParallelEllipsoid", 30}, {"Schwefel1_2", 30}, {"Rastrigin", 30}, {"Rosenbrock", 30},
        {"Ackley", 30}, {"Griewank", 30}, {"Schwefel2_26", 30}, {"Levy", 30}, {"Zakharov", 30},
        {"StyblinskiTang", 30}, {"Michalewicz", 10}, {"Himmelblau", 2}, {"Branin", 2}, {"GoldsteinPrice", 2},
        {"SixHumpCamel", 2}, {"Hartmann3", 3}, {"Hartmann6", 6}, {"Shekel5", 4}, {"Shekel7", 4}, {"Shekel10", 4},
        {"Easom", 2}, {"Eggholder", 2}, {"SchafferF6", 2}, {"Schwefel2_21", 30}, {"Schwefel2_22", 30},
        {"DixonPrice", 30}, {"Trid", 10}, {"Powell", 24}, {"Beale", 2}, {"Booth", 2}, {"Matyas", 2},
        {"Bohachevsky1", 2}, {"Bohachevsky2", 2}, {"Bohachevsky3", 2}, {"ThreeHumpCamel", 2}, {"Langermann", 2},
        {"ShekelFoxholes", 2}, {"Kowalik", 4}, {"SumOfDifferentPowers", 30}, {"Step", 30}, {"Quartic", 30},
        {"Penalized1", 30}, {"Penalized2", 30}, {"HighConditionedElliptic", 30}, {"BentCigar", 30}, {"Discus", 30},
        {"DifferentPowers", 30}, {"BucheRastrigin", 30}, {"NonContinuousRastrigin", 30}, {"Weierstrass", 30},
        {"Katsuura", 30}, {"HappyCat", 30}, {"HgBat", 30}, {"SchafferF7", 30}, {"RotatedHyperEllipsoid", 30}};
    const auto catalogue = classic_functions();
    // Stops the test on a mismatch, because the loop indexes rows by the catalogue's size and a
    // longer catalogue would read past the end of the table.
    ASSERT_EQ(catalogue.size(), std::size(rows));
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        const ClassicFunction& f = catalogue[i];
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.name, rows[i].name);
        EXPECT_EQ(f.default_dimensions, rows[i].genes);
        const BoxedProblem problem = f.make(f.default_dimensions);
        EXPECT_EQ(problem->name(), f.name);
        // The bounds show the size the problem was really built with, whereas default_dimensions
        // is only what the entry declares.
        EXPECT_EQ(problem->bounds().len(), rows[i].genes);
        EXPECT_TRUE(problem->minimize());
        // Compares addresses, not contents: a lookup must return the catalogue's own entry. Both
        // the name and the tag must lead to it, so two entries sharing either one would fail for
        // at least one of them.
        EXPECT_EQ(find_classic_function(f.name), &f);
        EXPECT_EQ(find_classic_function(f.tag), &f);
    }
    EXPECT_EQ(find_classic_function("quartic")->make(30)->provides(), (Provides{0, true}));
    // An unknown name gives a null pointer and no exception; entry depends on this to raise its
    // own error.
    EXPECT_EQ(find_classic_function("nothing"), nullptr);
    EXPECT_EQ(entry("schwefel_2_26").name, "Schwefel2_26");
    EXPECT_EQ(entry("Powell").dimension_multiple, 4u);
}

// The optimum's value is reached at each of its solutions, and every solution lies within
// the bounds; for the scalable functions at the registry's size and at the smallest one.
TEST(ClassicFunctions, EveryKnownSolutionReachesTheOptimumValue) {
    for (const ClassicFunction& f : classic_functions()) {
        std::vector<std::uint64_t> sizes = {f.default_dimensions};
        // Fixed functions are tried at their one size only. A scalable one runs twice: Rosenbrock,
        // for example, with 30 genes and then with 2.
        if (f.scalable) sizes.push_back(f.min_dimensions);
        for (std::uint64_t n : sizes) {
            SCOPED_TRACE(std::string(f.name) + " with " + std::to_string(n) + " genes");
            const BoxedProblem problem = f.make(n);
            const auto optimum = problem->optimum();
            ASSERT_TRUE(optimum.has_value());
            // Without this check an empty list would let the loop below pass without evaluating
            // anything.
            ASSERT_FALSE(optimum->solutions.empty());
            const Real bounds = problem->bounds();
            for (const std::vector<double>& solution : optimum->solutions) {
                EXPECT_TRUE(bounds.check(solution).has_value());
                const double value = value_at(*problem, solution);
                // The tolerance is relative for optima larger than 1 in magnitude and absolute
                // below that. An optimum near -12569.49 may be missed by about 1.3e-8, an optimum
                // of 0 by 1e-12.
                EXPECT_NEAR(value, optimum->value, 1e-12 * std::fmax(1.0, std::fabs(optimum->value)));
            }
        }
    }
}

// Optimum values as the literature reports them (to the digits it gives).
TEST(ClassicFunctions, OptimaAgreeWithTheLiterature) {
    // The tolerance is absolute and follows the number of digits quoted for the value; 0.0 demands
    // exact equality.
    struct Case {
        std::string_view name;
        std::uint64_t dimensions;
        double value;
        double tolerance;
    };
    // Where the optimum depends on the number of genes, the size belongs to the case. Trid's
    // minimum is -n(n + 4)(n - 1)/6, which gives -50 for 6 genes and -210 for 10; StyblinskiTang
    // adds about -39.16617 per gene, hence -78.33233 for 2.
    const Case cases[] = {
        {"Sphere", 30, 0.0, 0.0},
        {"Rastrigin", 30, 0.0, 0.0},
        {"Rosenbrock", 30, 0.0, 0.0},
        {"Schwefel2_26", 30, -12569.4866, 1e-4},
        {"StyblinskiTang", 2, -78.33233, 1e-5},
        {"Michalewicz", 2, -1.8013, 1e-4},
        {"Michalewicz", 5, -4.687658, 1e-6},
        {"Michalewicz", 10, -9.66015, 1e-5},
        {"Trid", 6, -50.0, 0.0},
        {"Trid", 10, -210.0, 0.0},
        {"DixonPrice", 30, 0.0, 0.0},
        {"Himmelblau", 2, 0.0, 0.0},
        {"Branin", 2, 0.397887, 1e-6},
        {"GoldsteinPrice", 2, 3.0, 0.0},
        {"SixHumpCamel", 2, -1.0316, 1e-4},
        {"Hartmann3", 3, -3.86278, 1e-5},
        {"Hartmann6", 6, -3.32237, 1e-5},
        {"Shekel5", 4, -10.1532, 1e-4},
        {"Shekel7", 4, -10.4029, 1e-4},
        {"Shekel10", 4, -10.5364, 1e-4},
        {"Easom", 2, -1.0, 0.0},
        {"Eggholder", 2, -959.6407, 1e-4},
        {"SchafferF6", 2, 0.0, 0.0},
        {"Beale", 2, 0.0, 0.0},
        {"Langermann", 2, -4.15581, 1e-5},
        {"ShekelFoxholes", 2, 0.998004, 1e-6},
        {"Kowalik", 4, 0.000307486, 1e-9},
        {"Penalized1", 30, 0.0, 0.0},
        {"HappyCat", 30, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(c.dimensions) + " genes");
        // The problem is a temporary that ends with this statement, so the optimum is kept in a
        // variable of its own before it is read.
        const auto optimum = entry(c.name).make(c.dimensions)->optimum();
        ASSERT_TRUE(optimum.has_value());
        EXPECT_NEAR(optimum->value, c.value, c.tolerance);
    }
}

// Works in both directions: a listed function must report its optimum as unproven, and an unlisted
// one must report it as proven. Changing the flag of a function therefore also means changing this
// list.
TEST(ClassicFunctions, OnlyTheNumericalOptimaAreUnproven) {
    const std::vector<std::string_view> unproven = {"Hartmann3", "Hartmann6",   "Shekel5",        "Shekel7", "Shekel10",
                                                    "Eggholder", "Langermann", "ShekelFoxholes", "Kowalik"};
    for (const ClassicFunction& f : classic_functions()) {
        SCOPED_TRACE(f.name);
        // Reaching the end of the list means the name is not on it, so the expected flag is true.
        const bool expected = std::find(unproven.begin(), unproven.end(), f.name) == unproven.end();
        EXPECT_EQ(f.make(f.default_dimensions)->optimum()->proven, expected);
    }
}

// Values at a spread of points inside the given box (genes at the golden-ratio fractions
// of the box), computed independently from the textbook definitions in double
// precision with the C runtime's math library.
TEST(ClassicFunctions, ValuesAwayFromTheOptimumMatchAnIndependentComputation) {
    // The box is chosen for the test and need not be the function's own range. Easom uses 2 to 4
    // instead of -100 to 100, since its value fades to almost nothing away from (pi, pi) and would
    // tell little there. Branin uses -5 to 10 for both genes, although its second gene ranges from
    // 0 to 15.
    struct Case {
        std::string_view name;
        std::size_t genes;
        double lo;
        double hi;
        double value;
    };
    // Most scalable functions use 8 genes, which also meets Powell's multiple of 4. The three
    // Shekel functions share one point, and each longer sum only adds negative terms: -0.127, then
    // -0.159, then -0.435. A changed box or gene count moves the point, so the expected value has
    // to be computed again.
    const Case cases[] = {
        {"Sphere", 8, -100, 100, 25945.483401901154},
        {"AxisParallelEllipsoid", 8, -5.12, 5.12, 358.9057728008145},
        {"Schwefel1_2", 8, -100, 100, 10574.587927179648},
        {"Rastrigin", 8, -5.12, 5.12, 155.25419874959715},
        {"Rosenbrock", 8, -30, 30, 64818474.61642653},
        {"Ackley", 8, -32, 32, 21.31231034707454},
        {"Griewank", 8, -600, 600, 234.4790867817317},
        {"Schwefel2_26", 8, -500, 500, -77.67212778620518},
        {"Levy", 8, -10, 10, 41.02192260216316},
        {"Zakharov", 8, -5, 10, 13482996.4453171},
        {"StyblinskiTang", 8, -5, 5, -59.03471571075674},
        {"Michalewicz", 8, 0, 3.141592653589793, -0.22920089825728077},
        {"Himmelblau", 2, -5, 5, 151.28152638784067},
        {"Branin", 2, -5, 10, 15.003436929120141},
        {"GoldsteinPrice", 2, -2, 2, 468.1880612036853},
        {"SixHumpCamel", 2, -5, 5, 165.5200014038709},
        {"Hartmann3", 3, 0, 1, -1.4908099139479958},
        {"Hartmann6", 6, 0, 1, -0.6593104088018803},
        {"Shekel5", 4, 0, 10, -0.12713442467626868},
        {"Shekel7", 4, 0, 10, -0.15887476989628327},
        {"Shekel10", 4, 0, 10, -0.4354411489748745},
        {"Easom", 2, 2, 4, -0.49425145896671446},
        {"Eggholder", 2, -512, 512, 78.66515062910577},
        {"SchafferF6", 2, -100, 100, 0.5220245739837767},
        {"Schwefel2_21", 8, -100, 100, 88.85438199983184},
        {"Schwefel2_22", 8, -10, 10, 51873.224646324925},
        {"DixonPrice", 8, -10, 10, 352505.39001057047},
        {"Trid", 8, -64, 64, 15843.230076292766},
        {"Powell", 8, -4, 5, 43605.222648293304},
        {"Beale", 2, -4.5, 4.5, 216.59428651384985},
        {"Booth", 2, -10, 10, 261.82005675426893},
        {"Matyas", 2, -10, 10, 14.674948320040375},
        {"Bohachevsky1", 2, -100, 100, 6131.402265565858},
        {"Bohachevsky2", 2, -100, 100, 6130.162469947703},
        {"Bohachevsky3", 2, -100, 100, 6130.233331170205},
        {"ThreeHumpCamel", 2, -5, 5, 5.049761510341638},
        {"Langermann", 2, 0, 10, 0.0803187185245628},
        {"ShekelFoxholes", 2, -65.536, 65.536, 190.87581208333626},
        {"Kowalik", 4, -5, 5, 260.417283483225},
        {"SumOfDifferentPowers", 8, -1, 1, 1.1052340336340167},
        {"Step", 8, -100, 100, 26096},
        {"Quartic", 8, -1.28, 1.28, 22.653436379225},
        {"Penalized1", 8, -9, 9, 19.108863266785466},
        {"Penalized2", 8, -4.5, 4.5, 8.921820930990204},
        {"HighConditionedElliptic", 8, -100, 100, 8114707688.298121},
        {"BentCigar", 8, -100, 100, 25388203059.17364},
        {"Discus", 8, -100, 100, 557306288.2109146},
        {"DifferentPowers", 8, -5, 5, 90.73900969385431},
        {"BucheRastrigin", 8, -5, 5, 2830.8757547354403},
        {"NonContinuousRastrigin", 8, -5.12, 5.12, 136.03294126957843},
        {"Weierstrass", 8, -0.5, 0.5, 15.87454530558449},
        {"Katsuura", 8, -5, 5, 18.153661970117593},
        {"HappyCat", 8, -5, 5, 7.611563515963303},
        {"HgBat", 8, -5, 5, 69.6813229338627},
        {"SchafferF7", 8, -100, 100, 203.65858010375757},
        {"RotatedHyperEllipsoid", 8, -65.536, 65.536, 41488.38060538321},
    };
    // A function added to the catalogue without a row here fails at this line.
    ASSERT_EQ(std::size(cases), classic_functions().size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ClassicFunction& f = entry(c.name);
        const BoxedProblem problem = f.make(c.genes);
        const std::vector<double> x = golden_point(c.lo, c.hi, c.genes);
        // Leaves room for last-digit differences between math libraries. The allowance grows with
        // the value: about 0.025 for BentCigar's 2.5e10, but 1e-12 for Easom's -0.49.
        EXPECT_NEAR(value_at(*problem, x), c.value, 1e-12 * std::fmax(1.0, std::fabs(c.value)));
    }
}

}  // namespace
}  // namespace quorlane::problems
