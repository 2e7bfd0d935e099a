// Exponentials, logarithms and scaling against the known-answer files and the
// special values the files leave out.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "math/portable.hpp"
#include "math/vectors.hpp"

namespace quorlane::math::exp_log_test {
namespace {

using test_vectors::bits_of;
using test_vectors::hex_double;
using test_vectors::NanArgument;

// One-argument functions are handled through function pointers, so one loop runs each against its
// vector file and another walks a table of exact results. scalbn has a loop of its own because its
// second operand is an integer. Numeric results in the tables are compared by bits, which
// separates -0 from +0, while an expected NaN in the mixed table accepts any NaN. exp and
// exp_inner are also set against each other at arguments where they must agree and at one where
// they must not.
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(MathExpLog, AgreeWithKnownAnswers) {
    struct Case {
        const char* file;
        double (*f)(double);
        NanArgument nan;
    };
    // exp and log pass any_nan here; the exact bits they return for a NaN are pinned in
    // ExpSpecialValues and LogSpecialValues.
    const Case cases[] = {
        {"exp.tsv", &math::exp, NanArgument::any_nan},
        {"exp_inner.tsv", &math::exp_inner, NanArgument::unchanged},
        {"log.tsv", &math::log, NanArgument::any_nan},
        {"exp2.tsv", &math::exp2, NanArgument::any_nan},
        {"expm1.tsv", &math::expm1, NanArgument::unchanged},
        {"log2.tsv", &math::log2, NanArgument::unchanged_if_sign_clear},
        {"log10.tsv", &math::log10, NanArgument::unchanged_if_sign_clear},
        {"log1p.tsv", &math::log1p, NanArgument::unchanged_if_sign_clear},
    };
    for (const Case& c : cases) test_vectors::check_unary_file(c.file, c.f, c.nan);
}

TEST(MathExpLog, ScalbnAgreesWithKnownAnswers) {
    test_vectors::Mismatches m;
    // The exponent column is decimal text read by std::stoi, unlike the operand and result
    // columns, which go through hex_double.
    for (const test_vectors::Row& row : test_vectors::read_vectors("scalbn.tsv"))
        m.check(math::scalbn(hex_double(row.at(0)), std::stoi(row.at(1))), hex_double(row.at(2)),
                "scalbn(" + row.at(0) + ", " + row.at(1) + ")");
    EXPECT_EQ(m.count(), 0u) << m.report();
}

TEST(MathExpLog, ExpSpecialValues) {
    // A NaN comes back with its own bits, sign and payload included.
    for (std::uint64_t nan : {0x7FF8000000000000ULL, 0xFFF8000000000123ULL, 0x7FF0000000000001ULL,
                              0x7FFFFFFFFFFFFFFFULL}) {
        // 0x7FF0000000000001 is a signalling NaN. Ordinary arithmetic on it, such as x + x, would
        // set the quiet bit and fail the comparison.
        const double x = std::bit_cast<double>(nan);
        EXPECT_EQ(bits_of(math::exp(x)), nan);
        EXPECT_EQ(bits_of(math::exp_inner(x)), nan);
    }
    struct Case {
        double x, expected;
    };
    // The last four rows bracket both ends of the range: one step above 709.782712893384 the
    // result becomes inf, and one step below -745.1332191019411 it drops from the smallest
    // subnormal to +0.
    const Case cases[] = {
        {1.0, 2.7182818284590455},  // one unit above the double nearest to e
        {0.0, 1.0},
        {-0.0, 1.0},
        {inf, inf},
        {-inf, 0.0},
        {709.782712893384, 1.7976931348622732e308},
        {std::nextafter(709.782712893384, inf), inf},
        {-745.1332191019411, 5e-324},
        {std::nextafter(-745.1332191019411, -inf), 0.0},
    };
    for (const Case& c : cases) EXPECT_EQ(bits_of(math::exp(c.x)), bits_of(c.expected)) << c.x;
}

TEST(MathExpLog, ExpInnerDiffersFromExpOnlyJustAbove2ToMinus28) {
    // Here 1 + x lies exactly halfway between 1 + 2^-28 and the next double, 2^-52 higher.
    // Rounding that sum to even gives 1 + 2^-28, the value expected of exp_inner. The next term,
    // x^2/2, about 2^-57, tips the true value past the midpoint, so exp must give the upper
    // neighbour.
    const double x = 0x1p-28 + 0x1p-53;
    EXPECT_EQ(math::exp_inner(x), 1.0000000037252903);
    EXPECT_EQ(math::exp(x), 1.0000000037252905);
    for (double y : {0.5, 2.0, -3.5, 700.0, 0x1p-28, -0x1p-27}) EXPECT_EQ(bits_of(math::exp_inner(y)), bits_of(math::exp(y))) << y;
}

TEST(MathExpLog, LogSpecialValues) {
    // Every argument below +0 and every NaN give the one quiet NaN pattern.
    for (std::uint64_t arg : {0xBFF0000000000000ULL, 0xFFF0000000000000ULL, 0x7FF8000000000123ULL,
                              0xFFF8000000000000ULL, 0x7FF0000000000001ULL, 0x8000000000000001ULL}) {
        // Unlike exp, log drops the sign and payload of a NaN. The list ends with -2^-1074, the
        // negative number closest to zero; -0.0 does not count as negative and gives -inf in the
        // table below.
        EXPECT_EQ(bits_of(math::log(std::bit_cast<double>(arg))), 0x7FF8000000000000ULL) << std::hex << arg;
    }
    struct Case {
        double x, expected;
    };
    const Case cases[] = {
        {2.0, 0.6931471805599453}, {1.0, 0.0}, {0.0, -inf}, {-0.0, -inf}, {inf, inf}, {5e-324, -744.4400719213812},
    };
    for (const Case& c : cases) EXPECT_EQ(bits_of(math::log(c.x)), bits_of(c.expected)) << c.x;
}

TEST(MathExpLog, OtherSpecialValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double (*f)(double);
        const char* name;
        double x, expected;
    };
    // Several rows sit where a shortcut would fail: 1 + 2^-54 rounds to 1, so log1p computed as
    // log(1 + x) would return 0 instead of x. 2^-1075 is halfway between 0 and the smallest
    // subnormal, and the tie goes to the even neighbour, 0.
    const Case cases[] = {
        {&math::log10, "log10", 1000.0, 3.0},
        {&math::log10, "log10", 1e22, 22.0},
        {&math::log10, "log10", 0.001, -3.0},
        {&math::log10, "log10", -0.0, -inf},
        {&math::log10, "log10", -1.0, nan},
        {&math::log2, "log2", 8.0, 3.0},
        {&math::log2, "log2", 5e-324, -1074.0},
        {&math::log2, "log2", 1.0, 0.0},
        {&math::log2, "log2", -0.5, nan},
        {&math::log2, "log2", inf, inf},
        {&math::log1p, "log1p", -1.0, -inf},
        {&math::log1p, "log1p", -1.5, nan},
        {&math::log1p, "log1p", -0.0, -0.0},
        {&math::log1p, "log1p", 0x1p-54, 0x1p-54},
        {&math::log1p, "log1p", inf, inf},
        {&math::expm1, "expm1", -0.0, -0.0},
        {&math::expm1, "expm1", -inf, -1.0},
        {&math::expm1, "expm1", inf, inf},
        {&math::expm1, "expm1", 709.79, inf},
        {&math::exp2, "exp2", 0.0, 1.0},
        {&math::exp2, "exp2", 1024.0, inf},
        {&math::exp2, "exp2", -1074.0, 5e-324},
        {&math::exp2, "exp2", -1075.0, 0.0},
        {&math::exp2, "exp2", -inf, 0.0},
        {&math::exp2, "exp2", 0.5, 1.4142135623730951},
    };
    for (const Case& c : cases) {
        const double got = c.f(c.x);
        // Only a NaN differs from itself, so this picks out the rows that expect one.
        if (c.expected != c.expected)
            EXPECT_TRUE(got != got) << c.name << "(" << c.x << ") = " << got;
        else
            EXPECT_EQ(bits_of(got), bits_of(c.expected)) << c.name << "(" << c.x << ") = " << got;
    }
}

}  // namespace
}  // namespace quorlane::math
