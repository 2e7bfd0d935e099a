// Evaluation over columns and words: random trees of every math operation against a
// recursive evaluator that works one point at a time, the column pool's order and reuse,
// the refusals of malformed trees, and Boolean trees against a per-case evaluator.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "gp/boolean.hpp"
#include "gp/evaluate.hpp"
#include "gp/regression.hpp"
#include "internal_failure.hpp"
#include "math/portable.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::gp::evaluate_test {
namespace {

using evaluate::ColumnScratch;

// The set below casts 0 to 18 to operation codes, so these codes must stay contiguous, with
// Variable outside them. A new operation needs a higher count here and a branch in at_point.
constexpr std::size_t all_functions = 19;  // every math operation but Variable

PrimitiveSet<Math> every_math_set() {
    std::vector<Math> fs;
    for (std::size_t c = 0; c < all_functions; ++c) fs.push_back(Math::of(static_cast<MathCode>(c)));
    const std::vector<std::string> vars{"x", "y", "z"};
    // The constants include both zeros, to reach the special cases of division and logarithm, and
    // -4.0, which makes a plain square root or logarithm give NaN.
    return *math_set(fs, vars, *Constants::choice({0.0, -0.0, 1.0, -4.0, 0.5, 3.25}));
}

// Works on the sign bit alone, so zeros, infinities and NaN are handled too: 0.0 becomes -0.0,
// where 0.0 - a would give 0.0.
double sign_flip(double a) { return std::bit_cast<double>(std::bit_cast<std::uint64_t>(a) ^ 0x8000000000000000u); }
double magnitude(double a) { return std::bit_cast<double>(std::bit_cast<std::uint64_t>(a) & 0x7fffffffffffffffu); }

// One point at a time, by recursion over the prefix list: an independent reading of the
// operations' meaning.
double at_point(const PrimitiveSet<Math>& set, const std::vector<Node>& nodes, std::size_t& pos,
                const std::vector<double>& point) {
    // pos is shared by the whole recursion. Each call consumes exactly its own subtree and leaves
    // pos on the node after it, which is where the next argument starts.
    const Node& node = nodes[pos++];
    if (const auto* c = std::get_if<ConstantNode>(&node)) return c->value;
    const Math op = set.operation(std::get<PrimitiveNode>(node).index);
    // A variable has no arguments, so it must return before the recursion below reads a node that
    // belongs to its parent.
    if (op.code == MathCode::Variable) return point[op.variable];
    const double a = at_point(set, nodes, pos, point);
    double b = 0;
    // The second argument is read in a statement of its own, after the first. As operands of one
    // expression, the two calls could run in either order and swap the subtrees.
    if (arity(op.code) == 2) b = at_point(set, nodes, pos, point);
    switch (op.code) {
    case MathCode::Add: return a + b;
    case MathCode::Sub: return a - b;
    case MathCode::Mul: return a * b;
    case MathCode::Div: return a / b;
    case MathCode::Aq: {
        // The square is rounded before 1.0 is added. A fused multiply-add would round once and
        // could change the last bit, which the bitwise comparison would report.
        const double bb = b * b;
        return a / std::sqrt(bb + 1.0);
    }
    case MathCode::Neg: return sign_flip(a);
    case MathCode::Inv: return 1.0 / a;
    case MathCode::Square: return a * a;
    case MathCode::Cube: {
        // Multiplying from the left fixes the two roundings; another way of cubing could end in a
        // different last bit.
        const double aa = a * a;
        return aa * a;
    }
    // These come from the project's own math functions, because a standard library may round the
    // last bit differently. The test therefore checks how they are applied, not how accurate they
    // are.
    case MathCode::Sin: return math::sin(a);
    case MathCode::Cos: return math::cos(a);
    case MathCode::Exp: return math::exp(a);
    case MathCode::Log: return math::log(a);
    case MathCode::Sqrt: return std::sqrt(a);
    case MathCode::Tanh: return math::tanh(a);
    case MathCode::Abs: return magnitude(a);
    case MathCode::ProtectedDiv:
        // The comparison catches -0.0 as well, so both zeros as divisor give 1.0, even for 0 / 0.
        if (b == 0.0) return 1.0;
        return a / b;
    case MathCode::ProtectedLog:
        if (a == 0.0) return 0.0;
        return math::log(magnitude(a));
    case MathCode::ProtectedSqrt: return std::sqrt(magnitude(a));
    case MathCode::Variable: break;
    }
    ADD_FAILURE() << "unknown operation";
    return 0;
}

// Any NaN matches any other, since its sign and payload carry no meaning here. All other results
// must agree to the bit, so 0.0 against -0.0 is a mismatch.
bool same(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Three columns, one for each variable of every_math_set. The targets are zeros because the
// evaluation test never compares against them.
Sample random_sample(StreamRng& rng, std::size_t points) {
    std::vector<std::vector<double>> x(3, std::vector<double>(points));
    std::vector<double> y(points, 0.0);
    for (auto& column : x)
        for (double& v : column) {
            // Some exact zeros and negatives, so the protected operations take both branches.
            const std::uint64_t w = rng.below(8);
            // An eighth of the values are 0.0 on average, an eighth -0.0, and the rest are spread
            // between -4 and 4.
            v = w == 0 ? 0.0 : w == 1 ? -0.0 : (rng.next_f64() - 0.5) * 8.0;
        }
    return *Sample::create(std::move(x), std::move(y));
}

// The column evaluator handles all points of a sample together; here each point is recomputed
// alone and must agree. The sizes run from a single point to 1000, with an odd small one between.
TEST(EvaluateColumns, RandomTreesEqualPointByPointRecursion) {
    const auto set = every_math_set();
    auto rng = StreamRng::seed_from_u64(48);
    for (const std::size_t points : {1u, 7u, 64u, 1000u}) {
        const Sample sample = random_sample(rng, points);
        for (int t = 0; t < 60; ++t) {
            std::vector<Node> nodes;
            set.random_tree(Type{0}, 2 + rng.below(5), 200, rng.below(2) == 0, false, rng, nodes);
            // The returned column is a view into the leased scratch, so the lease has to live
            // until the last comparison. Ending it with each tree lets the next one borrow again
            // on this thread.
            evaluate::ScratchLease lease(points);
            const auto column = evaluate::evaluate_columns(nodes, set, lease.scratch(), sample);
            ASSERT_EQ(column.size(), points);
            for (std::size_t i = 0; i < points; ++i) {
                const std::vector<double> point{sample.x()[0][i], sample.x()[1][i], sample.x()[2][i]};
                // Each point walks the tree again from its root, so the position must restart at
                // 0.
                std::size_t pos = 0;
                const double expected = at_point(set, nodes, pos, point);
                ASSERT_TRUE(same(column[i], expected))
                    << display(set, nodes) << " at point " << i << ": " << column[i] << " vs " << expected;
            }
        }
    }
}

// add(mul(x, x), 0.5)
std::vector<Node> worked_example() {
    return {Node::primitive(0), Node::primitive(1), Node::primitive(2), Node::primitive(2),
            Node::constant(Type{0}, 0.5)};
}

PrimitiveSet<Math> add_mul_x() {
    const std::vector<Math> fs{Math::of(MathCode::Add), Math::of(MathCode::Mul)};
    const std::vector<std::string> vars{"x"};
    return *math_set(fs, vars, *Constants::uniform(0, 1));
}

// Four columns suffice: one each for 0.5 and the two x, and one for the product, which is not
// written over its own arguments. The sum then goes into a column the product has released, number
// 2. For x = -3 the result is 9 + 0.5 = 9.5.
TEST(EvaluateColumns, PoolOrderAndReuse) {
    const auto set = add_mul_x();
    const Sample sample = *Sample::create({{1.0, 2.0, -3.0}}, {0, 0, 0});
    ColumnScratch scratch;
    // Without a lease, the number of points has to be set by hand before the first evaluation.
    scratch.points = 3;
    const auto nodes = worked_example();
    // The second round must hand out the same column numbers and end with the same free list, so a
    // call may not depend on the order the last one left, nor add columns.
    for (int round = 0; round < 2; ++round) {
        const auto result = evaluate::evaluate_columns(nodes, set, scratch, sample);
        EXPECT_EQ(result.data(), scratch.columns[2].data()) << "round " << round;
        EXPECT_EQ(scratch.columns.size(), 4u);
        EXPECT_EQ(std::vector<double>(result.begin(), result.end()), (std::vector<double>{1.5, 4.5, 9.5}));
        EXPECT_EQ(scratch.free, (std::vector<std::uint32_t>{1, 0, 3}));
    }
    // A tree of one constant, and one of a variable.
    const std::vector<Node> constant{Node::constant(Type{0}, 0.25)};
    const auto c = evaluate::evaluate_columns(constant, set, scratch, sample);
    EXPECT_EQ(std::vector<double>(c.begin(), c.end()), (std::vector<double>{0.25, 0.25, 0.25}));
    const std::vector<Node> variable{Node::primitive(2)};
    const auto v = evaluate::evaluate_columns(variable, set, scratch, sample);
    EXPECT_EQ(std::vector<double>(v.begin(), v.end()), sample.x()[0]);
    // Smaller trees fit into the columns already there; the pool neither grows nor shrinks.
    EXPECT_EQ(scratch.columns.size(), 4u);
}

// The scratch belongs to the thread and outlives each lease. The blocks end one lease before the
// next begins, as only one may be held at a time.
TEST(EvaluateColumns, BorrowResetsThePoolOnAnotherPointCount) {
    const auto set = add_mul_x();
    const Sample three = *Sample::create({{1.0, 2.0, 3.0}}, {0, 0, 0});
    const Sample two = *Sample::create({{1.0, 2.0}}, {0, 0});
    const auto nodes = worked_example();
    {
        evaluate::ScratchLease lease(3);
        evaluate::evaluate_columns(nodes, set, lease.scratch(), three);
        EXPECT_EQ(lease.scratch().columns.size(), 4u);
    }
    {
        evaluate::ScratchLease lease(3);  // same count: the pool stays
        EXPECT_EQ(lease.scratch().columns.size(), 4u);
    }
    {
        evaluate::ScratchLease lease(2);
        // Columns of three values do not fit a sample of two points, so the old ones are dropped
        // instead of reused.
        EXPECT_TRUE(lease.scratch().columns.empty());
        EXPECT_EQ(lease.scratch().points, 2u);
        const auto out = evaluate::evaluate_columns(nodes, set, lease.scratch(), two);
        EXPECT_EQ(std::vector<double>(out.begin(), out.end()), (std::vector<double>{1.5, 4.5}));
        // A second borrow on the same thread while one is held is refused.
        EXPECT_THROW(evaluate::ScratchLease again(2), InternalFailure);
    }
    evaluate::ScratchLease after(2);  // released again
}

TEST(EvaluateColumns, MalformedTreesAreRefused) {
    const auto set = add_mul_x();
    const Sample sample = *Sample::create({{1.0}}, {0});
    const std::vector<std::vector<Node>> cases{
        {},                                                     // no nodes: nothing on the stack
        {Node::primitive(2), Node::primitive(2)},               // two complete trees
        {Node::primitive(0), Node::primitive(2)},               // add short of an argument
        {Node::constant(Type{0}, 1), Node::constant(Type{0}, 2)},
    };
    for (const auto& nodes : cases) {
        // A fresh scratch for each tree, so that whatever a refused evaluation leaves behind
        // cannot affect the next case.
        ColumnScratch scratch;
        scratch.points = 1;
        try {
            evaluate::evaluate_columns(nodes, set, scratch, sample);
            ADD_FAILURE() << "accepted " << display(set, nodes);
        } catch (const InternalFailure& e) {
            // The text is checked as well as the type, so an internal failure from some other
            // cause does not pass for the expected refusal.
            EXPECT_NE(std::string(e.what()).find("a tree of this primitive set"), std::string::npos) << e.what();
        }
    }
}

// Boolean trees: each case on its own, by recursion.
bool at_case(const PrimitiveSet<Logic>& set, const std::vector<Node>& nodes, std::size_t& pos, std::uint64_t c) {
    const Logic op = set.operation(std::get<PrimitiveNode>(nodes[pos++]).index);
    // Input i of case c is bit i of c: case 5 (binary 101) has inputs 0 and 2 set.
    if (op.code == LogicCode::Input) return ((c >> op.input) & 1) != 0;
    std::vector<bool> a;
    // All arguments are evaluated before the operation looks at them. Skipping one, such as the
    // branch an if does not take, would leave pos inside that subtree and misread the rest of the
    // tree.
    for (std::size_t i = 0; i < arity(op.code); ++i) a.push_back(at_case(set, nodes, pos, c));
    switch (op.code) {
    case LogicCode::And: return a[0] && a[1];
    case LogicCode::Or: return a[0] || a[1];
    case LogicCode::Nand: return !(a[0] && a[1]);
    case LogicCode::Nor: return !(a[0] || a[1]);
    case LogicCode::Not: return !a[0];
    case LogicCode::If: return a[0] ? a[1] : a[2];
    case LogicCode::Input: break;
    }
    return false;
}

// The problems cover three word layouts: 2048 cases in 32 words, 128 cases in 2 words, and 8 cases
// in part of one word.
TEST(EvaluateWord, RandomTreesEqualCaseByCaseRecursion) {
    auto rng = StreamRng::seed_from_u64(7);
    for (const auto& problem : {*BooleanProblem::multiplexer(3), *BooleanProblem::even_parity(7),
                                *BooleanProblem::multiplexer(1)}) {
        const auto& set = problem.primitives();
        for (int t = 0; t < 40; ++t) {
            Tree tree;
            set.random_tree(Type{0}, 1 + rng.below(6), 300, rng.below(2) == 0, false, rng, tree.nodes);
            const auto words = problem.outputs(tree);
            std::uint64_t wrong = 0;
            for (std::uint64_t c = 0; c < problem.cases(); ++c) {
                std::size_t pos = 0;
                const bool expected = at_case(set, tree.nodes, pos, c);
                // Case c sits in word c / 64 at bit c % 64, so case 70 is bit 6 of word 1.
                ASSERT_EQ(((words[c / 64] >> (c % 64)) & 1) != 0, expected) << display(set, tree.nodes) << " case " << c;
                wrong += expected != (((problem.targets()[c / 64] >> (c % 64)) & 1) != 0);
            }
            EXPECT_EQ(problem.errors(tree), wrong);
        }
    }
}

// The order of the children shows in the result. This tree gives 0x88 | 0x50 = 0xD8; with the two
// branches swapped it would give 0xE4, the multiplexer's own target.
TEST(EvaluateWord, IfTakesItsFirstChildAsCondition) {
    const auto problem = *BooleanProblem::multiplexer(1);  // and or not if a0 d0 d1
    const std::vector<Node> nodes{Node::primitive(3), Node::primitive(4), Node::primitive(5), Node::primitive(6)};
    std::vector<std::uint64_t> stack;
    const std::vector<std::uint64_t> inputs{0xAA, 0xCC, 0xF0};
    // if(a0, d0, d1): d0 where a0 is set, else d1.
    EXPECT_EQ(evaluate::evaluate_word(nodes, problem.primitives(), stack, inputs), (0xAAu & 0xCCu) | (~0xAAull & 0xF0u));
    // The stack belongs to the caller and must come back empty, ready for the next word.
    EXPECT_TRUE(stack.empty());
    // Two complete trees leave two values where a single result is expected, so the call is
    // refused.
    const std::vector<Node> two{Node::primitive(4), Node::primitive(5)};
    EXPECT_THROW(evaluate::evaluate_word(two, problem.primitives(), stack, inputs), InternalFailure);
}

}  // namespace
}  // namespace quorlane::gp
