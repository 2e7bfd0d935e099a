// The DAS-CMOP fronts: the closed forms at easy difficulties, the lifted and cut fronts
// of the defaults, the lattice sample sizes, every front point feasible by the problem's
// own evaluation, and the cache (one build per difficulty, also under eight threads at
// once; the 16 most recent difficulties kept; -0.0 the same key as 0.0).

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "multi/problems/das_cmop.hpp"
#include "multi/problems/mo_problem_test_support.hpp"

namespace quorlane::multi::problems {
namespace {

using das_cmop::Difficulty;
using namespace test_support;

constexpr double half_pi = 1.5707963267948966;

// y in [0, 0.05] with y^2 + 1 - cos(20 pi y) = g (increasing there), by bisection: the
// distance gene of g_r for a wanted g.
double rastrigin_gene(double g) {
    double lo = 0, hi = 0.05;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        if (mid * mid + 1 - std::cos(20 * M_PI * mid) < g) lo = mid;
        else hi = mid;
    }
    return 0.5 + lo;
}

// Genomes rebuilt from front points, then checked by the problem's own constraints.
template <std::size_t K, class P>
void expect_feasible(const P& problem, const std::vector<Point<K>>& front,
                     std::vector<double> (*genome)(const Point<K>&)) {
    ASSERT_FALSE(front.empty());
    for (const Point<K>& f : front) {
        const std::vector<double> x = genome(f);
        for (double v : problem.constraints(x).inequalities) ASSERT_LE(v, 1e-9) << f[0] << ", " << f[1];
    }
}

std::vector<double> concave_genome(const Point2& f) {
    // f1 = t + g, f2 = 1 - t^2 + g: t^2 + t - 1 = f1 - f2.
    const double t = (-1 + std::sqrt(1 + 4 * (1 + f[0] - f[1]))) / 2;
    const double g = f[0] - t;
    return {t, std::sin(half_pi * t) + std::sqrt(std::max(g, 0.0))};
}

std::vector<double> concave_rastrigin_genome(const Point2& f) {
    const double t = (-1 + std::sqrt(1 + 4 * (1 + f[0] - f[1]))) / 2;
    return {t, rastrigin_gene(f[0] - t)};
}

std::vector<double> sphere_genome(const Point<3>& f) {
    // |f - g (1, 1, 1)| = 1, the smaller root; then the angles; x3 = c3 + sqrt(g) for n = 3.
    const double sum = f[0] + f[1] + f[2], squares = f[0] * f[0] + f[1] * f[1] + f[2] * f[2];
    const double g = (sum - std::sqrt(sum * sum - 3 * (squares - 1))) / 3;
    const double x1 = std::asin(std::min(1.0, f[2] - g)) / half_pi;
    const double x2 = std::atan2(f[1] - g, f[0] - g) / half_pi;
    const double c3 = std::cos(((3 * M_PI / 4) * (x1 + x2)) / 3);
    return {x1, x2, c3 + std::sqrt(std::max(g, 0.0))};
}

std::vector<double> plane_genome(const Point<3>& f) {
    const double g = (f[0] + f[1] + f[2] - 1) / 3;
    const double x2 = 1 - (f[2] - g);
    return {x2 > 0 ? (f[0] - g) / x2 : 0.0, x2, rastrigin_gene(g)};
}

TEST(DasCmopFronts, TwoObjectiveClosedForms) {
    const auto dense = das_cmop::cached_front_2d(1, {0, 0, 0});
    ASSERT_EQ(dense->size(), 20001u);
    for (std::size_t j = 0; j <= 20000; ++j) {
        const double t = static_cast<double>(j) / 20000.0;
        ASSERT_EQ((*dense)[j][0], t) << j;
        ASSERT_EQ((*dense)[j][1], 1 - t * t) << j;
    }
    const auto easy = DasCmop1::create(30, Difficulty{0, 0, 0});
    expect_bits(*easy.ideal_point(), {0.0, 0.0});
    expect_bits(*easy.nadir_point(), {1.0, 1.0});

    for (const auto& [ideal, nadir] : {std::pair{*DasCmop1::create(30).ideal_point(), *DasCmop1::create(30).nadir_point()},
                                       std::pair{*DasCmop2::create(30).ideal_point(), *DasCmop2::create(30).nadir_point()}}) {
        expect_near(ideal, {0.5, 0.5}, 1e-12);
        expect_near(nadir, {1.5, 1.5}, 1e-12);
    }
    const auto tight = DasCmop1::create(30, Difficulty{0, 1, 0});
    expect_near(*tight.ideal_point(), {0.4999, 0.4999}, 1e-15);
    expect_near(*tight.nadir_point(), {1.4999, 1.4999}, 1e-15);

    // Diversity 0.5: the positions with sin(20 pi t) >= 0 are ten stripes [k/10, k/10 +
    // 0.05]; lifted to g = 0.5 and pushed out of the ellipses, the front keeps f1 within
    // 0.5 + those stripes, and reaches both ends of the first and last.
    const auto four = DasCmop4::create(30);
    const auto front4 = das_cmop::cached_front_2d(4, four.difficulty());
    EXPECT_EQ((*four.ideal_point())[0], 0.5);
    EXPECT_NEAR((*four.nadir_point())[0], 1.45, 1e-3);
    std::vector<int> stripes;
    for (const Point2& p : *front4) {
        const double t = p[0] - 0.5;
        const int k = static_cast<int>(std::floor(t * 10 + 1e-9));
        ASSERT_LE(t - k * 0.1, 0.05 + 1e-9) << p[0];
        if (stripes.empty() || stripes.back() != k) stripes.push_back(k);
    }
    EXPECT_GE(stripes.size(), 2u);
    EXPECT_EQ(stripes.front(), 0);
    EXPECT_EQ(stripes.back(), 9);
    EXPECT_TRUE(std::is_sorted(stripes.begin(), stripes.end()));
    EXPECT_TRUE(DasCmop4::create(2).optimal_front(0)->empty());
}

TEST(DasCmopFronts, FrontPointsAreFeasibleAndSamplesNondominated) {
    const auto one = DasCmop1::create(2);
    expect_feasible<2>(one, *das_cmop::cached_front_2d(1, one.difficulty()), &concave_genome);
    const auto cut = DasCmop1::create(2, Difficulty{0.3, 0.2, 0.9});
    expect_feasible<2>(cut, *das_cmop::cached_front_2d(1, cut.difficulty()), &concave_genome);
    const auto four = DasCmop4::create(2);
    expect_feasible<2>(four, *das_cmop::cached_front_2d(4, four.difficulty()), &concave_rastrigin_genome);
    const auto seven = DasCmop7::create(3);
    expect_feasible<3>(seven, *das_cmop::cached_front_3d(7, seven.difficulty()), &plane_genome);
    const auto nine = DasCmop9::create(3);
    expect_feasible<3>(nine, *das_cmop::cached_front_3d(9, nine.difficulty()), &sphere_genome);

    EXPECT_TRUE(mutually_nondominated(front_of(one, 100)));
    EXPECT_TRUE(mutually_nondominated(front_of(DasCmop6::create(30), 100)));
    const auto sample = front_of(nine, 200);
    EXPECT_GE(sample.size(), 200u);
    EXPECT_TRUE(mutually_nondominated(sample));
    EXPECT_TRUE(mutually_nondominated(front_of(DasCmop8::create(30, Difficulty{1, 0.5, 0.5}), 10)));
}

TEST(DasCmopFronts, LatticeSampleSizes) {
    const auto seven = DasCmop7::create(30, Difficulty{0, 0, 0});
    const struct {
        std::uint64_t asked, got;
    } sizes[] = {{1, 3}, {3, 3}, {4, 6}, {100, 153}, {200, 325}, {1000, 1225}};
    for (const auto& s : sizes) EXPECT_EQ(front_of(seven, s.asked).size(), s.got) << s.asked;
    EXPECT_TRUE(seven.optimal_front(0)->empty());
    EXPECT_EQ(das_cmop::cached_front_3d(7, seven.difficulty())->size(), 289u * 290u / 2);
    expect_bits(*seven.ideal_point(), {0.0, 0.0, 0.0});
    expect_bits(*seven.nadir_point(), {1.0, 1.0, 1.0});
    // The single division's corners.
    const auto corners = front_of(seven, 1);
    for (const Point<3>& p : corners) EXPECT_EQ(p[0] + p[1] + p[2], 1.0);

    const auto lifted = DasCmop7::create(30);
    expect_near(*lifted.ideal_point(), {0.5, 0.5, 0.5}, 1e-12);
    expect_near(*lifted.nadir_point(), {1.448, 1.5, 1.5}, 1e-3);
    // DAS-CMOP8 and DAS-CMOP9 differ only in their distance functions.
    for (const Difficulty d : {Difficulty{0.5, 0.5, 0.5}, Difficulty{0, 0, 0}}) {
        EXPECT_EQ(*das_cmop::cached_front_3d(8, d), *das_cmop::cached_front_3d(9, d));
    }
    expect_near(*DasCmop8::create(3, Difficulty{0, 0, 0}).nadir_point(), {1.0, 1.0, 1.0}, 1e-15);
}

// About a quarter of each lattice is feasible at the default difficulty, so 100 points
// need 32 divisions (561 lattice points); a cap below that returns the largest sample
// found before it.
TEST(DasCmopFronts, LatticeSearchStopsAtItsCaps) {
    const Difficulty d{0.5, 0.5, 0.5};
    const auto full = das_cmop::sample_front_3d(7, d, 100);
    EXPECT_GE(full.size(), 100u);
    const auto by_size = das_cmop::sample_front_3d(7, d, 100, 400);  // 24 divisions at most
    EXPECT_FALSE(by_size.empty());
    EXPECT_LT(by_size.size(), 100u);
    EXPECT_TRUE(mutually_nondominated(by_size));
    const auto by_mapped = das_cmop::sample_front_3d(7, d, 100, das_cmop::sample_lattice_limit, 300);  // 16, 18
    EXPECT_FALSE(by_mapped.empty());
    EXPECT_LE(by_mapped.size(), by_size.size());
    EXPECT_TRUE(das_cmop::sample_front_3d(7, d, 100, 10).empty());  // the first candidate, 16 divisions, is already too large
}

TEST(DasCmopFronts, CacheBuildsOncePerDifficulty) {
    // Eight threads ask for a new difficulty at once: one build, one shared front.
    const Difficulty d{0.25, 0.75, 0.3};
    const std::uint64_t before = das_cmop::build_count(5);
    std::vector<das_cmop::Front2> got(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < 8; ++i) {
        threads.emplace_back([&got, i, d] { got[i] = das_cmop::cached_front_2d(5, d); });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(das_cmop::build_count(5), before + 1);
    for (const auto& f : got) EXPECT_EQ(f.get(), got[0].get());
    // ideal, nadir and the sample reuse it; a zero of either sign is one key.
    const auto five = DasCmop5::create(7, d);
    (void)five.ideal_point();
    (void)five.nadir_point();
    (void)five.optimal_front(10);
    EXPECT_EQ(das_cmop::build_count(5), before + 1);
    EXPECT_EQ(das_cmop::cached_front_2d(5, {-0.0, 0.5, -0.0}).get(), das_cmop::cached_front_2d(5, {0.0, 0.5, 0.0}).get());

    // 17 difficulties in turn leave the 16 most recent; the first is rebuilt with the
    // same bits.
    const auto first = das_cmop::cached_front_2d(2, {0, 0, 0.01});
    const std::vector<Point2> kept = *first;
    for (int k = 2; k <= 17; ++k) (void)das_cmop::cached_front_2d(2, {0, 0, 0.01 * k});
    EXPECT_EQ(das_cmop::cached_count(2), 16u);
    const std::uint64_t builds = das_cmop::build_count(2);
    const auto again = das_cmop::cached_front_2d(2, {0, 0, 0.01});
    EXPECT_EQ(das_cmop::build_count(2), builds + 1);
    EXPECT_NE(again.get(), first.get());
    EXPECT_EQ(*again, kept);
    EXPECT_EQ(das_cmop::cached_count(2), 16u);
}

}  // namespace
}  // namespace quorlane::multi::problems
