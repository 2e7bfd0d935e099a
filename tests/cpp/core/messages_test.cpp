// The shared pieces of messages: quoted texts and the range-check families.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include "error.hpp"
#include "json/messages.hpp"
#include "quoted.hpp"
#include "quoted_escapes.hpp"
#include "settings.hpp"

namespace quorlane::messages_test {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// A NaN compares false with every number, so a check written as a test for values outside the
// range would let it through. Several families below therefore carry a NaN case of their own.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Each text goes through two paths, `quoted` itself and the description of an unexpected JSON
// string, which must be the same quoted text after the word "string". A change to the escaping
// rules thus shows in both.
TEST(Quoted, Escapes) {
    struct Case {
        // Raw UTF-8 bytes in, the whole expected output with its outer quotes out. These are
        // std::string and not char pointers because the NUL case must carry its length of 3; a
        // pointer would end the text after "a".
        std::string text, quoted;
        const char* why;
    };
    const Case cases[] = {
        {"max", "\"max\"", "plain text between quotes"},
        {"", "\"\"", "empty"},
        {"a\"b\\c", "\"a\\\"b\\\\c\"", "quote and backslash"},
        {"\n\r\t", "\"\\n\\r\\t\"", "short escapes"},
        {std::string("a\0b", 3), "\"a\\0b\"", "NUL as \\0"},
        {"a b'", "\"a b'\"", "the space and the apostrophe stay"},
        {"\x01\x1f\x7f", "\"\\u{1}\\u{1f}\\u{7f}\"", "other C0 controls and DEL by code point"},
        {"\xc2\x80\xc2\x9f", "\"\\u{80}\\u{9f}\"", "C1 controls (U+0080, U+009F) by code point"},
        // Format characters (Cf), invisible in a message.
        {"\xe2\x80\x8b", "\"\\u{200b}\"", "U+200B zero width space"},
        {"\xc2\xad", "\"\\u{ad}\"", "U+00AD soft hyphen"},
        {"\xef\xbb\xbf", "\"\\u{feff}\"", "U+FEFF byte order mark"},
        {"\xf3\xa0\x80\x81", "\"\\u{e0001}\"", "U+E0001 language tag, four bytes"},
        // Separators other than the plain space.
        {"\xe2\x80\xa8\xe2\x80\xa9", "\"\\u{2028}\\u{2029}\"", "line and paragraph separators"},
        {"\xc2\xa0", "\"\\u{a0}\"", "U+00A0 no-break space"},
        {"\xe3\x80\x80", "\"\\u{3000}\"", "U+3000 ideographic space"},
        // Combining marks: shown bare, each would sit on the character before it.
        {"e\xcc\x81", "\"e\\u{301}\"", "U+0301 combining acute accent (Mn)"},
        {"\xcc\x81", "\"\\u{301}\"", "a combining mark first would sit on the quote"},
        {"\xe0\xa4\x83", "\"\\u{903}\"", "U+0903 Devanagari sign visarga (Mc)"},
        {"\xe2\x83\x9d", "\"\\u{20dd}\"", "U+20DD combining enclosing circle (Me)"},
        // Private use and unassigned code points.
        {"\xee\x80\x80", "\"\\u{e000}\"", "U+E000 private use"},
        {"\xf3\xb0\x80\x80", "\"\\u{f0000}\"", "U+F0000 private use, plane 15"},
        {"\xcd\xb8", "\"\\u{378}\"", "U+0378 unassigned"},
        {"\xef\xbf\xbf", "\"\\u{ffff}\"", "U+FFFF noncharacter"},
        {"\xf4\x8f\xbf\xbf", "\"\\u{10ffff}\"", "U+10FFFF, the last code point"},
        // Printable letters and symbols of other scripts stay as they are.
        {"\xc3\xa9\xce\xbb\xd0\xb6", "\"\xc3\xa9\xce\xbb\xd0\xb6\"", "precomposed e-acute, Greek lambda, Cyrillic zhe"},
        {"\xd8\xb9\xd7\x90\xe0\xa4\x95", "\"\xd8\xb9\xd7\x90\xe0\xa4\x95\"", "Arabic ain, Hebrew alef, Devanagari ka"},
        {"\xe4\xb8\xad\xe2\x82\xac\xf0\x9f\x98\x80", "\"\xe4\xb8\xad\xe2\x82\xac\xf0\x9f\x98\x80\"",
         "CJK, the euro sign and an emoji of four bytes"},
        // Bytes that start no well-formed sequence, each by its value.
        {"\xc2" "A", "\"\\xc2A\"", "a lead byte without its continuation"},
        {"\x80", "\"\\x80\"", "a lone continuation byte"},
        {"\xc0\xaf", "\"\\xc0\\xaf\"", "an overlong form"},
        {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\"", "an encoded surrogate"},
        {"\xf4\x90\x80\x80", "\"\\xf4\\x90\\x80\\x80\"", "above U+10FFFF"},
        {"\xe2\x82", "\"\\xe2\\x82\"", "cut short at the end"},
    };
    // EXPECT lets the loop go on after a mismatch, so one run reports each failing case, with
    // `why` telling apart texts that would be invisible in the output.
    for (const Case& c : cases) {
        EXPECT_EQ(quorlane::quoted(c.text), c.quoted) << c.why;
        // The reader's description of a string value quotes the same way.
        EXPECT_EQ(json::Unexpected::of_string(c.text).text(), "string " + c.quoted) << c.why;
    }
}

// The generated table: sorted, disjoint runs that are not adjacent, within the code
// space, and the lookup agrees with a walk over the runs for every code point.
TEST(Quoted, EscapeTable) {
    // The span only views the table, whose runs are inclusive at both ends.
    const std::span<const quoted_escapes::Range> ranges = quoted_escapes::ranges();
    // An assertion and not an expectation, since `back()` on an empty span further down would be
    // undefined.
    ASSERT_FALSE(ranges.empty());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        // Equality is allowed: a run of a single code point has the same first and last.
        EXPECT_LE(ranges[i].first, ranges[i].last) << i;
        // The first run has no predecessor, and `i - 1` would wrap around at 0.
        if (i > 0) {
            // Strictly more than one past the previous end. A run ending at 0x1f followed by one
            // starting at 0x20 fails, because the two should be a single run. The same comparison
            // also rules out overlap and wrong order.
            EXPECT_GT(ranges[i].first, ranges[i - 1].last + 1) << i;
        }
    }
    // The runs ascend, so bounding the end of the last one bounds them all.
    EXPECT_LE(ranges.back().last, char32_t{0x10ffff});
    // Index of the first run that does not end before the current code point. It only moves
    // forward, so the whole walk costs one pass over the runs plus one over the code points.
    std::size_t next = 0;
    // Counts the disagreements, so that a badly broken table gives a total instead of a million
    // failure lines.
    std::size_t wrong = 0;
    // Surrogates are included, as the lookup takes plain numbers here. `char32_t` has room for
    // 0x110000, so the loop condition can become false.
    for (char32_t cp = 0; cp <= 0x10ffff; ++cp) {
        while (next < ranges.size() && ranges[next].last < cp) ++next;
        // The loop above has passed the runs that end before `cp`, so `cp` lies inside a run
        // exactly when the run at `next` starts at or before it. Past the last run nothing is
        // inside.
        const bool inside = next < ranges.size() && ranges[next].first <= cp;
        // The `&&` makes the counter grow only on a disagreement, and the bound prints just the
        // first four. The cast is needed because a narrow stream does not accept a `char32_t`.
        if (quoted_escapes::escaped(cp) != inside && ++wrong < 5) ADD_FAILURE() << "U+" << std::hex << std::uint32_t(cp);
    }
    EXPECT_EQ(wrong, 0u);
    // Only the presence of a version is required, so this line holds when the table is generated
    // for another one.
    EXPECT_FALSE(quoted_escapes::unicode_version().empty());
}

TEST(SettingsChecks, MessageFamilies) {
    using Check = Status (*)(const char*, double);
    struct Case {
        // The pointer type also picks the overload: `check_0_or_more_finite` has a second form
        // taking two values, tested after the loop, and only the one-value form converts to
        // `Check`.
        Check check;
        double value;
        const char* message;  // empty: accepted
    };
    // 5e-324 is the smallest positive double, so accepting it shows that the lower end excludes
    // nothing but 0 itself. -0.0 equals 0 in comparisons: it passes "0 or more" but fails "greater
    // than 0", where the message keeps its sign as "-0".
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
        {settings::check_finite_at_least_0, -0.0, ""},
        {settings::check_finite_at_least_0, 1e300, ""},
        {settings::check_finite_at_least_0, -1.0, "invalid setting `s`: must be finite and at least 0, got -1"},
        {settings::check_finite_at_least_0, -inf, "invalid setting `s`: must be finite and at least 0, got -inf"},
        {settings::check_finite_at_least_0, nan, "invalid setting `s`: must be finite and at least 0, got NaN"},
        {settings::check_positive_finite, 5e-324, ""},
        {settings::check_positive_finite, 0.0, "invalid setting `s`: must be positive and finite, got 0"},
        {settings::check_positive_finite, inf, "invalid setting `s`: must be positive and finite, got inf"},
        {settings::check_above_0_finite, 2.0, ""},
        {settings::check_above_0_finite, -0.0, "invalid setting `s`: must be greater than 0 and finite, got -0"},
        {settings::check_above_0_finite, nan, "invalid setting `s`: must be greater than 0 and finite, got NaN"},
        {settings::check_above_0_at_most_2, 2.0, ""},
        {settings::check_above_0_at_most_2, 5e-324, ""},
        {settings::check_above_0_at_most_2, 0.0, "invalid setting `s`: must be greater than 0 and at most 2, got 0"},
        {settings::check_above_0_at_most_2, 2.5, "invalid setting `s`: must be greater than 0 and at most 2, got 2.5"},
        {settings::check_above_0_at_most_2, nan, "invalid setting `s`: must be greater than 0 and at most 2, got NaN"},
    };
    for (const Case& c : cases) {
        const Status got = c.check("s", c.value);
        // An empty expected message marks an accepted value; no refusal has an empty text.
        if (c.message[0] == '\0') {
            EXPECT_TRUE(got.has_value()) << c.value;
        } else {
            // Stops the test here, because the next line reads the error and there is none when
            // the check passed.
            ASSERT_FALSE(got.has_value()) << c.message;
            EXPECT_EQ(got.error().message(), c.message);
        }
    }

    EXPECT_TRUE(settings::check_0_or_more_finite("acceleration", 0.0, 2.0).has_value());
    // One bad value of the pair is enough to refuse both, and the message quotes both: 1 alone
    // would pass, -inf does not.
    EXPECT_EQ(settings::check_0_or_more_finite("acceleration", 1.0, -inf).error().message(),
              "invalid setting `acceleration`: must be 0 or more and finite, got 1 and -inf");
    EXPECT_TRUE(settings::check_at_least_1("memory", 1).has_value());
    // This family leaves out the offending value, unlike `check_at_least_1_got_0` below.
    EXPECT_EQ(settings::check_at_least_1("memory", 0).error().message(), "invalid setting `memory`: must be at least 1");

    // The counts: each family keeps its wording of "at least 1", and the upper end is
    // 2^24 inclusive.
    using CountCheck = Status (*)(const char*, std::uint64_t);
    // A table of its own, since counts are unsigned integers and their checks have another
    // signature than the ones on doubles.
    struct CountCase {
        CountCheck check;
        std::uint64_t value;
        const char* message;  // empty: accepted
    };
    // 16777216 is 2^24 and passes; 16777217 is the first count refused. The families differ at 0:
    // `check_1_to_2_24` omits "got 0" although it quotes a count that is too large, and
    // `check_between_1_and_2_24` uses one sentence for both ends. Merging two families would
    // change a text that is pinned here.
    const CountCase counts[] = {
        {settings::check_at_least_1_got_0, 1, ""},
        {settings::check_at_least_1_got_0, 0, "invalid setting `n`: must be at least 1, got 0"},
        {settings::check_1_to_2_24, 16777216, ""},
        {settings::check_1_to_2_24, 0, "invalid setting `n`: must be at least 1"},
        {settings::check_1_to_2_24, 16777217, "invalid setting `n`: must be at most 16777216 (2^24), got 16777217"},
        {settings::check_1_to_2_24_got_0, 1, ""},
        {settings::check_1_to_2_24_got_0, 0, "invalid setting `n`: must be at least 1, got 0"},
        {settings::check_1_to_2_24_got_0, 16777217,
         "invalid setting `n`: must be at most 16777216 (2^24), got 16777217"},
        {settings::check_between_1_and_2_24, 16777216, ""},
        {settings::check_between_1_and_2_24, 0, "invalid setting `n`: must be between 1 and 2^24, got 0"},
        {settings::check_between_1_and_2_24, 16777217, "invalid setting `n`: must be between 1 and 2^24, got 16777217"},
        {settings::check_at_least_1_generation, 1, ""},
        {settings::check_at_least_1_generation, 0, "invalid setting `n`: must be at least 1 generation"},
    };
    for (const CountCase& c : counts) {
        const Status got = c.check("n", c.value);
        if (c.message[0] == '\0') {
            EXPECT_TRUE(got.has_value()) << c.value;
        } else {
            ASSERT_FALSE(got.has_value()) << c.message;
            EXPECT_EQ(got.error().message(), c.message);
        }
    }

    // An absent count is accepted and is not the same as 0, which is refused two lines down.
    EXPECT_TRUE(settings::check_restart_times(std::nullopt).has_value());
    EXPECT_TRUE(settings::check_restart_times(1).has_value());
    // This check takes no name: the setting is fixed as `restarts`, and the message points to the
    // value that means no restarts.
    EXPECT_EQ(settings::check_restart_times(0).error().message(),
              "invalid setting `restarts`: times must be at least 1 (`Restarts::Never` for none)");
}

}  // namespace
}  // namespace quorlane
