// Hyperbolic functions and hypot against the known answers and their special values.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "math/portable.hpp"
#include "math/vectors.hpp"

namespace quorlane::math::hyperbolic_test {
namespace {

using test_vectors::bits_of;
using test_vectors::NanArgument;

// sinh, cosh and tanh share one table through function pointers, while hypot takes two arguments
// and so has its own file checker and table. Numeric results are compared by bits, which makes the
// sign of a zero part of what is tested. An expected NaN accepts any NaN, whatever its payload.
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

TEST(MathHyperbolic, AgreeWithKnownAnswers) {
    test_vectors::check_unary_file("sinh.tsv", &math::sinh, NanArgument::any_nan);
    test_vectors::check_unary_file("cosh.tsv", &math::cosh, NanArgument::any_nan);
    test_vectors::check_unary_file("tanh.tsv", &math::tanh, NanArgument::any_nan);
    test_vectors::check_binary_file("hypot.tsv", &math::hypot);
}

TEST(MathHyperbolic, SpecialValues) {
    struct Case {
        double (*f)(double);
        const char* name;
        double x, expected;
    };
    // For 1e-9 the next term of sinh, x^3/6, is about 1.7e-28, too small to change the double, so
    // x itself is expected. At 21, tanh falls short of 1 by about 1e-18, which rounds away.
    const Case cases[] = {
        {&math::sinh, "sinh", 0.0, 0.0},
        {&math::sinh, "sinh", -0.0, -0.0},
        {&math::sinh, "sinh", inf, inf},
        {&math::sinh, "sinh", -inf, -inf},
        {&math::sinh, "sinh", 1e-9, 1e-9},
        {&math::sinh, "sinh", 1e-300, 1e-300},
        {&math::cosh, "cosh", 0.0, 1.0},
        {&math::cosh, "cosh", -inf, inf},
        {&math::cosh, "cosh", 711.0, inf},
        {&math::tanh, "tanh", 21.0, 1.0},
        {&math::tanh, "tanh", -30.0, -1.0},
        {&math::tanh, "tanh", -inf, -1.0},
        {&math::tanh, "tanh", -0.0, -0.0},
        {&math::tanh, "tanh", nan, nan},
    };
    for (const Case& c : cases) {
        const double got = c.f(c.x);
        if (c.expected != c.expected)
            EXPECT_TRUE(got != got) << c.name << "(" << c.x << ") = " << got;
        else
            EXPECT_EQ(bits_of(got), bits_of(c.expected)) << c.name << "(" << c.x << ") = " << got;
    }
    // exp(710) alone overflows, but half of it, about 1.1e308, still fits, so sinh must not form
    // the full exponential first.
    EXPECT_TRUE(std::isfinite(math::sinh(710.0)));
}

TEST(MathHyperbolic, HypotSpecialValues) {
    struct Case {
        double x, y, expected;
    };
    // Squaring directly would turn 1e300 into inf and 1e-300 into 0, and adding a NaN to an
    // infinite square would lose the infinity.
    const Case cases[] = {
        {inf, nan, inf},  // an infinity wins over NaN, in either position
        {nan, inf, inf},
        {nan, -inf, inf},
        {nan, 1.0, nan},
        {3.0, 4.0, 5.0},
        {-3.0, 0.0, 3.0},
        {0.0, -0.0, 0.0},
        {1e300, 1e300, 1.4142135623730952e300},    // no overflow of the squares
        {1e-300, 1e-300, 1.414213562373095e-300},  // no underflow of the squares
        {5e-324, 0.0, 5e-324},
    };
    for (const Case& c : cases) {
        const double got = math::hypot(c.x, c.y);
        if (c.expected != c.expected)
            EXPECT_TRUE(got != got) << "hypot(" << c.x << ", " << c.y << ") = " << got;
        else
            EXPECT_EQ(bits_of(got), bits_of(c.expected)) << "hypot(" << c.x << ", " << c.y << ") = " << got;
    }
}

}  // namespace
}  // namespace quorlane::math
