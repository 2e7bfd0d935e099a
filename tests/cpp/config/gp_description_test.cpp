// Sets, trees and constants as JSON texts: the worked example byte for byte, round trips
// of random sets and trees, and the messages of reading straight from the text.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "config/gp.hpp"
#include "config/gp_description.hpp"
#include "gp/sets.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::gp::gp_description_test {
namespace {

using testing::P;
using testing::Set;
using testing::ts;
using testing::user;

// Checks both directions against one fixed text, so a change in key order, spacing or number form
// fails here even if the reader would still accept the new form.
TEST(Description, WorkedExampleByteForByte) {
    // Types are named by their position in the list: Type{0} is "real". Primitives are likewise
    // numbered by position, so add is 0 and x is 1, and the tree text further down relies on that
    // order.
    const Set set = *Set::user({"real"},
                               {{"add", Math::of(MathCode::Add), ts({0, 0}), Type{0}},
                                {"x", Math::variable_number(0), {}, Type{0}}},
                               {{Type{0}, testing::uniform(-1, 1)}}, Type{0});
    // Adjacent literals join with nothing between them, so the expected text holds no whitespace.
    // The range was given as -1 and 1 but must appear as -1.0 and 1.0, because these bounds are
    // written as floating point values.
    const std::string set_text =
        R"({"types":["real"],"primitives":[{"name":"add","value":{"Math":"Add"},"args":[0,0],"returns":0},)"
        R"({"name":"x","value":{"Math":{"Variable":0}},"args":[],"returns":0}],)"
        R"("constants":[[0,{"Uniform":{"low":-1.0,"high":1.0}}]],"root":0})";
    EXPECT_EQ(to_json(set), set_text);
    const auto back = parse_json(set_text);
    // ASSERT leaves the test when reading failed, so the dereference below is reached only with a
    // value. The streamed error() is evaluated only on failure, when there is an error to show.
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(*back, set);
    // The nodes come out in prefix order: add is Primitive 0, its first argument x is Primitive 1,
    // and 0.5 becomes a constant tagged with type 0. The text stores those numbers and no names,
    // so it has meaning only beside the set whose primitive order it was made with.
    const Tree tree = *set.parse("add(x, 0.5)");
    const std::string tree_text = R"({"nodes":[{"Primitive":0},{"Primitive":1},{"Constant":{"ty":0,"value":0.5}}]})";
    EXPECT_EQ(tree_to_json(tree), tree_text);
    EXPECT_EQ(*tree_from_json(tree_text), tree);
}

TEST(Description, EveryOperationAndGeneratorIsWritten) {
    // Uses values at the edge of their ranges: 65535 is the largest u16, 4294967295 the largest
    // u32, 9007199254740992 is 2^53 and 5e-324 is the smallest positive double. Types 2 and 3 have
    // no primitive returning them; their constants are what makes them obtainable as arguments of
    // "u".
    const Set set = *Set::user(
        {"r", "b", "i", "c"},
        {{"sq", Math::of(MathCode::ProtectedSqrt), ts({0}), Type{0}}, {"v", Math::variable_number(65535), {}, Type{0}},
         {"if", Logic::of(LogicCode::If), ts({1, 1, 1}), Type{1}}, {"in", Logic::input_number(7), {}, Type{1}},
         {"u", user(4294967295U), ts({2, 3}), Type{0}}},
        {{Type{2}, testing::integers(-5, 9007199254740992)}, {Type{3}, *Constants::choice({0.1, -0.0, 1e300})},
         {Type{1}, *Constants::normal(1e-7, 5e-324)}},
        Type{0});
    // The constants keep the order they were given in, types 2, 3, 1, and are not sorted by type.
    // Integer bounds carry no decimal point, exponents are written as 1e300 and 1e-7 without a
    // plus sign or padding, and -0.0 keeps its sign.
    const std::string text =
        R"({"types":["r","b","i","c"],"primitives":[)"
        R"({"name":"sq","value":{"Math":"ProtectedSqrt"},"args":[0],"returns":0},)"
        R"({"name":"v","value":{"Math":{"Variable":65535}},"args":[],"returns":0},)"
        R"({"name":"if","value":{"Logic":"If"},"args":[1,1,1],"returns":1},)"
        R"({"name":"in","value":{"Logic":{"Input":7}},"args":[],"returns":1},)"
        R"({"name":"u","value":{"User":4294967295},"args":[2,3],"returns":0}],)"
        R"("constants":[[2,{"Integers":{"low":-5,"high":9007199254740992}}],[3,{"Choice":[0.1,-0.0,1e300]}],)"
        R"([1,{"Normal":{"mean":1e-7,"deviation":5e-324}}]],"root":0})";
    // The text comparison pins the sign of -0.0, which ordinary double equality cannot tell from
    // 0.0.
    EXPECT_EQ(to_json(set), text);
    EXPECT_EQ(*parse_json(text), set);
}

// Random sets of every operation kind and random trees over them come back equal.
TEST(Description, RoundTripsRandomSetsAndTrees) {
    // The fixed seed repeats the same stream of numbers on each run. Sets and trees draw from this
    // one generator, so adding or removing a draw anywhere in the loop changes the cases that
    // follow it.
    auto rng = StreamRng::seed_from_u64(5);
    for (int s = 0; s < 200; ++s) {
        // Gives 1 to 3 types; a set without types is refused.
        const std::size_t n = 1 + rng.below(3);
        std::vector<std::string> types;
        for (std::size_t t = 0; t < n; ++t) types.push_back("τ" + std::to_string(t) + "\"\\");
        std::vector<P> prims;
        // One argument-free primitive per type guarantees that a tree can be made of each type,
        // whatever the random functions below turn out to be. Without these leaves Set::user could
        // refuse a set and the test would have nothing to write.
        for (std::uint16_t t = 0; t < n; ++t) prims.push_back({"leaf" + std::to_string(t), user(t), {}, Type{t}});
        const std::size_t count = rng.below(8);
        for (std::size_t i = 0; i < count; ++i) {
            // This user operation stays in place only when the default branch is drawn; the other
            // two branches overwrite it. The cast keeps the low 32 bits, so user numbers range
            // over the whole u32.
            trees::Op op = user(static_cast<std::uint32_t>(rng.next_u64()));
            std::vector<Type> args;
            switch (rng.below(3)) {
                case 0: {
                    const auto code = static_cast<MathCode>(rng.below(math_codes));
                    // Variable carries a number and so is built by its own function; the remaining
                    // codes go through Math::of. below(65536) yields at most 65535, so the cast to
                    // u16 loses nothing.
                    op = code == MathCode::Variable ? Math::variable_number(static_cast<std::uint16_t>(rng.below(65536)))
                                                    : Math::of(code);
                    // The argument count must match the code's arity or the set is refused. The
                    // type is drawn once and repeated, so with two types Add gets [0,0] or [1,1]
                    // but not [0,1]. With arity 0 the list stays empty, though the draw is still
                    // spent.
                    args.assign(arity(code), Type{static_cast<std::uint16_t>(rng.below(n))});
                    break;
                }
                case 1: {
                    const auto code = static_cast<LogicCode>(rng.below(logic_codes));
                    // Input is the logic code that carries a number, handled as Variable is above.
                    op = code == LogicCode::Input ? Logic::input_number(static_cast<std::uint16_t>(rng.below(65536)))
                                                  : Logic::of(code);
                    args.assign(arity(code), Type{static_cast<std::uint16_t>(rng.below(n))});
                    break;
                }
                default:
                    // User operations have no arity of their own to match, so 0 to 3 arguments are
                    // taken, each with its own drawn type. The count is drawn once, in the loop's
                    // initialiser.
                    for (std::size_t a = rng.below(4); a > 0; --a) args.push_back(Type{static_cast<std::uint16_t>(rng.below(n))});
            }
            // The "f" prefix plus the index cannot collide with the "leaf" names, which matters
            // because a name used twice is refused.
            prims.push_back({"f" + std::to_string(i), op, args, Type{static_cast<std::uint16_t>(rng.below(n))}});
        }
        std::vector<std::pair<Type, Constants>> constants;
        // Visits each type once and adds at most one entry for it, since giving a type constants
        // twice is an error. The default case leaves a type with none, which is allowed because
        // its leaf already makes it obtainable.
        for (std::uint16_t t = 0; t < n; ++t) {
            switch (rng.below(5)) {
                case 0: constants.emplace_back(Type{t}, testing::uniform(-1.5, 1e17)); break;
                case 1: constants.emplace_back(Type{t}, testing::integers(-7, 7)); break;
                // These values need an exact shortest form to survive the trip: 0.1 has no exact
                // binary representation, and 5e-324 would become zero if it were rounded down.
                case 2: constants.emplace_back(Type{t}, *Constants::choice({-0.0, 5e-324, 1e16, 1e-5, 0.1})); break;
                case 3: constants.emplace_back(Type{t}, *Constants::normal(-3, 1e-3)); break;
                default: break;
            }
        }
        const Set set = *Set::user(types, prims, constants, Type{static_cast<std::uint16_t>(rng.below(n))});
        const std::string text = to_json(set);
        const auto back = parse_json(text);
        ASSERT_TRUE(back.has_value()) << text << ": " << back.error();
        ASSERT_EQ(*back, set) << text;
        // Writing the read set again must give the same text, which also catches differences that
        // set equality may not show, such as the sign of a zero.
        EXPECT_EQ(to_json(*back), text);
        for (int r = 0; r < 10; ++r) {
            // random_tree delivers its nodes through the last argument, so a fresh Tree gives each
            // round an empty list to start from.
            Tree tree;
            set.random_tree(set.root(), rng.below(5), 100, rng.below(2) == 1, true, rng, tree.nodes);
            // tree_from_json receives no set, so the nodes are restored from the text alone and
            // primitive numbers are not checked against the set here.
            const auto again = tree_from_json(tree_to_json(tree));
            ASSERT_TRUE(again.has_value()) << again.error();
            ASSERT_EQ(*again, tree);
        }
    }
}

// One row of the tables below: a text to read and the exact error expected from it. The text is a
// std::string because many rows are assembled by set_with.
struct Fault {
    std::string text;
    const char* message;  // nullptr: reads and builds
};

// A primitive without arguments that returns type 0, which is enough to make the one-type set of
// set_with valid. It is 61 characters long, and the columns expected in the constants rows count
// on that length.
const std::string ok_primitive = R"({"name": "x", "value": {"User": 0}, "args": [], "returns": 0})";

// Wraps the given parts in an otherwise valid set with the single type "t". The primitive starts
// at column 33, and after ok_primitive the constants start at column 110, so [[0]] fails at its
// inner closing bracket in column 113. Changing the spacing here shifts the columns of many
// expected messages.
std::string set_with(const std::string& primitive, const std::string& constants = "[]") {
    return R"({"types": ["t"], "primitives": [)" + primitive + R"(], "constants": )" + constants + R"(, "root": 0})";
}

// Syntax and shape errors carry a line and column, while faults found when the finished parts are
// built into a set carry none. Faulty constants are the exception: they are checked during
// reading, so the empty Choice is reported at column 129, the bracket that closes its pair.
TEST(Description, SetTextFaults) {
    // Building comes before the check for trailing text: with no types and a stray x, the types
    // are reported and not the x. Unknown fields are skipped, as the rows with "extra", "doc" and
    // "note" show. Columns point at the last character consumed: the number 65536 fills columns 78
    // to 82 and is reported at 82. Arrays may stand for objects, with the fields in order.
    const std::vector<Fault> cases{
        {set_with(ok_primitive), nullptr},
        {"  \t\r\n" + set_with(ok_primitive) + " \t\r\n", nullptr},
        {set_with(ok_primitive) + " x", "trailing characters at line 1 column 125"},
        {R"({"types": [], "primitives": [], "constants": [], "root": 0} x)",
         "invalid setting `primitives`: a set needs 1 to 2^16 types, got 0"},
        {"", "EOF while parsing a value at line 1 column 0"},
        {R"({"types": ["t"], "primitives": [], "constants": []})", "missing field `root` at line 1 column 51"},
        {R"({"primitives": [], "constants": []})", "missing field `types` at line 1 column 35"},
        {R"({"types": ["t"], "types": ["t"], "primitives": [], "constants": [], "root": 0})",
         "duplicate field `types` at line 1 column 24"},
        {R"({"types": ["t"], "primitives": [], "constants": [], "root": 0, "extra": {"deep": [1, {"x": null}]}})",
         "invalid setting `primitives`: no tree can be made of the types [\"t\"]: each needs a terminal, constants, "
         "or a function whose arguments can be made"},
        {set_with(R"({"name": "x", "value": {"Math": "Add"}, "args": [0, 0], "returns": 0, "doc": [1]})"),
         "invalid setting `primitives`: no tree can be made of the types [\"t\"]: each needs a terminal, constants, "
         "or a function whose arguments can be made"},
        {set_with(R"({"name": "x", "value": {"Math": "Add"}, "args": [], "returns": 0})"),
         "invalid setting `primitives`: `x` has 0 arguments, but Add takes 2"},
        {set_with(R"({"name": "x", "value": {"Mat": "Add"}, "args": [], "returns": 0})"),
         "unknown variant `Mat`, expected one of `Math`, `Logic`, `User` at line 1 column 61"},
        {set_with(R"({"name": "x", "value": {"Math": {"Add": null}}, "args": [0, 0], "returns": 0}, )" + ok_primitive),
         "invalid setting `primitives`: the name `x` is used twice"},
        {set_with(R"({"name": "x", "value": {"Math": "Variable"}, "args": [], "returns": 0})"),
         "invalid type: unit variant, expected newtype variant at line 1 column 75"},
        {set_with(R"({"name": "x", "value": {"Math": {"Variable": 65536}}, "args": [], "returns": 0})"),
         "invalid value: integer `65536`, expected u16 at line 1 column 82"},
        {set_with(R"({"name": "x", "value": {"User": 4294967295}, "args": [], "returns": 0})"), nullptr},
        {set_with(R"({"name": "x", "value": {"User": 4294967296}, "args": [], "returns": 0})"),
         "invalid value: integer `4294967296`, expected u32 at line 1 column 74"},
        {set_with(R"({"name": "x", "value": {"User": 1.5}, "args": [], "returns": 0})"),
         "invalid type: floating point `1.5`, expected u32 at line 1 column 67"},
        {set_with(R"(["x", {"User": 0}, []])"), "invalid length 3, expected struct Primitive with 4 elements at line 1 column 54"},
        {set_with(R"("x")"), "invalid type: string \"x\", expected struct Primitive at line 1 column 35"},
        {R"([["t"], [], []])", "invalid length 3, expected struct Raw with 4 elements at line 1 column 15"},
        {"5", "invalid type: integer `5`, expected struct Raw at line 1 column 1"},
        {set_with(ok_primitive, R"([[0, {"Uniform": {"low": 0, "high": 1, "note": 3}}]])"), nullptr},
        {set_with(ok_primitive, R"([[0, {"Integers": {"low": -5, "high": 1.0}}]])"),
         "invalid type: floating point `1.0`, expected i64 at line 1 column 150"},
        {set_with(ok_primitive, R"([[0, {"Choice": []}]])"),
         "invalid setting `constants`: the values must be finite, and at least one, got [] at line 1 column 129"},
        {set_with(ok_primitive, R"([[0, {"Uniform": [1, 0]}]])"),
         "invalid setting `constants`: the range must be non-empty and finite, got 1.0..=0.0 at line 1 column 134"},
        {set_with(ok_primitive, R"([{"0": {"Choice": [1]}}])"),
         "invalid type: map, expected a tuple of size 2 at line 1 column 110"},
        {set_with(ok_primitive, R"([[0]])"), "invalid length 1, expected a tuple of size 2 at line 1 column 113"},
        {set_with(ok_primitive, R"([[0, {"Choice": [1]}, 2]])"),
         "trailing characters at line 1 column 132"},
        {set_with(ok_primitive, R"([[0, "Uniform"]])"),
         "invalid type: unit variant, expected struct variant at line 1 column 124"},
        {set_with(ok_primitive, R"([[0, "Choice"]])"),
         "invalid type: unit variant, expected newtype variant at line 1 column 123"},
        {set_with(ok_primitive, R"([[0, {"Gamma": 1}]])"),
         "unknown variant `Gamma`, expected one of `Uniform`, `Integers`, `Choice`, `Normal` at line 1 column 122"},
        {set_with(ok_primitive, R"([[0, {"Uniform": 5}]])"),
         "invalid type: integer `5`, expected struct variant Raw::Uniform at line 1 column 127"},
        {set_with(ok_primitive, R"([[0, {"Normal": [1]}]])"),
         "invalid length 1, expected struct variant Raw::Normal with 2 elements at line 1 column 128"},
        {set_with(ok_primitive, R"([[0, {"Choice": [1]}], [0, {"Choice": [2]}]])"),
         "invalid setting `primitives`: the type `t` is given constants twice"},
    };
    for (const auto& k : cases) {
        const auto set = parse_json(k.text);
        // Rows without a message must succeed; continue keeps them from reaching the error checks
        // below, where error() would have no error to return.
        if (k.message == nullptr) {
            EXPECT_TRUE(set.has_value()) << k.text << ": " << set.error();
            continue;
        }
        // An accepted text that should fail ends the whole test here, since error() may be read
        // only when there is no value. A wrong message, by contrast, is recorded and the loop goes
        // on to the next row.
        ASSERT_FALSE(set.has_value()) << k.text;
        EXPECT_EQ(set.error(), k.message) << k.text;
    }
}

// Trees follow the same reading rules as sets: positional arrays or objects, keys in either order,
// unknown keys skipped, and a position in each message.
TEST(Description, TreeTextFaults) {
    // An integer such as 2 is accepted where an f64 is expected, but null is not. When both fields
    // of a constant are absent, ty is the one named. The bare [] is read as a positional Tree with
    // no elements, not as an empty node list; that would be [[]].
    const std::vector<Fault> cases{
        {R"({"nodes": [{"Primitive": 0}, {"Constant": [0, 1.5]}], "x": 1})", nullptr},
        {R"([[{"Constant": {"value": 2, "ty": 3, "more": null}}]])", nullptr},
        {R"({"nodes": [{"Constant": {"ty": 0, "value": null}}]})",
         "invalid type: null, expected f64 at line 1 column 47"},
        {R"({"nodes": [{"Constant": {"ty": 0}}]})", "missing field `value` at line 1 column 33"},
        {R"({"nodes": [{"Constant": {}}]})", "missing field `ty` at line 1 column 26"},
        {R"({"nodes": [{"Primitive": -1}]})", "invalid value: integer `-1`, expected u32 at line 1 column 27"},
        {R"({"nodes": [{"Prim": 0}]})", "unknown variant `Prim`, expected `Primitive` or `Constant` at line 1 column 18"},
        {R"({"nodes": ["Constant"]})", "invalid type: unit variant, expected struct variant at line 1 column 22"},
        {R"({"nodes": ["Primitive"]})", "invalid type: unit variant, expected newtype variant at line 1 column 23"},
        {R"({"nodes": [{"Constant": 1}]})", "invalid type: integer `1`, expected struct variant Node::Constant at line 1 column 25"},
        {R"({"nodes": [{"Constant": [0]}]})",
         "invalid length 1, expected struct variant Node::Constant with 2 elements at line 1 column 27"},
        {R"([])", "invalid length 0, expected struct Tree with 1 element at line 1 column 2"},
        {R"({"nodes": []} ,)", "trailing characters at line 1 column 15"},
    };
    for (const auto& k : cases) {
        const auto tree = tree_from_json(k.text);
        if (k.message == nullptr) {
            EXPECT_TRUE(tree.has_value()) << k.text << ": " << tree.error();
            continue;
        }
        ASSERT_FALSE(tree.has_value()) << k.text;
        EXPECT_EQ(tree.error(), k.message) << k.text;
    }
    // a non-finite constant is written as null and does not come back
    const Tree inf{{Node::constant(Type{0}, std::numeric_limits<double>::infinity())}};
    // JSON has no literal for infinity, so the value is lost on writing. Reading then meets the
    // same refusal of null as in the table above, so the loss shows up as an error and not as a
    // different number.
    EXPECT_EQ(tree_to_json(inf), R"({"nodes":[{"Constant":{"ty":0,"value":null}}]})");
    EXPECT_FALSE(tree_from_json(tree_to_json(inf)).has_value());
}

// This format differs from the constants inside a set: the kind is a lowercase name under "type",
// or the first element of an array, and unknown fields are refused instead of skipped. Errors are
// prefixed with the name of the setting.
TEST(Description, ConstantsSettingFromItsOwnText) {
    // made and message exclude each other: a row holds either the expected constants or the
    // expected error. A null message with an empty made would dereference an empty optional in the
    // loop.
    struct Case {
        std::string text;
        std::optional<Constants> made;
        const char* message;
    };
    // The type may come last, as in the second row. A field that does not fit the kind is reported
    // at the closing brace, not at its key: "mean" starts at column 42 but the message says 51. A
    // bad type name is reported where it ends, column 18. Array lengths leave out the tag, so
    // ["uniform", 0, 1, 2] has length 3. Range faults carry no position here, unlike inside a set.
    const std::vector<Case> cases{
        {R"({"type": "uniform", "low": -1, "high": 2})", testing::uniform(-1, 2), nullptr},
        {R"({"high": 2, "low": -1, "type": "uniform"})", testing::uniform(-1, 2), nullptr},
        {R"(["integers", -5, 5])", testing::integers(-5, 5), nullptr},
        {R"({"type": "choice", "values": [1, 2.5]} )", *Constants::choice({1, 2.5}), nullptr},
        {R"(["normal", 0, 0.5])", *Constants::normal(0, 0.5), nullptr},
        {R"({"type": "uniform", "low": 1, "high": 0})", {},
         "invalid setting `constants`: the range must be non-empty and finite, got 1.0..=0.0"},
        {R"({"type": "choice", "values": []})", {},
         "invalid setting `constants`: the values must be finite, and at least one, got []"},
        {R"({"type": "Uniform", "low": 1, "high": 0})", {},
         "invalid setting `constants`: unknown variant `Uniform`, expected one of `uniform`, `integers`, `choice`, "
         "`normal` at line 1 column 18"},
        {R"({"type": "uniform", "low": 1, "high": 2, "mean": 0})", {},
         "invalid setting `constants`: unknown field `mean`, expected `low` or `high` at line 1 column 51"},
        {R"({"type": "integers", "low": 1, "high": 2, "step": 1})", {},
         "invalid setting `constants`: unknown field `step`, expected `low` or `high` at line 1 column 52"},
        {R"({"type": "choice", "value": [1]})", {},
         "invalid setting `constants`: unknown field `value`, expected `values` at line 1 column 32"},
        {R"({"type": "normal", "mean": 1, "sd": 2})", {},
         "invalid setting `constants`: unknown field `sd`, expected `mean` or `deviation` at line 1 column 38"},
        {R"({"low": 1, "high": 2})", {}, "invalid setting `constants`: missing field `type` at line 1 column 21"},
        {R"({"type": 0, "low": 1, "high": 2})", {},
         "invalid setting `constants`: invalid type: integer `0`, expected variant identifier at line 1 column 10"},
        {R"({"type": "integers", "low": 1.0, "high": 2})", {},
         "invalid setting `constants`: invalid type: floating point `1.0`, expected i64 at line 1 column 43"},
        {R"(["choice"])", {},
         "invalid setting `constants`: invalid length 0, expected struct variant ConstantsConfig::Choice with 1 element "
         "at line 1 column 10"},
        {R"(["uniform", 0])", {},
         "invalid setting `constants`: invalid length 1, expected struct variant ConstantsConfig::Uniform with 2 "
         "elements at line 1 column 14"},
        {R"(["integers", 1])", {},
         "invalid setting `constants`: invalid length 1, expected struct variant ConstantsConfig::Integers with 2 "
         "elements at line 1 column 15"},
        {R"(["normal"])", {},
         "invalid setting `constants`: invalid length 0, expected struct variant ConstantsConfig::Normal with 2 "
         "elements at line 1 column 10"},
        {R"(["uniform", 0, 1, 2])", {},
         "invalid setting `constants`: invalid length 3, expected 2 elements in sequence at line 1 column 20"},
        {R"({"type": "choice", "values": [1], "values": [2]})", {},
         "invalid setting `constants`: duplicate field `values` at line 1 column 48"},
        {R"({"type": "normal", "mean": 1})", {},
         "invalid setting `constants`: missing field `deviation` at line 1 column 29"},
        {R"({"type": "choice", "values": [1e999]})", {}, "invalid setting `constants`: number out of range at line 1 column 35"},
        {"5", {}, "invalid setting `constants`: invalid type: integer `5`, expected internally tagged enum ConstantsConfig at line 1 column 1"},
        {R"({"type": "normal", "mean": 1, "deviation": 2} x)", {},
         "invalid setting `constants`: trailing characters at line 1 column 47"},
    };
    for (const auto& k : cases) {
        const auto made = config::ConstantsConfig::from_json(k.text);
        if (k.message == nullptr) {
            // Must be an ASSERT, because the next line dereferences made.
            ASSERT_TRUE(made.has_value()) << k.text << ": " << made.error();
            EXPECT_EQ(*made, *k.made) << k.text;
            continue;
        }
        ASSERT_FALSE(made.has_value()) << k.text;
        // The row's text is added to the failure output, since the rows share this one check and
        // the message alone may not tell which of them failed.
        EXPECT_EQ(made.error(), k.message) << k.text;
    }
}

}  // namespace
}  // namespace quorlane::gp
