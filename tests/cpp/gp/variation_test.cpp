// Crossovers and mutations of trees: the choice of crossing points, the common region of
// one-point crossover, giving up when nothing fits, and each mutation's edge cases.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "gp/crossover.hpp"
#include "gp/mutation.hpp"
#include "gp/representation.hpp"
#include "gp/sets.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::gp::variation_test {
namespace {

using testing::arithmetic;  // add 0, sub 1, mul 2, neg 3, x 4, y 5
using testing::Set;
using testing::ts;
using testing::user;

Tree parse(const Set& set, const char* text) { return *set.parse(text); }
std::string show(const Set& set, const Tree& t) { return display(set, t.nodes); }

// real: r(bool), x; bool: t, and(bool, bool); root real.
Set typed() {
    return *Set::user({"real", "bool"},
                      {{"r", user(0), ts({1}), Type{0}},
                       {"x", user(1), {}, Type{0}},
                       {"t", user(2), {}, Type{1}},
                       {"and", user(3), ts({1, 1}), Type{1}}},
                      {}, Type{0});
}

TEST(SubtreeCrossover, InternalRateChoosesLeavesOrFunctions) {
    const Set set = arithmetic();
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        auto rng = StreamRng::seed_from_u64(seed);
        Tree a = parse(set, "add(x, y)");
        Tree b = parse(set, "mul(y, neg(x))");
        SubtreeCrossover::crossover(0.0, set, 10, 100, a, b, rng);
        // Leaves only: the roots stay, a loses one leaf to b.
        EXPECT_EQ(a.nodes[0], Node::primitive(0));
        EXPECT_EQ(b.nodes[0], Node::primitive(2));
        EXPECT_EQ(a.size() + b.size(), 7u);

        Tree c = parse(set, "add(x, y)");
        Tree d = parse(set, "mul(y, neg(x))");
        SubtreeCrossover::crossover(1.0, set, 10, 100, c, d, rng);
        // a's only function is its root; b gives a function (mul or neg).
        const bool whole = c == parse(set, "mul(y, neg(x))") && d == parse(set, "add(x, y)");
        const bool inner = c == parse(set, "neg(x)") && d == parse(set, "mul(y, add(x, y))");
        EXPECT_TRUE(whole || inner) << show(set, c) << " / " << show(set, d);
    }
}

TEST(Crossovers, SingleLeavesAreExchanged) {
    const Set set = arithmetic();
    auto rng = StreamRng::seed_from_u64(1);
    Tree a = parse(set, "x");
    Tree b = parse(set, "y");
    SubtreeCrossover::crossover(0.5, set, 3, 10, a, b, rng);
    EXPECT_EQ(a, parse(set, "y"));
    EXPECT_EQ(b, parse(set, "x"));
    OnePointCrossover::crossover(set, 10, a, b, rng);
    EXPECT_EQ(a, parse(set, "x"));
    EXPECT_EQ(b, parse(set, "y"));
    // An empty tree leaves both unchanged and draws nothing.
    Tree empty;
    const auto before = rng;
    SubtreeCrossover::crossover(0.3, set, 3, 10, empty, a, rng);
    OnePointCrossover::crossover(set, 10, a, empty, rng);
    EXPECT_EQ(a, parse(set, "x"));
    EXPECT_TRUE(empty.nodes.empty());
    auto copy = before;
    EXPECT_EQ(rng.next_u64(), copy.next_u64());
}

TEST(SubtreeCrossover, GivesUpAfterTenAttempts) {
    const Set set = typed();
    Tree a = parse(set, "r(t)");
    Tree b = parse(set, "x");
    auto rng = StreamRng::seed_from_u64(9);
    auto expected = rng;
    // Leaves only, and a's one leaf is a bool that b cannot take: ten failed attempts of one
    // index draw each, then both trees unchanged.
    SubtreeCrossover::crossover(0.0, set, 5, 10, a, b, rng);
    EXPECT_EQ(a, parse(set, "r(t)"));
    EXPECT_EQ(b, parse(set, "x"));
    for (int i = 0; i < 10; ++i) expected.next_u64();
    EXPECT_EQ(rng.next_u64(), expected.next_u64());
    // With room only for trees of two nodes b's root cannot take a's, nor a's root b's.
    Tree c = parse(set, "r(and(t, t))");
    Tree d = parse(set, "x");
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        auto r = StreamRng::seed_from_u64(seed);
        SubtreeCrossover::crossover(1.0, set, 5, 2, c, d, r);
        EXPECT_EQ(c, parse(set, "r(and(t, t))"));
        EXPECT_EQ(d, parse(set, "x"));
    }
}

TEST(OnePointCrossover, CommonRegion) {
    const Set set = *Set::user({"real"},
                               {{"add", user(0), ts({0, 0}), Type{0}},
                                {"neg", user(1), ts({0}), Type{0}},
                                {"x", user(2), {}, Type{0}},
                                {"y", user(3), {}, Type{0}}},
                               {{Type{0}, testing::uniform(0, 5)}}, Type{0});
    // Roots of different arity: only the whole trees can be exchanged.
    for (std::uint64_t seed = 0; seed < 10; ++seed) {
        auto rng = StreamRng::seed_from_u64(seed);
        Tree a = parse(set, "add(x, y)");
        Tree b = parse(set, "neg(x)");
        OnePointCrossover::crossover(set, 10, a, b, rng);
        EXPECT_EQ(a, parse(set, "neg(x)"));
        EXPECT_EQ(b, parse(set, "add(x, y)"));
    }
    // A constant and a terminal at the same place pair up as leaves: three pairs.
    std::set<std::string> seen;
    for (std::uint64_t seed = 0; seed < 60; ++seed) {
        auto rng = StreamRng::seed_from_u64(seed);
        Tree a = parse(set, "add(x, 1.0)");
        Tree b = parse(set, "add(2.0, y)");
        OnePointCrossover::crossover(set, 10, a, b, rng);
        seen.insert(show(set, a) + " / " + show(set, b));
    }
    EXPECT_EQ(seen, (std::set<std::string>{"add(2.0, y) / add(x, 1.0)", "add(2.0, 1.0) / add(x, y)",
                                           "add(x, y) / add(2.0, 1.0)"}));
    // A size limit that no pair meets: nothing happens.
    Tree a = parse(set, "add(x, y)");
    Tree b = parse(set, "neg(neg(x))");
    auto rng = StreamRng::seed_from_u64(2);
    OnePointCrossover::crossover(set, 2, a, b, rng);
    EXPECT_EQ(a, parse(set, "add(x, y)"));
}

Limits limits(const Set& set, std::uint64_t depth = 6, std::uint64_t size = 50) { return Limits{set, depth, size}; }

TEST(Mutations, OneNodeTree) {
    const Set set = arithmetic(testing::uniform(-1, 1));
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        auto rng = StreamRng::seed_from_u64(seed);
        Tree t = parse(set, "x");
        EXPECT_FALSE(GpMutation::mutate(HoistMutation{}, t, limits(set), rng));
        EXPECT_FALSE(GpMutation::mutate(ShrinkMutation{}, t, limits(set), rng));
        EXPECT_EQ(t, parse(set, "x"));
        EXPECT_TRUE(GpMutation::mutate(PointMutation{}, t, limits(set), rng));
        EXPECT_NE(t, parse(set, "x"));  // y or a constant
        Tree s = parse(set, "x");
        EXPECT_TRUE(GpMutation::mutate(SubtreeMutation{2}, s, limits(set, 3, 5), rng));
        EXPECT_TRUE(representation::validate(set, 3, 5, s)) << show(set, s);
    }
}

TEST(Mutations, PointKeepsSignatures) {
    const Set set = arithmetic(testing::uniform(-1, 1));
    bool became_constant = false;
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        auto rng = StreamRng::seed_from_u64(seed);
        const Tree before = parse(set, "add(neg(x), mul(y, 0.5))");
        Tree t = before;
        const auto all = PointMutation{op::MutationAmount::rate(op::RateSampler::create(1.0))};
        EXPECT_TRUE(GpMutation::mutate(all, t, limits(set), rng));
        ASSERT_EQ(t.size(), before.size());
        for (std::size_t i = 0; i < t.size(); ++i) {
            const auto* p = std::get_if<PrimitiveNode>(&before.nodes[i]);
            if (p && set.tables().arity(p->index) > 0) {
                const auto* q = std::get_if<PrimitiveNode>(&t.nodes[i]);
                ASSERT_TRUE(q);
                EXPECT_EQ(set.tables().signature_of(q->index), set.tables().signature_of(p->index));
                // neg has no partner and stays; add, sub and mul always change.
                const auto group = set.tables().signature_groups()[set.tables().signature_of(p->index)].size();
                EXPECT_EQ(q->index != p->index, group > 1);
            }
        }
        became_constant |= std::holds_alternative<ConstantNode>(t.nodes[2]);
    }
    EXPECT_TRUE(became_constant);
    // A rate that chooses nothing still reports a mutation.
    auto rng = StreamRng::seed_from_u64(0);
    Tree t = parse(set, "add(x, y)");
    const auto none = PointMutation{op::MutationAmount::rate(op::RateSampler::create(0.0))};
    EXPECT_TRUE(GpMutation::mutate(none, t, limits(set), rng));
    EXPECT_EQ(t, parse(set, "add(x, y)"));
}

TEST(Mutations, SubtreeWithoutRoom) {
    const Set set = typed();
    // Depth 0 leaves r no room for a tree of real (two nodes at least); size 0 none for t.
    auto rng = StreamRng::seed_from_u64(4);
    auto expected = rng;
    Tree t = parse(set, "r(t)");
    EXPECT_FALSE(GpMutation::mutate(SubtreeMutation{3}, t, Limits{set, 0, 0}, rng));
    EXPECT_EQ(t, parse(set, "r(t)"));
    expected.below(2);
    EXPECT_EQ(rng.next_u64(), expected.next_u64());
    // At the depth limit only a leaf fits.
    const Set arith = arithmetic();
    for (std::uint64_t seed = 0; seed < 30; ++seed) {
        auto r = StreamRng::seed_from_u64(seed);
        Tree deep = parse(arith, "neg(neg(x))");
        EXPECT_TRUE(GpMutation::mutate(SubtreeMutation{4}, deep, Limits{arith, 2, 3}, r));
        EXPECT_TRUE(representation::validate(arith, 2, 3, deep)) << show(arith, deep);
    }
}

TEST(Mutations, Constants) {
    const Set bits = arithmetic(testing::integers(0, 1));
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        auto rng = StreamRng::seed_from_u64(seed);
        Tree t = parse(bits, "add(x, 0.0)");
        EXPECT_TRUE(GpMutation::mutate(ConstantMutation{0.1 * static_cast<double>(seed)}, t, limits(bits), rng));
        EXPECT_EQ(t, parse(bits, "add(x, 1.0)"));
    }
    const Set choice = arithmetic(*Constants::choice({0.5, 2.0}));
    auto rng = StreamRng::seed_from_u64(1);
    Tree t = parse(choice, "add(0.5, 2.0)");
    EXPECT_FALSE(GpMutation::mutate(ConstantMutation{1.0}, t, limits(choice), rng));
    EXPECT_EQ(t, parse(choice, "add(0.5, 2.0)"));
    const Set normal = arithmetic(*Constants::normal(0, 1));
    Tree n = parse(normal, "mul(x, 0.25)");
    EXPECT_TRUE(GpMutation::mutate(ConstantMutation{1.0}, n, limits(normal), rng));
    EXPECT_NE(std::get<ConstantNode>(n.nodes[2]).value, 0.25);
    // Reflection folds a value back into its range.
    EXPECT_EQ(mutation::reflect(1.25, 0, 1), 0.75);
    EXPECT_EQ(mutation::reflect(-0.25, 0, 1), 0.25);
    EXPECT_EQ(mutation::reflect(2.5, 0, 1), 0.5);
    EXPECT_EQ(mutation::reflect(-3.5, -1, 1), 0.5);
    EXPECT_FALSE(mutation::reflect(std::numeric_limits<double>::infinity(), 0, 1));
}

TEST(Mutations, WeightedListMovesOnAndStops) {
    const Set set = arithmetic();
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        auto rng = StreamRng::seed_from_u64(seed);
        Tree t = parse(set, "x");
        const TreeMutate list = Mutations{{HoistMutation{}, PointMutation{}}, {5.0, 1.0}};
        EXPECT_TRUE(TreeMutate::mutate(list, t, limits(set), rng));
        EXPECT_EQ(t, parse(set, "y"));
    }
    auto rng = StreamRng::seed_from_u64(0);
    Tree t = parse(set, "add(x, y)");
    const TreeMutate zeros = Mutations{{HoistMutation{}, PointMutation{}}, {0.0, 0.0}};
    EXPECT_FALSE(TreeMutate::mutate(zeros, t, limits(set), rng));
    EXPECT_EQ(t, parse(set, "add(x, y)"));
    Tree leaf = parse(set, "x");
    const TreeMutate stuck = Mutations{{HoistMutation{}, ShrinkMutation{}}, {1.0, 2.0}};
    EXPECT_FALSE(TreeMutate::mutate(stuck, leaf, limits(set), rng));
}

// A mix is refused for its size, a weight or its total, with the first reason found;
// -0.0 counts as a weight of 0, and an empty mix shows its total as -0.
TEST(MutationMix, Refusals) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    struct Row {
        std::vector<double> weights;
        const char* reason;  // empty: accepted
    } rows[] = {
        {{-0.0, 1.0}, ""},
        {{0.0, 0.0}, "the weights must add up to a positive, finite total, got 0"},
        {{}, "the weights must add up to a positive, finite total, got -0"},
        {{1.0, -1e-300}, "weights must be finite and at least 0, got -0.000"},
        {{nan, -1.0}, "weights must be finite and at least 0, got NaN"},
        {{1.0, inf}, "weights must be finite and at least 0, got inf"},
        {{1.5e308, 1.5e308}, "the weights must add up to a positive, finite total, got inf"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.reason);
        std::vector<GpMutation> members(row.weights.size(), GpMutation(HoistMutation{}));
        auto mix = TreeMutate::mix(members, row.weights);
        if (*row.reason == '\0') {
            ASSERT_TRUE(mix);
            EXPECT_EQ(std::get<Mutations>(*mix).weights.size(), row.weights.size());
            continue;
        }
        ASSERT_FALSE(mix);
        EXPECT_EQ(mix.error().setting(), "mutations");
        EXPECT_TRUE(mix.error().text().starts_with(row.reason)) << mix.error().text();
    }
}

}  // namespace
}  // namespace quorlane::gp
