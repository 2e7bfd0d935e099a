/*
 * Checks the factorisation of a symmetric positive definite matrix A, stored row by row, into L·Lᵀ
 * with L lower triangular. The main yardstick is reference_factor, a plain loop whose result the
 * blocked, unblocked and jittered routines must match bit for bit; another test multiplies the
 * factor out. The remaining tests cover which pivots are refused, what a failure leaves behind,
 * how jitter is chosen, and slices of the wrong length. cholesky overwrites its input with L, so
 * tests that need the original work on a copy.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <limits>
#include <vector>

#include "internal_failure.hpp"
#include "linalg/cholesky.hpp"
#include "linalg/matrices.hpp"
#include "pool.hpp"

namespace quorlane::linalg::cholesky_test {
namespace {

using test::random_spd;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Unlike ==, memcmp tells -0.0 from 0.0 and accepts equal NaN patterns. The empty case is taken
// first because data() of an empty vector may be null, which memcmp does not allow.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// The plain right-looking factorisation on the whole matrix, in the order of operations
// every path must reproduce: each element loses its products one at a time in column
// order, then is divided by the stored diagonal element.
std::vector<double> reference_factor(std::vector<double> a, std::size_t n) {
    // When column d is reached, its pivot has already lost the products of all earlier columns.
    // For the lower triangle 4; 2, 5 the first root is 2, the element below becomes 2 / 2 = 1, and
    // the last pivot is 5 - 1·1 = 4 with root 2.
    for (std::size_t d = 0; d < n; ++d) {
        double root = std::sqrt(a[d * n + d]);
        a[d * n + d] = root;
        for (std::size_t i = d + 1; i < n; ++i) a[i * n + d] /= root;
        for (std::size_t k = d + 1; k < n; ++k)
            for (std::size_t c = d + 1; c <= k; ++c) a[k * n + c] -= a[k * n + d] * a[c * n + d];
    }
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t c = r + 1; c < n; ++c) a[r * n + c] = 0.0;
    return a;
}

TEST(Cholesky, SameBitsOnEveryPathLaneWidthAndThreadCount) {
    // 128 | 129: the last unblocked size and the first blocked one (last block of one
    // column); 383 | 384: 255 rows below the first block stay on the calling thread,
    // 256 go to the pool; 600: several pool steps and a partial last row group.
    const std::size_t sizes[] = {0, 1, 2, 5, 127, 128, 129, 200, 257, 383, 384, 385, 600};
    const std::size_t threads[] = {1, 2, 3, 8, 13};
    for (std::size_t n : sizes) {
        std::vector<double> a = random_spd(n, 100 + n);
        std::vector<double> expected = reference_factor(a, n);
        // An ASSERT inside this lambda returns from the lambda alone, so a failure ends that call
        // and the loop over sizes goes on.
        test::for_each_lane_width([&](bool narrow) {
            for (std::size_t t : threads) {
                pool::ThreadLimit limit(t);
                std::vector<double> l = a;
                ASSERT_TRUE(cholesky(l, n).has_value()) << "n = " << n;
                EXPECT_TRUE(same_bits(l, expected)) << "n = " << n << ", threads = " << t << ", narrow = " << narrow;
            }
        });
        // cholesky_unblocked leaves the elements above the diagonal as they were, so just the
        // lower triangle is compared.
        if (n <= unblocked_max_rows) {
            std::vector<double> l = a;
            ASSERT_TRUE(cholesky_unblocked(l, n, 0, n).has_value());
            for (std::size_t r = 0; r < n; ++r)
                for (std::size_t c = 0; c <= r; ++c) ASSERT_EQ(l[r * n + c], expected[r * n + c]) << n;
        }
    }
}

TEST(Cholesky, FactorReproducesTheMatrix) {
    for (std::size_t n : {3, 64, 300}) {
        std::vector<double> a = random_spd(n, 7 * n);
        std::vector<double> l = a;
        ASSERT_TRUE(cholesky(l, n).has_value());
        double worst = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j) {
                double s = 0.0;
                // Summing over all k is correct because cholesky has set the elements above the
                // diagonal to zero.
                for (std::size_t k = 0; k < n; ++k) s += l[i * n + k] * l[j * n + k];
                worst = std::fmax(worst, std::fabs(s - a[i * n + j]));
            }
        // 0x1p-52 is the spacing of doubles just above 1. For n = 300 the bound is 2400 · 2.2e-16,
        // about 5.3e-13, times the largest element of A.
        EXPECT_LT(worst, 8.0 * n * 0x1p-52 * test::max_abs(a)) << "n = " << n;
        for (std::size_t i = 0; i < n; ++i) EXPECT_GT(l[i * n + i], 0.0);
    }
}

TEST(Cholesky, UpperTriangleIsIgnoredAndZeroed) {
    for (std::size_t n : {6, 140}) {
        std::vector<double> a = random_spd(n, 3);
        std::vector<double> dirty = a;
        // NaN and -inf spread through arithmetic, so a value read from above the diagonal would
        // show in the result. Size 6 takes the unblocked path, 140 the blocked one.
        for (std::size_t r = 0; r < n; ++r)
            for (std::size_t c = r + 1; c < n; ++c) dirty[r * n + c] = (r + c) % 2 ? nan : -inf;
        ASSERT_TRUE(cholesky(a, n).has_value());
        ASSERT_TRUE(cholesky(dirty, n).has_value());
        EXPECT_TRUE(same_bits(a, dirty));
        for (std::size_t r = 0; r < n; ++r)
            for (std::size_t c = r + 1; c < n; ++c) ASSERT_FALSE(std::signbit(dirty[r * n + c]));
    }
}

TEST(Cholesky, RefusedPivots) {
    struct Case {
        double pivot;
        bool accepted;
        const char* why;
    };
    // A pivot has to be finite and greater than zero. The smallest one, 2^-1074, passes: its root
    // 2^-537 is an ordinary normal number.
    const Case cases[] = {
        {+0.0, false, "zero"},
        {-0.0, false, "negative zero"},
        {-1.0, false, "negative"},
        {inf, false, "infinite"},
        {nan, false, "NaN"},
        {std::numeric_limits<double>::denorm_min(), true, "positive subnormal"},
        {std::numeric_limits<double>::max(), true, "largest finite"},
    };
    // Identity with the pivot of column 5 set: the pivot reaches the test unchanged.
    // Column 133 of a 300 × 300 matrix is the same test inside the blocked path.
    for (std::size_t n : {8, 300}) {
        std::size_t column = n == 8 ? 5 : 133;
        for (const Case& c : cases) {
            std::vector<double> a(n * n, 0.0);
            for (std::size_t i = 0; i < n; ++i) a[i * n + i] = 1.0;
            a[column * n + column] = c.pivot;
            Factorisation f = cholesky(a, n);
            EXPECT_EQ(f.has_value(), c.accepted) << c.why << ", n = " << n;
            if (!c.accepted) {
                ASSERT_FALSE(f.has_value());
                EXPECT_EQ(f.error().column, column) << c.why;
            }
        }
    }
}

TEST(Cholesky, FailureInTheSecondBlockKeepsTheFirstAndTheUpperTriangle) {
    const std::size_t n = 300;
    std::vector<double> a = random_spd(n, 11);
    std::vector<double> good = reference_factor(a, n);
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t c = r + 1; c < n; ++c) a[r * n + c] = 7.0;
    // Earlier columns subtract squares from a pivot, so this one is still negative when column 200
    // is reached.
    a[200 * n + 200] = -1e6;
    Factorisation f = cholesky(a, n);
    ASSERT_FALSE(f.has_value());
    EXPECT_EQ(f.error().column, 200u);
    // Columns 0 to 127 were finished before the failure and do not depend on the changed element,
    // so they equal those of the unchanged matrix's factor.
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t c = 0; c < 128 && c <= r; ++c) ASSERT_EQ(a[r * n + c], good[r * n + c]);
    // The upper triangle is cleared on success alone; after a failure its old values are still
    // there.
    EXPECT_EQ(a[0 * n + 299], 7.0);
    EXPECT_EQ(a[1 * n + 2], 7.0);
}

TEST(Cholesky, UnblockedWorksOnItsBlockOnly) {
    const std::size_t n = 10;
    std::vector<double> a = random_spd(n, 5);
    std::vector<double> before = a;
    ASSERT_TRUE(cholesky_unblocked(a, n, 3, 7).has_value());
    std::vector<double> block(16);
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c) block[r * 4 + c] = before[(r + 3) * n + c + 3];
    std::vector<double> expected = reference_factor(block, 4);
    for (std::size_t r = 0; r < n; ++r)
        for (std::size_t c = 0; c < n; ++c) {
            bool inside = r >= 3 && r < 7 && c >= 3 && c < 7;
            // Inside the block, element (5, 4) is compared with expected[2 · 4 + 1]; outside it,
            // and above the diagonal, the input must be unchanged.
            if (!inside || c > r)
                EXPECT_EQ(a[r * n + c], before[r * n + c]) << r << "," << c;
            else
                EXPECT_EQ(a[r * n + c], expected[(r - 3) * 4 + c - 3]) << r << "," << c;
        }
    // A refused pivot inside a block names its column in the whole matrix.
    std::vector<double> b = random_spd(n, 6);
    b[8 * n + 8] = -1.0;
    Factorisation f = cholesky_unblocked(b, n, 6, 10);
    ASSERT_FALSE(f.has_value());
    EXPECT_EQ(f.error().column, 8u);
}

TEST(Cholesky, Jittered) {
    // The attempts: 0, then 1e-10·scale growing tenfold while at most scale.
    auto attempts = [](double scale) {
        std::vector<double> jitters = {0.0};
        for (double j = 1e-10 * scale; j <= scale; j *= 10.0) jitters.push_back(j);
        return jitters;
    };
    std::vector<double> jitters = attempts(1.0);
    // Zero and the eleven powers from 1e-10 to 1 make twelve. Repeated multiplication by ten is
    // rounded, so the second check makes sure that it ends on exactly 1.0 and does not step past
    // the scale.
    ASSERT_EQ(jitters.size(), 12u);
    ASSERT_EQ(jitters.back(), 1.0);
    struct Case {
        double last;  // the last diagonal element of diag(1, 1, last)
        double scale;
        std::optional<double> jitter;
        const char* why;
    };
    // Expected jitters other than 0 and 1 come from the same repeated multiplication, because
    // literals might differ from it in the last bits.
    const Case cases[] = {
        {2.0, 1.0, 0.0, "positive definite: no jitter"},
        {-1e-7, 1.0, jitters[5], "1e-7 still leaves -1e-7 + 1e-7 = 0, refused; 1e-6 succeeds"},
        {-0.5, 1.0, 1.0, "only the twelfth attempt, 1.0, succeeds"},
        {-1.0, 1.0, std::nullopt, "1.0 gives a zero pivot: all twelve fail"},
        {-1.0, 2.0, attempts(2.0).back(), "a larger scale allows larger jitter"},
        {-1.0, nan, std::nullopt, "NaN scale: only the first attempt"},
        {-1.0, 0.0, std::nullopt, "zero scale: only the first attempt"},
    };
    for (const Case& c : cases) {
        // The 0.5 below the diagonal makes the second pivot 1 - 0.25 = 0.75 without jitter, so the
        // last element alone decides whether an attempt succeeds.
        std::vector<double> a = {1.0, 0.0, 0.0, 0.5, 1.0, 0.0, 0.0, 0.0, c.last};
        std::vector<double> out(9, -3.0);
        std::optional<double> j = cholesky_jittered(a, out, 3, c.scale);
        EXPECT_EQ(j, c.jitter) << c.why;
        EXPECT_EQ(a[8], c.last) << "the input stays as it was";
        // The result has to be the factor of A + j·I, with no trace of the failed attempts before
        // it.
        if (j) {
            std::vector<double> shifted = a;
            for (std::size_t i = 0; i < 3; ++i) shifted[i * 3 + i] += *j;
            ASSERT_TRUE(cholesky(shifted, 3).has_value());
            EXPECT_TRUE(same_bits(out, shifted)) << c.why;
        }
    }
    std::vector<double> empty;
    EXPECT_EQ(cholesky_jittered(empty, empty, 0, 1.0), 0.0);
}

TEST(Cholesky, JitteredGivesTheSameBitsForAnyThreadCount) {
    // B·Bᵀ with B of 400 × 200: positive semi-definite of rank 200, so it needs jitter,
    // and large enough for the pool.
    const std::size_t n = 400, rank = 200;
    std::vector<double> b = test::random_matrix(n, rank, 8);
    std::vector<double> a(n * n);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j <= i; ++j) {
            double s = 0.0;
            for (std::size_t k = 0; k < rank; ++k) s += b[i * rank + k] * b[j * rank + k];
            a[i * n + j] = a[j * n + i] = s;
        }
    std::optional<double> first;
    std::vector<double> expected;
    for (std::size_t t : {1, 3, 8}) {
        pool::ThreadLimit limit(t);
        std::vector<double> out(n * n);
        // With rank 200 the exact pivots from column 200 on are zero, so what is met there is
        // rounding error, and a positive jitter is needed to lift it. With scale 100 the first
        // jitter tried after zero is 1e-8.
        std::optional<double> jitter = cholesky_jittered(a, out, n, 100.0);
        ASSERT_TRUE(jitter.has_value());
        EXPECT_GT(*jitter, 0.0);
        if (!first) {
            first = jitter;
            std::vector<double> shifted = a;
            for (std::size_t i = 0; i < n; ++i) shifted[i * n + i] += *jitter;
            expected = reference_factor(shifted, n);
        }
        EXPECT_EQ(jitter, first) << "threads = " << t;
        EXPECT_TRUE(same_bits(out, expected)) << "threads = " << t;
    }
}

TEST(Cholesky, SlicesThatDoNotMatchTheirSizeThrow) {
    std::vector<double> a = random_spd(4, 1);
    std::vector<double> copy = a;
    std::vector<double> short_out(15);
    std::vector<double> big(300 * 300, 1.0);
    struct Case {
        std::function<void()> call;
        const char* why;
    };
    // 2^33 times itself is 2^66, which does not fit 64 bits, so the length test must not rely on a
    // wrapped n·n. In the last case both slices have nine values: they agree with each other but
    // not with n = 4.
    const Case cases[] = {
        {[&] { (void)cholesky(std::span(a).first(15), 4); }, "one value short"},
        {[&] { (void)cholesky(a, 3); }, "too many values for n"},
        {[&] { (void)cholesky(a, std::size_t{1} << 33); }, "n·n overflows"},
        {[&] { (void)cholesky_unblocked(a, 4, 2, 5); }, "block ends beyond n"},
        {[&] { (void)cholesky_unblocked(a, 4, 3, 2); }, "block starts after its end"},
        {[&] { (void)cholesky_unblocked(big, 300, 0, 257); }, "block larger than the column buffer"},
        {[&] { (void)cholesky_jittered(a, short_out, 4, 1.0); }, "out of another length"},
        {[&] { (void)cholesky_jittered(std::span(a).first(9), std::span(copy).first(9), 4, 1.0); }, "both short"},
    };
    for (const Case& c : cases) {
        EXPECT_THROW(c.call(), InternalFailure) << c.why;
        // A refused call must leave the matrix as it was, so the lengths have to be checked before
        // anything is written.
        EXPECT_TRUE(same_bits(a, copy)) << c.why;
    }
    std::vector<double> m = random_spd(300, 2);
    EXPECT_TRUE(cholesky_unblocked(m, 300, 0, 256).has_value()) << "256 rows fit the buffer";
}

}  // namespace
}  // namespace quorlane::linalg
