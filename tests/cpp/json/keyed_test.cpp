// Keyed choices (a bare name, or an object of one member: the kind's name and its data),
// records that skip unknown keys, and readers of one's own, straight from the text and
// from a value read as a whole.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "fault.hpp"
#include "json/schema.hpp"

namespace quorlane::json::keyed_example::keyed_test {
namespace {

using testing::describe;
using testing::read_fault;
using testing::tree_fault;

struct Add {};
struct Neg {};
// The order of the alternatives matters: the schema below lists its kinds by name only, so the
// first name stands for `Add`, the second for `Neg` and the third for the number.
struct Op : std::variant<Add, Neg, std::uint16_t> {
    using variant::variant;
};
// A unit kind is read from its bare name or from an object holding null. A newtype kind needs its
// value, so a bare "Variable" is refused.
constexpr auto json_schema(type_t<Op>) { return keyed<Op>(unit("Add"), unit("Neg"), newtype("Variable")); }

struct Uniform {
    double low = 0;
    double high = 0;
};
// The two names appear in faults as `Raw::Uniform`. The data may also come as an array with one
// element for each field, as in [0, 1].
constexpr auto json_schema(type_t<Uniform>) {
    return variant_record<Uniform>("Raw", "Uniform", field("low", &Uniform::low), field("high", &Uniform::high)).skipping_unknown();
}
struct Constants : std::variant<Uniform, std::vector<double>> {
    using variant::variant;
};
// Both kinds carry data, so a bare "Uniform" is refused. Keep the two names in the order of the
// variant's alternatives.
constexpr auto json_schema(type_t<Constants>) { return keyed<Constants>(struct_kind("Uniform"), newtype("Choice")); }

// A value checked as it is read: its fault is raised like any other of the record.
struct Even {
    // Only `read_even` enforces evenness; an `Even` built directly in code is not checked.
    std::uint64_t value = 0;
};
// `out` is assigned only after both checks pass, so a refused number leaves it as it was.
ReadStatus read_even(Source& source, Even& out) {
    auto v = source.unsigned_integer(UINT64_MAX, "u64");
    // The source's own fault is passed on unchanged, which keeps its message for a wrong type or
    // range.
    if (!v) return std::unexpected(std::move(v.error()));
    // Raised through the source so that the fault gets a position when reading text: 1:57 in the
    // case below, against 0:0 when reading from a whole value.
    if (*v % 2 != 0) return std::unexpected(source.fail("invalid setting `even`: must be even, got " + std::to_string(*v)));
    out.value = *v;
    return {};
}
void write_even(Writer& writer, const Even& e) { writer.unsigned_integer(e.value); }
constexpr auto json_schema(type_t<Even>) { return custom<Even>(read_even, write_even); }

struct Primitive {
    std::string name;
    Op value;
    std::vector<Constants> constants;
    Even even;
};
// The order of the fields here is also the order in which they are written.
constexpr auto json_schema(type_t<Primitive>) {
    return record<Primitive>("Primitive", field("name", &Primitive::name), field("value", &Primitive::value),
                             field("constants", &Primitive::constants), field("even", &Primitive::even))
        .skipping_unknown();
}

// The text before `value` is 23 characters long, so `value` starts at column 24. With "Add" as the
// value, `constants` starts at column 44. The expected columns below depend on this, so changing
// the template shifts them.
std::string primitive(const std::string& value, const std::string& constants = "[]") {
    return R"({"name": "p", "value": )" + value + R"(, "constants": )" + constants + R"(, "even": 2})";
}

TEST(JsonKeyed, StraightFromTheText) {
    struct Case {
        std::string text;
        const char* fault;
    };
    // For {"Variable": 70000} the object opens at column 24 and the digits fill columns 37 to 41,
    // so the range fault points at 41, the last digit. An unknown key such as `seed` or `extra` is
    // skipped with its nested value, but that value must still be valid JSON: the bare x is a
    // fault inside `seed`.
    const Case cases[] = {
        {primitive(R"("Add")"), "ok"},
        {primitive(R"({"Neg": null})"), "ok"},
        {primitive(R"({"Variable": 3})"), "ok"},
        {primitive(R"({"Add": {}})"), "invalid type: map, expected unit @1:31 [value.Add]"},
        {primitive(R"("Variable")"), "invalid type: unit variant, expected newtype variant @1:33 [value]"},
        {primitive(R"({"Variable": 70000})"), "invalid value: integer `70000`, expected u16 @1:41 [value.Variable]"},
        {primitive(R"({"add": null})"), "unknown variant `add`, expected one of `Add`, `Neg`, `Variable` @1:29 [value]"},
        {primitive("5"), "expected value @1:24 [value]"},
        {primitive(R"({"Add": null, "Neg": null})"), "expected value @1:36 [value]"},
        {primitive("{}"), "expected value @1:25 [value]"},
        {primitive(R"("Add")", R"([{"Uniform": {"low": 0, "high": 1, "seed": [1, {}]}}])"), "ok"},
        {primitive(R"("Add")", R"([{"Uniform": [0, 1]}, {"Choice": [1, 2.5]}])"), "ok"},
        {primitive(R"("Add")", R"([{"Uniform": 5}])"), "invalid type: integer `5`, expected struct variant Raw::Uniform @1:57 [constants[0].Uniform]"},
        {primitive(R"("Add")", R"(["Uniform"])"), "invalid type: unit variant, expected struct variant @1:54 [constants[0]]"},
        {primitive(R"("Add")", R"([{"Uniform": [0, 1, 2]}])"), "trailing characters @1:64 [constants[0].Uniform]"},
        {primitive(R"("Add")", R"([{"Uniform": {"low": 0, "seed": x}}])"), "expected value @1:76 [constants[0].Uniform.seed]"},
        {primitive(R"("Add")", R"([{"Uniform": {"low": 0}}])"), "missing field `high` @1:66 [constants[0].Uniform]"},
        {R"({"name": "p", "value": "Add", "constants": [], "even": 3})", "invalid setting `even`: must be even, got 3 @1:57 [even]"},
        {R"({"name": "p", "value": "Add", "constants": [], "extra": {"a": [1, 2]}})", "missing field `even` @1:70 [.]"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_fault<Primitive>(c.text), c.fault) << c.text;
}

TEST(JsonKeyed, InsideAWholeValue) {
    struct Case {
        std::string text;
        const char* fault;
    };
    // Results differ from the direct reading in places. {"Add": {}} is accepted here though
    // refused from the text, and three elements for `Uniform` are reported as a wrong length
    // instead of trailing characters. Every fault has position 0:0 and the path of the root.
    const Case cases[] = {
        {primitive(R"({"Add": {}})"), "ok"},
        {primitive(R"({"Variable": 3})"), "ok"},
        {primitive(R"("Variable")"), "invalid type: unit variant, expected newtype variant @0:0 [.]"},
        {primitive("5"), "invalid type: integer `5`, expected string or map @0:0 [.]"},
        {primitive(R"({"Add": null, "Neg": null})"), "invalid value: map, expected map with a single key @0:0 [.]"},
        {primitive(R"({"Add": []})"), "invalid type: sequence, expected unit @0:0 [.]"},
        {primitive(R"("Add")", R"([{"Uniform": 5}])"), "invalid type: integer `5`, expected struct variant @0:0 [.]"},
        {primitive(R"("Add")", R"([{"Uniform": [0, 1, 2]}])"), "invalid length 3, expected 2 elements in sequence @0:0 [.]"},
        {primitive(R"("Add")", R"([{"Uniform": [0]}])"), "invalid length 1, expected struct variant Raw::Uniform with 2 elements @0:0 [.]"},
        {R"({"name": "p", "value": "Add", "constants": [], "even": 3})", "invalid setting `even`: must be even, got 3 @0:0 [.]"},
    };
    for (const Case& c : cases) EXPECT_EQ(tree_fault<Primitive>(c.text), c.fault) << c.text;
}

TEST(JsonKeyed, WritesNamesAndOneMemberObjects) {
    // The input gives `high` before `low` and writes whole numbers; the output follows the
    // schema's order and writes the reals as 0.0 and 1.0.
    auto read_back = read<Primitive>(primitive(R"({"Variable": 3})", R"([{"Uniform": {"high": 1, "low": 0}}, {"Choice": [2]}])"));
    ASSERT_TRUE(read_back.has_value()) << describe(read_back.error());
    EXPECT_EQ(to_json(*read_back),
              R"({"name":"p","value":{"Variable":3},"constants":[{"Uniform":{"low":0.0,"high":1.0}},{"Choice":[2.0]}],"even":2})");
    // A unit kind is written as its bare name, not as an object holding null.
    Primitive add{"q", Op(Add{}), {}, Even{4}};
    EXPECT_EQ(to_json(add), R"({"name":"q","value":"Add","constants":[],"even":4})");
}

}  // namespace
}  // namespace quorlane::json::keyed_example
