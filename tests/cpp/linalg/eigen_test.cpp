/*
 * Checks the eigenvalue decomposition of symmetric matrices, where values[k] belongs to the vector
 * stored in row k of vectors. residuals measures how far a result is from A·v = λ·v and from
 * orthonormal vectors, for random matrices and for prescribed eigenvalues. plain_eigen sets a
 * stricter standard: it reduces the matrix to tridiagonal form, accumulates the reflections, then
 * rotates the off-diagonal elements away, and the library has to match it bit for bit. The last
 * tests cover input that does not settle, slices of the wrong length and transpose.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "internal_failure.hpp"
#include "linalg/eigen.hpp"
#include "linalg/matrices.hpp"
#include "pool.hpp"

namespace quorlane::linalg::eigen_test {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Largest |A·v_k − λ_k·v_k| and largest |VᵀV − I| entry over all pairs.
struct Residuals {
    double pairs = 0.0;
    double orthogonality = 0.0;
};

Residuals residuals(const std::vector<double>& a, std::size_t n, const EigenDecomposition& r) {
    Residuals out;
    for (std::size_t k = 0; k < n; ++k) {
        const double* v = r.vectors.data() + k * n;
        for (std::size_t i = 0; i < n; ++i) {
            double s = 0.0;
            for (std::size_t j = 0; j < n; ++j) s += a[i * n + j] * v[j];
            out.pairs = std::fmax(out.pairs, std::fabs(s - r.values[k] * v[i]));
        }
        for (std::size_t m = 0; m < n; ++m) {
            const double* u = r.vectors.data() + m * n;
            double s = 0.0;
            for (std::size_t i = 0; i < n; ++i) s += v[i] * u[i];
            out.orthogonality = std::fmax(out.orthogonality, std::fabs(s - (k == m ? 1.0 : 0.0)));
        }
    }
    return out;
}

// The decomposition written plainly, one loop per step, in the order of operations the
// library's grouped, deferred and parallel version must reproduce bit for bit.
EigenDecomposition plain_eigen(const std::vector<double>& a, std::size_t n) {
    std::vector<double> v = a, d(n), e(n);
    // V(i, j) with i ≥ j lies at a[j * n + i], so the triangle read here is the upper one of a,
    // and column j of V ends up as row j of the returned vectors.
    auto V = [&](std::size_t i, std::size_t j) -> double& { return v[j * n + i]; };
    // Dividing by the larger argument keeps the squares from overflowing: 3 and 4 give 4 ·
    // sqrt(0.5625 + 1) = 5. NaN is tested first because comparisons with it are false, and zero is
    // handled before the division lo / hi.
    auto hypot = [](double x, double y) {
        if (std::isnan(x) || std::isnan(y)) return nan;
        double ax = std::fabs(x), ay = std::fabs(y);
        double hi = ax < ay ? ay : ax, lo = ax < ay ? ax : ay;
        if (hi == 0.0) return 0.0;
        return hi * std::sqrt((lo / hi) * (lo / hi) + 1.0);
    };
    for (std::size_t j = 0; j < n; ++j) d[j] = V(n - 1, j);
    // Each pass takes the last row still unreduced, whose elements left of the diagonal are in d,
    // and reflects it so that one of them is left beside the diagonal.
    for (std::size_t i = n - 1; i > 0; --i) {
        double scale = 0.0, h = 0.0;
        for (std::size_t k = 0; k < i; ++k) scale += std::fabs(d[k]);
        // With nothing to remove no reflection is made; h stays 0, and the zero stored in d[i]
        // tells the accumulation below to skip this step.
        if (scale == 0.0) {
            e[i] = d[i - 1];
            for (std::size_t j = 0; j < i; ++j) d[j] = V(i - 1, j), V(i, j) = 0.0, V(j, i) = 0.0;
        } else {
            for (std::size_t k = 0; k < i; ++k) d[k] /= scale, h += d[k] * d[k];
            double f = d[i - 1], g = std::sqrt(h);
            // g gets the sign opposite to f so that f - g adds magnitudes and loses no digits. For
            // the row 3, 4: scale is 7, h = 25/49, f = 4/7 and g = -5/7, so e[i] becomes -5 and
            // d[i - 1] becomes 9/7.
            if (f > 0) g = -g;
            e[i] = scale * g;
            h = h - f * g;
            d[i - 1] = f - g;
            for (std::size_t j = 0; j < i; ++j) e[j] = 0.0;
            // Forms the product of the symmetric matrix with d from its lower triangle: each
            // element off the diagonal is used twice, for row j through g and for row k through
            // e[k].
            for (std::size_t j = 0; j < i; ++j) {
                f = d[j];
                V(j, i) = f;
                g = e[j] + V(j, j) * f;
                for (std::size_t k = j + 1; k < i; ++k) g += V(k, j) * d[k], e[k] += V(k, j) * f;
                e[j] = g;
            }
            f = 0.0;
            for (std::size_t j = 0; j < i; ++j) e[j] /= h, f += e[j] * d[j];
            double hh = f / (h + h);
            for (std::size_t j = 0; j < i; ++j) e[j] -= hh * d[j];
            // Subtracts d·eᵀ + e·dᵀ from the lower triangle. d[j] can take the next row's element
            // at the end of a pass because later columns read d[k] with k > j alone.
            for (std::size_t j = 0; j < i; ++j) {
                f = d[j];
                g = e[j];
                for (std::size_t k = j; k < i; ++k) V(k, j) -= (f * e[k] + g * d[k]);
                d[j] = V(i - 1, j);
                V(i, j) = 0.0;
            }
        }
        d[i] = h;
    }
    for (std::size_t i = 0; i + 1 < n; ++i) {
        // The diagonal element of the reduced matrix is parked in the last row, since V(i, i) is
        // about to become part of the orthogonal matrix; it is fetched into d after the loop.
        V(n - 1, i) = V(i, i);
        V(i, i) = 1.0;
        double h = d[i + 1];
        if (h != 0.0) {
            for (std::size_t k = 0; k <= i; ++k) d[k] = V(k, i + 1) / h;
            for (std::size_t j = 0; j <= i; ++j) {
                double g = 0.0;
                for (std::size_t k = 0; k <= i; ++k) g += V(k, i + 1) * V(k, j);
                for (std::size_t k = 0; k <= i; ++k) V(k, j) -= g * d[k];
            }
        }
        for (std::size_t k = 0; k <= i; ++k) V(k, i + 1) = 0.0;
    }
    for (std::size_t j = 0; j < n; ++j) d[j] = V(n - 1, j), V(n - 1, j) = 0.0;
    V(n - 1, n - 1) = 1.0;
    e[0] = 0.0;

    // After this shift e[i] couples values i and i + 1; the last value has no neighbour, so e[n -
    // 1] is zero.
    for (std::size_t i = 1; i < n; ++i) e[i - 1] = e[i];
    e[n - 1] = 0.0;
    double f = 0.0, tst1 = 0.0;
    for (std::size_t l = 0; l < n; ++l) {
        double size = std::fabs(d[l]) + std::fabs(e[l]);
        if (size > tst1) tst1 = size;
        // m becomes the first index from l on whose e[m] is negligible against the largest size
        // met so far. m == l means that the value has settled; a NaN in e[l] ends the search too,
        // as the comparison is false.
        std::size_t m = l;
        while (m < n - 1 && std::fabs(e[m]) > 0x1p-52 * tst1) ++m;
        if (m > l) {
            for (int iteration = 0; iteration < 100; ++iteration) {
                double g = d[l];
                double p = (d[l + 1] - g) / (e[l] + e[l]);
                double r = hypot(p, 1.0);
                if (p < 0) r = -r;
                d[l] = e[l] / (p + r);
                d[l + 1] = e[l] * (p + r);
                double dl1 = d[l + 1];
                // h is the shift of this iteration, taken from the rest of the diagonal to speed
                // up convergence. f adds up the shifts, and d[l] gets them back when the
                // iterations end.
                double h = g - d[l];
                for (std::size_t i = l + 2; i < n; ++i) d[i] -= h;
                f = f + h;
                p = d[m];
                double c = 1.0, c2 = c, c3 = c, el1 = e[l + 1], s = 0.0, s2 = 0.0;
                for (std::size_t i = m; i-- > l;) {
                    c3 = c2, c2 = c, s2 = s;
                    g = c * e[i];
                    h = c * p;
                    r = hypot(p, e[i]);
                    e[i + 1] = s * r;
                    s = e[i] / r;
                    c = p / r;
                    p = c * d[i] - s * g;
                    d[i + 1] = h + s * (c * g + s * d[i]);
                    for (std::size_t k = 0; k < n; ++k) {
                        double t = V(k, i + 1);
                        V(k, i + 1) = s * V(k, i) + c * t;
                        V(k, i) = c * V(k, i) - s * t;
                    }
                }
                // The parentheses fix the order of the multiplications; another order could round
                // differently and break the comparison of bits.
                p = (((-s * s2) * c3) * el1) * e[l] / dl1;
                e[l] = s * p;
                d[l] = c * p;
                if (std::fabs(e[l]) <= 0x1p-52 * tst1) break;
            }
        }
        d[l] = d[l] + f;
        e[l] = 0.0;
    }
    return {d, v};
}

// The library returns eigenvalues unsorted, as the diagonal test shows, so both lists are put in
// order before they are compared.
std::vector<double> sorted(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST(SymmetricEigen, ReproducesEigenpairsOfRandomMatrices) {
    for (std::size_t n : {1, 2, 3, 10, 57, 200}) {
        std::vector<double> a = test::random_symmetric(n, 31 * n);
        auto r = symmetric_eigen(a, n);
        ASSERT_TRUE(r.has_value()) << n;
        ASSERT_EQ(r->values.size(), n);
        ASSERT_EQ(r->vectors.size(), n * n);
        Residuals res = residuals(a, n, *r);
        double tolerance = 64.0 * n * 0x1p-52 * test::max_abs(a) * std::sqrt(static_cast<double>(n));
        EXPECT_LT(res.pairs, tolerance) << "n = " << n;
        EXPECT_LT(res.orthogonality, 64.0 * n * 0x1p-52) << "n = " << n;
    }
}

TEST(SymmetricEigen, RepeatedAndZeroEigenvalues) {
    struct Case {
        std::vector<double> values;
        const char* why;
    };
    const Case cases[] = {
        {{2, 2, 2, 5, 5, 0, 0, -1}, "two repeated values and a double zero"},
        {{0, 0, 0, 0, 0, 0}, "the zero matrix"},
        {{3, 3, 3, 3, 3, 3, 3}, "a multiple of the identity"},
        {{1e-12, 0, 1, 1, 1e12}, "spread over 24 orders of magnitude"},
        {std::vector<double>(150, 4.0), "one value repeated 150 times"},
    };
    for (const Case& c : cases) {
        std::size_t n = c.values.size();
        std::vector<double> a = test::with_eigenvalues(c.values, 17 + n);
        auto r = symmetric_eigen(a, n);
        ASSERT_TRUE(r.has_value()) << c.why;
        // The floor keeps the tolerance above zero for the zero matrix, where a strict comparison
        // of 0 with 0 would fail.
        double scale = std::fmax(test::max_abs(c.values), 1e-300);
        Residuals res = residuals(a, n, *r);
        EXPECT_LT(res.pairs, 64.0 * n * 0x1p-52 * scale) << c.why;
        EXPECT_LT(res.orthogonality, 64.0 * n * 0x1p-52) << c.why;
        std::vector<double> got = sorted(r->values), want = sorted(c.values);
        for (std::size_t k = 0; k < n; ++k) EXPECT_NEAR(got[k], want[k], 64.0 * n * 0x1p-52 * scale) << c.why;
    }
}

// A diagonal matrix has nothing to reduce or rotate, so the values keep their places and the
// vectors are the unit vectors in order.
TEST(SymmetricEigen, DiagonalComesBackInItsOwnOrder) {
    std::vector<double> a = {3, 0, 0, 0, 1, 0, 0, 0, 2};
    auto r = symmetric_eigen(a, 3);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->values, (std::vector<double>{3, 1, 2}));
    EXPECT_EQ(r->vectors, (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));

    auto empty = symmetric_eigen({}, 0);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->values.empty());
    EXPECT_TRUE(empty->vectors.empty());
}

TEST(SymmetricEigen, SameBitsAsThePlainFormulationForAnyLaneWidthAndThreadCount) {
    // Two blocks on the diagonal: a reduction step meets a zero row in the middle.
    std::vector<double> blocks = test::random_symmetric(12, 3);
    for (std::size_t i = 0; i < 12; ++i)
        for (std::size_t j = 0; j < 12; ++j)
            if ((i < 5) != (j < 5)) blocks[i * 12 + j] = 0.0;
    // A zero row and column.
    std::vector<double> hole = test::random_symmetric(10, 4);
    for (std::size_t k = 0; k < 10; ++k) hole[4 * 10 + k] = hole[k * 10 + 4] = 0.0;
    // The first step turns row 3 into exact zeros left of the diagonal: the next step
    // has nothing to reduce while the first one's update is still due on rows 0 … 2.
    std::vector<double> emptied = {4, 1, 1, 1, 1, 1, 4, 1, 1, 1, 1, 1, 4, 1, 1, 1, 1, 1, 4, 1, 1, 1, 1, 1, 2};
    struct Case {
        std::vector<double> a;
        std::size_t n;
        const char* why;
    };
    const Case cases[] = {
        {emptied, 5, "a row emptied by the step before"},
        {test::random_symmetric(9, 45), 9, "groups of columns cut short"},
        {test::random_symmetric(13, 65), 13, "groups of columns cut short"},
        {blocks, 12, "block diagonal"},
        {hole, 10, "zero row and column"},
        {test::random_symmetric(300, 1500), 300, "large enough for the pool"},
    };
    for (const Case& c : cases) {
        std::size_t n = c.n;
        std::vector<double> dirty = c.a;
        // The part below the diagonal is filled with NaN and 1e300: the library may use just the
        // diagonal and the elements above it, while the plain version gets the matrix without this
        // filling.
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < i; ++j) dirty[i * n + j] = (i + j) % 3 ? nan : 1e300;
        std::vector<double> before = dirty;
        EigenDecomposition expected = plain_eigen(c.a, n);
        test::for_each_lane_width([&](bool narrow) {
            for (std::size_t threads : {1, 2, 8}) {
                pool::ThreadLimit limit(threads);
                EigenDecomposition got = symmetric_eigen(dirty, n).value();
                EXPECT_EQ(std::memcmp(got.values.data(), expected.values.data(), n * sizeof(double)), 0)
                    << c.why << ", threads = " << threads << ", narrow = " << narrow;
                EXPECT_EQ(std::memcmp(got.vectors.data(), expected.vectors.data(), n * n * sizeof(double)), 0)
                    << c.why << ", threads = " << threads << ", narrow = " << narrow;
            }
        });
        EXPECT_EQ(std::memcmp(dirty.data(), before.data(), n * n * sizeof(double)), 0) << "the input is not changed";
    }
}

TEST(SymmetricEigen, IterationsThatDoNotSettleAreReported) {
    // Twice this value is above the largest double, about 1.8e308, so sums of such elements
    // overflow to infinity.
    constexpr double huge = 1e308;
    struct Case {
        std::vector<double> a;
        std::size_t n;
        std::optional<std::size_t> stalled;  // nothing: values come back, with NaN among them
        const char* why;
    };
    // NaN beside the diagonal makes the test for a remaining off-diagonal element false, so the
    // value counts as settled and NaN comes back as a result instead of an error.
    const Case cases[] = {
        {{1, huge, 0, huge, 1, huge, 0, huge, 1}, 3, 1, "finite input whose rotations overflow"},
        {{1, 1, 0, 1, 1, 1, 0, 1, nan}, 3, 0, "NaN on the diagonal keeps the first value from settling"},
        {{1, nan, nan, 1}, 2, std::nullopt, "NaN off the diagonal passes through"},
    };
    for (const Case& c : cases) {
        auto r = symmetric_eigen(c.a, c.n);
        if (c.stalled) {
            ASSERT_FALSE(r.has_value()) << c.why;
            EXPECT_EQ(r.error().index, *c.stalled) << c.why;
        } else {
            ASSERT_TRUE(r.has_value()) << c.why;
            EXPECT_TRUE(std::any_of(r->values.begin(), r->values.end(), [](double x) { return std::isnan(x); }))
                << c.why;
        }
    }
}

TEST(SymmetricEigen, SliceOfTheWrongLengthThrows) {
    std::vector<double> a(8, 1.0);
    EXPECT_THROW((void)symmetric_eigen(a, 3), InternalFailure);
    EXPECT_THROW((void)symmetric_eigen(a, 2), InternalFailure);
}

// The second argument is the number of columns. Five values in two columns leave the last row
// short: column 0 gives 1, 3, 5 and column 1 gives 2, 4. Zero columns give an empty result.
TEST(Transpose, ColumnsBecomeRows) {
    EXPECT_EQ(transpose(std::vector<double>{1, 2, 3, 4, 5, 6}, 3), (std::vector<double>{1, 4, 2, 5, 3, 6}));
    EXPECT_EQ(transpose(std::vector<double>{1, 2, 3, 4, 5, 6}, 2), (std::vector<double>{1, 3, 5, 2, 4, 6}));
    EXPECT_EQ(transpose(std::vector<double>{1, 2, 3, 4, 5}, 2), (std::vector<double>{1, 3, 5, 2, 4}));
    EXPECT_TRUE(transpose(std::vector<double>{}, 3).empty());
    EXPECT_TRUE(transpose(std::vector<double>{1, 2}, 0).empty());
}

}  // namespace
}  // namespace quorlane::linalg
