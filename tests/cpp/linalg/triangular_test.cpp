/*
 * Checks triangular solves, a Cholesky solve with several right-hand sides, and gemv against plain
 * loops written in the same order of operations, so results can be compared exactly rather than
 * within a tolerance. The factor helper supplies a lower Cholesky factor stored by rows, which
 * both the routines and the reference loops read. Residual checks against the original system back
 * this up, as they would catch a mistake shared by routine and loop. The last test passes spans of
 * the wrong size and expects InternalFailure with the watched outputs unchanged.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "internal_failure.hpp"
#include "linalg/blas.hpp"
#include "linalg/cholesky.hpp"
#include "linalg/matrices.hpp"
#include "linalg/triangular.hpp"

namespace quorlane::linalg::triangular_test {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Compares representations, not values: 0.0 and -0.0 differ, while identical NaNs match, which the
// NaN beta case of gemv relies on. The empty test comes first because data() of an empty vector
// may be null, which memcmp must not be given.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

std::vector<double> factor(std::size_t n, std::uint64_t seed) {
    std::vector<double> l = test::random_spd(n, seed);
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void.
    EXPECT_TRUE(cholesky(l, n).has_value());
    return l;
}

// Straightforward loops in the order of operations the routines promise.
std::vector<double> forward(const std::vector<double>& l, std::size_t n, std::vector<double> b) {
    for (std::size_t i = 0; i < n; ++i) {
        double t = b[i];
        // Entries b[j] with j < i already hold the solution. Subtracting in ascending j fixes the
        // rounding, so another order could change the last bits.
        for (std::size_t j = 0; j < i; ++j) t = t - l[i * n + j] * b[j];
        b[i] = t / l[i * n + i];
    }
    return b;
}

// Solves Lᵀ·x = b while reading L by rows: once x[i] is known, its share is taken out of all
// earlier entries, so b[i] is final when the loop reaches it.
std::vector<double> backward(const std::vector<double>& l, std::size_t n, std::vector<double> b) {
    // Testing before decrementing visits n-1 down to 0 without wrapping the unsigned index, and
    // does nothing for n = 0.
    for (std::size_t i = n; i-- > 0;) {
        double t = b[i] / l[i * n + i];
        b[i] = t;
        for (std::size_t j = 0; j < i; ++j) b[j] = b[j] - l[i * n + j] * t;
    }
    return b;
}

TEST(Triangular, SolvesMatchPlainLoopsAndTheSystem) {
    for (std::size_t n : {0, 1, 2, 3, 10, 64, 129}) {
        std::vector<double> l = factor(n, n + 1);
        std::vector<double> b = test::random_matrix(n, 1, 2 * n + 1);
        // One value beyond n that must stay untouched.
        std::vector<double> x = b;
        x.push_back(12345.0);
        solve_lower(l, n, x);
        EXPECT_EQ(x.back(), 12345.0);
        // Dropped before the comparison because same_bits also requires equal lengths.
        x.pop_back();
        EXPECT_TRUE(same_bits(x, forward(l, n, b))) << "forward, n = " << n;
        // L·x reproduces b.
        for (std::size_t i = 0; i < n; ++i) {
            double s = 0.0;
            for (std::size_t j = 0; j <= i; ++j) s += l[i * n + j] * x[j];
            EXPECT_NEAR(s, b[i], 1e-12 * n) << i;
        }
        std::vector<double> y = b;
        solve_lower_transposed(l, n, y);
        EXPECT_TRUE(same_bits(y, backward(l, n, b))) << "backward, n = " << n;
        for (std::size_t i = 0; i < n; ++i) {
            double s = 0.0;
            // Row i of Lᵀ is column i of L, which is zero above the diagonal, so the sum starts at
            // j = i.
            for (std::size_t j = i; j < n; ++j) s += l[j * n + i] * y[j];
            EXPECT_NEAR(s, b[i], 1e-12 * n) << i;
        }
    }
}

TEST(Triangular, SolveManyOnTheIdentityGivesTheInverseColumnByColumn) {
    for (std::size_t n : {1, 5, 40}) {
        std::vector<double> a = test::random_spd(n, 9 * n);
        // The factorization overwrites its argument, and a is still needed for the A·X check.
        std::vector<double> l = a;
        ASSERT_TRUE(cholesky(l, n).has_value());
        std::vector<double> x(n * n, 0.0);
        for (std::size_t i = 0; i < n; ++i) x[i * n + i] = 1.0;
        // Each column of x is one right-hand side, so the identity gives the inverse.
        cholesky_solve_many(l, n, x, n);
        for (std::size_t c = 0; c < n; ++c) {
            std::vector<double> column(n, 0.0);
            column[c] = 1.0;
            solve_lower(l, n, column);
            solve_lower_transposed(l, n, column);
            for (std::size_t r = 0; r < n; ++r) ASSERT_EQ(x[r * n + c], column[r]) << n << ": " << r << "," << c;
        }
        // A·X = I.
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j) {
                double s = 0.0;
                for (std::size_t k = 0; k < n; ++k) s += a[i * n + k] * x[k * n + j];
                EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-13 * n);
            }
    }
    // Several right-hand sides that are not square.
    std::vector<double> l = factor(6, 4);
    std::vector<double> x = test::random_matrix(6, 3, 5);
    // Despite its name, this keeps the right-hand sides, since the solve overwrites x.
    std::vector<double> expected = x;
    cholesky_solve_many(l, 6, x, 3);
    for (std::size_t c = 0; c < 3; ++c) {
        std::vector<double> column(6);
        for (std::size_t r = 0; r < 6; ++r) column[r] = expected[r * 3 + c];
        column = backward(l, 6, forward(l, 6, column));
        for (std::size_t r = 0; r < 6; ++r) EXPECT_EQ(x[r * 3 + c], column[r]);
    }
}

TEST(Gemv, MatchesPlainLoops) {
    struct Case {
        std::size_t rows, columns;
        double alpha, beta;
        const char* why;
    };
    const Case cases[] = {
        {7, 5, 1.0, 0.0, "four rows side by side, then three alone"},
        {8, 13, -0.5, 2.0, "beta scales the old y"},
        {3, 1, 2.0, -1.0, "one column"},
        {1, 9, 1.0, 1.0, "one row"},
        {5, 0, 3.0, 0.5, "no columns: beta·y"},
        {6, 0, 3.0, 0.0, "no columns, beta 0: zeros"},
        {0, 4, 1.0, 1.0, "no rows"},
        {9, 4, 1.0, nan, "a NaN beta counts as non-zero"},
    };
    for (const Case& c : cases) {
        std::vector<double> a = test::random_matrix(c.rows, c.columns, c.rows * 31 + c.columns);
        std::vector<double> x = test::random_matrix(c.columns, 1, 77);
        std::vector<double> y = test::random_matrix(c.rows, 1, 78);
        std::vector<double> expected(c.rows);
        for (std::size_t r = 0; r < c.rows; ++r) {
            // A zero beta skips y altogether, because 0·NaN would be NaN. NaN == 0.0 is false, so
            // a NaN beta takes the multiplying branch and makes every result NaN.
            double s = c.beta == 0.0 ? 0.0 : c.beta * y[r];
            for (std::size_t j = 0; j < c.columns; ++j) s = s + (a[r * c.columns + j] * c.alpha) * x[j];
            expected[r] = s;
        }
        gemv(c.rows, c.columns, c.alpha, a, x, c.beta, y);
        EXPECT_TRUE(same_bits(y, expected)) << c.why;
    }
    // With beta 0 the old y is not read: NaN there does not reach the result.
    std::vector<double> a = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    std::vector<double> x = {1, -1, 0.5};
    std::vector<double> y(5, nan);
    gemv(5, 3, 1.0, a, x, 0.0, y);
    // First row: 1 - 2 + 1.5 = 0.5. Each later row has entries larger by 3, adding 3·(1 - 1 + 0.5)
    // = 1.5. These values are exact in binary, so plain equality holds.
    EXPECT_EQ(y, (std::vector<double>{0.5, 2.0, 3.5, 5.0, 6.5}));
}

TEST(Triangular, SlicesShorterThanTheirSizeThrow) {
    std::vector<double> l = factor(4, 3);
    std::vector<double> b(4, 1.0), short_b(3, 1.0), x(4 * 2, 1.0);
    std::vector<double> a(6, 1.0), v(3, 1.0), y(2, 1.0);
    struct Case {
        std::function<void()> call;
        const char* why;
    };
    // l holds 16 values and x holds 8. The cholesky_solve_many call with n = 3 and m = 2 needs
    // only 9 and 6, so there a size that is too large must throw, whereas solve_lower accepts a
    // longer b.
    const Case cases[] = {
        {[&] { solve_lower(l, 4, short_b); }, "b shorter than n"},
        {[&] { solve_lower(std::span(l).first(15), 4, b); }, "l one value short"},
        {[&] { solve_lower_transposed(l, 4, short_b); }, "b shorter than n"},
        {[&] { solve_lower_transposed(l, 5, b); }, "l too short for n"},
        {[&] { cholesky_solve_many(l, 4, x, 3); }, "x not n × m"},
        {[&] { cholesky_solve_many(l, 3, x, 2); }, "l not n × n"},
        {[&] { gemv(2, 3, 1.0, std::span(a).first(5), v, 0.0, y); }, "a short"},
        {[&] { gemv(2, 3, 1.0, a, std::span(v).first(2), 0.0, y); }, "x shorter than the columns"},
        {[&] { gemv(2, 3, 1.0, a, v, 0.0, std::span(y).first(1)); }, "y shorter than the rows"},
    };
    for (const Case& c : cases) {
        // The lambdas capture by reference, so a call that wrote before checking its sizes would
        // show up as a difference from these copies.
        std::vector<double> before_b = short_b, before_y = y;
        EXPECT_THROW(c.call(), InternalFailure) << c.why;
        EXPECT_EQ(short_b, before_b) << c.why;
        EXPECT_EQ(y, before_y) << c.why;
    }
}

}  // namespace
}  // namespace quorlane::linalg
