// The shared pieces of messages: quoted texts and the range-check families.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "error.hpp"
#include "json/messages.hpp"
#include "quoted.hpp"
#include "settings.hpp"

namespace quorlane::messages_test {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(Quoted, Escapes) {
    struct Case {
        std::string text, quoted;
        const char* why;
    };
    const Case cases[] = {
        {"max", "\"max\"", "plain text between quotes"},
        {"", "\"\"", "empty"},
        {"a\"b\\c", "\"a\\\"b\\\\c\"", "quote and backslash"},
        {"\n\r\t", "\"\\n\\r\\t\"", "short escapes"},
        {std::string("a\0b", 3), "\"a\\0b\"", "NUL as \\0"},
        {"\x01\x1f\x7f", "\"\\u{1}\\u{1f}\\u{7f}\"", "other C0 controls and DEL by code point"},
        {"\xc2\x80\xc2\x9f", "\"\\u{80}\\u{9f}\"", "C1 controls (U+0080, U+009F) by code point"},
        {"\xc2\xa0\xc3\xa9", "\"\xc2\xa0\xc3\xa9\"", "U+00A0 and é stay as they are"},
        {"\xe2\x80\xa8", "\"\xe2\x80\xa8\"", "other non-ASCII stays"},
        {"\xc2" "A", "\"\xc2" "A\"", "a stray lead byte is no C1 control"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quorlane::quoted(c.text), c.quoted) << c.why;
        // The reader's description of a string value quotes the same way.
        EXPECT_EQ(json::Unexpected::of_string(c.text).text(), "string " + c.quoted) << c.why;
    }
}

TEST(SettingsChecks, MessageFamilies) {
    using Check = Status (*)(const char*, double);
    struct Case {
        Check check;
        double value;
        const char* message;  // empty: accepted
    };
    const Case cases[] = {
        {settings::check_above_0_at_most_1, 1.0, ""},
        {settings::check_above_0_at_most_1, 5e-324, ""},
        {settings::check_above_0_at_most_1, 0.0, "invalid setting `s`: must be greater than 0 and at most 1, got 0"},
        {settings::check_above_0_at_most_1, 1.5, "invalid setting `s`: must be greater than 0 and at most 1, got 1.5"},
        {settings::check_above_0_at_most_1, nan, "invalid setting `s`: must be greater than 0 and at most 1, got NaN"},
        {settings::check_between_0_and_1, 0.0, ""},
        {settings::check_between_0_and_1, 1.0, ""},
        {settings::check_between_0_and_1, -0.25, "invalid setting `s`: must be between 0 and 1, got -0.25"},
        {settings::check_between_0_and_1, nan, "invalid setting `s`: must be between 0 and 1, got NaN"},
        {settings::check_0_or_more_finite, -0.0, ""},
        {settings::check_0_or_more_finite, 1e300, ""},
        {settings::check_0_or_more_finite, -1.0, "invalid setting `s`: must be 0 or more and finite, got -1"},
        {settings::check_0_or_more_finite, inf, "invalid setting `s`: must be 0 or more and finite, got inf"},
        {settings::check_0_or_more_finite, nan, "invalid setting `s`: must be 0 or more and finite, got NaN"},
        {settings::check_positive_finite, 5e-324, ""},
        {settings::check_positive_finite, 0.0, "invalid setting `s`: must be positive and finite, got 0"},
        {settings::check_positive_finite, inf, "invalid setting `s`: must be positive and finite, got inf"},
        {settings::check_above_0_finite, 2.0, ""},
        {settings::check_above_0_finite, -0.0, "invalid setting `s`: must be greater than 0 and finite, got -0"},
        {settings::check_above_0_finite, nan, "invalid setting `s`: must be greater than 0 and finite, got NaN"},
    };
    for (const Case& c : cases) {
        const Status got = c.check("s", c.value);
        if (c.message[0] == '\0') {
            EXPECT_TRUE(got.has_value()) << c.value;
        } else {
            ASSERT_FALSE(got.has_value()) << c.message;
            EXPECT_EQ(got.error().message(), c.message);
        }
    }

    EXPECT_TRUE(settings::check_0_or_more_finite("acceleration", 0.0, 2.0).has_value());
    EXPECT_EQ(settings::check_0_or_more_finite("acceleration", 1.0, -inf).error().message(),
              "invalid setting `acceleration`: must be 0 or more and finite, got 1 and -inf");
    EXPECT_TRUE(settings::check_at_least_1("memory", 1).has_value());
    EXPECT_EQ(settings::check_at_least_1("memory", 0).error().message(), "invalid setting `memory`: must be at least 1");
}

}  // namespace
}  // namespace quorlane
