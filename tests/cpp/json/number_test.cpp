// Numbers against the value kinds of keys, read straight from the text and from a value
// read as a whole: ranges, integers where reals are due and the reverse, and the texts
// of the unexpected values.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "fault.hpp"
#include "json/real_text.hpp"
#include "json/schema.hpp"

namespace quorlane::json::number_test {
namespace {

using testing::describe;

// The type of `k` selects the value kind under test, so one template serves every scalar.
template <class T>
struct One {
    T k{};
};
template <class T>
constexpr auto json_schema(type_t<One<T>>) {
    return record<One<T>>("One", field("k", &One<T>::k));
}
// A size is held in the same C++ type as a u64, so the kind must be named in the schema for faults
// to say `usize`.
struct OneSize {
    std::uint64_t k = 0;
};
constexpr auto json_schema(type_t<OneSize>) { return record<OneSize>("One", field("k", &OneSize::k, usize)); }

template <class T>
std::string shown(const T& v) {
    // The branches must be settled at compile time because `std::to_string` does not take a
    // string. Reals and booleans need their own branches too: it would turn 0.1 into 0.100000 and
    // true into 1.
    if constexpr (std::is_same_v<T, double>) return format_real(v);
    else if constexpr (std::is_same_v<T, bool>) return v ? "true" : "false";
    else if constexpr (std::is_same_v<T, std::string>) return v;
    else return std::to_string(v);
}

struct Case {
    // Raw JSON placed after the key, so a string case must bring its own quotes.
    const char* value;
    const char* expect;  // "=" and the value read, or the fault's message
};

// Reads {"k": value} both ways; the message must be the same, the position only straight.
template <class Holder>
void check(const Case& c) {
    const std::string text = std::string("{\"k\": ") + c.value + "}";
    auto straight = read<Holder>(text);
    auto whole = parse(text);
    // Every value must parse on its own, even one its kind refuses. Malformed texts therefore
    // cannot go through `check` and are tested under the fault positions.
    ASSERT_TRUE(whole.has_value()) << text;
    auto tree = from_value<Holder>(*whole);
    // The leading "=" marks a success and is skipped by `expect + 1`; in any other case the whole
    // text is the expected message.
    if (c.expect[0] == '=') {
        ASSERT_TRUE(straight.has_value()) << text << ": " << describe(straight.error());
        ASSERT_TRUE(tree.has_value()) << text << ": " << describe(tree.error());
        EXPECT_EQ(shown(straight->k), c.expect + 1) << text;
        EXPECT_EQ(shown(tree->k), c.expect + 1) << text;
        return;
    }
    ASSERT_FALSE(straight.has_value()) << text;
    EXPECT_EQ(straight.error().message, c.expect) << text;
    EXPECT_EQ(straight.error().path.text(), "k") << text;
    EXPECT_TRUE(straight.error().has_position()) << text;
    ASSERT_FALSE(tree.has_value()) << text;
    EXPECT_EQ(tree.error().message, c.expect) << text;
    // A whole value no longer knows where it stood in the text, so its fault must carry no
    // position.
    EXPECT_FALSE(tree.error().has_position()) << text;
}

TEST(JsonNumbers, Unsigned64) {
    // A number counts as an integer by how it is written: 3.0 and 1e2 are reals and are refused by
    // type, though both have whole values. A negative integer has the right type and is refused by
    // value.
    const Case cases[] = {
        {"0", "=0"},
        {"-0", "=0"},  // the integer zero is not negative
        {"18446744073709551615", "=18446744073709551615"},
        // One past the range is no integer any more: a real, refused by its kind.
        {"18446744073709551616", "invalid type: floating point `1.8446744073709552e19`, expected u64"},
        {"-1", "invalid value: integer `-1`, expected u64"},
        {"-9223372036854775808", "invalid value: integer `-9223372036854775808`, expected u64"},
        {"3.0", "invalid type: floating point `3.0`, expected u64"},
        {"1e2", "invalid type: floating point `100.0`, expected u64"},
        {"null", "invalid type: null, expected u64"},
        {"\"5\"", "invalid type: string \"5\", expected u64"},
        {"true", "invalid type: boolean `true`, expected u64"},
        {"[1]", "invalid type: sequence, expected u64"},
        {"{}", "invalid type: map, expected u64"},
    };
    // A failed ASSERT ends only that call of `check`, so the remaining cases still run.
    for (const Case& c : cases) check<One<std::uint64_t>>(c);
}

TEST(JsonNumbers, NarrowAndSignedIntegers) {
    const Case sizes[] = {
        {"7", "=7"},
        {"-1", "invalid value: integer `-1`, expected usize"},
        {"8.0", "invalid type: floating point `8.0`, expected usize"},
    };
    for (const Case& c : sizes) check<OneSize>(c);
    // The limits are tested on both sides: 4294967295 is 2^32 - 1 and fits, one more does not.
    const Case u32[] = {
        {"4294967295", "=4294967295"},
        {"4294967296", "invalid value: integer `4294967296`, expected u32"},
    };
    for (const Case& c : u32) check<One<std::uint32_t>>(c);
    const Case u16[] = {
        {"65535", "=65535"},
        {"70000", "invalid value: integer `70000`, expected u16"},
    };
    for (const Case& c : u16) check<One<std::uint16_t>>(c);
    // 9223372036854775808 is 2^63, too large for i64 but still an integer since it fits an
    // unsigned 64-bit number, so it is refused by value. -9223372036854775809 fits neither and
    // becomes a real, so it is refused by type.
    const Case i64[] = {
        {"-9223372036854775808", "=-9223372036854775808"},
        {"9223372036854775807", "=9223372036854775807"},
        {"9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64"},
        {"-9223372036854775809", "invalid type: floating point `-9.223372036854776e18`, expected i64"},
        {"1.5", "invalid type: floating point `1.5`, expected i64"},
        {"-0", "=0"},
    };
    for (const Case& c : i64) check<One<std::int64_t>>(c);
}

TEST(JsonNumbers, Reals) {
    // 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes to the even one, 2^53.
    // -0.0 keeps its sign, unlike the integer -0 above. 1e-400 is below the smallest double and
    // becomes zero, while 4.9e-324 reads as that smallest double, whose shortest text is 5e-324.
    const Case cases[] = {
        {"3", "=3.0"},  // integers convert to the nearest real
        {"-2", "=-2.0"},
        {"18446744073709551615", "=1.8446744073709552e19"},
        {"9007199254740993", "=9007199254740992.0"},  // nearest, ties to even
        {"-0.0", "=-0.0"},
        {"0.1", "=0.1"},
        {"1e-400", "=0.0"},
        {"2.2250738585072011e-308", "=2.225073858507201e-308"},
        {"4.9e-324", "=5e-324"},
        {"1.7976931348623157e308", "=1.7976931348623157e308"},
        {"true", "invalid type: boolean `true`, expected f64"},
        {"\"0.5\"", "invalid type: string \"0.5\", expected f64"},
        {"null", "invalid type: null, expected f64"},
    };
    for (const Case& c : cases) check<One<double>>(c);
}

TEST(JsonNumbers, OtherScalars) {
    // Nothing is converted: neither the number 1 nor the string "true" passes as a boolean.
    const Case booleans[] = {
        {"true", "=true"},
        {"false", "=false"},
        {"1", "invalid type: integer `1`, expected a boolean"},
        {"\"true\"", "invalid type: string \"true\", expected a boolean"},
    };
    for (const Case& c : booleans) check<One<bool>>(c);
    const Case strings[] = {
        {"\"a\\nb\"", "=a\nb"},
        {"5", "invalid type: integer `5`, expected a string"},
        {"-5", "invalid type: integer `-5`, expected a string"},
    };
    for (const Case& c : strings) check<One<std::string>>(c);
}

// Where a scalar fault points: the scalar's last character, or the last character before
// the bracket of an array or object standing in its place.
TEST(JsonNumbers, ScalarFaultPositions) {
    struct Position {
        const char* text;
        const char* fault;
    };
    const Position cases[] = {
        {"{\"k\": -1}", "invalid value: integer `-1`, expected u64 @1:8 [k]"},
        {"{\"k\": \"x\" }", "invalid type: string \"x\", expected u64 @1:9 [k]"},
        {"{\"k\":  [1]}", "invalid type: sequence, expected u64 @1:7 [k]"},
        {"{\"k\":\n{}}", "invalid type: map, expected u64 @2:0 [k]"},
        {"{\"k\": nul}", "expected ident @1:10 [k]"},
        {"{\"k\": 1.}", "invalid number @1:9 [k]"},
        {"{\"k\": }", "expected value @1:7 [k]"},
    };
    // Compares the full line with position and path, where `check` only asks whether a position
    // exists.
    for (const Position& c : cases) EXPECT_EQ(testing::read_fault<One<std::uint64_t>>(c.text), c.fault) << c.text;
}

}  // namespace
}  // namespace quorlane::json
