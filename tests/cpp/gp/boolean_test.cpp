// The Boolean benchmarks: truth-table words against hand-written ones, refusals, masking of
// bits beyond the last case, and a perfect multiplexer tree and its negation.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gp/boolean.hpp"

namespace quorlane::gp::boolean_test {
namespace {

// Bit c of a target word is the wanted answer for case c, and bit i of c is the value of input i.
// For one address bit the inputs are a0, d0, d1: case 2 (binary 010) has a0 = 0 and d0 = 1, so its
// bit is set, and with cases 5, 6 and 7 that gives 0xE4.
TEST(BooleanProblem, TruthTables) {
    struct Case {
        bool multiplexer;
        std::uint64_t size;
        std::vector<std::uint64_t> targets;
        std::uint64_t inputs;
    };
    const Case cases[] = {
        {true, 1, {0xE4}, 3},
        {true, 2, {0xFEDCBA9876543210}, 6},
        {false, 2, {0x9}, 2},
        {false, 3, {0x69}, 3},
        {false, 6, {0x9669699669969669}, 6},
        {false, 7, {0x9669699669969669, 0x6996966996696996}, 7},
    };
    for (const auto& c : cases) {
        const auto p = c.multiplexer ? BooleanProblem::multiplexer(c.size) : BooleanProblem::even_parity(c.size);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->targets(), c.targets) << c.multiplexer << " " << c.size;
        EXPECT_EQ(p->inputs(), c.inputs);
        EXPECT_EQ(p->cases(), std::uint64_t{1} << c.inputs);
    }
    const auto mux = *BooleanProblem::multiplexer(1);
    EXPECT_EQ(mux.input_words(), (std::vector<std::uint64_t>{0xAA, 0xCC, 0xF0}));
    EXPECT_EQ(mux.address_bits(), 1u);
    EXPECT_FALSE(BooleanProblem::even_parity(3)->address_bits());
    // Three address bits select among eight data inputs: 11 inputs, 2048 cases, 32 words of 64.
    const auto big = *BooleanProblem::multiplexer(3);
    EXPECT_EQ(big.inputs(), 11u);
    EXPECT_EQ(big.targets().size(), 32u);
    // Primitives are numbered functions first, then inputs. The multiplexer has four functions, so
    // index 4 is its first address input.
    EXPECT_EQ(big.primitives().tables().name(4), "a0");
    EXPECT_EQ(BooleanProblem::even_parity(2)->primitives().tables().name(2), "nand");
}

// The factories run while the table is built, and each row keeps the result. The upper limits
// agree: four address bits select among 16 data inputs, which makes 20 inputs, the most that
// parity accepts too.
TEST(BooleanProblem, SizesOutOfRangeAreRefused) {
    struct Case {
        Result<BooleanProblem> made;
        const char* setting;
        const char* reason;
    };
    const Case cases[] = {
        {BooleanProblem::multiplexer(0), "address_bits", "must be 1 to 4, got 0"},
        {BooleanProblem::multiplexer(5), "address_bits", "must be 1 to 4, got 5"},
        {BooleanProblem::even_parity(1), "inputs", "the problem must have 2 to 20 inputs (2^20 cases), got 1"},
        {BooleanProblem::even_parity(21), "inputs", "the problem must have 2 to 20 inputs (2^20 cases), got 21"},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.made) << c.reason;
        EXPECT_EQ(c.made.error().setting(), c.setting);
        EXPECT_EQ(c.made.error().text(), c.reason);
    }
}

// Two inputs fill only 4 of a word's 64 bits. Negation sets the other 60, so they must be masked
// off before outputs are compared or errors counted. Here d0 is 0xA and the target 0x9; they
// differ in 0x3, hence 2 errors.
TEST(BooleanProblem, BitsBeyondTheLastCaseNeverCount) {
    const auto p = *BooleanProblem::even_parity(2);  // and or nand nor d0 d1
    const Tree d0{{Node::primitive(4)}};
    EXPECT_EQ(p.outputs(d0), (std::vector<std::uint64_t>{0xA}));
    EXPECT_EQ(p.errors(d0), 2u);
    const auto not_d0 = *p.primitives().parse("nand(d0, d0)");
    EXPECT_EQ(p.outputs(not_d0), (std::vector<std::uint64_t>{0x5}));
    EXPECT_EQ(p.errors(not_d0), 2u);
    const auto m = *BooleanProblem::multiplexer(1);
    const auto not_a0 = *m.primitives().parse("not(a0)");
    EXPECT_EQ(m.outputs(not_a0), (std::vector<std::uint64_t>{0x55}));
}

// A tree and its negation must split the cases between them: 0 errors for one means all 64 for the
// other. The address reads as a binary number with the highest-numbered address input on top, so
// a1 = 1, a0 = 0 picks d2.
TEST(BooleanProblem, PerfectMultiplexerAndItsNegation) {
    const auto p = *BooleanProblem::multiplexer(2);
    const auto perfect = *p.primitives().parse("if(a1, if(a0, d3, d2), if(a0, d1, d0))");
    EXPECT_EQ(p.errors(perfect), 0u);
    const auto negated = *p.primitives().parse("not(if(a1, if(a0, d3, d2), if(a0, d1, d0)))");
    EXPECT_EQ(p.errors(negated), 64u);
    const auto big = *BooleanProblem::multiplexer(3);
    const auto eleven = *big.primitives().parse(
        "if(a2, if(a1, if(a0, d7, d6), if(a0, d5, d4)), if(a1, if(a0, d3, d2), if(a0, d1, d0)))");
    EXPECT_EQ(big.errors(eleven), 0u);
    const auto parity = *BooleanProblem::even_parity(3);
    const auto odd = *parity.primitives().parse("and(or(d0, d1), nand(d0, d1))");  // xor of d0, d1
    // d0 xor d1 is the odd parity of two inputs: wrong exactly where d2 is 0, half the cases.
    EXPECT_EQ(parity.errors(odd), 4u);
}

}  // namespace
}  // namespace quorlane::gp
