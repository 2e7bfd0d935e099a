/*
 * Checks the text that settings_text makes of a JSON configuration. The table pairs inputs with
 * the exact output: the top-level stop is gone, keys are sorted at every depth, and spacing and
 * number spelling are made uniform. The checks after it compare two outputs with each other, to
 * show which differences between configurations count.
 */
#include <gtest/gtest.h>

#include <string>

#include "run/settings_text.hpp"

namespace quorlane::run::settings_text_test {
namespace {

TEST(SettingsText, Table) {
    // The text is compared byte for byte, so a change in key order, escaping or number format
    // fails a row; why is printed to tell which.
    struct Row {
        const char* why;
        std::string config, expected;
    } rows[] = {
        {"top-level stop dropped, keys sorted, no white space",
         R"({ "stop": {"generations": 5}, "genome": {"type": "real", "length": 3}, "algorithm": {"type": "de"} })",
         R"({"algorithm":{"type":"de"},"genome":{"length":3,"type":"real"}})"},
        {"stop inside another object stays", R"({"a": {"stop": 1, "b": 2}})", R"({"a":{"b":2,"stop":1}})"},
        {"sorted at every depth, arrays keep their order", R"({"z": [{"b": 1, "a": 2}, 3], "y": null})",
         R"({"y":null,"z":[{"a":2,"b":1},3]})"},
        {"keys in byte order: upper case first, then lower, then non-ASCII",
         "{\"\xC3\xA9\": 1, \"b\": 2, \"B\": 3, \"a\": 4}", "{\"B\":3,\"a\":4,\"b\":2,\"\xC3\xA9\":1}"},
        {"integers plain, reals as reals", R"({"i": 1, "r": 1.0, "n": -7, "e": 1e2})",
         R"({"e":100.0,"i":1,"n":-7,"r":1.0})"},
        {"the largest integers", R"({"u": 18446744073709551615, "s": -9223372036854775808})",
         R"({"s":-9223372036854775808,"u":18446744073709551615})"},
        {"strings with only the needed escapes", "{\"s\": \"a\\\"b\\\\c\\n\\u0001\\u00e9/\"}",
         "{\"s\":\"a\\\"b\\\\c\\n\\u0001\xC3\xA9/\"}"},
        {"booleans", R"({"t": true, "f": false})", R"({"f":false,"t":true})"},
        {"stop alone", R"({"stop": {"time": 3}})", "{}"},
        {"not an object", "[1, 2]", "[1,2]"},
    };
    for (const Row& row : rows) EXPECT_EQ(settings_text(row.config), row.expected) << row.why;

    // Two configurations differing only in stop, spacing and member order share a text.
    EXPECT_EQ(settings_text(R"({"stop": {"generations": 1}, "a": 1, "b": 2})"),
              settings_text(R"({"b":2,"a":1,"stop":{"time":9}})"));
    // A whole-valued real keeps its decimal point, so 1 and 1.0 remain different settings even
    // though they are equal as numbers.
    EXPECT_NE(settings_text(R"({"a": 1})"), settings_text(R"({"a": 1.0})"));
}

}  // namespace
}  // namespace quorlane::run
