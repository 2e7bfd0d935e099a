// The lane forms of the math routines against the scalar routines, bit for bit: on the
// known-answer files (every argument in every lane position) and on a few million
// arguments per function drawn to reach every branch: arbitrary bit patterns
// (subnormals, infinities, NaNs), the common ranges, the neighbours of multiples of
// pi/2 where the reduction needs its extra passes, and the points where a routine
// changes branch.

#include <gtest/gtest.h>

#include <bit>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "math/array.hpp"
#include "math/fma_paths.hpp"
#include "math/portable.hpp"
#include "math/vectors.hpp"

namespace quorlane::math {
namespace {

using test_vectors::hex_double;

struct Function {
    const char* name;
    double (*scalar)(double);
    ArrayRoutine ArrayRoutines::*lanes;
    const char* files[3];
    double low, high;  // the common range of arguments
    // Where the routine changes branch (reduction ranges, cut-offs); 0 ends the list.
    double marks[8] = {};
};

// The double whose high word is `high` and low word 0.
constexpr double at_high(std::uint64_t high) { return std::bit_cast<double>(high << 32); }

const Function functions[] = {
    {"exp", &math::exp, &ArrayRoutines::exp, {"exp.tsv", "exp_inner.tsv", "expm1.tsv"}, -745.2, 709.8},
    {"log", &math::log, &ArrayRoutines::log, {"log.tsv", "log2.tsv", "log1p.tsv"}, 0.0, 1e6},
    {"log2", &math::log2, &ArrayRoutines::log2, {"log2.tsv", "log.tsv", "log10.tsv"}, 0.0, 1e6},
    {"sin", &math::sin, &ArrayRoutines::sin, {"sin.tsv", "cos.tsv", "rem_pio2.tsv"}, -100.0, 100.0},
    {"cos", &math::cos, &ArrayRoutines::cos, {"cos.tsv", "sin.tsv", "sincos.tsv"}, -100.0, 100.0},
    {"tan", &math::tan, &ArrayRoutines::tan, {"tan.tsv", "tan_kernel.tsv", "rem_pio2.tsv"}, -100.0, 100.0,
     {at_high(0x3FE59428), at_high(0x3FE921FB), 0x1p-27, 0x1.921fb54442d18p+0, 0x1.921fb54442d18p+20}},
    {"asin", &math::asin, &ArrayRoutines::asin, {"asin.tsv", "acos.tsv", "sin.tsv"}, -1.0, 1.0,
     {0.5, at_high(0x3FEF3333), 1.0, 0x1p-26, 0x1p-1022}},
    {"acos", &math::acos, &ArrayRoutines::acos, {"acos.tsv", "asin.tsv", "cos.tsv"}, -1.0, 1.0,
     {0.5, 1.0, at_high(0x3C600000), 0x1p-1022}},
    {"atan", &math::atan, &ArrayRoutines::atan, {"atan.tsv", "atan2.tsv", "tan.tsv"}, -50.0, 50.0,
     {0.4375, 0.6875, 1.1875, 2.4375, 0x1p66, 0x1p-27}},
    {"sinh", &math::sinh, &ArrayRoutines::sinh, {"sinh.tsv", "cosh.tsv", "expm1.tsv"}, -720.0, 720.0,
     {1.0, 0x1p-26, at_high(0x40862E42), at_high(0x4043687A), at_high(0x3FD62E42), at_high(0x3FF0A2B2)}},
    {"cosh", &math::cosh, &ArrayRoutines::cosh, {"cosh.tsv", "sinh.tsv", "exp_inner.tsv"}, -720.0, 720.0,
     {at_high(0x3FE62E42), 0x1p-26, at_high(0x40862E42), at_high(0x3FF0A2B2), 709.0}},
    {"tanh", &math::tanh, &ArrayRoutines::tanh, {"tanh.tsv", "expm1.tsv", "sinh.tsv"}, -25.0, 25.0,
     {at_high(0x3FE193EA), at_high(0x3FD058AE), 20.0, 0x1p-1022, 19.4}},
    {"exp2", &math::exp2, &ArrayRoutines::exp2, {"exp2.tsv", "exp.tsv", "scalbn.tsv"}, -1080.0, 1030.0,
     {1022.0, 1024.0, 1075.0, 0x1p-54, 0x1p-9, 0x1.8p-9, 1021.5}},
    {"expm1", &math::expm1, &ArrayRoutines::expm1, {"expm1.tsv", "exp.tsv", "tanh.tsv"}, -40.0, 720.0,
     {at_high(0x3FD62E42), at_high(0x3FF0A2B2), at_high(0x4043687A), 0x1p-54, 709.782712893384,
      13.516, 39.16, 0.25}},
    {"log10", &math::log10, &ArrayRoutines::log10, {"log10.tsv", "log2.tsv", "log.tsv"}, 0.0, 1e6,
     {1.0, 0x1.6a09e667f3bcdp-1, 0x1.6a09e667f3bcdp+0, 10.0, 1000.0}},
    {"log1p", &math::log1p, &ArrayRoutines::log1p, {"log1p.tsv", "log.tsv", "expm1.tsv"}, -1.0, 1e3,
     {at_high(0x3FDA827A), at_high(0xBFD2BEC4) , 0x1p-53, 1.0, 0x1p53, 1.8284271247461903, 0x1p54}},
    {"cbrt", &math::cbrt, &ArrayRoutines::cbrt, {"cbrt.tsv", "exp.tsv", "log.tsv"}, -1e3, 1e3,
     {1.0, 8.0, 27.0, 0x1p-1022, 0x1.fffffffffffffp+1023, 2.0}},
};

std::vector<const ArrayRoutines*> runnable() {
    std::vector<const ArrayRoutines*> out = {&array_routines_2()};
    if (cpu_features() & feature_avx2) out.push_back(&array_routines_4());
    return out;
}

std::uint64_t splitmix(std::uint64_t& s) {
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Runs the lane routine over xs, shifted by 0 to shifts - 1 places behind padding (so
// that every argument meets every lane), and compares each element with the scalar
// routine.
void expect_same_bits(const Function& f, const std::vector<const ArrayRoutines*>& implementations,
                      const std::vector<double>& xs, std::size_t shifts, const char* what) {
    constexpr double pad = 0.75;
    std::vector<std::uint64_t> expected(xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) expected[i] = std::bit_cast<std::uint64_t>(f.scalar(xs[i]));
    const std::uint64_t expected_pad = std::bit_cast<std::uint64_t>(f.scalar(pad));
    std::vector<double> in(xs.size() + shifts - 1), out(in.size());
    for (const ArrayRoutines* r : implementations) {
        int wrong = 0;
        for (std::size_t shift = 0; shift < shifts; ++shift) {
            std::fill(in.begin(), in.end(), pad);
            std::copy(xs.begin(), xs.end(), in.begin() + static_cast<std::ptrdiff_t>(shift));
            (r->*f.lanes)(in.data(), out.data(), in.size());
            for (std::size_t i = 0; i < in.size(); ++i) {
                const bool argument = i >= shift && i < shift + xs.size();
                const std::uint64_t want = argument ? expected[i - shift] : expected_pad;
                if (std::bit_cast<std::uint64_t>(out[i]) != want && wrong++ < 5)
                    ADD_FAILURE() << f.name << " in " << r->lanes << " lanes, " << what << ": x = "
                                  << test_vectors::hex(in[i]) << " gives " << test_vectors::hex(out[i])
                                  << ", scalar " << test_vectors::hex(std::bit_cast<double>(want));
            }
        }
        EXPECT_EQ(wrong, 0) << f.name << " in " << r->lanes << " lanes, " << what;
    }
}

TEST(MathArray, LanesGiveTheScalarBitsOnTheKnownAnswerFiles) {
    for (const Function& f : functions) {
        std::vector<double> xs;
        for (const char* file : f.files)
            for (const auto& row : test_vectors::read_vectors(file)) xs.push_back(hex_double(row.at(0)));
        expect_same_bits(f, runnable(), xs, 4, "known-answer arguments");
    }
    // The function's own file also against its expected results.
    const Function& cosine = functions[4];
    test_vectors::Mismatches m;
    std::vector<double> xs, expected;
    for (const auto& row : test_vectors::read_vectors("cos.tsv")) {
        xs.push_back(hex_double(row.at(0)));
        expected.push_back(hex_double(row.at(1)));
    }
    for (const ArrayRoutines* r : runnable()) {
        std::vector<double> out(xs.size());
        (r->*cosine.lanes)(xs.data(), out.data(), xs.size());
        for (std::size_t i = 0; i < xs.size(); ++i) m.check(out[i], expected[i], "cos " + test_vectors::hex(xs[i]));
    }
    EXPECT_EQ(m.count(), 0u) << m.report();
}

// One test per routine, so that parallel and sharded runs (the emulated one above all)
// share the routines out.
class MathArrayLanes : public ::testing::TestWithParam<Function> {};

TEST_P(MathArrayLanes, GiveTheScalarBitsOnMillionsOfArguments) {
    const Function& f = GetParam();
    // Per kind of argument; fewer under emulation for the routines with marks.
#if defined(__aarch64__)
    const std::size_t count = f.marks[0] != 0 ? std::size_t{1} << 15 : std::size_t{1} << 20;
#else
    const std::size_t count = f.marks[0] != 0 ? std::size_t{1} << 19 : std::size_t{1} << 20;
#endif
    std::uint64_t s = 0x5eed0000 + static_cast<std::uint64_t>(f.name[0]);
    std::vector<double> patterns(count), common(count), edges(count);
    for (auto& x : patterns) x = std::bit_cast<double>(splitmix(s));
    for (std::size_t i = 0; i < count; ++i) {
        const double u = static_cast<double>(splitmix(s) >> 11) * 0x1p-53;
        common[i] = f.low + (f.high - f.low) * u;
        // Subnormals, powers of two with their neighbours, and multiples of pi/2 up
        // to 2^21 pi/2 moved by a few units in the last place; inf and NaN mixed in.
        const std::uint64_t r = splitmix(s);
        double x;
        switch (r % 5) {
        case 0: x = std::bit_cast<double>(r >> 12); break;
        case 1: x = std::bit_cast<double>((r % 2100) << 52); break;
        case 2: x = static_cast<double>(r >> 43) * 1.5707963267948966; break;
        case 3: x = static_cast<double>((r >> 40) % 64) * 1.5707963267948966; break;
        default:
            x = (r >> 8) % 3 == 0   ? std::numeric_limits<double>::quiet_NaN()
                : (r >> 8) % 3 == 1 ? std::numeric_limits<double>::infinity()
                                    : 1.0 + 0x1p-30 * static_cast<double>(r >> 40);  // log's |f| < 2^-20 edge
            break;
        }
        const std::int64_t ulps = static_cast<std::int64_t>((r >> 20) % 9) - 4;
        x = std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) + static_cast<std::uint64_t>(ulps));
        edges[i] = (r >> 7) & 1 ? -x : x;
    }
    expect_same_bits(f, runnable(), patterns, 1, "bit patterns");
    expect_same_bits(f, runnable(), common, 1, "common range");
    expect_same_bits(f, runnable(), edges, 1, "edges");
    if (f.marks[0] == 0) return;
    // Around each mark: a few units in the last place either side, and any low word
    // under the mark's high word and its neighbours (the branches test high words).
    std::size_t marks = 0;
    while (marks < std::size(f.marks) && f.marks[marks] != 0) ++marks;
    std::vector<double> near_marks(count);
    for (double& x : near_marks) {
        const std::uint64_t r = splitmix(s);
        const std::uint64_t mark = std::bit_cast<std::uint64_t>(f.marks[r % marks]);
        const std::uint64_t around = (r >> 8) & 1 ? mark + ((r >> 9) % 17) - 8
                                                  : ((mark >> 32) + ((r >> 9) % 3) - 1) << 32 | (r >> 32);
        x = std::bit_cast<double>(around | ((r >> 7) & 1) << 63);
    }
    expect_same_bits(f, runnable(), near_marks, 1, "branch edges");
}

INSTANTIATE_TEST_SUITE_P(MathArray, MathArrayLanes, ::testing::ValuesIn(functions),
                         [](const ::testing::TestParamInfo<Function>& info) { return std::string(info.param.name); });

// pow over pairs: the known-answer pairs in every lane position, then arbitrary bit
// patterns, the common ranges, bases near 1, integral and half exponents, negative
// bases, and results near overflow and in the subnormal range.
TEST(MathArray, PowLanesGiveTheScalarBits) {
    std::vector<double> a, b;
    for (const auto& row : test_vectors::read_vectors("pow.tsv")) {
        a.push_back(hex_double(row.at(0)));
        b.push_back(hex_double(row.at(1)));
    }
    const std::size_t known = a.size();
    std::uint64_t s = 0x706f77;
    auto unit = [&] { return static_cast<double>(splitmix(s) >> 11) * 0x1p-53; };
    constexpr std::size_t count = 1 << 19;
    for (std::size_t i = 0; i < 6 * count; ++i) {
        double x, y;
        switch (i / count) {
        case 0: x = std::bit_cast<double>(splitmix(s)); y = std::bit_cast<double>(splitmix(s)); break;
        case 1: x = 10.0 * unit(); y = -10.0 + 20.0 * unit(); break;
        case 2: x = math::exp(-700.0 + 1400.0 * unit()); y = -3.0 + 6.0 * unit(); break;
        case 3: {
            const std::uint64_t r = splitmix(s);
            x = std::bit_cast<double>(std::bit_cast<std::uint64_t>(1.0) + (r % 4096) - 2048);
            y = static_cast<double>(static_cast<std::int64_t>(r >> 40) - (1 << 23)) * ((r >> 12) % 3 == 0 ? 0.5 : 1.0);
            if ((r >> 20) % 5 == 0) y = (r >> 23) % 2 ? 0x1p31 : 0x1p33;
            break;
        }
        case 4: {
            const std::uint64_t r = splitmix(s);
            x = -(0.25 + 4.0 * unit());
            y = static_cast<double>(static_cast<std::int64_t>(r % 41) - 20) + ((r >> 8) % 4 == 0 ? 0.5 : 0.0);
            break;
        }
        default: {
            const std::uint64_t r = splitmix(s);
            x = 1.0 + unit();
            y = (r % 2 ? 1.0 : -1.0) * (1000.0 + 100.0 * unit());  // around overflow and into subnormals
            if ((r >> 4) % 4 == 0) y = (r % 2 ? 1024.0 : -1074.0) + ((r >> 8) % 16 - 8.0) * 0.125;
            if ((r >> 4) % 4 == 1) x = 2.0;
            break;
        }
        }
        a.push_back(x);
        b.push_back(y);
    }
    std::vector<std::uint64_t> expected(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) expected[i] = std::bit_cast<std::uint64_t>(math::pow(a[i], b[i]));
    for (const ArrayRoutines* r : runnable()) {
        int wrong = 0;
        for (std::size_t shift = 0; shift < 4; ++shift) {
            // Only the known pairs are shifted through the lanes; the rest go once.
            const std::size_t n = shift == 0 ? a.size() : known;
            std::vector<double> in_a(n + shift, 3.0), in_b(n + shift, 0.3), out(n + shift);
            std::copy(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), in_a.begin() + static_cast<std::ptrdiff_t>(shift));
            std::copy(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n), in_b.begin() + static_cast<std::ptrdiff_t>(shift));
            r->pow(in_a.data(), in_b.data(), out.data(), out.size());
            for (std::size_t i = shift; i < out.size(); ++i) {
                if (std::bit_cast<std::uint64_t>(out[i]) != expected[i - shift] && wrong++ < 5)
                    ADD_FAILURE() << "pow in " << r->lanes << " lanes: " << test_vectors::hex(in_a[i]) << " ^ "
                                  << test_vectors::hex(in_b[i]) << " gives " << test_vectors::hex(out[i]);
            }
        }
        EXPECT_EQ(wrong, 0) << r->lanes << " lanes";
    }
}

// The routines of two arguments other than pow, over pairs: the known-answer pairs in
// every lane position, then arbitrary bit patterns, the common range, pairs mixing zeros,
// infinities, NaNs, ones and extremes, pairs whose exponents differ by about 64, and
// magnitudes over the whole range (the scalings near 2^511 and 2^-450).
struct Function2 {
    const char* name;
    double (*scalar)(double, double);
    ArrayRoutine2 ArrayRoutines::*lanes;
    const char* file;
    double range;  // the common range is [-range, range] for both arguments
};

const Function2 functions2[] = {
    {"atan2", &math::atan2, &ArrayRoutines::atan2, "atan2.tsv", 10.0},
    {"hypot", &math::hypot, &ArrayRoutines::hypot, "hypot.tsv", 1e3},
};

TEST(MathArray, LanesOfTwoArgumentsGiveTheScalarBits) {
#if defined(__aarch64__)
    constexpr std::size_t count = 1 << 15;  // per kind of pair
#else
    constexpr std::size_t count = 1 << 19;
#endif
    constexpr double specials[] = {0.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                                   1.0, 0x1p-1074, 0x1p-1022, std::numeric_limits<double>::max(), 0.5};
    for (const Function2& f : functions2) {
        std::vector<double> a, b;
        for (const auto& row : test_vectors::read_vectors(f.file)) {
            a.push_back(hex_double(row.at(0)));
            b.push_back(hex_double(row.at(1)));
        }
        const std::size_t known = a.size();
        std::uint64_t s = 0x7477 + static_cast<std::uint64_t>(f.name[0]);
        auto unit = [&] { return static_cast<double>(splitmix(s) >> 11) * 0x1p-53; };
        auto anywhere = [&] {  // log-uniform over the whole range, either sign
            const std::uint64_t r = splitmix(s);
            return std::bit_cast<double>((r % 2047) << 52 | (r >> 12 & 0xFFFFFFFFFFFFF) | (r >> 11 & 1) << 63);
        };
        for (std::size_t i = 0; i < 5 * count; ++i) {
            double x, y;
            switch (i / count) {
            case 0: x = std::bit_cast<double>(splitmix(s)); y = std::bit_cast<double>(splitmix(s)); break;
            case 1: x = f.range * (2.0 * unit() - 1.0); y = f.range * (2.0 * unit() - 1.0); break;
            case 2: {
                const std::uint64_t r = splitmix(s);
                x = r % 3 == 0 ? anywhere() : specials[(r >> 2) % 8] * ((r >> 5) & 1 ? -1.0 : 1.0);
                y = (r >> 6) % 3 == 0 ? anywhere() : specials[(r >> 8) % 8] * ((r >> 11) & 1 ? -1.0 : 1.0);
                break;
            }
            case 3: {
                const std::uint64_t r = splitmix(s);
                x = anywhere();
                const double gap = std::bit_cast<double>(static_cast<std::uint64_t>(0x3FF + 60 + (r % 9)) << 52);
                y = (r >> 4) & 1 ? x * gap : x / gap;
                y = std::bit_cast<double>(std::bit_cast<std::uint64_t>(y) + (r >> 8) % 9 - 4);
                if ((r >> 12) & 1) y = -y;
                break;
            }
            default: x = anywhere(); y = anywhere(); break;
            }
            a.push_back(x);
            b.push_back(y);
        }
        std::vector<std::uint64_t> expected(a.size());
        for (std::size_t i = 0; i < a.size(); ++i) expected[i] = std::bit_cast<std::uint64_t>(f.scalar(a[i], b[i]));
        for (const ArrayRoutines* r : runnable()) {
            int wrong = 0;
            for (std::size_t shift = 0; shift < 4; ++shift) {
                const std::size_t n = shift == 0 ? a.size() : known;
                std::vector<double> in_a(n + shift, 0.75), in_b(n + shift, 2.5), out(n + shift);
                std::copy(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(n), in_a.begin() + static_cast<std::ptrdiff_t>(shift));
                std::copy(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n), in_b.begin() + static_cast<std::ptrdiff_t>(shift));
                (r->*f.lanes)(in_a.data(), in_b.data(), out.data(), out.size());
                const std::uint64_t pad = std::bit_cast<std::uint64_t>(f.scalar(0.75, 2.5));
                for (std::size_t i = 0; i < out.size(); ++i) {
                    const std::uint64_t want = i < shift ? pad : expected[i - shift];
                    if (std::bit_cast<std::uint64_t>(out[i]) != want && wrong++ < 5)
                        ADD_FAILURE() << f.name << " in " << r->lanes << " lanes: (" << test_vectors::hex(in_a[i]) << ", "
                                      << test_vectors::hex(in_b[i]) << ") gives " << test_vectors::hex(out[i]) << ", scalar "
                                      << test_vectors::hex(std::bit_cast<double>(want));
                }
            }
            EXPECT_EQ(wrong, 0) << f.name << " in " << r->lanes << " lanes";
        }
    }
}

TEST(MathArray, TheProcessorChoosesTheLanes) {
    EXPECT_EQ(array_routines_2().lanes, 2);
    EXPECT_EQ(&array_routines_for(0), &array_routines_2());
    if (cpu_features() & feature_avx2) {
        EXPECT_EQ(array_routines_4().lanes, 4);
        EXPECT_EQ(&array_routines_for(feature_avx2), &array_routines_4());
    }
    // The public entry points reach the chosen routines, in place too.
    std::vector<double> x = {0.5, -3.0, 1e-300, 7.0, 2.5};
    std::vector<double> expected;
    for (double v : x) expected.push_back(math::cos(v));
    cos_array(x.data(), x.data(), x.size());
    for (std::size_t i = 0; i < x.size(); ++i) EXPECT_EQ(std::bit_cast<std::uint64_t>(x[i]), std::bit_cast<std::uint64_t>(expected[i]));
}

}  // namespace
}  // namespace quorlane::math
