// Cube root and fused multiply-add against correctly rounded values, through every
// implementation of the fused multiply-add, and the choice of that implementation.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "math/fma_paths.hpp"
#include "math/portable.hpp"
#include "math/vectors.hpp"

namespace quorlane::math::cbrt_fma_test {
namespace {

using test_vectors::bits_of;
using test_vectors::hex_double;
using test_vectors::NanArgument;
using test_vectors::Row;

// Special values are compared as bit patterns, so a zero of the wrong sign fails where == would
// let it pass. The fused multiply-add is called first through its public entry and then through
// each routine by address, the two hardware ones only if the processor reports them. The choice of
// routine is tested without regard to the machine: leaves() builds made-up CPUID answers,
// feature_word() reduces them to feature bits, and fma_for() maps such bits to a routine.
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(MathCbrt, AgreesWithCorrectlyRoundedValues) {
    test_vectors::check_unary_file("cbrt.tsv", &math::cbrt, NanArgument::any_nan);
}

TEST(MathCbrt, SpecialValues) {
    struct Case {
        double x, expected;
    };
    // 2^-1074 is the smallest subnormal and has an exact cube root, since 1074 / 3 = 358.
    const Case cases[] = {
        {27.0, 3.0}, {-8.0, -2.0}, {2.0, 1.2599210498948732}, {-0.0, -0.0}, {0.0, 0.0}, {inf, inf}, {-inf, -inf},
        {0x1p-1074, 0x1p-358}, {1e300, 1e100}, {0.001, 0.1},
    };
    for (const Case& c : cases) EXPECT_EQ(bits_of(math::cbrt(c.x)), bits_of(c.expected)) << c.x;
    EXPECT_TRUE(std::isnan(math::cbrt(std::numeric_limits<double>::quiet_NaN())));
}

// Each implementation over the correctly rounded file.
void check_fma_file(FmaRoutine f, const char* name) {
    // Mismatches are gathered over the whole file and expected to be zero once at the end, so a
    // broken routine yields one report instead of a failure per row.
    test_vectors::Mismatches m;
    for (const Row& row : test_vectors::read_vectors("fma.tsv"))
        m.check(f(hex_double(row.at(0)), hex_double(row.at(1)), hex_double(row.at(2))), hex_double(row.at(3)),
                std::string(name) + "(" + row.at(0) + ", " + row.at(1) + ", " + row.at(2) + ")");
    EXPECT_EQ(m.count(), 0u) << name << ": " << m.report();
}

TEST(MathFma, EveryPathAgreesWithCorrectlyRoundedValues) {
    check_fma_file(&math::fma, "fma");
    check_fma_file(&math::fma_soft, "fma_soft");
    // The hardware routines run only when their bit is set, because executing an instruction the
    // processor lacks would end the whole test program.
    const std::uint32_t features = math::cpu_features();
    if (features & feature_fma3) check_fma_file(&math::fma_fma3, "fma_fma3");
    if (features & feature_fma4) check_fma_file(&math::fma_fma4, "fma_fma4");
    // feature_detected is or-ed in so that the comparison holds whether or not cpu_features()
    // already returns that bit.
    EXPECT_EQ(math::fma_routine(), math::fma_for(features | feature_detected));
}

TEST(MathFma, SoftwarePathEdgeCases) {
    const double tiny = 0x1p-1074, min_normal = 0x1p-1022;
    struct Case {
        double x, y, z, expected;
    };
    // The first row needs the unrounded product: the double 0.1 times 10 is exactly 1 + 2^-54, so
    // subtracting 1 leaves 2^-54, whereas a product rounded first would be 1 and give 0. Likewise
    // 1e308 * 10 - inf must be -inf; a product rounded to inf would turn it into inf - inf, a NaN.
    const Case cases[] = {
        {0.1, 10.0, -1.0, 5.551115123125783e-17},
        {-tiny, 0.5, 0.0, -0.0},               // product rounds to -0 and z = +0: the sign survives
        {tiny, 0.5, -0.0, 0.0},                // ties to even in the subnormal range
        {1.0, 1.0, -1.0, 0.0},                 // exact zero: +0 in round to nearest
        {-1.0, 1.0, 1.0, 0.0},
        {0x1p-537, 0x1p-537, -0x1p-1074, 0.0},  // product = 2^-1074 exactly, minus it
        // 2^-1022 - 2^-1125: subnormal before rounding, rounds up to the smallest normal
        {1.0 + 0x1p-52, std::bit_cast<double>(0x000FFFFFFFFFFFFEULL), tiny, min_normal},
        {inf, 0.0, 1.0, std::numeric_limits<double>::quiet_NaN()},
        {1e308, 10.0, -inf, -inf},
        {1e308, 10.0, 1.0, inf},
        {2.0, 3.0, inf, inf},
    };
    for (const Case& c : cases) {
        const double got = math::fma_soft(c.x, c.y, c.z);
        if (c.expected != c.expected)
            EXPECT_TRUE(got != got);
        else
            EXPECT_EQ(bits_of(got), bits_of(c.expected)) << c.x << " * " << c.y << " + " << c.z << " = " << got;
    }
}

// Copies exactly 12 vendor bytes without a terminator, so the string must have at least 12
// characters. The leaf limits default to values high enough for leaf 7 and 0x80000001 to count;
// tests lower them afterwards.
CpuidLeaves leaves(const char* vendor, std::uint32_t ecx, std::uint64_t xcr0, std::uint32_t ext_ecx) {
    CpuidLeaves l;
    l.max_leaf = 13;
    std::memcpy(l.vendor, vendor, 12);
    l.leaf1_ecx = ecx;
    l.xcr0 = xcr0;
    l.max_extended = 0x80000008;
    l.ext1_ecx = ext_ecx;
    return l;
}

TEST(MathFma, FeatureWordFollowsTheProcessorsAnswers) {
    constexpr std::uint32_t fma = 1u << 12, xsave = 1u << 26, osxsave = 1u << 27, fma4 = 1u << 16;
    constexpr std::uint32_t all = fma | xsave | osxsave;
    struct Case {
        CpuidLeaves leaves;
        std::uint32_t expected;
        const char* why;
    };
    // In xcr0, bits 0 to 2 stand for the x87, SSE and AVX state, so 0x7 has all three and 0x3
    // lacks AVX.
    Case cases[] = {
        {leaves("GenuineIntel", all, 0x7, 0), feature_fma3, "FMA with the vector state saved"},
        {leaves("GenuineIntel", fma | xsave, 0x7, 0), 0, "OS does not enable XSAVE"},
        {leaves("GenuineIntel", all, 0x3, 0), 0, "AVX state not saved"},
        {leaves("GenuineIntel", all & ~fma, 0x7, 0), 0, "no FMA"},
        {leaves("GenuineIntel", all, 0x7, fma4), feature_fma3, "FMA4 reported by another vendor is ignored"},
        {leaves("AuthenticAMD", all, 0x7, fma4), feature_fma3 | feature_fma4, "both"},
        {leaves("AuthenticAMD", 0, 0, fma4), feature_fma4, "FMA4 only"},
        {leaves("HygonGenuine", 0, 0, fma4), feature_fma4, "FMA4 only"},
        {leaves("AuthenticAMD", 0, 0, 0), 0, "neither"},
    };
    // Index 7 is the HygonGenuine row, so reordering the table would move this edge case.
    // 0x80000001 is the lowest limit that still includes the leaf holding the FMA4 bit.
    cases[7].leaves.max_extended = 0x80000001;
    for (Case& c : cases) EXPECT_EQ(feature_word(c.leaves), c.expected) << c.why;

    CpuidLeaves no_extended = leaves("AuthenticAMD", 0, 0, fma4);
    no_extended.max_extended = 0;
    EXPECT_EQ(feature_word(no_extended), 0u);
    // A max_leaf of 0 discards everything, even the FMA4 bit, although max_extended still covers
    // its leaf.
    CpuidLeaves no_leaves = leaves("AuthenticAMD", all, 0x7, fma4);
    no_leaves.max_leaf = 0;
    EXPECT_EQ(feature_word(no_leaves), 0u);

    // AVX2 counts only with the vector state saved and when leaf 7 exists.
    constexpr std::uint32_t avx2 = 1u << 5;
    CpuidLeaves with_avx2 = leaves("GenuineIntel", xsave | osxsave, 0x7, 0);
    with_avx2.leaf7_ebx = avx2;
    EXPECT_EQ(feature_word(with_avx2), feature_avx2);
    with_avx2.xcr0 = 0x3;
    EXPECT_EQ(feature_word(with_avx2), 0u);
    // The AVX state is restored first, so that the missing leaf 7 is the sole reason for the zero.
    with_avx2.xcr0 = 0x7;
    with_avx2.max_leaf = 6;
    EXPECT_EQ(feature_word(with_avx2), 0u);

    // Order of preference when several bits are set: FMA3, then FMA4, then software.
    EXPECT_EQ(fma_for(feature_detected | feature_fma3 | feature_fma4), &fma_fma3);
    EXPECT_EQ(fma_for(feature_detected | feature_fma4), &fma_fma4);
    EXPECT_EQ(fma_for(feature_detected), &fma_soft);
}

}  // namespace
}  // namespace quorlane::math
