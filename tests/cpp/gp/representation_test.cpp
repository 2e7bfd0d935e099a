// The GP representation: its checks and validation messages, and tree generation:
// properties over many random sets, seeds and methods, and trees for fixed seeds replayed
// by an independent recursive model of the drawing rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "algorithm/genome_ops.hpp"
#include "gp/representation.hpp"
#include "gp/sets.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::gp::representation_test {
namespace {

using representation::Gp;
using representation::Init;
using testing::P;
using testing::Set;
using testing::ts;
using testing::user;
using Method = Init::Method;

// The root "r" has no leaf; its only function takes two of "s", which has a terminal.
Set two_rows() {
    // The smallest tree of "r" is f over two t, 3 nodes at depth 1. The tests that use this set
    // pick their limits around those two numbers, so a change here shifts which limits are
    // accepted. The dereference relies on the lists describing a set that builds.
    return *Set::user({"r", "s"}, {{"f", user(0), ts({1, 1}), Type{0}}, {"t", user(1), {}, Type{1}}}, {}, Type{0});
}

struct CreateCase {
    const char* what;
    Set set;
    Init init;
    std::uint64_t max_depth, max_size;
    const char* setting;  // nullptr: accepted
    const char* reason;
};

TEST(GpCreate, ChecksInOrder) {
    const Set arith = testing::arithmetic();
    // Where an input breaks two rules, the expected setting fixes the order of the checks: "size
    // 0" also has the empty depths 7..=2, yet max_size is named. A range may start below the
    // root's lowest depth, as "depths 0..=0" does for a root that needs depth 1. In "depth 2
    // minimum over size" the tree g(h(u, u)) has 4 nodes and would fit, but at depth 1 there is
    // only big with its 7 nodes, over the 6 allowed, so a range that starts that low is refused.
    const std::vector<CreateCase> cases{
        {"depth above 2^24", arith, {Method::Full, 1, 2}, 16777217, 0, "max_depth",
         "must be at most 16777216 (2^24), got 16777217"},
        {"size above 2^24", arith, {Method::Full, 1, 2}, 5, 16777217, "max_size",
         "must be at most 16777216 (2^24), got 16777217"},
        {"size 0", arith, {Method::Full, 7, 2}, 5, 0, "max_size", "a tree has at least 1 node"},
        {"two rows, depth 0", two_rows(), {Method::Full, 0, 0}, 0, 10, "max_size",
         "no tree of the root type `r` has depth at most 0 and at most 10 nodes"},
        {"two rows, size 2", two_rows(), {Method::Full, 0, 1}, 5, 2, "max_size",
         "no tree of the root type `r` has depth at most 5 and at most 2 nodes"},
        {"two rows, depths 0..=0", two_rows(), {Method::Grow, 0, 0}, 1, 3, nullptr, nullptr},
        {"depths 2..=5 above 4", arith, {Method::RampedHalfAndHalf, 2, 5}, 4, 100, "init",
         "the depths must be a non-empty range up to max_depth, 4, got 2..=5"},
        {"empty depths", arith, {Method::Full, 3, 2}, 4, 100, "init",
         "the depths must be a non-empty range up to max_depth, 4, got 3..=2"},
        // chain r <- g(s), s <- h(u): the root's lowest depth is 2, its smallest tree 3 nodes
        {"a root with a leaf",
         *Set::user({"r", "s"},
                    {{"g", user(0), ts({1, 1, 1}), Type{0}}, {"k", user(1), ts({1}), Type{1}}, {"u", user(2), {}, Type{1}},
                     {"z", user(3), {}, Type{0}}, {"w", user(4), ts({0, 0}), Type{1}}},
                    {}, Type{0}),
         {Method::Full, 0, 3}, 5, 1, nullptr, nullptr},
        {"depth 2 minimum over size", *Set::user({"r", "s", "u"},
                                                 {{"g", user(0), ts({1}), Type{0}},
                                                  {"h", user(1), ts({2, 2}), Type{1}},
                                                  {"u", user(2), {}, Type{2}},
                                                  {"big", user(3), ts({2, 2, 2, 2, 2, 2}), Type{0}}},
                                                 {}, Type{0}),
         {Method::Full, 0, 3}, 3, 6, "init", "no tree of depth at most 1 fits in max_size, 6"},
        {"the most", arith, {Method::Full, 0, 16777216}, 16777216, 16777216, nullptr, nullptr},
    };
    for (const auto& k : cases) {
        const auto gp = Gp<trees::Op>::create(k.set, k.init, k.max_depth, k.max_size);
        if (k.setting == nullptr) {
            // The streamed part is evaluated only when the expectation fails, so error() isn't
            // called on an accepted result.
            EXPECT_TRUE(gp.has_value()) << k.what << ": " << gp.error().message();
            continue;
        }
        // An assertion rather than an expectation: it leaves the test before the lines below read
        // an error that an accepted set doesn't hold.
        ASSERT_FALSE(gp.has_value()) << k.what;
        EXPECT_EQ(gp.error().kind(), Error::Kind::InvalidSetting) << k.what;
        EXPECT_EQ(gp.error().setting(), k.setting) << k.what;
        EXPECT_EQ(gp.error().text(), k.reason) << k.what;
    }
}

TEST(GpValidate, Messages) {
    const Set set = *Set::user({"real", "bool"},
                               {{"add", user(0), ts({0, 0}), Type{0}},
                                {"x", user(1), {}, Type{0}},
                                {"p", user(2), ts({0}), Type{1}},
                                {"if", user(3), ts({1, 0, 0}), Type{0}}},
                               {{Type{0}, testing::integers(0, 3)}}, Type{0});
    // The limits are kept tight, depth 2 and 6 nodes, so that short node lists can break the size,
    // the depth and the argument count at once and show which fault is reported.
    const auto gp = *Gp<trees::Op>::create(set, {Method::Full, 1, 2}, 2, 6);
    const auto P = [](std::uint32_t i) { return Node::primitive(i); };
    // The type is a parameter so that a constant can carry a type without constants (1) or one the
    // set doesn't have (7); both get the same message as a wrong value.
    const auto C = [](std::uint16_t t, double v) { return Node::constant(Type{t}, v); };
    struct Case {
        std::vector<Node> nodes;
        const char* fault;
    };
    // Size comes before structure: the first 7-node list is a complete add(x, add(x, x)) with two
    // nodes left over, and still only its size is reported. Missing arguments come before depth:
    // add(add(add(x, x), x), _) already reaches depth 3, above 2, but the open slot is named. The
    // missing count is the number of open slots: one at the start, and each node closes one and
    // opens as many as it has arguments, so add, add, x goes 1, 2, 3, 2.
    const std::vector<Case> cases{
        {{}, "a tree has at least 1 node"},
        {{P(0), P(1), P(0), P(1), P(1), P(1), P(1)}, "7 nodes, above max_size, 6"},
        {{P(0), P(1), P(1), P(1)}, "nodes after the end of the tree, from 3"},
        {{P(0), P(1)}, "1 arguments are missing"},
        {{P(3)}, "3 arguments are missing"},
        {{P(0), P(1), P(9)}, "node 2 is primitive 9, which isn't in the set"},
        {{P(0), P(1), C(0, 2.5)}, "node 2 is the constant 2.5, which isn't a constant of its type"},
        {{P(0), P(1), C(1, 1)}, "node 2 is the constant 1.0, which isn't a constant of its type"},
        {{P(0), P(1), C(7, 1)}, "node 2 is the constant 1.0, which isn't a constant of its type"},
        {{P(0), P(1), C(0, std::numeric_limits<double>::quiet_NaN())},
         "node 2 is the constant NaN, which isn't a constant of its type"},
        {{P(2), P(1)}, "node 0 returns `bool` where `real` is expected"},
        {{P(3), P(1), P(1), P(1)}, "node 1 returns `real` where `bool` is expected"},
        {{P(0), P(0), P(0), P(1), P(1), P(1), P(1)}, "7 nodes, above max_size, 6"},
        {{P(0), P(0), P(0), P(1), P(1), P(1)}, "1 arguments are missing"},
        {{P(0), P(0), P(1)}, "2 arguments are missing"},
        {{P(3), P(2), P(0), P(1), P(1), P(1)}, "1 arguments are missing"},
        {{P(0), P(0), P(0), P(1), P(1), C(0, 3)}, "1 arguments are missing"},
        {{P(3), P(2), C(0, 0), P(1), C(0, 3)}, nullptr},
        {{C(0, 1)}, nullptr},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto status = Gp<trees::Op>::validate(gp, Tree{cases[i].nodes});
        if (cases[i].fault == nullptr) {
            EXPECT_TRUE(status.has_value()) << i << ": " << status.error().text();
            continue;
        }
        ASSERT_FALSE(status.has_value()) << i;
        EXPECT_EQ(status.error().kind(), Error::Kind::InvalidGenome) << i;
        EXPECT_EQ(status.error().text(), cases[i].fault) << i;
    }
    // A set of limits where only the depth can fail: add(add(x, x), x) has 5 nodes, well under 20,
    // and its inner leaves sit at depth 2.
    const auto deep = *Gp<trees::Op>::create(set, {Method::Full, 1, 1}, 1, 20);
    const auto status = Gp<trees::Op>::validate(deep, Tree{{P(0), P(0), P(1), P(1), P(1)}});
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().text(), "depth 2, above max_depth, 1");
}

TEST(InitDraw, DepthFirstThenTheTopBitOfOneWord) {
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        // Two streams from one seed: draw uses the first, and the lines below repeat its steps by
        // hand on the second. The order of those steps matters, because each one moves the model's
        // stream on.
        auto rng = StreamRng::seed_from_u64(seed), model = StreamRng::seed_from_u64(seed);
        const auto [depth, grow] = Init::draw({Method::RampedHalfAndHalf, 2, 5}, rng);
        // The range 2..=5 has four depths, so below(4) gives an offset of 0 to 3 from the lower
        // end.
        EXPECT_EQ(depth, 2 + model.below(4));
        // Values from 0x80000000 up are exactly those with the top bit set, half of all 32-bit
        // words, so a ramped draw grows half the time.
        EXPECT_EQ(grow, model.next_u32() >= 0x80000000U);
        // Equal states show that draw took nothing from the stream beyond the depth and the one
        // word.
        EXPECT_EQ(rng, model);
        auto full = StreamRng::seed_from_u64(seed);
        // With a single depth and a fixed method the result doesn't depend on the stream, so both
        // calls can share one without resetting it.
        EXPECT_EQ(Init::draw({Method::Full, 3, 3}, full), (std::pair<std::uint64_t, bool>(3, false)));
        EXPECT_EQ(Init::draw({Method::Grow, 3, 3}, full), (std::pair<std::uint64_t, bool>(3, true)));
    }
}

TEST(Generation, TwoRowSetAlwaysGivesTheFunctionOverTwoLeaves) {
    // The drawn depth is 0, where the root has no tree, so the generator has to raise it to the
    // root's lowest depth, 1. With max_size at 3 as well, there is exactly one tree to find,
    // whatever the stream holds.
    const auto gp = *Gp<trees::Op>::create(two_rows(), {Method::RampedHalfAndHalf, 0, 0}, 4, 3);
    auto rng = StreamRng::seed_from_u64(3);
    for (int r = 0; r < 50; ++r)
        EXPECT_EQ(Gp<trees::Op>::random_tree(gp, rng).nodes,
                  (std::vector<Node>{Node::primitive(0), Node::primitive(1), Node::primitive(1)}));
}

// ---- random sets ---------------------------------------------------------------------------

// A random typed set: 1 to 4 types, random functions of arity 1 to 3, terminals on some
// types, constants on some types; resampled until it builds.
Set random_set(StreamRng& rng) {
    // A failed attempt has already moved the stream on, so the next round tries a different set.
    // The caller's seed thus fixes the whole sequence of sets, and adding, removing or reordering
    // a draw here changes all later ones.
    for (;;) {
        const std::size_t n = 1 + rng.below(4);
        std::vector<std::string> types;
        for (std::size_t t = 0; t < n; ++t) types.push_back("t" + std::to_string(t));
        std::vector<P> prims;
        const std::size_t count = 1 + rng.below(10);
        for (std::size_t i = 0; i < count; ++i) {
            // Arity 0 is one of the four outcomes and makes the primitive a terminal, so terminals
            // and functions come from the same loop.
            const std::size_t arity = rng.below(4);
            std::vector<Type> args;
            for (std::size_t a = 0; a < arity; ++a) args.push_back(Type{static_cast<std::uint16_t>(rng.below(n))});
            prims.push_back({"p" + std::to_string(i), user(static_cast<std::uint32_t>(i)), args,
                             Type{static_cast<std::uint16_t>(rng.below(n))}});
        }
        std::vector<std::pair<Type, Constants>> constants;
        // Each type gets constants with a chance of one in three, and the loop visits a type once,
        // so no type is listed twice.
        for (std::size_t t = 0; t < n; ++t)
            if (rng.below(3) == 0) constants.emplace_back(Type{static_cast<std::uint16_t>(t)}, testing::integers(-9, 9));
        auto set = Set::user(types, prims, constants, Type{static_cast<std::uint16_t>(rng.below(n))});
        if (set) return *set;
    }
}

bool has_fitting_function(const Tables& set, Type t, std::size_t depth, std::size_t budget) {
    if (depth == 0) return false;
    for (const auto f : set.functions(t)) {
        std::uint64_t cost = 1;
        // The sum is kept in 64 bits so that adding several table entries doesn't wrap. For the
        // two-row set, f at depth 1 costs 1 + 1 + 1 = 3: it fits a budget of 3 and not one of 2. A
        // no_tree entry is added like any number, so the answer relies on it being larger than the
        // budget.
        for (const Type a : set.args(f)) cost += set.smallest(a, depth - 1);
        if (cost <= budget) return true;
    }
    return false;
}

TEST(Generation, PropertiesOverRandomSetsSeedsAndMethods) {
    // This stream picks the sets, limits and arguments, while the trees are drawn from a second
    // one seeded per set. How many words a tree takes therefore has no effect on which sets
    // follow.
    auto meta = StreamRng::seed_from_u64(2024);
    std::size_t generated = 0;
    for (int s = 0; s < 300; ++s) {
        const Set set = random_set(meta);
        const Type root = set.root();
        // Both limits start from the smallest value that leaves the root a tree and add some
        // slack, 0 to 5 levels and 0 to 39 nodes, so exact fits are covered too.
        const std::uint64_t max_depth = set.tables().lowest_depth(root) + meta.below(6);
        const std::uint64_t max_size = set.tables().smallest(root, max_depth) + meta.below(40);
        const std::uint64_t low = meta.below(max_depth + 1);
        // The added offset is at most max_depth - low, which keeps the range non-empty and its
        // upper end within max_depth. The lower end may lie below the root's lowest depth.
        const Init init{static_cast<Method>(meta.below(3)), low, low + meta.below(max_depth - low + 1)};
        const auto gp = Gp<trees::Op>::create(set, init, max_depth, max_size);
        ASSERT_TRUE(gp.has_value()) << gp.error().message();
        auto rng = StreamRng::seed_from_u64(s);
        for (int r = 0; r < 40; ++r, ++generated) {
            const Tree tree = Gp<trees::Op>::random_tree(*gp, rng);
            ASSERT_TRUE(Gp<trees::Op>::validate(*gp, tree)) << display(set, tree.nodes);
            EXPECT_LE(tree.size(), max_size);
            // function first: a function whenever one fits the whole budget at the drawn depth
            const std::size_t lowest = set.tables().lowest_depth(root);
            // The lower end of the range stands in for the drawn depth, which the test can't see.
            // That is enough: a deeper limit allows every tree a shallower one does, so a function
            // that fits here fits at any depth the range can give. A lower end under the root's
            // lowest depth is raised first.
            if (has_fitting_function(set, root, std::max<std::uint64_t>(init.low, lowest), max_size)) {
                EXPECT_GT(set.tables().arity(std::get<PrimitiveNode>(tree.nodes[0]).index), 0U);
            }
        }
        // the set's own generator, at any depth and budget that fit, with and without the flags
        for (int r = 0; r < 40; ++r) {
            const Type t{static_cast<std::uint16_t>(meta.below(set.tables().type_count()))};
            const std::size_t depth = meta.below(6);
            const std::uint32_t least = set.tables().smallest(t, depth);
            // The type is any of the set, not just the root, so it may have no tree this shallow,
            // and random_tree has nothing to draw then.
            if (least == no_tree) continue;
            const std::size_t budget = least + meta.below(30);
            const bool grow = meta.below(2) == 1, first = meta.below(2) == 1;
            std::vector<Node> nodes{Node::primitive(12345)};  // appended after what is there
            set.random_tree(t, depth, budget, grow, first, rng, nodes);
            // The view skips the placeholder in front. The span points into the vector, so nothing
            // may be appended while it is in use.
            const std::span<const Node> tree(nodes.begin() + 1, nodes.end());
            EXPECT_LE(tree.size(), budget);
            EXPECT_LE(Tree::depth(set, tree), depth);
            // The subtree of the first node ending at the last one shows a single complete tree,
            // with no argument open and no node left over.
            EXPECT_EQ(Tree::subtree_end(set, tree, 0), tree.size());
            // checked as a whole tree of a set rooted at t, when that set exists
            if (const auto rooted = Set::user(set.types(), set.primitives(), set.constants(), t)) {
                // validate expects the set's root type at node 0, so a tree of another type needs
                // a set with that root. Where such a set doesn't build, the three checks above
                // still cover the tree.
                EXPECT_TRUE(representation::validate(*rooted, depth, budget, Tree{{tree.begin(), tree.end()}}));
            }
            if (first && has_fitting_function(set, t, depth, budget)) {
                EXPECT_GT(set.tables().arity(std::get<PrimitiveNode>(tree[0]).index), 0U);
            }
        }
    }
    // Only the first inner loop counts, so the draws skipped in the second one don't lower the
    // number.
    EXPECT_EQ(generated, 300U * 40U);
}

// A full tree over functions that always fit reaches its depth; with too small a budget
// functions stop where they no longer fit, and the tree stays valid.
TEST(Generation, FullTreesReachTheirDepthUnlessTheBudgetStopsThem) {
    const Set set = testing::arithmetic(testing::uniform(-1, 1));
    auto rng = StreamRng::seed_from_u64(11);
    for (std::size_t depth = 0; depth < 8; ++depth)
        for (int r = 0; r < 20; ++r) {
            std::vector<Node> nodes;
            // The budget is far out of reach: at depth 7 with two arguments everywhere a tree has
            // 2^8 - 1 = 255 nodes. Depth alone therefore stops the functions.
            set.random_tree(Type{0}, depth, 1'000'000, false, false, rng, nodes);
            // every leaf sits at the full depth
            for (std::size_t i = 0; i < nodes.size(); ++i)
                if (std::holds_alternative<ConstantNode>(nodes[i]) ||
                    set.tables().arity(std::get<PrimitiveNode>(nodes[i]).index) == 0) {
                    EXPECT_EQ(Tree::node_depth(set, nodes, i), depth);
                }
        }
    for (std::size_t budget = 1; budget < 12; ++budget)
        for (int r = 0; r < 20; ++r) {
            std::vector<Node> nodes;
            // A full tree of depth 3 can need 15 nodes, so these budgets of 1 to 11 do cut trees
            // short. The lower bound further down stops at 4 because three neg over a leaf already
            // reach depth 3 with 4 nodes.
            set.random_tree(Type{0}, 3, budget, false, true, rng, nodes);
            EXPECT_LE(nodes.size(), budget);
            EXPECT_LE(Tree::depth(set, nodes), 3U);
            EXPECT_EQ(Tree::subtree_end(set, nodes, 0), nodes.size());
            // the budget is used up as far as a one-argument function can still fill it
            EXPECT_GE(nodes.size() + 1, std::min<std::size_t>(budget, 4));
        }
}

// ---- an independent model of the drawing rules ---------------------------------------------

// Recursive: the smallest trees by brute force, each slot's room from the reserve of the
// slots that follow it.
struct Model {
    const Tables& set;
    StreamRng& rng;
    // The limit for the whole tree, not for one slot; what is left is worked out from the length
    // of out, so out must start empty.
    std::uint64_t budget;
    std::vector<Node> out{};

    // UINT64_MAX stands for "no tree". It has to be kept out of the additions, since adding 1
    // would wrap it to 0 and make an impossible function look the cheapest.
    std::uint64_t least(Type t, std::size_t d) const {
        std::uint64_t best = set.terminals(t).empty() && set.constants_of(t) == nullptr ? UINT64_MAX : 1;
        if (d == 0) return best;
        for (const auto f : set.functions(t)) {
            std::uint64_t cost = 1;
            for (const Type a : set.args(f)) {
                const auto s = least(a, d - 1);
                cost = s == UINT64_MAX || cost == UINT64_MAX ? UINT64_MAX : cost + s;
            }
            best = std::min(best, cost);
        }
        return best;
    }

    void grow_slot(Type t, std::size_t d, std::uint64_t later, bool grow, bool first) {
        // What this slot may use is the budget less the nodes already written and those the open
        // slots after it still need. With a budget of 5 and add at the root, the first argument
        // has 5 - 1 - 1 = 3 and may be another add; if that one takes two leaves, the second
        // argument has 5 - 4 - 0 = 1 and must be a leaf.
        const std::uint64_t room = budget - out.size() - later;
        std::vector<std::uint32_t> functions;
        if (d > 0)
            for (const auto f : set.functions(t)) {
                std::uint64_t cost = 1;
                // An argument without a tree counts as 2^30, which is above any budget used here
                // and small enough for the sum not to wrap.
                for (const Type a : set.args(f)) cost += std::min<std::uint64_t>(least(a, d - 1), 1U << 30);
                if (cost <= room) functions.push_back(f);
            }
        std::vector<int> options;  // -2: constant, -1..: terminals by index, then functions
        const auto& terms = set.terminals(t);
        // All constants of a type together count as one option, however many values there are.
        // With x, y, constants and four fitting functions there are 7 options: 0 and 1 are the
        // variables, 2 is a constant, and 3 to 6 are the functions.
        const std::size_t leaves = terms.size() + (set.constants_of(t) != nullptr);
        const bool only_functions = !functions.empty() && (first || !grow || leaves == 0);
        const std::uint64_t n = only_functions ? functions.size() : leaves + functions.size();
        // One draw per slot over the options in table order. Both the count and the order must
        // match the generator, or the same random number would pick a different node.
        const std::uint64_t pick = rng.below(n);
        std::uint32_t f = 0;
        if (only_functions) {
            f = functions[pick];
        } else if (pick < terms.size()) {
            out.push_back(Node::primitive(terms[pick]));
            return;
        } else if (pick < leaves) {
            // The value is drawn after the pick and from the same stream, so a constant uses more
            // of it than a variable does.
            out.push_back(Node::constant(t, set.constants_of(t)->sample(rng)));
            return;
        } else {
            f = functions[pick - leaves];
        }
        // The function is written before its arguments, which gives prefix order and lets
        // out.size() count it when their room is worked out.
        out.push_back(Node::primitive(f));
        const auto& args = set.args(f);
        if (args.empty()) return;
        for (std::size_t i = 0; i < args.size(); ++i) {
            std::uint64_t after = later;
            // The reserve can't be "no tree" here: a function is chosen only when all its
            // arguments together fit the room.
            for (std::size_t j = i + 1; j < args.size(); ++j) after += least(args[j], d - 1);
            // Only the root is made to prefer a function; below it, a growing tree may choose a
            // leaf at any slot.
            grow_slot(args[i], d - 1, after, grow, false);
        }
    }
};

struct Golden {
    std::uint64_t seed;
    const char* text;
};

TEST(Generation, GoldenTreesForFixedSeeds) {
    const Set set = testing::arithmetic(testing::integers(-5, 5));
    const Init init{Method::RampedHalfAndHalf, 1, 4};
    const auto gp = *Gp<trees::Op>::create(set, init, 6, 40);
    // first: the model agrees with the generator on many seeds and all methods
    for (std::uint64_t seed = 0; seed < 300; ++seed)
        for (const Method m : {Method::Full, Method::Grow, Method::RampedHalfAndHalf}) {
            // The size limit runs from 1 to 40 with the seed, so the comparison covers trees of a
            // single leaf as well as ones the budget hardly touches.
            const auto g = *Gp<trees::Op>::create(set, {m, 0, 5}, 6, 1 + seed % 40);
            auto rng = StreamRng::seed_from_u64(seed), replay = StreamRng::seed_from_u64(seed);
            const Tree tree = Gp<trees::Op>::random_tree(g, rng);
            // The depth and method come from the real Init::draw, so this loop compares only the
            // drawing of nodes; the draw itself is held to its rule by the InitDraw test.
            const auto [depth, grow] = Init::draw(g.init(), replay);
            Model model{set, replay, g.max_size()};
            model.grow_slot(Type{0}, depth, 0, grow, true);
            ASSERT_EQ(tree.nodes, model.out) << seed;
            // Equal streams at the end catch an extra or missing draw that happened not to change
            // the tree.
            EXPECT_EQ(rng, replay);
        }
    // then fixed trees, the same on every platform
    // replayed by the model above, kept as text so that every platform is held to them
    const std::vector<Golden> golden{
        {1, "add(4.0, neg(y))"},
        {2, "add(y, y)"},
        {3, "neg(mul(mul(x, x), sub(y, 2.0)))"},
        {4, "sub(neg(-5.0), 4.0)"},
        {5, "sub(x, -2.0)"},
        {6, "add(-2.0, x)"},
    };
    for (const auto& g : golden) {
        auto rng = StreamRng::seed_from_u64(g.seed);
        // A fresh stream per seed keeps the entries independent of each other. All the texts start
        // with a function, since the depths begin at 1 and the root takes a function when one
        // fits.
        EXPECT_EQ(display(set, Gp<trees::Op>::random_tree(gp, rng).nodes), g.text) << g.seed;
    }
}

// Trees as genomes of the population algorithms: the cache key writes the words of the
// tree key (node count, then per node a tag and its fields), so it hashes to the tree
// key's fixed value; constants compare by bit pattern; the size is the node count.
TEST(GpAsGenome, KeySameGenomeAndSize) {
    const Tree three{{Node::primitive(0), Node::primitive(1), Node::constant(Type{0}, 0.5)}};
    core::GenomeHasher hasher;
    core::GenomeKey<Tree>::hash(hasher, three);
    EXPECT_EQ(hasher.finish(), 0xcf101aec171d8042u);

    const Tree zero{{Node::constant(Type{0}, 0.0)}}, negative_zero{{Node::constant(Type{0}, -0.0)}};
    // As doubles the two zeros compare equal, so a plain == on the values would make these trees
    // the same genome.
    EXPECT_FALSE(algorithm::same_genome(zero, negative_zero));
    EXPECT_TRUE(algorithm::same_genome(three, Tree{three}));
    EXPECT_EQ(genome_size(three), 3u);

    const Gp<trees::Op> gp = *Gp<trees::Op>::create(two_rows(), Init{Method::Full, 1, 1}, 4, 16);
    auto rng = StreamRng::seed_from_u64(9);
    const Tree drawn = algorithm::random_genome(gp, rng);
    EXPECT_TRUE(algorithm::check_genome(gp, drawn).has_value());
    // The genome check passes on the representation's own message, the same text that the
    // GpValidate cases expect for an empty tree.
    EXPECT_EQ(algorithm::check_genome(gp, Tree{}).error().text(), "a tree has at least 1 node");
}

}  // namespace
}  // namespace quorlane::gp
