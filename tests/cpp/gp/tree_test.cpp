// Trees and their text form: the parser's messages and byte positions, printing, depth,
// round trips over random trees, and a chain a million nodes deep.

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <string>
#include <vector>

#include "gp/representation.hpp"
#include "gp/sets.hpp"
#include "internal_failure.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::gp::tree_test {
namespace {

using testing::P;
using testing::Set;
using testing::ts;
using testing::user;

// real: add, mul (2), neg (1), x, y; bool: p(real, real); root real.
Set typed(std::optional<Constants> constants = std::nullopt) {
    std::vector<std::pair<Type, Constants>> pairs;
    if (constants) pairs.emplace_back(Type{0}, *constants);
    // A node refers to a primitive by its position in this list, and the expected trees below use
    // those numbers: 0 add, 1 mul, 2 neg, 3 x, 4 y, 5 p, 6 if. New entries belong at the end.
    return *Set::user({"real", "bool"},
                      {{"add", user(0), ts({0, 0}), Type{0}},
                       {"mul", user(1), ts({0, 0}), Type{0}},
                       {"neg", user(2), ts({0}), Type{0}},
                       {"x", user(3), {}, Type{0}},
                       {"y", user(4), {}, Type{0}},
                       {"p", user(5), ts({0, 0}), Type{1}},
                       {"if", user(6), ts({1, 0, 0}), Type{0}}},
                      std::move(pairs), Type{0});
}

Node prim(std::uint32_t i) { return Node::primitive(i); }
// Constants carry their type, and this one is fixed to `real`, the only type that typed() can give
// constants.
Node num(double v) { return Node::constant(Type{0}, v); }

struct ParseCase {
    const char* text;
    std::optional<Constants> constants;
    std::vector<Node> nodes;  // when it parses
    const char* fault;        // else the whole message
};

TEST(Parse, MessagesPositionsAndTrees) {
    const auto ints = testing::integers(0, 3);
    // A single allowed value, positive zero, shows that "-0" is refused although it equals 0 as a
    // number.
    const auto zero = *Constants::choice({0.0});
    const auto uni = testing::uniform(-1, 1);
    const auto nrm = *Constants::normal(0, 1);
    const std::vector<ParseCase> cases{
        {"", {}, {}, "at byte 0 of \"\": expected a name or a number"},
        {"   ", {}, {}, "at byte 3 of \"   \": expected a name or a number"},
        {" add (x ,y ) ", {}, {prim(0), prim(3), prim(4)}, nullptr},
        {"add(x,y)", {}, {prim(0), prim(3), prim(4)}, nullptr},
        {"add(\u00a0x,\u3000y)", {}, {prim(0), prim(3), prim(4)}, nullptr},
        {"\u00a0x y", {}, {}, "at byte 4 of \"\\u{a0}x y\": expected the end of the tree"},
        {"\u3000x\u3000y", {}, {}, "at byte 7 of \"\\u{3000}x\\u{3000}y\": expected the end of the tree"},
        {"x\u2028", {}, {prim(3)}, nullptr},
        {"x y", {}, {}, "at byte 2 of \"x y\": expected the end of the tree"},
        {"add(x,", {}, {}, "at byte 6 of \"add(x,\": expected a name or a number"},
        {"add", {}, {}, "at byte 3 of \"add\": expected `(`"},
        {"add(x)", {}, {}, "at byte 5 of \"add(x)\": expected `,`"},
        {"add(x, y, z)", {}, {}, "at byte 8 of \"add(x, y, z)\": expected `)`"},
        {"x(", {}, {}, "at byte 1 of \"x(\": expected the end of the tree"},
        {"neg(x(y))", {}, {}, "at byte 5 of \"neg(x(y))\": expected `)`"},
        {"add(x(y), y)", {}, {}, "at byte 5 of \"add(x(y), y)\": expected `,`"},
        {"add(,x)", {}, {}, "at byte 4 of \"add(,x)\": expected a name or a number"},
        {"foo", {}, {}, "at byte 0 of \"foo\": `foo` isn't a primitive of the set"},
        {"neg( \"q\t)", {}, {}, "at byte 5 of \"neg( \\\"q\\t)\": `\"q` isn't a primitive of the set"},
        {"p(x, y)", {}, {}, "at byte 0 of \"p(x, y)\": `p` returns `bool` where `real` is expected"},
        {"if(x, y, y)", {}, {}, "at byte 3 of \"if(x, y, y)\": `x` returns `real` where `bool` is expected"},
        {"if(p(x, 1.5), y, 2)", ints, {}, "at byte 8 of \"if(p(x, 1.5), y, 2)\": the constant 1.5 isn't one of the constants of `real`"},
        {"if(p(x, 1), y, 2)", ints, {prim(6), prim(5), prim(3), num(1), prim(4), num(2)}, nullptr},
        {"0.5", {}, {}, "at byte 0 of \"0.5\": the constant 0.5 where `real`, which has no constants, is expected"},
        {"5", ints, {}, "at byte 0 of \"5\": the constant 5 isn't one of the constants of `real`"},
        {"2.5", ints, {}, "at byte 0 of \"2.5\": the constant 2.5 isn't one of the constants of `real`"},
        {"1e0", ints, {num(1)}, nullptr},
        {"+3.", ints, {num(3)}, nullptr},
        {"-0", zero, {}, "at byte 0 of \"-0\": the constant -0 isn't one of the constants of `real`"},
        {"0", zero, {num(0.0)}, nullptr},
        {"nan", uni, {}, "at byte 0 of \"nan\": the constant nan isn't one of the constants of `real`"},
        {"inf", ints, {}, "at byte 0 of \"inf\": the constant inf isn't one of the constants of `real`"},
        {"-Infinity", nrm, {}, "at byte 0 of \"-Infinity\": the constant -Infinity isn't one of the constants of `real`"},
        {"NaN", nrm, {}, "at byte 0 of \"NaN\": the constant NaN isn't one of the constants of `real`"},
        {"1e400", nrm, {}, "at byte 0 of \"1e400\": the constant 1e400 isn't one of the constants of `real`"},
        {"mul(.5, 2.5E-3)", uni, {prim(1), num(0.5), num(2.5e-3)}, nullptr},
        {"1e-400", uni, {num(0.0)}, nullptr},
        {"0x10", uni, {}, "at byte 0 of \"0x10\": `0x10` isn't a primitive of the set"},
        {"1e", uni, {}, "at byte 0 of \"1e\": `1e` isn't a primitive of the set"},
    };
    for (const auto& k : cases) {
        // The set is built anew for each case, because the same text can be a tree or a fault
        // depending on the constants allowed.
        const Set set = typed(k.constants);
        const auto tree = set.parse(k.text);
        if (k.fault == nullptr) {
            ASSERT_TRUE(tree.has_value()) << k.text << ": " << tree.error().text();
            EXPECT_EQ(tree->nodes, k.nodes) << k.text;
            continue;
        }
        // The next lines read the error, so a text that parses by mistake has to end the test
        // here.
        ASSERT_FALSE(tree.has_value()) << k.text;
        EXPECT_EQ(tree.error().kind(), Error::Kind::InvalidGenome) << k.text;
        EXPECT_EQ(tree.error().text(), k.fault) << k.text;
    }
}

TEST(TreeText, PrintsNumbersAndUnknownIndices) {
    const Set set = typed(testing::uniform(-1e300, 1e300));
    struct Print {
        std::vector<Node> nodes;
        const char* text;
    };
    // display doesn't validate: infinity, NaN and an index outside the set are printed all the
    // same, the last as # and its number and without arguments. Whole numbers keep a ".0", and
    // very large or small ones switch to an exponent.
    const std::vector<Print> cases{
        {{prim(0), prim(1), prim(3), prim(3), num(0.5)}, "add(mul(x, x), 0.5)"},
        {{num(1)}, "1.0"},
        {{num(-3)}, "-3.0"},
        {{num(0.1)}, "0.1"},
        {{num(1e-7)}, "1e-7"},
        {{num(1e16)}, "1e16"},
        {{num(-2.5e-7)}, "-2.5e-7"},
        {{num(1.5e-5)}, "1.5e-5"},
        {{num(-0.0)}, "-0.0"},
        {{num(std::numeric_limits<double>::infinity())}, "inf"},
        {{num(std::numeric_limits<double>::quiet_NaN())}, "NaN"},
        {{prim(2), prim(99)}, "neg(#99)"},
        {{prim(6), prim(5), prim(3), prim(4), prim(3), prim(4)}, "if(p(x, y), x, y)"},
    };
    for (const auto& k : cases) EXPECT_EQ(display(set, k.nodes), k.text);
}

TEST(TreeWalks, DepthNodeDepthAndSubtrees) {
    const Set set = typed();
    // In prefix order the nodes are 0 add, 1 x, 2 mul, 3 x, 4 x. Node 4 is thus two levels down,
    // and the subtree of mul covers nodes 2 to 4, with its end, 5, one past the last.
    const auto tree = *set.parse("add(x, mul(x, x))");
    EXPECT_EQ(tree.size(), 5U);
    EXPECT_EQ(Tree::depth(set, tree.nodes), 2U);
    EXPECT_EQ(Tree::node_depth(set, tree.nodes, 4), 2U);
    EXPECT_EQ(Tree::node_depth(set, tree.nodes, 2), 1U);
    EXPECT_EQ(Tree::subtree_end(set, tree.nodes, 2), 5U);
    EXPECT_EQ(Tree::subtree_end(set, tree.nodes, 1), 2U);
    EXPECT_EQ(Tree::depth(set, std::vector<Node>{prim(3)}), 0U);
    const std::vector<Node> extra{prim(3), prim(3)};
    // The walks expect exactly one complete tree of known primitives. A node left over, or an
    // index the set doesn't have, is a broken precondition and throws instead of returning an
    // error.
    EXPECT_THROW((void)Tree::depth(set, extra), InternalFailure);
    const std::vector<Node> foreign{prim(0), prim(3), prim(40)};
    EXPECT_THROW((void)Tree::depth(set, foreign), InternalFailure);
}

// Every tree printed and parsed back is the same tree, node for node, constants by bits.
TEST(TreeText, RoundTripsRandomTrees) {
    // The values sit at the edges of printing and parsing: both zeros, the smallest subnormal, the
    // smallest normal and the largest finite magnitude, and integers up to 2^53, the end of the
    // range where a double holds every integer. 9007199254740993 is 2^53 + 1, which a double can't
    // hold, so the literal is already rounded before the tree is printed.
    const std::vector<Constants> generators{
        testing::uniform(-1e-3, 1e20), testing::integers(-(std::int64_t{1} << 53), std::int64_t{1} << 53),
        *Constants::normal(0, 1e-5),
        *Constants::choice({-0.0, 0.0, 5e-324, -2.2250738585072014e-308, 1e16, 1e-5, 1e-4, 0.1, 1e-7,
                            123456789012345680.0, 9007199254740993.0, -1.7976931348623157e308})};
    for (std::size_t g = 0; g < generators.size(); ++g) {
        const Set set = typed(generators[g]);
        auto rng = StreamRng::seed_from_u64(g);
        for (int r = 0; r < 300; ++r) {
            std::vector<Node> nodes;
            // Depths of 0 to 6 give single leaves as well as nested calls, full and grown. The
            // trees are valid for the set by construction, so a parse that fails points to the
            // text form.
            set.random_tree(Type{0}, rng.below(7), 200, rng.below(2) == 1, false, rng, nodes);
            const std::string text = display(set, nodes);
            const auto back = set.parse(text);
            ASSERT_TRUE(back.has_value()) << text << ": " << back.error().text();
            ASSERT_EQ(back->nodes, nodes) << text;
        }
    }
}

TEST(TreeText, MillionDeepChain) {
    // Deep enough that a function calling itself once per level would run out of stack. Parsing,
    // printing, validation and the walks all have to get through it with memory of their own.
    constexpr std::size_t deep = 1'000'000;
    const Set set = typed();
    std::string text;
    for (std::size_t i = 0; i < deep; ++i) text += "neg(";
    text += "x";
    text.append(deep, ')');
    const auto tree = set.parse(text);
    ASSERT_TRUE(tree.has_value());
    ASSERT_EQ(tree->size(), deep + 1);
    EXPECT_EQ(tree->nodes.front(), prim(2));
    EXPECT_EQ(tree->nodes.back(), prim(3));
    EXPECT_EQ(display(set, tree->nodes), text);
    EXPECT_EQ(Tree::depth(set, tree->nodes), deep);
    EXPECT_EQ(Tree::node_depth(set, tree->nodes, deep), deep);
    EXPECT_EQ(Tree::subtree_end(set, tree->nodes, 0), deep + 1);
    // Both limits are met exactly, which shows that they are inclusive; one level less in the next
    // call is refused.
    EXPECT_TRUE(representation::validate(set, deep, deep + 1, *tree));
    const auto shallow = representation::validate(set, deep - 1, deep + 1, *tree);
    ASSERT_FALSE(shallow);
    EXPECT_EQ(shallow.error().text(), "depth 1000000, above max_depth, 999999");
    // a full tree drawn to that depth: the generator keeps its own stack too
    auto rng = StreamRng::seed_from_u64(8);
    std::vector<Node> drawn;
    // The budget is only one node more than the depth, so a branching function soon uses up nodes
    // that a chain would need, and it is the budget that ends the tree. neg costs a single extra
    // node and can fill what is left, hence a size within one of the limit.
    set.random_tree(Type{0}, deep, deep + 1, false, true, rng, drawn);
    EXPECT_LE(drawn.size(), deep + 1);
    EXPECT_GE(drawn.size(), deep);
    EXPECT_TRUE(representation::validate(set, deep, deep + 1, Tree{drawn}));
    // the unclosed form fails at its end
    const auto open = set.parse(std::string_view(text).substr(0, deep * 4 + 1));
    ASSERT_FALSE(open);
    // The message quotes the input in its middle, so only its two ends are compared.
    EXPECT_TRUE(open.error().text().starts_with("at byte 4000001 of "));
    EXPECT_TRUE(open.error().text().ends_with(": expected `)`"));
}

}  // namespace
}  // namespace quorlane::gp
