// The inlined sine and cosine, one argument or two in vector lanes, against the known
// answers and against sincos bit for bit: arbitrary bit patterns, the common range, and
// the neighbours of its two bounds, where the inlined path hands over to sincos.

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "math/portable.hpp"
#include "math/sincos_inline.hpp"
#include "math/vectors.hpp"

namespace quorlane::math::sincos_inline_test {
namespace {

using test_vectors::hex;
using test_vectors::hex_double;

std::uint64_t mix(std::uint64_t& s) {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double step_ulps(double x, std::int64_t ulps) {
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) + static_cast<std::uint64_t>(ulps));
}

TEST(SincosInline, KnownAnswersInEveryLaneBesideEitherPath) {
    test_vectors::Mismatches m;
    // A partner in the common range and one that is not, so that each argument is also
    // taken in a pair that goes to the scalar routine.
    const double partners[] = {0.3, 2.0};
    for (const auto& row : test_vectors::read_vectors("sincos.tsv")) {
        const double x = hex_double(row.at(0)), s = hex_double(row.at(1)), c = hex_double(row.at(2));
        const SinCos one = sincos_inline(x);
        m.check(one.sin, s, "sin " + hex(x));
        m.check(one.cos, c, "cos " + hex(x));
        for (const double partner : partners) {
            const SinCos2 low = sincos_pair(Double2{x, partner}), high = sincos_pair(Double2{partner, x});
            m.check(low.sin[0], s, "sin in lane 0 of " + hex(x));
            m.check(low.cos[0], c, "cos in lane 0 of " + hex(x));
            m.check(high.sin[1], s, "sin in lane 1 of " + hex(x));
            m.check(high.cos[1], c, "cos in lane 1 of " + hex(x));
        }
    }
    EXPECT_EQ(m.count(), 0u) << m.report();
}

TEST(SincosInline, SameBitsAsSincosOnEveryKindOfArgument) {
    constexpr std::size_t count = 1 << 16;  // per kind of argument
    std::uint64_t s = 0x51c05;
    std::vector<double> xs;
    xs.reserve(3 * count);
    for (std::size_t i = 0; i < count; ++i) xs.push_back(std::bit_cast<double>(mix(s)));
    // The range of the pole simulations, and a little beyond pi/4.
    for (std::size_t i = 0; i < count; ++i) xs.push_back(static_cast<double>(mix(s) >> 11) * 0x1p-53 * 2.0 - 1.0);
    // Within 16 units in the last place of the bounds 2^-27 sqrt(2) and pi/4, either sign,
    // with zeros, subnormals, infinities and NaN.
    const double bounds[] = {0x1.6A09Ep-27, 0x1.921FCp-1, 0x1.921FB54442D18p-1, 0.0, 0x1p-1074,
                             std::numeric_limits<double>::infinity()};
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t r = mix(s);
        const double x = step_ulps(bounds[r % 6], static_cast<std::int64_t>((r >> 8) % 33) - 16);
        xs.push_back((r >> 20) & 1 ? -x : x);
    }
    xs.push_back(std::numeric_limits<double>::quiet_NaN());
    int wrong = 0;
    const auto expect = [&](double x, double sin, double cos, const char* how) {
        const SinCos want = sincos(x);
        if ((std::bit_cast<std::uint64_t>(sin) != std::bit_cast<std::uint64_t>(want.sin) ||
             std::bit_cast<std::uint64_t>(cos) != std::bit_cast<std::uint64_t>(want.cos)) &&
            wrong++ < 5)
            ADD_FAILURE() << how << ": x = " << hex(x) << " gives (" << hex(sin) << ", " << hex(cos) << "), sincos ("
                          << hex(want.sin) << ", " << hex(want.cos) << ")";
    };
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const SinCos one = sincos_inline(xs[i]);
        expect(xs[i], one.sin, one.cos, "one argument");
        // Neighbours as pairs: mostly both from one kind, at the kinds' seams one of each.
        const double y = xs[(i + 1) % xs.size()];
        const SinCos2 pair = sincos_pair(Double2{xs[i], y});
        expect(xs[i], pair.sin[0], pair.cos[0], "lane 0");
        expect(y, pair.sin[1], pair.cos[1], "lane 1");
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace quorlane::math::sincos_inline_test
