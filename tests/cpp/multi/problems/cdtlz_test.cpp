// The lattice maps of the constrained DTLZ fronts, checked against the constraints they
// stand for, and the bounded lattice loop that drives them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "multi/lattice/das_dennis.hpp"
#include "multi/problems/cdtlz.hpp"
#include "multi/problems/dtlz.hpp"

namespace quorlane::multi::problems::cdtlz_test {
namespace {

template <std::size_t M>
std::vector<Point<M>> lattice(std::uint64_t h) {
    std::vector<Point<M>> out;
    pareto::das_dennis_points<M>(h, out);
    return out;
}

template <std::size_t M>
double dist2(const Point<M>& a, const Point<M>& b) {
    double s = 0;
    for (std::size_t i = 0; i < M; ++i) s += (a[i] - b[i]) * (a[i] - b[i]);
    return s;
}

template <std::size_t M>
void check_c2(double r) {
    SCOPED_TRACE(testing::Message() << "M = " << M << ", r = " << r);
    const auto all = lattice<M>(8);
    const auto kept = cdtlz::c2_dtlz2_lattice_points<M>(all, r);
    // Independently: the unit direction is feasible within r of a corner or the centre.
    std::vector<Point<M>> expected;
    for (const auto& w : all) {
        double n = 0;
        for (double v : w) n += v * v;
        Point<M> f;
        for (std::size_t i = 0; i < M; ++i) f[i] = w[i] / std::sqrt(n);
        bool near = dist2<M>(f, filled<M>(1 / std::sqrt(static_cast<double>(M)))) <= r * r;
        for (std::size_t i = 0; i < M; ++i) {
            Point<M> corner{};
            corner[i] = 1;
            near = near || dist2<M>(f, corner) <= r * r;
        }
        if (near) expected.push_back(f);
    }
    ASSERT_EQ(kept.size(), expected.size());
    EXPECT_GE(kept.size(), M) << "every corner passes";
    for (std::size_t i = 0; i < kept.size(); ++i)
        for (std::size_t j = 0; j < M; ++j) EXPECT_NEAR(kept[i][j], expected[i][j], 1e-15);
}

template <std::size_t M>
void check_c3() {
    SCOPED_TRACE(testing::Message() << "M = " << M);
    const auto all = lattice<M>(6);
    const auto one = cdtlz::c3_dtlz1_lattice_points<M>(all);
    const auto four = cdtlz::c3_dtlz4_lattice_points<M>(all);
    ASSERT_EQ(one.size(), all.size());
    ASSERT_EQ(four.size(), all.size());
    for (std::size_t k = 0; k < all.size(); ++k) {
        // On the boundary: the tightest constraint holds with equality.
        double sum = 0, squares = 0;
        for (std::size_t i = 0; i < M; ++i) {
            sum += one[k][i];
            squares += four[k][i] * four[k][i];
        }
        double tightest1 = std::numeric_limits<double>::infinity(), tightest4 = tightest1;
        for (std::size_t i = 0; i < M; ++i) {
            tightest1 = std::min(tightest1, sum + one[k][i]);
            tightest4 = std::min(tightest4, squares - 0.75 * four[k][i] * four[k][i]);
        }
        EXPECT_NEAR(tightest1, 1.0, 1e-14);
        EXPECT_NEAR(tightest4, 1.0, 1e-14);
        // Along the lattice direction.
        for (std::size_t i = 0; i + 1 < M; ++i) {
            EXPECT_NEAR(one[k][i] * all[k][i + 1], one[k][i + 1] * all[k][i], 1e-15);
            EXPECT_NEAR(four[k][i] * all[k][i + 1], four[k][i + 1] * all[k][i], 1e-15);
        }
    }
}

TEST(ConstrainedDtlzFronts, MapsMatchTheirConstraints) {
    check_c2<3>(0.4);
    check_c2<3>(0.1);
    check_c2<4>(0.5);
    check_c2<5>(0.5);
    check_c2<6>(0.5);
    check_c3<3>();
    check_c3<4>();
    check_c3<5>();
    check_c3<6>();
}

TEST(ConstrainedDtlzFronts, KnownPoints) {
    EXPECT_EQ(cdtlz::c3_dtlz1_lattice_points<3>({{1, 0, 0}}), (std::vector<Point<3>>{{1, 0, 0}}));
    const auto centre1 = cdtlz::c3_dtlz1_lattice_points<3>({{1.0 / 3, 1.0 / 3, 1.0 / 3}});
    for (double v : centre1[0]) EXPECT_NEAR(v, 0.25, 1e-16);
    EXPECT_EQ(cdtlz::c3_dtlz4_lattice_points<3>({{1, 0, 0}}), (std::vector<Point<3>>{{2, 0, 0}}));
    const auto centre4 = cdtlz::c3_dtlz4_lattice_points<3>({{1.0 / 3, 1.0 / 3, 1.0 / 3}});
    for (double v : centre4[0]) EXPECT_NEAR(v, 2.0 / 3, 1e-15);
    const auto centre2 = cdtlz::c2_dtlz2_lattice_points<3>({{1.0 / 3, 1.0 / 3, 1.0 / 3}}, 1e-3);
    ASSERT_EQ(centre2.size(), 1u) << "the centre passes for any radius";
    EXPECT_NEAR(centre2[0][0], 0.5773502691896258, 2e-16);
    // Convex C2-DTLZ2: equal coordinates sit on (λ, ..., λ) and are dropped; a corner is
    // at distance sqrt((M - 1) / M) and passes while r^2 <= (M - 1) / M.
    const double a = std::sqrt(2.0) - 1;  // (a, a, a^2) maps to three equal values a^2
    EXPECT_TRUE(cdtlz::convex_c2_dtlz2_lattice_points<3>({{a, a, a * a}}, 0.01).empty());
    EXPECT_EQ(cdtlz::convex_c2_dtlz2_lattice_points<3>({{1, 0, 0}}, std::sqrt(2.0 / 3) - 1e-9).size(), 1u);
    EXPECT_TRUE(cdtlz::convex_c2_dtlz2_lattice_points<3>({{1, 0, 0}}, std::sqrt(2.0 / 3) + 1e-9).empty());
    EXPECT_TRUE(cdtlz::c2_dtlz2_lattice_points<5>({}, 0.5).empty());
    EXPECT_TRUE(cdtlz::c3_dtlz4_lattice_points<6>({}).empty());
}

TEST(ConstrainedDtlzFronts, LatticeLoopGrowsAndStops) {
    int calls = 0;
    const cdtlz::LatticeMap<3> keep_all = [&](std::vector<Point<3>> p) {
        ++calls;
        return cdtlz::c3_dtlz1_lattice_points<3>(std::move(p));
    };
    EXPECT_EQ(cdtlz::lattice_front<3>(91, keep_all).size(), 91u);
    EXPECT_EQ(calls, 1) << "the first lattice suffices when every point is kept";
    calls = 0;
    EXPECT_TRUE(cdtlz::lattice_front<3>(0, keep_all).empty());
    EXPECT_EQ(calls, 0);

    // A map that keeps the corners only: the lattice grows until enough, or the limits.
    std::vector<std::size_t> sizes;
    const cdtlz::LatticeMap<3> corners = [&](std::vector<Point<3>> p) {
        sizes.push_back(p.size());
        std::vector<Point<3>> out;
        for (const auto& w : p)
            if (std::max({w[0], w[1], w[2]}) == 1.0) out.push_back(w);
        return out;
    };
    EXPECT_EQ(cdtlz::lattice_front<3>(3, corners).size(), 3u);
    sizes.clear();
    // Lattices above 100 points are not taken: H = 3 .. 12 (10 to 91 points).
    EXPECT_EQ(cdtlz::lattice_front<3>(10, corners, 100, 1u << 20).size(), 3u);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{10, 15, 21, 28, 36, 45, 55, 66, 78, 91}));
    sizes.clear();
    // 50 lattice points mapped in all: 10 + 15 + 21, and 28 more would pass the bound.
    EXPECT_EQ(cdtlz::lattice_front<3>(10, corners, 1u << 20, 50).size(), 3u);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{10, 15, 21}));
    EXPECT_EQ(cdtlz::max_lattice, 16777216u);
    EXPECT_EQ(cdtlz::max_mapped, 67108864u);
}

}  // namespace
}  // namespace quorlane::multi::problems
