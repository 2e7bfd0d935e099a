/*
 * Checks OneMax, LeadingOnes, Trap and the two royal roads on genomes written as text, which
 * genome_of turns into packed words. Values are worked out by hand or from the block formula, and
 * each problem's stated optimum must evaluate to its stated value. Bad settings are met in two
 * ways: Trap::create returns an error to inspect, while the other constructors and evaluate throw
 * InternalFailure, so these have separate tests that compare the exact messages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "internal_failure.hpp"
#include "problems/binary/bits.hpp"
#include "problems/binary/leading_ones.hpp"
#include "problems/binary/one_max.hpp"
#include "problems/binary/royal_road.hpp"
#include "problems/binary/trap.hpp"

namespace quorlane::problems::binary::simple_problems_test {
namespace {

// "1101..." gene 0 first.
BinaryGenome genome_of(const std::string& text) {
    // One flag per character, in text order; anything but '1' becomes a 0 gene.
    std::vector<std::uint8_t> flags;
    for (char c : text) flags.push_back(c == '1');
    return from_flags(flags);
}

// Joins the given number of copies of s; 0 copies give an empty string.
std::string repeat(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

// Long genomes matter because genes are packed in 64-bit words: 130 bits fill two words and leave
// 2 bits in a third. A complete royal road block scores its length, so in "11 01 11 00" two blocks
// of 2 give 4. The hierarchical form adds larger blocks made of neighbouring pairs: "11 11 11 00"
// gives 6 for single blocks and 4 for the first pair.
TEST(BinaryProblems, Values) {
    const OneMax one_max_8(8), one_max_130(130);
    const LeadingOnes leading_8(8), leading_70(70), leading_130(130);
    const Trap trap = *Trap::create(5, 4, 3.0, 4.0, 3);
    const RoyalRoad flat = RoyalRoad::create(4, 2), hierarchical = RoyalRoad::hierarchical(4, 2);
    const RoyalRoad flat_one = RoyalRoad::create(1, 8), hierarchical_one = RoyalRoad::hierarchical(1, 8);
    struct Case {
        // The table holds references, so the problems are named locals that outlive it.
        const BinaryProblem& problem;
        std::string genome;
        double value;
    } cases[] = {
        {one_max_8, "00000000", 0},
        {one_max_8, "10110001", 4},
        {one_max_130, repeat("1", 130), 130},
        {one_max_130, repeat("01", 65), 65},
        {leading_8, "01111111", 0},
        {leading_8, "11101111", 3},
        {leading_8, "11111111", 8},
        {leading_70, repeat("1", 70), 70},                        // across the word boundary
        {leading_130, repeat("1", 64) + "0" + repeat("1", 65), 64}, // stops at the first zero of word 1
        {leading_130, repeat("1", 128) + "01", 128},
        // Blocks of 4 with 0..4 ones score 3, 2, 1, 0, 4.
        {trap, "0000" "1000" "0110" "1101" "1111", 3 + 2 + 1 + 0 + 4},
        {trap, repeat("1111", 5), 20},
        {flat, "11" "01" "11" "00", 4},
        {hierarchical, "11" "01" "11" "00", 4},
        {hierarchical, "11" "11" "11" "00", 10},  // three blocks and the first pair
        {hierarchical, repeat("1", 8), 24},       // three levels of 8
        {flat_one, repeat("1", 8), 8},
        {hierarchical_one, repeat("1", 8), 8},
        {hierarchical_one, "11111110", 0},
    };
    for (const Case& c : cases) {
        const Fitness f = c.problem.evaluate(genome_of(c.genome));
        EXPECT_EQ(f.value, c.value) << c.problem.name() << " " << c.genome;
        // These problems have no constraints, so the violation stays 0 whatever the genome.
        EXPECT_EQ(f.violation, 0.0);
    }
}

TEST(BinaryProblems, TrapBlocksFollowTheirFormula) {
    // Unusual parameters: check every count of ones of a 7-bit block against the formula.
    const Trap trap = *Trap::create(3, 7, 2.5, 9.0, 4);
    for (int u = 0; u <= 7; ++u) {
        const std::string block = std::string(u, '1') + std::string(7 - u, '0');
        // Falls from a at no ones to 0 at z, then rises to b at a full block: 2 ones give 2 * 2.5
        // / 4 = 1.25 and 5 ones give 1 * 9 / 3 = 3. Multiplying by the double first keeps the
        // division from being an integer one.
        const double expected = u <= 4 ? ((4 - u) * 2.5) / 4 : ((u - 4) * 9.0) / 3;
        EXPECT_DOUBLE_EQ(trap.evaluate(genome_of("0000000" + block + "1111111")).value, 2.5 + expected + 9.0) << u;
    }
}

TEST(BinaryProblems, OptimaAreAllOnes) {
    const OneMax one_max(100);
    const LeadingOnes leading(64);
    const Trap trap = *Trap::create(5, 4, 3.0, 4.0, 3);
    // With 8 blocks of 8 the hierarchy has levels of 8, 4, 2 and 1 blocks. Each level is worth 64
    // when complete, hence 64 * 4 for the all-ones genome.
    const RoyalRoad flat = RoyalRoad::create(8, 8), hierarchical = RoyalRoad::hierarchical(8, 8);
    struct Case {
        const BinaryProblem& problem;
        double value;
    } cases[] = {{one_max, 100}, {leading, 64}, {trap, 20}, {flat, 64}, {hierarchical, 64 * 4}};
    for (const Case& c : cases) {
        const auto optimum = c.problem.optimum();
        ASSERT_TRUE(optimum);
        EXPECT_EQ(optimum->value, c.value) << c.problem.name();
        EXPECT_TRUE(optimum->proven);
        ASSERT_EQ(optimum->solutions.size(), 1u);
        EXPECT_EQ(optimum->solutions[0], all_ones(c.problem.bits()));
        EXPECT_TRUE(Binary::check_words(optimum->solutions[0]));
        // The stated optimum value and the evaluation come from separate calls, so they are
        // checked against each other as well as against the table.
        EXPECT_EQ(c.problem.evaluate(optimum->solutions[0]).value, c.value);
        EXPECT_FALSE(c.problem.minimize());
        const ConstraintValues none = c.problem.constraints(optimum->solutions[0]);
        EXPECT_TRUE(none.inequalities.empty() && none.equalities.empty());
        EXPECT_FALSE(c.problem.reference().empty());
    }
}

// The two royal roads are one class with two names, and the name and reference must follow the
// form that was built. Only the flat one has a link, so callers must expect reference_url to be
// empty.
TEST(BinaryProblems, NamesAndReferences) {
    const RoyalRoad flat = RoyalRoad::create(2, 2), hierarchical = RoyalRoad::hierarchical(2, 2);
    EXPECT_EQ(flat.name(), "RoyalRoadR1");
    EXPECT_EQ(hierarchical.name(), "RoyalRoadR2");
    EXPECT_TRUE(flat.reference_url());
    EXPECT_FALSE(hierarchical.reference_url());
    EXPECT_NE(flat.reference(), hierarchical.reference());
    const OneMax one_max(3);
    const LeadingOnes leading(3);
    EXPECT_EQ(one_max.reference(), leading.reference());
    EXPECT_EQ(one_max.reference_url(), leading.reference_url());
    EXPECT_TRUE(Trap::create(2, 2, 0.0, 1.0, 1)->reference_url());
}

// Rows with several bad settings fix the order of the checks: k = 1 with z = 0 is reported as a
// bad k, and z is reported before a and b. The product of 2^40 and 2^40 would wrap to 0 in 64
// bits, so the size limit must hold without trusting a wrapped product. Infinity satisfies a < b
// and is refused for not being finite.
TEST(BinaryProblems, TrapChecks) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::uint64_t blocks, k;
        double a, b;
        std::uint64_t z;
        const char* message;  // null: accepted
    } cases[] = {
        {3, 4, 3, 4, 3, nullptr},
        {4096, 4096, 0, 1, 1, nullptr},  // exactly 2^24 bits
        {0, 4, 3, 4, 3, "invalid setting `blocks`: a trap needs at least 1 block"},
        {3, 1, 0, 1, 0, "invalid setting `k`: a block has at least 2 bits, not 1"},
        {3, 0, 0, 0, 0, "invalid setting `k`: a block has at least 2 bits, not 0"},
        {4097, 4096, 0, 1, 1, "invalid setting `k`: 4097 blocks of 4096 bits are more than 2^24 bits"},
        {1ull << 40, 1ull << 40, 0, 1, 1,
         "invalid setting `k`: 1099511627776 blocks of 1099511627776 bits are more than 2^24 bits"},
        {3, 4, 3, 4, 4, "invalid setting `z`: must be between 1 and k − 1 = 3, got 4"},
        {3, 4, -1, -2, 4, "invalid setting `z`: must be between 1 and k − 1 = 3, got 4"},  // z before a and b
        {3, 4, 3, 4, 0, "invalid setting `z`: must be between 1 and k − 1 = 3, got 0"},
        {3, 4, 4, 4, 3, "invalid setting `a`: a and b must be finite with 0 ≤ a < b, got a = 4 and b = 4"},
        {3, 4, -0.5, 4, 3, "invalid setting `a`: a and b must be finite with 0 ≤ a < b, got a = -0.5 and b = 4"},
        {3, 4, 0, inf, 3, "invalid setting `a`: a and b must be finite with 0 ≤ a < b, got a = 0 and b = inf"},
        {3, 4, std::nan(""), 4, 3, "invalid setting `a`: a and b must be finite with 0 ≤ a < b, got a = NaN and b = 4"},
    };
    for (const Case& c : cases) {
        const auto trap = Trap::create(c.blocks, c.k, c.a, c.b, c.z);
        if (!c.message) {
            ASSERT_TRUE(trap) << trap.error().message();
            // Accepted settings include the exact limit of 4096 * 4096 = 2^24 bits.
            EXPECT_EQ(trap->bits(), c.blocks * c.k);
        } else {
            ASSERT_FALSE(trap) << c.message;
            EXPECT_EQ(trap.error().message(), c.message);
        }
    }
}

// Block counts and lengths are multiplied without wrapping: 2^32 blocks of 2^32 bits would wrap to
// 0, yet the message shows 2^64 - 1, the largest 64-bit value. Zero blocks get a different message
// from each form, since the hierarchical one tests for a power of 2.
TEST(BinaryProblems, BrokenPreconditionsStop) {
    struct Case {
        // The construction is wrapped in a function so that it runs inside the try block below and
        // not while the table is being built.
        std::function<void()> build;
        const char* message;
    } cases[] = {
        {[] { OneMax(0); }, "OneMax takes 1 to 2^24 bits, not 0"},
        {[] { LeadingOnes(16777217); }, "LeadingOnes takes 1 to 2^24 bits, not 16777217"},
        {[] { RoyalRoad::create(0, 4); }, "a royal road needs at least 1 block"},
        {[] { RoyalRoad::hierarchical(6, 4); }, "a hierarchical royal road needs a power of 2 blocks, not 6"},
        {[] { RoyalRoad::hierarchical(0, 4); }, "a hierarchical royal road needs a power of 2 blocks, not 0"},
        {[] { RoyalRoad::create(4, 0); }, "a royal road's blocks have at least 1 bit"},
        {[] { RoyalRoad::create(4097, 4096); }, "RoyalRoad takes 1 to 2^24 bits, not 16781312"},
        {[] { RoyalRoad::create(1ull << 32, 1ull << 32); }, "RoyalRoad takes 1 to 2^24 bits, not 18446744073709551615"},
        {[] { OneMax(8).evaluate(Binary::zeros(7)); }, "OneMax takes genomes of 8 bits: the genome has 7, the problem 8"},
        {[] { RoyalRoad::create(2, 2).evaluate(Binary::zeros(5)); },
         "RoyalRoadR1 takes genomes of 4 bits: the genome has 5, the problem 4"},
    };
    for (const Case& c : cases) {
        try {
            c.build();
            // Reached only when nothing was thrown. The failure is not fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << "no stop: " << c.message;
        } catch (const InternalFailure& failure) {
            EXPECT_EQ(std::string(failure.what()), c.message);
        }
    }
}

}  // namespace
}  // namespace quorlane::problems::binary
