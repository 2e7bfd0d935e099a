// Complementary error function against the known answers; the scaled function
// against extended-precision values of its definition and its special values.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "math/portable.hpp"
#include "math/vectors.hpp"

namespace quorlane::math::erf_test {
namespace {

using test_vectors::bits_of;
using test_vectors::NanArgument;

constexpr double inf = std::numeric_limits<double>::infinity();

TEST(MathErf, ErfcAgreesWithKnownAnswers) { test_vectors::check_unary_file("erfc.tsv", &math::erfc, NanArgument::any_nan); }

TEST(MathErf, ErfcSpecialValues) {
    struct Case {
        double x, expected;
    };
    const Case cases[] = {{-inf, 2.0}, {inf, 0.0}, {28.0, 0.0}, {-28.0, 2.0}, {0.0, 1.0}, {-0.0, 1.0}};
    for (const Case& c : cases) EXPECT_EQ(bits_of(math::erfc(c.x)), bits_of(c.expected)) << c.x;
    EXPECT_TRUE(std::isnan(math::erfc(std::numeric_limits<double>::quiet_NaN())));
}

TEST(MathErf, ErfcxSpecialValues) {
    EXPECT_EQ(math::erfcx(0.0), 1.0);
    EXPECT_EQ(math::erfcx(-0.0), 1.0);
    EXPECT_EQ(bits_of(math::erfcx(inf)), bits_of(0.0));
    EXPECT_EQ(math::erfcx(-inf), inf);
    EXPECT_EQ(math::erfcx(-26.7), inf);  // 2*exp(x^2) overflows
    const double nan = std::bit_cast<double>(0x7FF8000000000123ULL);
    EXPECT_EQ(bits_of(math::erfcx(nan)), bits_of(nan));
}

// exp(x^2)*erfc(x) in extended precision, where the factors stay in range.
long double reference_erfcx(long double x) { return std::exp(x * x) * std::erfc(x); }

TEST(MathErf, ErfcxMatchesItsDefinition) {
    // Within a few units in the last place of the extended-precision value: over the
    // range where erfc is used, the reflection below 0, and the start of the series
    // (the extended exponent range holds exp(x^2) up to x of about 100).
    for (double x : {-5.0, -1.5, -0.5, -1e-3, 1e-8, 0.3, 0.84375, 1.0, 2.0, 2.857, 5.0, 10.0, 20.0, 25.5,
                     25.999999999999996, 26.0, 30.0, 60.0}) {
        const long double expected = reference_erfcx(x);
        const double got = math::erfcx(x);
        EXPECT_NEAR(static_cast<long double>(got) / expected, 1.0L, 2e-15L) << x;
    }
    for (double x : {1e3, 1e8, 1e300}) {
        const long double r = 1.0L / x;
        // Four terms of the asymptotic series are far more accurate than needed this far out.
        const long double u = r * r / 2;
        const long double expected =
            r * 1.1283791670955125738961589031215452L / 2 * (1 - u + 3 * u * u - 15 * u * u * u);
        EXPECT_NEAR(static_cast<long double>(math::erfcx(x)) / expected, 1.0L, 1e-15L) << x;
    }
}

TEST(MathErf, ErfcxSwitchesToTheSeriesAt26WithoutAJump) {
    const double below = std::nextafter(26.0, 0.0);  // 25.999999999999996: still erfc(x)*exp(x^2)
    EXPECT_EQ(below, 25.999999999999996);
    const double a = math::erfcx(below), b = math::erfcx(26.0);
    EXPECT_LT(std::fabs(a / b - 1), 1e-15);
}

}  // namespace
}  // namespace quorlane::math
