// Trigonometric functions, their reduction and kernels against the known answers,
// and the special values of the inverse functions.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "math/portable.hpp"
#include "math/trig_kernels.hpp"
#include "math/vectors.hpp"

namespace quorlane::math::trig_test {
namespace {

using test_vectors::bits_of;
using test_vectors::hex_double;
using test_vectors::NanArgument;
using test_vectors::Row;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Rows carry the argument and the wanted result as bit patterns, and results are compared by their
// bits, so an error in the last place already fails. atan is the one routine here held to handing
// a NaN argument back unchanged; the others may answer with any NaN.
TEST(MathTrig, AgreeWithKnownAnswers) {
    struct Case {
        const char* file;
        double (*f)(double);
        // The rule covers rows whose argument is itself NaN. A NaN that arises from an ordinary
        // argument, such as asin(2), is accepted with any bits.
        NanArgument nan;
    };
    const Case cases[] = {
        {"sin.tsv", &math::sin, NanArgument::any_nan},   {"cos.tsv", &math::cos, NanArgument::any_nan},
        {"tan.tsv", &math::tan, NanArgument::any_nan},   {"asin.tsv", &math::asin, NanArgument::any_nan},
        {"acos.tsv", &math::acos, NanArgument::any_nan}, {"atan.tsv", &math::atan, NanArgument::unchanged},
    };
    for (const Case& c : cases) test_vectors::check_unary_file(c.file, c.f, c.nan);
    test_vectors::check_binary_file("atan2.tsv", &math::atan2);
}

// sincos is held to two standards: the file's bits, and the bits of the separate sin and cos. The
// second check notices the combined routine drifting apart from the single ones even by one unit
// in the last place.
TEST(MathTrig, SincosAgreesWithKnownAnswersAndWithSinAndCos) {
    test_vectors::Mismatches m;
    for (const Row& row : test_vectors::read_vectors("sincos.tsv")) {
        const double x = hex_double(row.at(0));
        const SinCos sc = math::sincos(x);
        m.check(sc.sin, hex_double(row.at(1)), "sincos(" + row.at(0) + ").sin");
        m.check(sc.cos, hex_double(row.at(2)), "sincos(" + row.at(0) + ").cos");
        // For NaN and infinite arguments the file rows alone decide.
        if (x == x && std::isfinite(x)) {
            m.check(sc.sin, math::sin(x), "sincos vs sin at " + row.at(0));
            m.check(sc.cos, math::cos(x), "sincos vs cos at " + row.at(0));
        }
    }
    // A single expectation after the loop lets all rows run first, so the report gives the full
    // count of mismatches and not just the first one.
    EXPECT_EQ(m.count(), 0u) << m.report();
}

// Both parts of the remainder are compared bit for bit, not their sum. The kernels take the two
// parts as separate arguments, so another split of the same value could change their last bits.
TEST(MathTrig, ReductionAgreesWithKnownAnswers) {
    test_vectors::Mismatches m;
    for (const Row& row : test_vectors::read_vectors("rem_pio2.tsv")) {
        const Reduction r = math::rem_pio2(hex_double(row.at(0)));
        m.check_int(r.n, std::stol(row.at(1)), "rem_pio2(" + row.at(0) + ").n");
        m.check(r.y0, hex_double(row.at(2)), "rem_pio2(" + row.at(0) + ").y0");
        m.check(r.y1, hex_double(row.at(3)), "rem_pio2(" + row.at(0) + ").y1");
    }
    for (const Row& row : test_vectors::read_vectors("rem_pio2_large.tsv")) {
        // Columns are the chunk count, the exponent argument, three places for chunks, then n, y0
        // and y1. With a count of 2, columns 2 and 3 are read and column 4 is skipped; a count
        // above 3 would run into the expected values.
        const int nx = std::stoi(row.at(0));
        std::vector<double> tx;
        for (int i = 0; i < nx; ++i) tx.push_back(hex_double(row.at(2 + static_cast<std::size_t>(i))));
        const LargeReduction r = math::rem_pio2_large(tx, std::stoi(row.at(1)), 1);
        const std::string context = "rem_pio2_large(" + row.at(0) + ", " + row.at(1) + ", " + row.at(2) + ")";
        m.check_int(r.n, std::stol(row.at(5)), context + ".n");
        m.check(r.y[0], hex_double(row.at(6)), context + ".y0");
        m.check(r.y[1], hex_double(row.at(7)), context + ".y1");
    }
    EXPECT_EQ(m.count(), 0u) << m.report();
}

// Three files feed one collector, so the routine's name in each context is what tells their
// mismatches apart.
TEST(MathTrig, KernelsAgreeWithKnownAnswers) {
    test_vectors::Mismatches m;
    for (const Row& row : test_vectors::read_vectors("sin_kernel.tsv"))
        m.check(math::sin_kernel(hex_double(row.at(0)), hex_double(row.at(1)), std::stoi(row.at(2))),
                hex_double(row.at(3)), "sin_kernel(" + row.at(0) + ", " + row.at(1) + ", " + row.at(2) + ")");
    // The cosine kernel has no integer flag, so its result stands in column 2, where the sine and
    // tangent files keep that flag.
    for (const Row& row : test_vectors::read_vectors("cos_kernel.tsv"))
        m.check(math::cos_kernel(hex_double(row.at(0)), hex_double(row.at(1))), hex_double(row.at(2)),
                "cos_kernel(" + row.at(0) + ", " + row.at(1) + ")");
    for (const Row& row : test_vectors::read_vectors("tan_kernel.tsv"))
        m.check(math::tan_kernel(hex_double(row.at(0)), hex_double(row.at(1)), std::stoi(row.at(2))),
                hex_double(row.at(3)), "tan_kernel(" + row.at(0) + ", " + row.at(1) + ", " + row.at(2) + ")");
    EXPECT_EQ(m.count(), 0u) << m.report();
}

TEST(MathTrig, SpecialValues) {
    // These are the doubles nearest to pi and pi/2, not the numbers themselves. That is why
    // sin(pi) below is 1.22e-16, the distance from the double to pi, and tan(half_pi) is large but
    // finite.
    const double pi = 3.141592653589793, half_pi = 1.5707963267948966;
    struct Case {
        double (*f)(double);
        const char* name;
        double x, expected;
    };
    // At 1e-9 the next series term, about 1.7e-28 for sine, is far below half a unit in the last
    // place, so sine and tangent must return the argument itself. 1.0000000000000002 is the first
    // double above 1, just outside the domain of asin.
    const Case cases[] = {
        {&math::sin, "sin", pi, 1.2246467991473532e-16},
        {&math::cos, "cos", half_pi, 6.123233995736766e-17},
        {&math::tan, "tan", half_pi, 1.633123935319537e16},
        {&math::sin, "sin", 1e22, -0.8522008497671888},  // the 2/pi table path
        {&math::sin, "sin", inf, nan},
        {&math::cos, "cos", nan, nan},
        {&math::sin, "sin", -0.0, -0.0},
        {&math::cos, "cos", 1e-9, 1.0},
        {&math::sin, "sin", 1e-9, 1e-9},
        {&math::tan, "tan", 1e-9, 1e-9},
        {&math::asin, "asin", 1.0, half_pi},
        {&math::asin, "asin", -1.0, -half_pi},
        {&math::asin, "asin", 1.0000000000000002, nan},
        {&math::asin, "asin", -0.0, -0.0},
        {&math::acos, "acos", -1.0, pi},
        {&math::acos, "acos", 1.0, 0.0},
        {&math::acos, "acos", 0.0, half_pi},
        {&math::acos, "acos", -1.5, nan},
        {&math::atan, "atan", inf, half_pi},
        {&math::atan, "atan", -inf, -half_pi},
        {&math::atan, "atan", 0x1p70, half_pi},
        {&math::atan, "atan", -0.0, -0.0},
    };
    for (const Case& c : cases) {
        const double got = c.f(c.x);
        // NaN is the one value unequal to itself. The other results are compared by bits because
        // == would let 0.0 pass for -0.0.
        if (c.expected != c.expected)
            EXPECT_TRUE(got != got) << c.name << "(" << c.x << ") = " << got;
        else
            EXPECT_EQ(bits_of(got), bits_of(c.expected)) << c.name << "(" << c.x << ") = " << got;
    }
}

TEST(MathTrig, Atan2SpecialValues) {
    const double pi = 3.141592653589793, half_pi = 1.5707963267948966;
    struct Case {
        double y, x, expected;
    };
    // With y zero, the sign of x, even of a zero x, chooses between 0 and pi, and the sign of y
    // carries over to the result. Two infinities count as a diagonal: pi/4 for (inf, inf) and
    // -3pi/4 for (-inf, -inf).
    const Case cases[] = {
        {0.0, -0.0, pi},           {-0.0, -0.0, -pi},          {-0.0, 0.0, -0.0},
        {0.0, 5.0, 0.0},           {-0.0, -5.0, -pi},          {1.0, 0.0, half_pi},
        {-1.0, -0.0, -half_pi},    {inf, inf, 0.7853981633974483}, {-inf, -inf, -2.356194490192345},
        {1.0, inf, 0.0},           {-1.0, inf, -0.0},          {1.0, -inf, pi},
        {-1.0, -inf, -pi},         {inf, 3.0, half_pi},        {-inf, -3.0, -half_pi},
        {nan, 1.0, nan},           {1.0, nan, nan},
    };
    for (const Case& c : cases) {
        const double got = math::atan2(c.y, c.x);
        if (c.expected != c.expected)
            EXPECT_TRUE(got != got) << "atan2(" << c.y << ", " << c.x << ")";
        else
            EXPECT_EQ(bits_of(got), bits_of(c.expected)) << "atan2(" << c.y << ", " << c.x << ") = " << got;
    }
    // atan2(y, 1) is atan(y) for every y
    for (double y : {0.3, -2.5, 1e-310, 7e20, -inf})
        EXPECT_EQ(bits_of(math::atan2(y, 1.0)), bits_of(math::atan(y))) << y;
}

}  // namespace
}  // namespace quorlane::math
