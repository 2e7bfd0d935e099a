// Power against the known answers and the special values of C99.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "math/portable.hpp"
#include "math/vectors.hpp"

namespace quorlane::math::pow_test {
namespace {

using test_vectors::bits_of;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(MathPow, AgreesWithKnownAnswers) { test_vectors::check_binary_file("pow.tsv", &math::pow); }

TEST(MathPow, SpecialValues) {
    struct Case {
        double x, y, expected;
    };
    const Case cases[] = {
        {nan, 0.0, 1.0},           // x^0 is 1 even for NaN
        {nan, -0.0, 1.0},
        {1.0, nan, 1.0},           // 1^y is 1 even for NaN
        {1.0, inf, 1.0},
        {-1.0, inf, 1.0},
        {-1.0, -inf, 1.0},
        {2.0, nan, nan},
        {nan, 1.0, nan},
        {-8.0, 1.0 / 3, nan},      // negative base, non-integer exponent
        {-2.0, 3.0, -8.0},
        {-2.0, 2.0, 4.0},
        {-0.0, -1.0, -inf},
        {-0.0, -2.0, inf},
        {-0.0, 0.5, 0.0},
        {-0.0, 3.0, -0.0},
        {0.0, -1.0, inf},
        {-inf, 3.0, -inf},
        {-inf, -3.0, -0.0},
        {-inf, 2.0, inf},
        {0.5, inf, 0.0},
        {0.5, -inf, inf},
        {2.0, -inf, 0.0},
        {2.0, 1024.0, inf},
        {2.0, -1074.0, 5e-324},
        {2.0, -1075.0, 0.0},
        {-2.0, -1075.0, -0.0},     // odd exponent keeps the sign of the underflowed result
        {4.0, 0.5, 2.0},
        {10.0, 2.0, 100.0},
        {2.0, 0x1p65, inf},        // |y| > 2^64
        {0.5, 0x1p65, 0.0},
    };
    for (const Case& c : cases) {
        const double got = math::pow(c.x, c.y);
        if (c.expected != c.expected)
            EXPECT_TRUE(got != got) << "pow(" << c.x << ", " << c.y << ") = " << got;
        else
            EXPECT_EQ(bits_of(got), bits_of(c.expected)) << "pow(" << c.x << ", " << c.y << ") = " << got;
    }
}

}  // namespace
}  // namespace quorlane::math
