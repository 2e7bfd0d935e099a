// The compact writer: the layout of reals (checked against printf's shortest round-trip
// precision), non-finite reals, string escapes, and reading back what was written.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "json/real_text.hpp"
#include "json/schema.hpp"

namespace quorlane::json::writer_test {
namespace {

// Magnitudes from 1e-5 up to but not including 1e16 are written without an exponent, as is zero;
// the others get one. Whole values in the plain layout keep .0, so 1.0 reads back as a real and
// not as an integer.
TEST(JsonWriter, RealLayout) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {10.0, "10.0"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {0.3, "0.3"},
        {1.0 / 3.0, "0.3333333333333333"},
        {123.456, "123.456"},
        {1e15, "1000000000000000.0"},
        {9007199254740992.0, "9007199254740992.0"},
        {9999999999999998.0, "9999999999999998.0"},  // the largest layout without exponent
        {1e16, "1e16"},
        {1.5e16, "1.5e16"},
        {18446744073709551616.0, "1.8446744073709552e19"},
        {1e300, "1e300"},
        {1.7976931348623157e308, "1.7976931348623157e308"},
        {0.00001, "0.00001"},  // the smallest without exponent
        {0.000012345, "0.000012345"},
        {0.000001, "1e-6"},
        {1e-7, "1e-7"},
        {1.25e-7, "1.25e-7"},
        {5e-324, "5e-324"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
    };
    for (const Case& c : cases) EXPECT_EQ(format_real(c.value), c.text) << c.text;
    // These texts are not JSON, so write puts null in place of a non-finite real.
    EXPECT_EQ(format_real(std::nan("")), "NaN");
    EXPECT_EQ(format_real(-std::numeric_limits<double>::infinity()), "-inf");
}

// Random doubles over the whole range: the text reads back to the same bits and has no
// more significant digits than the fewest with which printf's %.*e reads back.
TEST(JsonWriter, RealsAreShortestAndRoundTrip) {
    // The seed is fixed, so each run tests the same doubles, and non-zero, because the shifts and
    // xors below would leave zero at zero for ever.
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    for (int i = 0; i < 20000; ++i) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        double value;
        // Random bits taken as a double spread over the whole range of exponents and both signs;
        // infinities and NaNs have no JSON text and are skipped.
        std::memcpy(&value, &state, sizeof value);
        if (!std::isfinite(value)) continue;
        const std::string text = format_real(value);

        auto back = parse(text);
        ASSERT_TRUE(back.has_value()) << text;
        ASSERT_EQ(back->kind(), Value::Kind::Real) << text;
        const double read_back = back->as_real();
        EXPECT_EQ(std::memcmp(&value, &read_back, sizeof value), 0) << text;

        // %.*e prints one digit before the point and fewest - 1 after it, so the loop tries 1, 2,
        // 3 digits and so on. 17 digits are enough for every finite double.
        int fewest = 1;
        char buffer[64];
        for (; fewest <= 17; ++fewest) {
            std::snprintf(buffer, sizeof buffer, "%.*e", fewest - 1, value);
            if (std::strtod(buffer, nullptr) == value) break;
        }
        int digits = 0;
        bool leading = true;
        const std::size_t exponent = text.find('e');
        std::string mantissa = text.substr(0, exponent);
        while (!mantissa.empty() && (mantissa.back() == '0' || mantissa.back() == '.')) mantissa.pop_back();
        // Zeros before the first other digit do not count: 0.000012345 has five significant
        // digits, and 1000000000000000.0, already stripped to 1, has one.
        for (char c : mantissa) {
            if (c < '0' || c > '9') continue;
            if (c != '0') leading = false;
            if (!leading) ++digits;
        }
        // At most, not exactly: printf tries just the nearest decimal of each length, and at a
        // power of two a shorter one may read back although it is not the nearest.
        EXPECT_LE(digits, fewest) << text;
    }
}

// Members come out in the order they were added, b before a. The byte 0x7f and UTF-8 bytes pass
// through, while control characters without a short escape become hex escapes with lowercase
// digits.
TEST(JsonWriter, CompactValues) {
    Value::Object members;
    members.push_back({"b", Value(std::numeric_limits<double>::infinity())});
    members.push_back({"a", Value(std::nan(""))});
    members.push_back({"s", Value(std::string("q\"\\/\b\f\n\r\t\x01\x1f\x7f\xc3\xa9"))});
    // The negative end of the 64-bit range is written as a subtraction because 9223372036854775808
    // does not fit the signed type.
    members.push_back({"n", Value(Value::Array{Value(std::uint64_t{18446744073709551615u}),
                                               Value(std::int64_t{-9223372036854775807 - 1}), Value(), Value(false)})});
    EXPECT_EQ(write(Value(members)),
              "{\"b\":null,\"a\":null,\"s\":\"q\\\"\\\\/\\b\\f\\n\\r\\t\\u0001\\u001f\x7f\xc3\xa9\","
              "\"n\":[18446744073709551615,-9223372036854775808,null,false]}");
}

TEST(JsonWriter, ReadsBackWhatItWrites) {
    const char* texts[] = {
        R"({"x":[1,-1,0.5,1e-7,1e300,-0.0,"\u0000\u00ff",{"":[]}],"y":{"z":null}})",
        R"([18446744073709551615,-9223372036854775808,1.8446744073709552e19,true])",
        R"("")",
    };
    for (const char* text : texts) {
        auto value = parse(text);
        ASSERT_TRUE(value.has_value()) << text;
        const std::string written = write(*value);
        auto again = parse(written);
        ASSERT_TRUE(again.has_value()) << written;
        EXPECT_TRUE(*again == *value) << written;
        // Comparing the texts tells -0.0 from 0.0, which == on doubles does not.
        EXPECT_EQ(write(*again), written);
    }
}

}  // namespace
}  // namespace quorlane::json
