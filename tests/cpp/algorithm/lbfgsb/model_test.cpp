// The compact model and the search direction against dense computations: B from the
// BFGS recursion on θI, the Cauchy point by walking the projected path segment by
// segment, the subspace minimiser by Gaussian elimination on the reduced matrix.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "algorithm/lbfgsb/model.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::algorithm::lbfgsb::model_test {
namespace {

using Matrix = std::vector<std::vector<double>>;
using Vec = std::vector<double>;

// A scale of 0 gives a plain zero matrix, which the Direction test uses as storage for its
// quadratic.
Matrix identity(std::size_t n, double scale) {
    Matrix a(n, Vec(n, 0.0));
    for (std::size_t i = 0; i < n; ++i) a[i][i] = scale;
    return a;
}

Vec times(const Matrix& a, const Vec& v) {
    Vec out(a.size(), 0.0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (std::size_t j = 0; j < v.size(); ++j) out[i] += a[i][j] * v[j];
    return out;
}

double dotv(const Vec& a, const Vec& b) {
    double s = 0;
    for (std::size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
    return s;
}

// Solves a·x = b by Gaussian elimination with partial pivoting.
Vec solve(Matrix a, Vec b) {
    // Both arguments are copies and are overwritten. The matrix must be non-singular, since the
    // pivots are used as divisors without a check.
    const std::size_t n = b.size();
    for (std::size_t c = 0; c < n; ++c) {
        std::size_t p = c;
        // Taking the largest entry of the column as pivot keeps the factors f at most 1 in size,
        // which limits the growth of rounding errors.
        for (std::size_t r = c + 1; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[p][c])) p = r;
        std::swap(a[c], a[p]);
        std::swap(b[c], b[p]);
        for (std::size_t r = c + 1; r < n; ++r) {
            const double f = a[r][c] / a[c][c];
            for (std::size_t k = c; k < n; ++k) a[r][k] -= f * a[c][k];
            b[r] -= f * b[c];
        }
    }
    Vec x(n, 0.0);
    // The test comes before the decrement, so the unsigned index runs from n − 1 down to 0 without
    // wrapping.
    for (std::size_t i = n; i-- > 0;) {
        double s = b[i];
        for (std::size_t k = i + 1; k < n; ++k) s -= a[i][k] * x[k];
        x[i] = s / a[i][i];
    }
    return x;
}

// B after the pairs (oldest first) by the BFGS update from θI.
Matrix bfgs(std::size_t n, double theta, const std::vector<Vec>& s, const std::vector<Vec>& y) {
    // The recursion starts from a single θ, the one of the newest pair, for the whole history.
    // Using a θ per pair would give a different matrix from the compact form.
    Matrix b = identity(n, theta);
    for (std::size_t p = 0; p < s.size(); ++p) {
        // B·s is computed before b is touched, because the loop below updates b in place. Both
        // divisors, sᵀBs and yᵀs, must be positive; then B stays positive definite.
        const Vec bs = times(b, s[p]);
        const double sbs = dotv(s[p], bs), ys = dotv(y[p], s[p]);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j) b[i][j] += -bs[i] * bs[j] / sbs + y[p][i] * y[p][j] / ys;
    }
    return b;
}

double clampd(double v, double lo, double hi) { return std::min(hi, std::max(lo, v)); }

// The first local minimiser of q(z) = gᵀ(z−x) + ½(z−x)ᵀB(z−x) along clamp(x − t·g).
Vec cauchy_dense(const Matrix& b, const Vec& x, const Vec& g, const Vec& lo, const Vec& hi) {
    const std::size_t n = x.size();
    Vec ts;
    for (std::size_t i = 0; i < n; ++i) {
        if (lo[i] == hi[i] || g[i] == 0) continue;
        // The breakpoint is the t at which x − t·g meets the bound it moves towards. With x = 0.1,
        // hi = 0.3 and g = −2 it is (0.1 − 0.3) / −2 = 0.1. A variable already at that bound gives
        // 0 and is left out of the list.
        const double t = g[i] < 0 ? (x[i] - hi[i]) / g[i] : (x[i] - lo[i]) / g[i];
        if (t > 0) ts.push_back(t);
    }
    std::sort(ts.begin(), ts.end());
    // The infinite end closes the last segment, where the variables still moving have no bound
    // left to meet.
    ts.push_back(std::numeric_limits<double>::infinity());
    double start = 0;
    auto point = [&](double t) {
        Vec z(n);
        for (std::size_t i = 0; i < n; ++i) z[i] = lo[i] == hi[i] ? x[i] : clampd(x[i] - t * g[i], lo[i], hi[i]);
        return z;
    };
    for (double end : ts) {
        const Vec z = point(start);
        Vec d(n, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            if (lo[i] == hi[i] || g[i] == 0) continue;
            const double t = g[i] < 0 ? (x[i] - hi[i]) / g[i] : (x[i] - lo[i]) / g[i];
            // The comparison is strict, so a variable whose breakpoint equals the start of this
            // segment has already stopped. It is recomputed by the same expression as above, which
            // makes the equality exact.
            if (t > start) d[i] = -g[i];
        }
        Vec zx(n);
        for (std::size_t i = 0; i < n; ++i) zx[i] = z[i] - x[i];
        // The gradient of q at z is B·(z − x) + g; its product with d is the slope of q along this
        // segment.
        Vec grad = times(b, zx);
        for (std::size_t i = 0; i < n; ++i) grad[i] += g[i];
        const double slope = dotv(grad, d), curvature = dotv(d, times(b, d));
        // Either nothing moves any more, or q no longer falls along the path. Returning here also
        // keeps a zero curvature from reaching the division below.
        if (dotv(d, d) == 0 || slope >= 0) return z;
        const double t = start - slope / curvature;
        // q is a parabola along the segment and its minimum counts only if it lies before the end.
        // Two equal breakpoints give a segment of length zero: t is then beyond its end and the
        // walk goes on.
        if (t < end) return point(t);
        start = end;
    }
    return point(start);
}

struct Case {
    const char* name;
    std::size_t n;
    std::size_t pairs;   // pairs offered (memory 3 keeps the newest 3)
    bool active;         // x starts on bounds with the gradient pointing out
    bool fixed;          // the last gene is fixed
    bool tight;          // narrow box: breakpoints before the unconstrained minimiser
};

class Direction : public testing::TestWithParam<Case> {};

TEST_P(Direction, MatchesDenseComputation) {
    const Case c = GetParam();
    const std::size_t n = c.n, m = 3;
    // The seed depends on the shape alone, so runs repeat. Cases with equal n and pairs share
    // their draws: "full" and "active_bounds" both use 17 + 21 + 6 = 44.
    StreamRng rng = StreamRng::seed_from_u64(17 + c.pairs * 7 + n);
    auto uniform = [&](double a, double b) { return a + (b - a) * rng.next_f64(); };
    Vec lo(n), hi(n), x(n), g(n);
    std::vector<std::uint8_t> fixed(n, 0);
    // x is drawn from the middle half of the box and g from −2 to 2. In the wide box a variable
    // thus needs t of at least 2.5 / 2 = 1.25 to reach a bound, in the narrow one 0.15 / 2 = 0.075
    // can be enough.
    const double width = c.tight ? 0.3 : 5.0;
    for (std::size_t i = 0; i < n; ++i) {
        lo[i] = -width;
        hi[i] = width;
        x[i] = uniform(-width / 2, width / 2);
        g[i] = uniform(-2, 2);
    }
    // The overrides come after the draws, so they do not shift the random numbers of the other
    // variables.
    if (c.active) {
        x[0] = lo[0], g[0] = 1.5;  // at its lower bound, pushed further down
        x[1] = hi[1], g[1] = -0.5;
    }
    if (c.fixed) {
        lo[n - 1] = hi[n - 1] = x[n - 1] = 0.25;
        // A fixed gene has gradient 0 here and in the pairs below, so it adds nothing to the
        // products with g and y.
        g[n - 1] = 0;
        fixed[n - 1] = 1;
    }
    // Pairs from a convex quadratic, so that every pair has positive curvature.
    Matrix h = identity(n, 0.0);
    // The matrix is symmetric and its diagonal, 2 or more, outweighs the rest of each row, which
    // sums to less than 0.5 in row 0. It is therefore positive definite.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j) h[i][j] = (i == j ? 2.0 + i : 0.3 / (1.0 + i + j));
    LbfgsbModel model(n, m);
    std::vector<Vec> s_all, y_all;
    for (std::size_t p = 0; p < c.pairs; ++p) {
        Vec xo(n), xn(n);
        for (std::size_t i = 0; i < n; ++i) {
            xo[i] = uniform(-1, 1);
            // Equal old and new values make s zero for a fixed gene. With y zeroed there too, s·y
            // is still sᵀHs over the other genes and stays positive.
            xn[i] = fixed[i] ? xo[i] : uniform(-1, 1);
        }
        Vec go = times(h, xo), gn = times(h, xn);
        for (std::size_t i = 0; i < n; ++i)
            if (fixed[i]) go[i] = gn[i] = 0;
        // The order is new point, old point, new gradient, old gradient, matching s = xn − xo and
        // y = gn − go below.
        ASSERT_TRUE(model.update(xn, xo, gn, go, 0x1p-52));
        Vec s(n), y(n);
        for (std::size_t i = 0; i < n; ++i) s[i] = xn[i] - xo[i], y[i] = gn[i] - go[i];
        s_all.push_back(s), y_all.push_back(y);
    }
    const std::size_t k = std::min(c.pairs, m);
    ASSERT_EQ(model.count(), k);
    // The model drops the oldest pairs, so the reference is built from the last k. With 5 pairs
    // and memory 3 these are pairs 2, 3 and 4.
    std::vector<Vec> s_kept(s_all.end() - static_cast<std::ptrdiff_t>(k), s_all.end());
    std::vector<Vec> y_kept(y_all.end() - static_cast<std::ptrdiff_t>(k), y_all.end());
    const double theta = k == 0 ? 1.0 : dotv(y_kept.back(), y_kept.back()) / dotv(s_kept.back(), y_kept.back());
    EXPECT_NEAR(model.theta(), theta, 1e-12 * theta);
    const Matrix b = bfgs(n, theta, s_kept, y_kept);

    LbfgsbWorkspace ws;
    ws.reserve(n, m);
    if (k > 0) {
        // The factor has to be filled before middle_times takes it. Without pairs there is no
        // middle matrix, and B is θI with θ = 1.
        ASSERT_TRUE(model.factor_middle(ws.middle_factor));
        // θI − W·M·Wᵀ, column by column with unit vectors.
        for (std::size_t col = 0; col < n; ++col) {
            Vec e(n, 0.0);
            e[col] = 1.0;
            // W has 2k columns, k for each half of the pairs, hence the lengths. The column starts
            // at zero and receives −W·M·Wᵀe; θ is added on the diagonal in the comparison.
            Vec wte(2 * k), mw(2 * k), column(n, 0.0);
            model.wt_times(e, wte);
            model.middle_times(ws.middle_factor, wte, mw);
            model.add_w_times({}, true, -1.0, mw, column);
            for (std::size_t row = 0; row < n; ++row) {
                const double compact = (row == col ? theta : 0.0) + column[row];
                EXPECT_NEAR(compact, b[row][col], 1e-10 * (1 + std::fabs(b[row][col]))) << row << "," << col;
            }
        }
    }

    Vec x_cp(n), x_bar(n);
    // This call fills x_cp and ws.c, both checked below, and has to come before subspace_step,
    // which takes x_cp as input.
    ws.cauchy_point(model, x, g, lo, hi, fixed, x_cp);
    const Vec dense_cp = cauchy_dense(b, x, g, lo, hi);
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(x_cp[i], dense_cp[i], 1e-10) << "x_cp " << i;
    if (c.active) {
        // The comparison is exact: a variable held at its bound must sit on it to the last bit,
        // since the free set is decided by comparing with the bounds.
        EXPECT_EQ(x_cp[0], lo[0]);
    }
    if (c.fixed) {
        EXPECT_EQ(x_cp[n - 1], 0.25);
    }
    // c = Wᵀ(x_cp − x).
    if (k > 0) {
        Vec diff(n), expect(2 * k);
        for (std::size_t i = 0; i < n; ++i) diff[i] = x_cp[i] - x[i];
        model.wt_times(diff, expect);
        for (std::size_t i = 0; i < 2 * k; ++i) EXPECT_NEAR(ws.c[i], expect[i], 1e-10 * (1 + std::fabs(expect[i])));
    }

    ASSERT_TRUE(ws.subspace_step(model, x, g, lo, hi, fixed, x_cp, x_bar));
    // Free: not fixed and strictly inside the box at x_cp, or not moved by the gradient.
    std::vector<std::size_t> free;
    // The set is built from the x_cp of the workspace, not from the dense one. A rounding
    // difference between the two could otherwise put a variable on different sides of the strict
    // comparisons.
    for (std::size_t i = 0; i < n; ++i)
        if (!fixed[i] && ((lo[i] < x_cp[i] && x_cp[i] < hi[i]) || g[i] == 0)) free.push_back(i);
    Vec expect = x_cp;
    if (!free.empty()) {
        Vec zx(n);
        for (std::size_t i = 0; i < n; ++i) zx[i] = x_cp[i] - x[i];
        Vec r = times(b, zx);
        Matrix bf(free.size(), Vec(free.size()));
        Vec rhs(free.size());
        for (std::size_t a = 0; a < free.size(); ++a) {
            // With the other variables held at x_cp, the minimiser solves B_ff·dz = −(B·(x_cp − x)
            // + g)_f, where f stands for the free indices.
            rhs[a] = -(r[free[a]] + g[free[a]]);
            for (std::size_t q = 0; q < free.size(); ++q) bf[a][q] = b[free[a]][free[q]];
        }
        const Vec dz = solve(bf, rhs);
        bool clamped = false;
        for (std::size_t a = 0; a < free.size(); ++a) {
            const std::size_t i = free[a];
            const double v = x_cp[i] + dz[a];
            expect[i] = clampd(v, lo[i], hi[i]);
            // The flag is set when the clamp changed at least one value. Without that, dz leads to
            // the unconstrained minimiser and the fallback below does not apply.
            clamped = clamped || expect[i] != v;
        }
        double dd = 0;
        // This is the slope of the function along x_bar − x. Clamping variables one by one can
        // bend the step until it points uphill, and a line search could not use such a direction.
        for (std::size_t i = 0; i < n; ++i) dd += (expect[i] - x[i]) * g[i];
        if (clamped && dd > 0) {
            // The fallback shortens dz as a whole instead of bending it. alpha is the longest
            // fraction, at most 1, that stays in the box: with x_cp = 0.1, hi = 0.3 and dz = 0.4
            // it is 0.2 / 0.4 = 0.5.
            double alpha = 1;
            for (std::size_t a = 0; a < free.size(); ++a) {
                const std::size_t i = free[a];
                if (dz[a] > 0) alpha = std::min(alpha, (hi[i] - x_cp[i]) / dz[a]);
                if (dz[a] < 0) alpha = std::min(alpha, (lo[i] - x_cp[i]) / dz[a]);
            }
            alpha = std::max(alpha, 0.0);
            // The second clamp removes rounding: x_cp + alpha·dz may miss the limiting bound by a
            // last digit.
            for (std::size_t a = 0; a < free.size(); ++a)
                expect[free[a]] = clampd(x_cp[free[a]] + alpha * dz[a], lo[free[a]], hi[free[a]]);
        }
    }
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR(x_bar[i], expect[i], 1e-10) << "x_bar " << i;
}

// The values after the name are n, pairs, active, fixed and tight. The name becomes part of the
// test's name, so it must be unique and use letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Model, Direction,
                         testing::Values(Case{"no_pairs", 5, 0, false, false, false},
                                         Case{"one_pair", 5, 1, false, false, false},
                                         Case{"full", 6, 3, false, false, false},
                                         Case{"wrapped_ring", 6, 5, false, false, false},
                                         Case{"active_bounds", 6, 3, true, false, false},
                                         Case{"fixed_gene", 6, 2, false, true, false},
                                         Case{"tight_box", 7, 3, true, true, true},
                                         Case{"tight_no_pairs", 7, 0, true, true, true},
                                         Case{"tight_one_pair", 4, 1, false, false, true}),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The model's own edge cases, one row each.
TEST(LbfgsbModel, EdgeCases) {
    const double eps = 0x1p-52;
    {  // memory 1: each pair replaces the previous one, head stays 0
        LbfgsbModel model(2, 1);
        ASSERT_TRUE(model.update(Vec{1, 0}, Vec{0, 0}, Vec{2, 0}, Vec{0, 0}, eps));
        // The second pair alone sets θ: y·y / s·y = 16 / 4 = 4, where the first gave 4 / 2 = 2.
        ASSERT_TRUE(model.update(Vec{0, 1}, Vec{0, 0}, Vec{0, 4}, Vec{0, 0}, eps));
        EXPECT_EQ(model.count(), 1u);
        EXPECT_EQ(model.head(), 0u);
        EXPECT_EQ(model.sy(0, 0), 4.0);
        EXPECT_EQ(model.theta(), 4.0);
    }
    {  // s·y exactly epsilon·y·y is refused; slightly above is stored
        LbfgsbModel model(1, 2);
        // With y = 1 the limit is eps itself, so the test s·y > eps·y·y is strict. The products
        // are exact in binary, so the equality is really met.
        const double y = 1.0, s = eps;  // s·y = eps = eps·y·y
        EXPECT_FALSE(model.update(Vec{s}, Vec{0}, Vec{y}, Vec{0}, eps));
        EXPECT_EQ(model.count(), 0u);
        EXPECT_TRUE(model.update(Vec{2 * s}, Vec{0}, Vec{y}, Vec{0}, eps));
    }
    {  // NaN or infinity refused, nothing changes
        LbfgsbModel model(2, 2);
        ASSERT_TRUE(model.update(Vec{1, 0}, Vec{0, 0}, Vec{3, 0}, Vec{0, 0}, eps));
        EXPECT_FALSE(model.update(Vec{1, std::nan("")}, Vec{0, 0}, Vec{1, 1}, Vec{0, 0}, eps));
        EXPECT_FALSE(model.update(Vec{1, 1}, Vec{0, 0}, Vec{HUGE_VAL, 1}, Vec{0, 0}, eps));
        EXPECT_EQ(model.count(), 1u);
        EXPECT_EQ(model.theta(), 3.0);
    }
    {  // m + 1 pairs: the oldest is gone, head 1, sy by age
        LbfgsbModel model(3, 2);
        // The cross products differ, s₁·y₂ = 2 but s₂·y₁ = 4, so swapped indices in sy would show.
        // Index 0 is the oldest pair kept, which is pair 1 of this list.
        const std::vector<Vec> s = {{1, 0, 0}, {0, 1, 0}, {1, 1, 1}};
        const std::vector<Vec> y = {{2, 0, 0}, {1, 3, 0}, {1, 2, 5}};
        for (std::size_t p = 0; p < 3; ++p) ASSERT_TRUE(model.update(s[p], Vec(3, 0), y[p], Vec(3, 0), eps));
        EXPECT_EQ(model.head(), 1u);
        EXPECT_EQ(model.count(), 2u);
        for (std::size_t i = 0; i < 2; ++i)
            for (std::size_t j = 0; j < 2; ++j) {
                EXPECT_EQ(model.sy(i, j), dotv(s[i + 1], y[j + 1]));
                EXPECT_EQ(model.ss(i, j), dotv(s[i + 1], s[j + 1]));
                EXPECT_EQ(model.yy(i, j), dotv(y[i + 1], y[j + 1]));
            }
        // with_memory larger keeps both, head 0, θ kept; smaller keeps the newest.
        const LbfgsbModel larger = model.with_memory(4);
        // The copy lays its pairs out from slot 0 in order of age, although the source has its
        // oldest pair in slot 1.
        EXPECT_EQ(larger.count(), 2u);
        EXPECT_EQ(larger.head(), 0u);
        EXPECT_EQ(larger.theta(), model.theta());
        EXPECT_EQ(larger.sy(1, 0), model.sy(1, 0));
        const LbfgsbModel smaller = model.with_memory(1);
        EXPECT_EQ(smaller.count(), 1u);
        EXPECT_EQ(smaller.sy(0, 0), dotv(s[2], y[2]));
        EXPECT_EQ(smaller.s_row(0)[2], 1.0);
        // clear, then update: the next pair goes to slot head, θ from it alone.
        model.clear();
        // Clearing resets θ to 1 but not head, as the checks after the next update show: the new
        // pair, with θ = 4 / 2 = 2, is the oldest one while head is still 1.
        EXPECT_EQ(model.theta(), 1.0);
        ASSERT_TRUE(model.update(Vec{0, 0, 1}, Vec(3, 0), Vec{0, 0, 2}, Vec(3, 0), eps));
        EXPECT_EQ(model.head(), 1u);
        EXPECT_EQ(model.theta(), 2.0);
        EXPECT_EQ(model.s_row(0)[2], 1.0);
    }
    {  // with_memory on an empty model
        LbfgsbModel model(2, 3);
        EXPECT_EQ(model.with_memory(5).theta(), 1.0);
    }
}

// Direction edge cases without the dense oracle: exact values.
TEST(LbfgsbWorkspace, EdgeCases) {
    LbfgsbModel empty(3, 2);
    LbfgsbWorkspace ws;
    ws.reserve(3, 2);
    const Vec lo(3, -10), hi(3, 10);
    Vec x_cp(3), x_bar(3);
    {  // all fixed: x_cp = x_bar = x
        // The gradient is not zero here, so it is the fixing that has to hold the variables in
        // place.
        const Vec x{1, 2, 3}, flo{1, 2, 3}, g{1, 1, 1};
        const std::vector<std::uint8_t> fixed{1, 1, 1};
        ws.cauchy_point(empty, x, g, flo, flo, fixed, x_cp);
        EXPECT_EQ(x_cp, x);
        ASSERT_TRUE(ws.subspace_step(empty, x, g, flo, flo, fixed, x_cp, x_bar));
        EXPECT_EQ(x_bar, x);
    }
    const std::vector<std::uint8_t> none(3, 0);
    {  // g = 0: nothing moves
        const Vec x{1, 2, 3}, g{0, 0, 0};
        ws.cauchy_point(empty, x, g, lo, hi, none, x_cp);
        EXPECT_EQ(x_cp, x);
        ASSERT_TRUE(ws.subspace_step(empty, x, g, lo, hi, none, x_cp, x_bar));
        EXPECT_EQ(x_bar, x);
    }
    {  // no pairs, no bound before t = 1: x_cp = x − g = x_bar
        const Vec x{1, 2, 3}, g{0.5, -1, 2};
        ws.cauchy_point(empty, x, g, lo, hi, none, x_cp);
        EXPECT_EQ(x_cp, (Vec{0.5, 3, 1}));
        ASSERT_TRUE(ws.subspace_step(empty, x, g, lo, hi, none, x_cp, x_bar));
        EXPECT_EQ(x_bar, x_cp);
    }
    {  // the last moving variable reaches its bound: the corner
        // The breakpoints are 0.5 / 4 = 0.125 and 0.25 / 4 = 0.0625, both before the minimum at t
        // = 1. The third variable has gradient 0 and stays.
        const Vec x{9.5, -9.75, 0}, g{-4, 4, 0};
        ws.cauchy_point(empty, x, g, lo, hi, none, x_cp);
        EXPECT_EQ(x_cp, (Vec{10, -10, 0}));
        EXPECT_EQ(ws.at_bound[0], 1);
        EXPECT_EQ(ws.at_bound[1], 1);
    }
    {  // a bound behind the variable: at bound from the start, never moves
        // The first breakpoint is 0 because the step leads out of the box at once; the second
        // variable still moves by its full gradient.
        const Vec x{-10, 0, 0}, g{1, 1, 0};
        ws.cauchy_point(empty, x, g, lo, hi, none, x_cp);
        EXPECT_EQ(x_cp[0], -10);
        EXPECT_EQ(x_cp[1], -1);
        EXPECT_EQ(ws.at_bound[0], 1);
    }
    // At the upper bound a gradient of 5 leads inwards and counts in full. With −5 the step would
    // leave the box, so that component counts as 0 and 0.5 is left.
    EXPECT_EQ(projected_gradient_norm(Vec{10, 0}, Vec{5, 0}, Vec{-10, -10}, Vec{10, 10}), 5.0);
    EXPECT_EQ(projected_gradient_norm(Vec{10, 0}, Vec{-5, 0.5}, Vec{-10, -10}, Vec{10, 10}), 0.5);
    // NaN has to come through: a maximum taken by plain comparison could drop it and report a norm
    // of 0, which looks like convergence.
    EXPECT_TRUE(std::isnan(projected_gradient_norm(Vec{0}, Vec{std::nan("")}, Vec{-1}, Vec{1})));
}

}  // namespace
}  // namespace quorlane::algorithm::lbfgsb
