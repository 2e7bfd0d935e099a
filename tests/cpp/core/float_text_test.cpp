/*
 * Pins two ways of writing a double as text. The display form stays positional at any size, while
 * the debug form marks whole numbers with .0 and turns to an exponent for very small and very
 * large magnitudes.
 */
#include <gtest/gtest.h>

#include <limits>

#include "float_text.hpp"

namespace quorlane::float_text_test {
namespace {

TEST(FloatText, DisplayAndDebugForms) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x;
        // nullptr where the positional text is too long for a row; those two values are checked
        // after the loop.
        const char* display;
        const char* debug;
    };
    const Case cases[] = {
        {2, "2", "2.0"},
        {0.25, "0.25", "0.25"},
        {-1, "-1", "-1.0"},
        {-0.5, "-0.5", "-0.5"},
        {0.0, "0", "0.0"},
        {-0.0, "-0", "-0.0"},
        {-1e-7, "-0.0000001", "-1e-7"},
        {1e-4, "0.0001", "0.0001"},             // the lowest magnitude kept positional
        {9.99e-5, "0.0000999", "9.99e-5"},
        {2.5e-7, "0.00000025", "2.5e-7"},
        {1e16, "10000000000000000", "1e16"},    // the first magnitude in exponent form
        {1.5e16, "15000000000000000", "1.5e16"},
        {9999999999999998.0, "9999999999999998", "9999999999999998.0"},
        {1e20, "100000000000000000000", "1e20"},
        {-1e308, nullptr, "-1e308"},
        {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
        {5e-324, nullptr, "5e-324"},
        {123.456, "123.456", "123.456"},
        {inf, "inf", "inf"},
        {-inf, "-inf", "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN", "NaN"},
    };
    for (const Case& c : cases) {
        if (c.display) {
            EXPECT_EQ(float_display(c.x), c.display) << c.debug;
        }
        EXPECT_EQ(float_debug(c.x), c.debug);
    }
    // Written out, 1e308 is a 1 and 308 zeros, and 5e-324 has 323 zeros between the point and the
    // 5.
    EXPECT_EQ(float_display(-1e308), "-1" + std::string(308, '0'));
    EXPECT_EQ(float_display(5e-324), "0." + std::string(323, '0') + "5");
}

}  // namespace
}  // namespace quorlane
