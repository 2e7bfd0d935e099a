// Values and gradients of the classic functions at points where they are known exactly
// (or to the digits shown), and the behaviour of the formulas at their edges: origins,
// thresholds, points shorter than the problem, NaN genes, signed zeros.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "problems/benchmark_suite.hpp"
#include "problems/classic.hpp"
#include "problems/problem_test_support.hpp"

namespace quorlane::problems::classic_edge_cases_test {
namespace {

using test_support::gradient_at;
using test_support::same_bits;
using test_support::value_at;

// The double nearest to pi, not pi itself: its sine is about 1.22e-16. The Easom gradient and the
// Penalized1 value at -1 depend on that remainder, so another constant would change their expected
// bits.
constexpr double pi = 3.141592653589793;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// The problem with n genes, or with its smallest size when n is below it (formulas take
// their length from the point, so shorter points can be passed directly).
BoxedProblem make(std::string_view name, std::uint64_t n = 0) {
    // The lookup gives a null pointer for an unknown name. Throwing turns a misspelt name in a
    // table into a test failure that says which one it was.
    const ClassicFunction* f = find_classic_function(name);
    if (f == nullptr) throw std::runtime_error("no classic function " + std::string(name));
    // Size 0 and functions of fixed dimension both take the default size, so n is ignored for the
    // latter.
    if (n == 0 || !f->scalable) return f->make(f->default_dimensions);
    // Rounds n up to a multiple of the step before applying the minimum: with a step of 4, n = 6
    // becomes (6 + 3) / 4 * 4 = 8. The problem can therefore be larger than the point that is
    // passed to it.
    const std::uint64_t step = f->dimension_multiple;
    return f->make(std::max(f->min_dimensions, (n + step - 1) / step * step));
}

// One row of the tables below. Rows are brace-initialised by position, so a new field belongs at
// the end, with a default, or every row has to change.
struct ExactCase {
    std::string_view name;
    std::vector<double> x;
    double value;
    std::vector<double> gradient;  // empty: not checked; compared as numbers (-0 == +0)
    double tolerance = 0.0;        // 0: the same bits
    const char* why = "";
};

// Builds the problem to fit the point's length, then compares the value and, where the row gives
// one, the gradient. The trace puts the function and the row's reason into any failure message.
void check(const ExactCase& c) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.why);
    const BoxedProblem problem = make(c.name, c.x.size());
    const double value = value_at(*problem, c.x);
    // Zero is a marker for bitwise comparison, not a very small tolerance. It tells +0 from -0 and
    // also lets an infinite value be expected.
    if (c.tolerance == 0.0) {
        EXPECT_TRUE(same_bits(value, c.value)) << value << " against " << c.value;
    } else {
        EXPECT_NEAR(value, c.value, c.tolerance);
    }
    if (!c.gradient.empty()) {
        const std::vector<double> g = gradient_at(*problem, c.x);
        for (std::size_t i = 0; i < g.size(); ++i) {
            // The tolerance covers the value only; gradient entries must be equal. Comparing as
            // numbers lets a row write 0 where the formula gives -0.
            EXPECT_EQ(g[i], c.gradient[i]) << "gene " << i;
        }
    }
}

TEST(ClassicEdgeCases, FixedDimensionFunctionsAtKnownPoints) {
    // The points are chosen so that the values can be checked by hand. Himmelblau at the origin is
    // (-11)^2 + (-7)^2 = 170, with gradient 2 * -7 = -14 and 2 * -11 = -22; GoldsteinPrice there
    // is 20 * 30 = 600. Rows with a tolerance are those not held to exact bits.
    const ExactCase cases[] = {
        {"Himmelblau", {3, 2}, 0.0, {0, 0}, 0, "first minimum"},
        {"Himmelblau", {0, 0}, 170.0, {-14, -22}, 0, "origin"},
        {"Himmelblau", {-2.805118086952745, 3.131312518250573}, 7.888609052210118e-31, {}, 0, "second minimum"},
        {"Himmelblau", {-3.779310253377747, -3.2831859912861696}, 7.888609052210118e-31, {}, 0, "third minimum"},
        {"Himmelblau", {3.5844283403304917, -1.8481265269644036}, 0.0, {}, 0, "fourth minimum"},
        {"GoldsteinPrice", {0, -1}, 3.0, {0, 0}, 0, "minimum"},
        {"GoldsteinPrice", {0, 0}, 600.0, {}, 0, "origin"},
        {"SixHumpCamel", {0.08984201310031806, -0.7126564030207396}, -1.0316284534898774,
         {-1.1102230246251565e-16, 0}, 0, "first minimum"},
        {"SixHumpCamel", {-0.08984201310031806, 0.7126564030207396}, -1.0316284534898774,
         {1.1102230246251565e-16, 0}, 0, "second minimum"},
        {"Branin", {0, 0}, 55.602112642270264, {-19.098593171027442, -12}, 0, "origin"},
        {"Branin", {-pi, 12.275}, 0.3978873577297384, {}, 4e-16, "first minimum"},
        {"Branin", {pi, 2.275}, 0.3978873577297384, {}, 4e-16, "second minimum"},
        {"Branin", {9.42477796076938, 2.475}, 0.3978873577297384, {}, 4e-16, "third minimum"},
        {"Easom", {pi, pi}, -1.0, {-1.2246467991473532e-16, -1.2246467991473532e-16}, 0, "sin of the double pi"},
        {"SchafferF6", {0, 0}, 0.0, {0, 0}, 0, "origin through the limit branch"},
        {"SchafferF6", {3, 4}, 0.8993201804052123, {}, 1e-15, "r = 5"},
        {"Shekel5", {4.000037152819676, 4.00013327659156, 4.000037152819676, 4.00013327659156},
         -10.153199679058227, {}, 0, "stored optimum"},
        {"Shekel7", {4.000572916185823, 4.000689366185305, 3.9994897088591506, 3.9996061588586316},
         -10.40294056681866, {}, 0, "stored optimum"},
        {"Shekel10", {4.000746531592046, 4.000592934138532, 3.9996633980403224, 3.9995098005868077},
         -10.536409816692041, {}, 0, "one unit below the stored optimum value"},
        {"Hartmann3", {0.11461433858967196, 0.5556488499718569, 0.8525469535208658}, -3.862782147820755, {}, 0,
         "stored optimum"},
        {"Hartmann6",
         {0.20168951100670543, 0.15001069182345797, 0.476873974221897, 0.2753324304940561, 0.31165161660011326,
          0.6573005340656204},
         -3.322368011415515, {}, 0, "near the stored optimum value"},
        {"Eggholder", {512, 404.2318051137578}, -959.6406627208507, {}, 0, "near the stored optimum value"},
        {"Beale", {3, 0.5}, 0.0, {0, 0}, 0, "minimum"},
        {"Booth", {1, 3}, 0.0, {0, 0}, 0, "minimum"},
        {"Matyas", {0, 0}, 0.0, {0, 0}, 0, "minimum"},
        {"Bohachevsky1", {0, 0}, 0.0, {0, 0}, 0, "-0.3 - 0.4 + 0.7 cancels"},
        {"Bohachevsky2", {0, 0}, 0.0, {0, 0}, 0, "minimum"},
        {"Bohachevsky3", {0, 0}, 0.0, {0, 0}, 0, "minimum"},
        {"ThreeHumpCamel", {0, 0}, 0.0, {0, 0}, 0, "minimum"},
        {"Langermann", {2.7934022086450367, 1.5972325013283601}, -4.155809291847785, {}, 1e-14, "stored optimum"},
        {"ShekelFoxholes", {32, 32}, 23.8094366156219, {}, 1e-12, "the 25th foxhole dominates"},
        {"ShekelFoxholes", {0, 0}, 12.670505812885983, {}, 1e-12, "centre foxhole"},
        {"Kowalik", {0, 0, 0, 0}, 0.14841318, {}, 1e-16, "the sum of the squared data"},
        {"Kowalik", {1, 0, 0, -1}, inf, {}, 0, "division by zero is a valid infinite value"},
    };
    for (const ExactCase& c : cases) check(c);
}

TEST(ClassicEdgeCases, ScalableFunctionsAtKnownPoints) {
    // Several points are shorter or longer than a whole problem. Powell with six genes uses only
    // 1, 2, 3, 4: 21^2 + 5 * (-1)^2 + (-4)^4 + 10 * (-3)^4 = 441 + 5 + 256 + 810 = 1512. Step
    // squares its floors, so 1, 0, 1, -1, 2 give 1 + 0 + 1 + 1 + 4 = 7.
    const ExactCase cases[] = {
        {"Sphere", {0, 0, 0}, 0.0, {0, 0, 0}, 0, "+0 at the optimum, not -0"},
        {"Michalewicz", {0, 0}, 0.0, {}, 0, "every term is -0; the value comes back +0"},
        {"Ackley", {0, 0, 0}, 0.0, {0, 0, 0}, 4.5e-16, "first factor of the gradient taken as 0"},
        {"Rosenbrock", {7}, 0.0, {0}, 0, "a single gene has no pair"},
        {"Powell", {1, 2, 3}, 0.0, {0, 0, 0}, 0, "no whole block"},
        {"Powell", {1, 2, 3, 4, 9, 9}, 1512.0, {}, 0, "only the whole block counts"},
        {"DixonPrice", {3}, 4.0, {4}, 0, "one gene: (x - 1)^2"},
        {"Trid", {3}, 4.0, {4}, 0, "one gene: (x - 1)^2"},
        {"Schwefel2_21", {1, nan, -3}, 3.0, {}, 0, "a NaN gene takes no part in the maximum"},
        {"Step", {0.5, -0.5, 1.49, -1.5, 2.2}, 7.0, {}, 0, "floor(x + 0.5) is 1, 0, 1, -1, 2"},
        {"Step", {0.2, -0.3}, 0.0, {}, 0, "+0 at the origin's plateau"},
        {"SumOfDifferentPowers", {0.5, -0.5}, 0.375, {1.0, -0.75}, 0, "0.25 + 0.125"},
        {"Quartic", {1, 1}, 3.0, {4, 8}, 0, "noise-free"},
        {"BentCigar", {1, 1, 1}, 2000001.0, {2, 2000000, 2000000}, 0, ""},
        {"Discus", {1, 1, 1}, 1000002.0, {2000000, 2, 2}, 0, ""},
        {"Penalized1", {-1}, 4.711634315359917e-31, {}, 0, "10 pi sin(pi)^2 with the double pi, not 0"},
        {"Penalized1", {10.0}, 39.46625771072182, {}, 1e-13, "the threshold itself adds no penalty"},
        {"Penalized1", {10.5}, 36.817982699881206, {}, 1e-13, "beyond it, 100 (0.5)^4 = 6.25"},
        {"DifferentPowers", {0, 0, 0}, 0.0, {0, 0, 0}, 0, "origin"},
        {"SchafferF7", {0, 0, 0}, 0.0, {0, 0, 0}, 0, "every pair skips its gradient term"},
        {"HappyCat", {-1, -1, -1}, 0.0, {0, 0, 0}, 0, "optimum"},
        {"HgBat", {-1, -1, -1}, 0.0, {0, 0, 0}, 0, "optimum"},
        {"HappyCat", {1, 1}, 2.0, {}, 0, ""},
        {"HgBat", {1, 1}, 2.0, {}, 0, ""},
        {"RotatedHyperEllipsoid", {1, 2, 3}, 20.0, {6, 8, 6}, 0, "1 + 5 + 14"},
        {"BucheRastrigin", {0, -0.0}, 0.0, {}, 0, "zero genes take no logarithm"},
        {"BucheRastrigin", {6, 0}, 3788.893048245672, {}, 1e-10, "penalty beyond 5"},
        {"BucheRastrigin", {-6, 1.5}, 186.27879987491707, {}, 1e-11, "negative gene beyond -5"},
        {"Katsuura", {1, -2, 3}, 0.0, {}, 0, "integers have no fractional distances"},
        {"Weierstrass", {0, 0}, 0.0, {}, 1e-13, "optimum"},
    };
    for (const ExactCase& c : cases) check(c);
}

// Kept apart from the table because check compares gradients as numbers and would accept either
// zero. Here the sign bit itself is the expectation.
TEST(ClassicEdgeCases, SumOfDifferentPowersKeepsTheSignOfAZeroGene) {
    const std::vector<double> g = gradient_at(*make("SumOfDifferentPowers", 2), std::vector<double>{-0.0, 0.0});
    EXPECT_TRUE(same_bits(g[0], -0.0));
    EXPECT_TRUE(same_bits(g[1], 0.0));
}

TEST(ClassicEdgeCases, NonContinuousRastriginRoundsAwayFromSmallGenes) {
    // With one gene the value is y^2 - 10 cos(2 pi y) + 10, where y is the gene after rounding to
    // halves. For 1.25, y = 1.5 and the cosine is -1, so 2.25 + 10 + 10 = 22.25.
    const BoxedProblem problem = make("NonContinuousRastrigin", 1);
    const auto at = [&](double v) { return value_at(*problem, std::vector<double>{v}); };
    EXPECT_EQ(at(0.75), 1.0);    // y = 1
    EXPECT_EQ(at(-0.75), 1.0);   // y = -1
    EXPECT_EQ(at(1.25), 22.25);  // rnd(2.5) is 3, halfway away from zero: y = 1.5
    EXPECT_EQ(at(0.5), 20.25);   // y = 0.5 through the rounding branch
    // Below 0.5 the gene is kept as it is.
    EXPECT_NEAR(at(0.49), 0.49 * 0.49 - 10.0 * std::cos(2 * pi * 0.49) + 10.0, 1e-12);
}

TEST(ClassicEdgeCases, NoisyQuarticHashesTheGenomeBits) {
    const Quartic noisy(1, true);
    const auto at = [&](double v) { return value_at(noisy, std::vector<double>{v}); };
    // 0.0 and -0.0 are equal as numbers but differ in their bits, so they must get different
    // noise. A hash that normalised zeros first would break the second expectation.
    EXPECT_TRUE(same_bits(at(0.0), 0.6524484863740322));
    EXPECT_TRUE(same_bits(at(-0.0), 0.5267879311465462));
    EXPECT_TRUE(same_bits(at(1.0), 1.4132267538729741));
    // The same genome evaluated twice must give the same noise, so the noise can't come from a
    // running generator.
    EXPECT_TRUE(same_bits(at(1.0), at(1.0)));
    EXPECT_TRUE(same_bits(value_at(Quartic(1, false), std::vector<double>{1.0}), 1.0));
    // Noise changes what the problem offers: the second field turns false and no optimum is
    // reported. The two noise-free lines below show the opposite for the same class.
    EXPECT_EQ(noisy.provides(), (Provides{0, false}));
    EXPECT_FALSE(noisy.optimum().has_value());
    EXPECT_EQ(Quartic(3, false).provides(), (Provides{0, true}));
    EXPECT_EQ(Quartic(3, false).optimum()->solutions, (std::vector<std::vector<double>>{{0, 0, 0}}));
}

TEST(ClassicEdgeCases, ScalableOptimaFollowTheDimension) {
    // The expected value is the one-gene optimum times 30 in a single multiplication. Adding the
    // constant 30 times could round differently and miss the same bits.
    EXPECT_TRUE(same_bits(make("Schwefel2_26", 30)->optimum()->value, 30.0 * -418.9828872724337));
    EXPECT_TRUE(same_bits(make("StyblinskiTang", 30)->optimum()->value, 30.0 * -39.16616570377141));

    const auto trid = make("Trid", 10);
    // -n (n + 4) (n - 1) / 6 for n = 10 is -10 * 14 * 9 / 6 = -210.
    EXPECT_EQ(trid->optimum()->value, -210.0);
    // Gene i, counted from 1, is i * (11 - i): 1 * 10 = 10, 2 * 9 = 18, up to 5 * 6 = 30, and then
    // the same values backwards.
    EXPECT_EQ(trid->optimum()->solutions,
              (std::vector<std::vector<double>>{{10, 18, 24, 28, 30, 30, 28, 24, 18, 10}}));
    // The bounds grow with the dimension as n^2, here 10^2 = 100.
    EXPECT_EQ(trid->bounds().bounds()[0], (Bound{-100, 100}));

    // The second gene enters only through its square, with 2 * x^2 = 1 at the optimum, so both
    // signs of sqrt(1/2) are solutions. The comparison also fixes their order.
    EXPECT_EQ(make("DixonPrice", 2)->optimum()->solutions,
              (std::vector<std::vector<double>>{{1, 0.7071067811865476}, {1, -0.7071067811865476}}));

    const auto m2 = make("Michalewicz", 2)->optimum();
    // Compared with rounded reference digits, so the tolerances match the number of decimals
    // written here.
    EXPECT_NEAR(m2->solutions[0][0], 2.202906, 1e-6);
    EXPECT_NEAR(m2->solutions[0][1], 1.570796, 1e-6);
    EXPECT_NEAR(m2->value, -1.8013034, 1e-7);
    const auto m10 = make("Michalewicz", 10)->optimum();
    EXPECT_NEAR(m10->value, -9.6601517, 1e-7);
    // Each coordinate's solution depends on its index alone.
    const auto m11 = make("Michalewicz", 11)->optimum();
    // Bits are compared across two sizes: adding an eleventh gene must leave the first ten
    // solutions untouched.
    for (std::size_t i = 0; i < 10; ++i) EXPECT_TRUE(same_bits(m10->solutions[0][i], m11->solutions[0][i]));
}

TEST(ClassicEdgeCases, InvalidValuesBecomeTheInvalidFitness) {
    // A NaN gene makes every value NaN but Schwefel2_21's, which skips it.
    for (const ClassicFunction& f : classic_functions()) {
        SCOPED_TRACE(f.name);
        const BoxedProblem problem = f.make(f.default_dimensions);
        // Every gene is NaN, not just one, so a formula that drops NaN genes has nothing left to
        // work with.
        const std::vector<double> x(f.default_dimensions, nan);
        const Fitness fitness = problem->evaluate(x);
        // With all genes skipped, the maximum keeps its starting value of 0, which is why this
        // function gives a number where the others give NaN.
        if (f.name == "Schwefel2_21") {
            EXPECT_EQ(fitness.value, 0.0);
        } else {
            EXPECT_TRUE(std::isnan(fitness.value));
        }
        // The violation stays at +0 even when the value is NaN, so an invalid value is not
        // reported as a broken constraint.
        EXPECT_TRUE(same_bits(fitness.violation, 0.0));
    }
    // 0/0 in one of Kowalik's terms.
    const Fitness kowalik = make("Kowalik")->evaluate(std::vector<double>{0, 0, 0, -1});
    // The first gene is 0 here, which makes the numerator vanish along with the denominator. With
    // that gene at 1, as in the table of fixed-dimension functions, the same zero denominator
    // gives infinity instead.
    EXPECT_TRUE(std::isnan(kowalik.value));
    EXPECT_TRUE(same_bits(kowalik.violation, 0.0));
}

}  // namespace
}  // namespace quorlane::problems
