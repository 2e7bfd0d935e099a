// The syntax of the text: every fault with its message, position and key path, the
// nesting limit, and inputs that must neither crash nor take long.

#include <gtest/gtest.h>

#include <string>

#include "fault.hpp"
#include "json/schema.hpp"

namespace quorlane::json::syntax_test {
namespace {

using testing::describe;

// Each expected text has the form message @line:column [key path]. Lines count from 1 and columns
// count bytes, so the quote after the two bytes e2 82 is at column 4. A text that ends too soon is
// reported at its last byte, which gives column 0 for the empty text.
TEST(JsonSyntax, FaultsWithPositionAndPath) {
    struct Case {
        std::string text;
        const char* fault;
    };
    // A position joins the path once its value has begun: [x] fails inside element 0, while [1,
    // ends before a second element and reports the array itself. A fault at a separator, as in [1
    // 2], also belongs to the enclosing array. A key is on the path as soon as its name is read,
    // so a missing colon is reported under a.
    const Case cases[] = {
        {"", "EOF while parsing a value @1:0 [.]"},
        {"   ", "EOF while parsing a value @1:3 [.]"},
        {"nul", "EOF while parsing a value @1:3 [.]"},
        {"[1,", "EOF while parsing a value @1:3 [.]"},
        {"{\"a\":1,", "EOF while parsing a value @1:7 [.]"},
        {"[1, 2", "EOF while parsing a list @1:5 [.]"},
        {"[", "EOF while parsing a list @1:1 [.]"},
        {"{\"a\": 1", "EOF while parsing an object @1:7 [.]"},
        {"{\"a\"", "EOF while parsing an object @1:4 [a]"},
        {"\"abc", "EOF while parsing a string @1:4 [.]"},
        {"{\"a\\", "EOF while parsing a string @1:4 [?]"},  // a key cut short has no name yet
        {"{\"a\" 1}", "expected `:` @1:6 [a]"},
        {"[1 2]", "expected `,` or `]` @1:4 [.]"},
        {"{\"a\": 1 \"b\": 2}", "expected `,` or `}` @1:9 [.]"},
        {"[tru]", "expected ident @1:5 [[0]]"},
        {"[nulL]", "expected ident @1:5 [[0]]"},
        {"[x]", "expected value @1:2 [[0]]"},
        {"+1", "expected value @1:1 [.]"},
        {".5", "expected value @1:1 [.]"},
        {"{1: 2}", "key must be a string @1:2 [.]"},
        {"{\"a\": 1, 2: 3}", "key must be a string @1:10 [.]"},
        {"\"a\\x\"", "invalid escape @1:4 [.]"},
        {"[01]", "invalid number @1:3 [[0]]"},
        {"-x", "invalid number @1:2 [.]"},
        {"1.x", "invalid number @1:3 [.]"},
        {"1.", "EOF while parsing a value @1:2 [.]"},
        {"1ex", "invalid number @1:3 [.]"},
        {"1e+", "EOF while parsing a value @1:3 [.]"},
        {"1e400", "number out of range @1:5 [.]"},
        {"-1e400", "number out of range @1:6 [.]"},
        {"[1e9999999999]", "number out of range @1:13 [[0]]"},  // the exponent's tenth digit
        {"\"\\udc00\"", "invalid unicode code point @1:7 [.]"},
        {"\"a\xff\"", "invalid unicode code point @1:3 [.]"},
        {"\"\xe2\x82\"", "invalid unicode code point @1:4 [.]"},
        {"\"\xed\xa0\x80\"", "invalid unicode code point @1:3 [.]"},  // an encoded surrogate
        {"\"\xc0\x80\"", "invalid unicode code point @1:2 [.]"},      // an overlong form
        {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string @1:3 [.]"},
        {"\"\\ud800x\"", "lone leading surrogate in hex escape @1:8 [.]"},
        {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape @1:13 [.]"},
        {"\"\\u12\"", "unexpected end of hex escape @1:6 [.]"},
        {"[1,]", "trailing comma @1:4 [.]"},
        {"{\"a\":1,}", "trailing comma @1:8 [.]"},
        {"[1] x", "trailing characters @1:5 [.]"},
        {"truex", "trailing characters @1:5 [.]"},
        {"{\"a\": {\"b\": [1, x]}}", "expected value @1:17 [a.b[1]]"},
        {"{\n  \"a\": [1,\n   2 3]}", "expected `,` or `]` @3:6 [a]"},
        // A fault at a line feed lies before the next line's first character.
        {"[1,\n", "EOF while parsing a value @2:0 [.]"},
    };
    for (const Case& c : cases) {
        auto value = parse(c.text);
        ASSERT_FALSE(value.has_value()) << c.text;
        EXPECT_EQ(describe(value.error()), c.fault) << c.text;
    }
}

// The parsed value is judged through write, so each row shows what survives reading: white space
// goes, the order of members stays, and escaped characters beyond ASCII come back as their UTF-8
// bytes.
TEST(JsonSyntax, AcceptedTexts) {
    struct Case {
        std::string text;
        const char* compact;
    };
    // An exponent or a decimal point makes a number real, so 1E2 comes back as 100.0. A number too
    // small for a double becomes 0.0, unlike 1e400, which is refused, and a zero mantissa stays
    // zero even with a huge exponent.
    const Case cases[] = {
        {" {\"a\" : [ 1 , -2 , 3.5 , \"x\" , null , true , false ] } \n", R"({"a":[1,-2,3.5,"x",null,true,false]})"},
        {"\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\"", "\"\\\"\\\\/\\b\\f\\n\\r\\t\xc3\xa9\xf0\x9f\x98\x80\""},
        {"{\"a\":1,\"a\":2}", R"({"a":1,"a":2})"},  // repeated keys are kept for the records to refuse
        {"[[], {}, [[]]]", "[[],{},[[]]]"},
        {"-0", "0"},  // the integer zero
        {"-0.0", "-0.0"},
        {"1E2", "100.0"},
        {"1e-400", "0.0"},
        {"0e99999999999", "0.0"},
    };
    for (const Case& c : cases) {
        auto value = parse(c.text);
        // The message after << is evaluated on failure alone, so error() is not called on a result
        // that holds a value.
        ASSERT_TRUE(value.has_value()) << c.text << ": " << describe(value.error());
        EXPECT_EQ(write(*value), c.compact) << c.text;
    }
}

// Arrays and objects have the same limit: 127 open levels are read, the 128th is refused.
TEST(JsonSyntax, NestingLimit) {
    for (const char* open : {"[", "{\"a\":"}) {
        const char* close = open[0] == '[' ? "]" : "}";
        std::string deepest_allowed, too_deep;
        for (int i = 0; i < 127; ++i) deepest_allowed += open;
        deepest_allowed += "1";
        for (int i = 0; i < 127; ++i) deepest_allowed += close;
        EXPECT_TRUE(parse(deepest_allowed).has_value()) << open;

        // No closing brackets follow, so this text is also cut short; the limit must be reported
        // first, at the opening that exceeds it.
        for (int i = 0; i < 128; ++i) too_deep += open;
        auto refused = parse(too_deep);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().message, "recursion limit exceeded");
        // For arrays this is 128 - 1 + 1 = 128; for objects, whose opening has five characters, it
        // is 640 - 5 + 1 = 636.
        EXPECT_EQ(refused.error().column, too_deep.size() - std::string(open).size() + 1);  // at the 128th opening
    }
}

// Hostile sizes: megabytes of white space, of opening brackets, of digits and of string.
TEST(JsonSyntax, LargeInputs) {
    const std::size_t n = 4 << 20;
    auto spaced = parse(std::string(n, ' ') + "[" + std::string(n, '\n') + "1]" + std::string(n, '\t'));
    ASSERT_TRUE(spaced.has_value());
    EXPECT_EQ(write(*spaced), "[1]");

    // A parser that recursed once per bracket could exhaust the stack here; the limit has to stop
    // it at the 128th.
    auto brackets = parse(std::string(n, '['));
    ASSERT_FALSE(brackets.has_value());
    EXPECT_EQ(brackets.error().message, "recursion limit exceeded");

    // The number has over four million digits, far above the largest double of about 1.8e308, and
    // must be refused instead of becoming infinity.
    auto digits = parse(std::string(n, '7'));
    ASSERT_FALSE(digits.has_value());
    EXPECT_EQ(digits.error().message, "number out of range");

    auto string = parse("\"" + std::string(n, 'x') + "\"");
    ASSERT_TRUE(string.has_value());
    EXPECT_EQ(string->as_string().size(), n);

    // Both the string and the list are unfinished; the innermost one, the string, names the fault.
    auto cut = parse("[\"" + std::string(n, 'x'));
    ASSERT_FALSE(cut.has_value());
    EXPECT_EQ(cut.error().message, "EOF while parsing a string");
}

// An empty path is a single dot. Keys and names are joined by dots, positions stand in brackets
// with no dot before them, and an unknown segment is a question mark.
TEST(JsonSyntax, KeyPathText) {
    KeyPath path;
    EXPECT_EQ(path.text(), ".");
    path.segments = {Segment::position(0)};
    EXPECT_EQ(path.text(), "[0]");
    path.segments = {Segment::key("stop"), Segment::key("generations")};
    EXPECT_EQ(path.text(), "stop.generations");
    path.segments = {Segment::key("objectives"), Segment::position(1), Segment::name("minimize")};
    EXPECT_EQ(path.text(), "objectives[1].minimize");
    path.segments = {Segment::key("a"), Segment::unknown(), Segment::position(2), Segment::position(3)};
    EXPECT_EQ(path.text(), "a.?[2][3]");
}

// Line and column 0 mark an error without a position, and text() then leaves out the suffix.
TEST(JsonSyntax, ErrorText) {
    ReadError positioned{"trailing characters", 3, 7, {}};
    EXPECT_EQ(positioned.text(), "trailing characters at line 3 column 7");
    ReadError bare{"data did not match any variant of untagged enum Config", 0, 0, {}};
    EXPECT_EQ(bare.text(), "data did not match any variant of untagged enum Config");
}

}  // namespace
}  // namespace quorlane::json
