// Primitive sets: every refusal of the constructor with its exact reason, the derived
// tables on hand-worked sets, and the math builder.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gp/sets.hpp"

namespace quorlane::gp::primitives_test {
namespace {

using testing::P;
using testing::Set;
using testing::ts;
using testing::user;

// One call of `Set::user`, with its arguments in the same order as the fields. `what` only labels
// a failure.
struct SetCase {
    const char* what;
    std::vector<std::string> types;
    std::vector<P> primitives;
    std::vector<std::pair<Type, Constants>> constants;
    std::uint16_t root;
    const char* reason;  // nullptr: builds
};

// The names differ from one another, so a long list can break the limit on the count but not the
// rule against repeats.
std::vector<std::string> many_types(std::size_t n) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < n; ++i) out.push_back("t" + std::to_string(i));
    return out;
}

TEST(PrimitiveSetUser, RefusesWithTheFirstFailedCheck) {
    const Constants c = testing::uniform(0, 1);
    // A built-in operation has a fixed number of arguments, which the arity cases need. `user(n)`
    // operations take any number.
    const trees::Op add = Math::of(MathCode::Add);
    // Several rows hold two faults, and the expected reason fixes which check comes first. With
    // arguments {0, 5} and return type 7 the message names 5, so arguments are checked before the
    // return type. Two primitives both named "a b" are refused for the blank, not for the repeat.
    // A type without trees matters only if the root can reach it: `b` is harmless when nothing
    // uses it, but is refused once `f` takes it as an argument, even though the root has the
    // terminal `z`.
    const std::vector<SetCase> cases{
        {"no types", {}, {}, {}, 0, "a set needs 1 to 2^16 types, got 0"},
        {"65537 types", many_types(65537), {}, {{Type{0}, c}}, 0, "a set needs 1 to 2^16 types, got 65537"},
        {"65536 types", many_types(65536), {}, {{Type{0}, c}}, 0, nullptr},
        {"root outside", {"a", "b"}, {}, {}, 3, "the root type Type(3) isn't a type of the set"},
        {"second argument outside", {"a"}, {{"f", user(0), ts({0, 5}), Type{7}}}, {}, 0,
         "`f` has the type Type(5), which isn't a type of the set"},
        {"return outside", {"a"}, {{"f", user(0), ts({0}), Type{7}}}, {}, 0,
         "`f` has the type Type(7), which isn't a type of the set"},
        {"blank before duplicate", {"a"}, {{"a b", user(0), {}, Type{0}}, {"a b", user(1), {}, Type{0}}}, {}, 0,
         "the name \"a b\" must be non-empty, without whitespace, `(`, `)` or `,`"},
        {"empty name", {"a"}, {{"", user(0), {}, Type{0}}}, {}, 0,
         "the name \"\" must be non-empty, without whitespace, `(`, `)` or `,`"},
        {"parenthesis", {"a"}, {{"f(", user(0), {}, Type{0}}}, {}, 0,
         "the name \"f(\" must be non-empty, without whitespace, `(`, `)` or `,`"},
        {"comma", {"a"}, {{"f,g", user(0), {}, Type{0}}}, {}, 0,
         "the name \"f,g\" must be non-empty, without whitespace, `(`, `)` or `,`"},
        {"no-break space", {"a"}, {{"a\u00a0b", user(0), {}, Type{0}}}, {}, 0,
         "the name \"a\\u{a0}b\" must be non-empty, without whitespace, `(`, `)` or `,`"},
        {"ideographic space", {"a"}, {{"\u3000", user(0), {}, Type{0}}}, {}, 0,
         "the name \"\\u{3000}\" must be non-empty, without whitespace, `(`, `)` or `,`"},
        {"tab", {"a"}, {{"a\tb", user(0), {}, Type{0}}}, {}, 0,
         "the name \"a\\tb\" must be non-empty, without whitespace, `(`, `)` or `,`"},
        {"1e3", {"a"}, {{"1e3", user(0), {}, Type{0}}}, {}, 0,
         "the name \"1e3\" reads as a number, which is how constants are written"},
        {"-2", {"a"}, {{"-2", user(0), {}, Type{0}}}, {}, 0,
         "the name \"-2\" reads as a number, which is how constants are written"},
        {"inf", {"a"}, {{"inf", user(0), {}, Type{0}}}, {}, 0,
         "the name \"inf\" reads as a number, which is how constants are written"},
        {"NaN", {"a"}, {{"NaN", user(0), {}, Type{0}}}, {}, 0,
         "the name \"NaN\" reads as a number, which is how constants are written"},
        {"+Infinity", {"a"}, {{"+Infinity", user(0), {}, Type{0}}}, {}, 0,
         "the name \"+Infinity\" reads as a number, which is how constants are written"},
        {".5", {"a"}, {{".5", user(0), {}, Type{0}}}, {}, 0,
         "the name \".5\" reads as a number, which is how constants are written"},
        {"e, x1, pi, 1e, e5, nan1, 0x1", {"a"},
         {{"e", user(0), {}, Type{0}}, {"x1", user(1), {}, Type{0}}, {"pi", user(2), {}, Type{0}},
          {"1e", user(3), {}, Type{0}}, {"e5", user(4), {}, Type{0}}, {"nan1", user(5), {}, Type{0}},
          {"0x1", user(6), {}, Type{0}}},
         {}, 0, nullptr},
        {"same name", {"a"}, {{"x", user(0), {}, Type{0}}, {"y", user(1), {}, Type{0}}, {"x", user(2), {}, Type{0}}},
         {}, 0, "the name `x` is used twice"},
        {"same type name", {"real", "bool", "real"}, {{"x", user(0), {}, Type{0}}}, {}, 0,
         "the type name `real` is used twice"},
        {"constants outside", {"a"}, {{"x", user(0), {}, Type{0}}}, {{Type{2}, c}}, 0,
         "constants of the type Type(2), which isn't a type of the set"},
        {"constants twice", {"a", "real"}, {{"x", user(0), {}, Type{0}}}, {{Type{1}, c}, {Type{1}, c}}, 0,
         "the type `real` is given constants twice"},
        {"b and c without trees", {"a", "b", "c"}, {{"f", user(0), ts({1, 2}), Type{0}}, {"z", user(1), {}, Type{0}}}, {}, 0,
         "no tree can be made of the types [\"b\", \"c\"]: each needs a terminal, constants, or a function whose "
         "arguments can be made"},
        {"unreachable type without trees", {"a", "b"}, {{"x", user(0), {}, Type{0}}}, {}, 0, nullptr},
        {"root without trees", {"a"}, {{"f", user(0), ts({0}), Type{0}}}, {}, 0,
         "no tree can be made of the types [\"a\"]: each needs a terminal, constants, or a function whose arguments "
         "can be made"},
        {"constants only", {"a"}, {}, {{Type{0}, c}}, 0, nullptr},
        {"Add with one argument", {"real"}, {{"add", add, ts({0}), Type{0}}, {"x", user(0), {}, Type{0}}}, {}, 0,
         "`add` has 1 arguments, but Add takes 2"},
        {"If with two arguments", {"bool"},
         {{"if", Logic::of(LogicCode::If), ts({0, 0}), Type{0}}, {"a", Logic::input_number(0), {}, Type{0}}}, {}, 0,
         "`if` has 2 arguments, but If takes 3"},
        {"Variable with an argument", {"real"},
         {{"x", Math::variable_number(0), ts({0}), Type{0}}, {"y", Math::variable_number(1), {}, Type{0}}}, {}, 0,
         "`x` has 1 arguments, but Variable takes 0"},
        {"user functions take any count", {"real"},
         {{"f", user(0), ts({0, 0, 0, 0}), Type{0}}, {"x", user(1), {}, Type{0}}}, {}, 0, nullptr},
    };
    for (const auto& k : cases) {
        auto set = Set::user(k.types, k.primitives, k.constants, Type{k.root});
        if (k.reason == nullptr) {
            // The streamed message is evaluated only when the check fails, so `error()` isn't
            // called on a set that was built.
            EXPECT_TRUE(set.has_value()) << k.what << ": " << set.error().message();
            continue;
        }
        // This has to be an ASSERT: the lines below read `error()`, which is there only after a
        // refusal.
        ASSERT_FALSE(set.has_value()) << k.what;
        EXPECT_EQ(set.error().kind(), Error::Kind::InvalidSetting) << k.what;
        EXPECT_EQ(set.error().setting(), "primitives") << k.what;
        // `text()` is the bare reason, without the prefix that names the setting, and it is
        // compared whole.
        EXPECT_EQ(set.error().text(), k.reason) << k.what;
    }
}

// Pins how `message()` is put together: the setting in backquotes, then the same text that the
// table above expects for a set without types.
TEST(PrimitiveSetUser, MessageTextCarriesTheSetting) {
    auto set = Set::user({}, {}, {}, Type{0});
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error().message(), "invalid setting `primitives`: a set needs 1 to 2^16 types, got 0");
}

// `rows[d][t]` is the expected node count of the smallest tree of type `t` within depth `d`, where
// depth 0 is a single leaf.
struct Table {
    const char* what;
    Set set;
    std::vector<std::vector<std::uint32_t>> rows;
};

TEST(PrimitiveSetUser, SmallestTreesTable) {
    // Marks a type that has no tree at all within the depth of its row.
    constexpr std::uint32_t none = no_tree;
    // In "two rows" the root's smallest tree is `f(t, t)`, 1 + 1 + 1 = 3 nodes. In "chain" `h(u)`
    // has 2 nodes and first fits in row 1, so `g(h(u))` with 3 nodes first fits in row 2. There
    // `k(u, u, h(u))` is possible too, but its 1 + 1 + 1 + 2 = 5 nodes lose to 3. The table ends
    // at the last row that changes anything, which is why a type with a terminal or constants
    // alone gives one row.
    const std::vector<Table> cases{
        // a terminal and a two-argument function: row 1 would repeat row 0
        {"one row", *Set::user({"a"}, {{"x", user(0), {}, Type{0}}, {"f", user(1), ts({0, 0}), Type{0}}}, {}, Type{0}),
         {{1}}},
        {"constants only", *Set::user({"a"}, {}, {{Type{0}, testing::uniform(0, 1)}}, Type{0}), {{1}}},
        // the root has no leaf; its only function takes two of a type with a terminal
        {"two rows", *Set::user({"r", "s"}, {{"f", user(0), ts({1, 1}), Type{0}}, {"t", user(1), {}, Type{1}}}, {},
                                Type{0}),
         {{none, 1}, {3, 1}}},
        // a chain r <- g(s) <- h(u), u a terminal: row 2 first has r
        {"chain", *Set::user({"r", "s", "u"},
                             {{"g", user(0), ts({1}), Type{0}}, {"h", user(1), ts({2}), Type{1}}, {"u", user(2), {}, Type{2}},
                              {"k", user(3), ts({2, 2, 1}), Type{0}}},
                             {}, Type{0}),
         {{none, none, 1}, {none, 2, 1}, {3, 2, 1}}},
    };
    for (const auto& k : cases) {
        const Tables& t = k.set;
        ASSERT_EQ(t.rows(), k.rows.size()) << k.what;
        // Going three depths past the table checks that a deeper lookup falls back to the last
        // row. For the chain with its three rows, depths 3 to 5 are all compared with row 2.
        for (std::size_t d = 0; d < k.rows.size() + 3; ++d)
            for (std::size_t ty = 0; ty < t.type_count(); ++ty)
                EXPECT_EQ(t.smallest(Type{static_cast<std::uint16_t>(ty)}, d), k.rows[std::min(d, k.rows.size() - 1)][ty])
                    << k.what << " depth " << d << " type " << ty;
    }
}

TEST(PrimitiveSetUser, LookupTablesAndSignatureGroups) {
    // add, sub: real x real -> real; x: real; neg: real -> real; p: real x real -> bool
    const Set set = *Set::user({"real", "bool"},
                               {{"add", user(0), ts({0, 0}), Type{0}},
                                {"x", user(1), {}, Type{0}},
                                {"sub", user(2), ts({0, 0}), Type{0}},
                                {"neg", user(3), ts({0}), Type{0}},
                                {"p", user(4), ts({0, 0}), Type{1}},
                                {"y", user(5), {}, Type{0}}},
                               {}, Type{0});
    const Tables& t = set;
    // The entries are positions in the list given to `Set::user`, in ascending order, so `x` at
    // position 1 is left out here and shows up among the terminals.
    EXPECT_EQ(t.functions(Type{0}), (std::vector<std::uint32_t>{0, 2, 3}));
    EXPECT_EQ(t.terminals(Type{0}), (std::vector<std::uint32_t>{1, 5}));
    EXPECT_EQ(t.functions(Type{1}), (std::vector<std::uint32_t>{4}));
    EXPECT_TRUE(t.terminals(Type{1}).empty());
    // Primitives share a group when both their argument types and their return type match. `p`
    // takes the same arguments as `add` but returns bool, so it stands alone. The groups are
    // ordered by their first member: 0, 1, 3, 4.
    EXPECT_EQ(t.signature_groups(),
              (std::vector<std::vector<std::uint32_t>>{{0, 2}, {1, 5}, {3}, {4}}));
    // The result is the index of the group, not of a primitive: `sub` at position 2 is in group 0
    // together with `add`, and `y` at position 5 is in group 1 with `x`.
    EXPECT_EQ(t.signature_of(2), 0U);
    EXPECT_EQ(t.signature_of(5), 1U);
    EXPECT_EQ(t.index_of("sub"), 2U);
    // The lookup is case-sensitive, and an unknown name gives an empty optional instead of an
    // error.
    EXPECT_EQ(t.index_of("Sub"), std::nullopt);
    // Names come back one for each entry, in the given order and with repeats kept.
    EXPECT_EQ(t.type_names_of(ts({1, 0, 1})), (std::vector<std::string>{"bool", "real", "bool"}));
    // A type without constants is reported by a null pointer, so a caller has to test the result
    // before using it.
    EXPECT_EQ(t.constants_of(Type{0}), nullptr);
}

TEST(PrimitiveSetUser, CopiesShareOneBodyAndCompareByDescription) {
    const Set a = testing::arithmetic();
    const Set b = a;
    // Comparing addresses shows that the copy refers to the same tables and didn't build its own.
    EXPECT_EQ(&a.tables(), &b.tables());
    // These two sets are built separately, so equality here has to come from their contents and
    // not from a shared body.
    EXPECT_EQ(a, testing::arithmetic());
    // The constants are part of the comparison: the same primitives with a generator added make a
    // different set.
    EXPECT_NE(a, testing::arithmetic(testing::uniform(0, 1)));
}

// One call of `math_set` without constants. As in `SetCase`, a null `reason` means that the set
// builds.
struct MathCase {
    const char* what;
    std::vector<Math> functions;
    std::vector<std::string> variables;
    const char* reason;
};

TEST(MathSet, RefusalsAndOrder) {
    const auto add = Math::of(MathCode::Add), sin = Math::of(MathCode::Sin);
    // In "smallest repeat" both `z` and `b` occur twice and `z` comes first in the list, yet the
    // message names `b`: the repeat reported is the smallest by name, not the first one met.
    // Functions and variables share one space of names, so a variable `sin` clashes with the
    // function. An empty function list is accepted, since the variable alone gives a tree, while
    // an empty variable list is refused.
    const std::vector<MathCase> cases{
        {"add twice", {add, add}, {"x"}, "the name \"add\" is used twice"},
        {"variable named like a function", {sin, add}, {"x", "sin"}, "the name \"sin\" is used twice"},
        {"smallest repeat", {add}, {"z", "b", "z", "b"}, "the name \"b\" is used twice"},
        {"no variables", {add, sin}, {}, "at least one variable"},
        {"a variable as a function", {add, Math::variable_number(0)}, {"x"},
         "a variable isn't a function: name it among the variables"},
        {"variable reads as a number", {add}, {"1.5"},
         "the name \"1.5\" reads as a number, which is how constants are written"},
        {"no functions", {}, {"x"}, nullptr},
    };
    for (const auto& k : cases) {
        auto set = math_set(k.functions, k.variables, std::nullopt);
        if (k.reason == nullptr) {
            EXPECT_TRUE(set.has_value()) << k.what;
            continue;
        }
        ASSERT_FALSE(set.has_value()) << k.what;
        EXPECT_EQ(set.error().setting(), "primitives") << k.what;
        EXPECT_EQ(set.error().text(), k.reason) << k.what;
    }
    // This is one more than the limit, and the names are all different so that the repeat check
    // can't be what refuses the call.
    std::vector<std::string> many(65537);
    for (std::size_t i = 0; i < many.size(); ++i) many[i] = "v" + std::to_string(i);
    auto set = math_set(std::vector<Math>{add}, many, std::nullopt);
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error().text(), "at most 65536 variables");

    // The functions come first and then the variables, each in the order given and not sorted:
    // `mul`, `add`, `y`, `x` at positions 0 to 3.
    const auto built = *PrimitiveSet<Math>::math(std::vector<Math>{Math::of(MathCode::Mul), add}, std::vector<std::string>{"y", "x"},
                                 testing::uniform(-1, 1));
    ASSERT_EQ(built.primitive_count(), 4U);
    EXPECT_EQ(built.tables().name(0), "mul");
    EXPECT_EQ(built.tables().name(1), "add");
    EXPECT_EQ(built.tables().name(2), "y");
    // Variables are numbered by their place in the variable list, so `y` is variable 0 although it
    // is at position 2 of the set.
    EXPECT_EQ(built.operation(2), Math::variable_number(0));
    EXPECT_EQ(built.operation(3), Math::variable_number(1));
    // A math set has a single type, which the builder names itself.
    EXPECT_EQ(built.types(), std::vector<std::string>{"real"});
    ASSERT_EQ(built.constants().size(), 1U);
    EXPECT_EQ(built.tables().arity(0), 2U);
}

TEST(MathSet, FunctionNames) {
    // The order has to follow the values of `MathCode`, because the loop below compares each
    // position with the code that the name gives.
    const char* names[] = {"add", "sub", "mul", "div", "aq", "neg", "inv", "square", "cube", "sin",
                           "cos", "exp", "log", "sqrt", "tanh", "abs", "pdiv", "plog", "psqrt"};
    // Runs parallel to `names`: the first five take two arguments, and so does `pdiv` at position
    // 16. A new function needs an entry in both arrays and a higher loop bound.
    const std::size_t arities[] = {2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1};
    for (std::size_t c = 0; c < 19; ++c) {
        const auto m = math_function_index(names[c]);
        ASSERT_TRUE(m.has_value()) << names[c];
        EXPECT_EQ(static_cast<std::size_t>(m->code), c);
        EXPECT_EQ(arity(m->code), arities[c]);
    }
    // Names match by exact case, so "Add" is unknown although "add" is the first entry.
    EXPECT_FALSE(math_function_index("Add"));
    // The message lists the names in the order of the array above, so adding or moving a function
    // changes this text as well.
    EXPECT_EQ(unknown_function("Add").message(),
              "invalid setting `functions`: no function \"Add\"; the functions are add, sub, mul, div, aq, neg, inv, "
              "square, cube, sin, cos, exp, log, sqrt, tanh, abs, pdiv, plog, psqrt");
    EXPECT_FALSE(math_function_index(""));
    // Variables are an operation of the math set too, but they can't be asked for as a function by
    // name.
    EXPECT_FALSE(math_function_index("variable"));
}

TEST(ToMath, NarrowsOnlyMathSets) {
    const auto general = testing::arithmetic(testing::uniform(0, 1));
    const auto math = Set::to_math(general);
    ASSERT_TRUE(math.has_value());
    // Going to the math form and back gives an equal set, so narrowing loses neither primitives
    // nor constants.
    EXPECT_EQ(to_general(*math), general);
    // One user operation is enough to prevent narrowing, even in a set with the usual type name.
    const Set mixed = *Set::user({"real"}, {{"x", user(0), {}, Type{0}}}, {}, Type{0});
    EXPECT_FALSE(to_math(mixed));
    // generators come over in type order
    const Set two = *Set::user({"a", "b"}, {{"x", Math::variable_number(0), {}, Type{0}}},
                               {{Type{1}, testing::uniform(0, 1)}, {Type{0}, testing::integers(0, 1)}}, Type{0});
    const auto narrowed = to_math(two);
    ASSERT_TRUE(narrowed.has_value());
    ASSERT_EQ(narrowed->constants().size(), 2U);
    EXPECT_EQ(narrowed->constants()[0].first, Type{0});
    // The generator has to move along with its type: the uniform one was given for type 1 and now
    // stands second.
    EXPECT_EQ(narrowed->constants()[1].second, testing::uniform(0, 1));
}

}  // namespace
}  // namespace quorlane::gp
