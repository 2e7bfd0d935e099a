// MW4, MW8 and MW14 for 2 to 6 objectives: worked values, the construction check, and
// their front samples with the identities every sample keeps.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "internal_failure.hpp"
#include "multi/problems/mo_problem_test_support.hpp"
#include "multi/problems/mw.hpp"

namespace quorlane::multi::problems::mw_scalable_test {
namespace {

using namespace test_support;

// g1 = 1: each distance gene at (1/2 + i / (2n))^(1 / (n - K)), 0-based i >= K - 1.
template <std::size_t K>
std::vector<double> g1_front(std::vector<double> positions, std::size_t n) {
    // The caller passes only the K - 1 position genes; resize appends zeros for the distance
    // genes, and the loop then overwrites every one of them.
    positions.resize(n);
    // The root undoes the power n - K that g1 applies to a gene. For n = 5 and K = 2, gene 1 is
    // the cube root of 0.5 + 1/10 = 0.6, so its term of g1 vanishes up to rounding.
    for (std::size_t i = K - 1; i < n; ++i)
        positions[i] = std::pow(0.5 + static_cast<double>(i) / (2.0 * n), 1.0 / static_cast<double>(n - K));
    return positions;
}

TEST(MwScalable, WorkedValues) {
    {
        const auto p = Mw14<2>::create(14);
        // At all zeros each of the 13 distance genes adds 2 (0.25 - 1)^2 = 1.125, so g = 1 +
        // 14.625 = 15.625 and f2 = 5 g = 78.125. Each step is exact in binary, hence the
        // comparison by bits.
        const std::vector<double> zeros(14, 0.0);
        const auto f = eval(p, zeros);
        expect_bits(f.values, {0.0, 78.125});
        // The limit on f2 at f1 = 0 is 6.1 - 1 = 5.1, and 78.125 - 5.1 = 73.025. 6.1 has no exact
        // double, so this needs a tolerance.
        EXPECT_NEAR(f.violation, 73.025, 1e-12);
        EXPECT_NEAR(p.constraints(zeros).inequalities.at(0), 73.025, 1e-12);
        EXPECT_EQ(p.constraints(zeros).equalities.size(), 0u);
    }
    {
        // MW4 with K = 3: x1 = 1 puts all of g on f3; zero positions all on f1.
        const auto p = Mw4<3>::create(8);
        const auto top = eval(p, g1_front<3>({1.0, 0.3}, 8));
        expect_near(top.values, {0.0, 0.0, 1.0}, 1e-12);
        const auto first = eval(p, g1_front<3>({0.0, 0.0}, 8));
        expect_near(first.values, {1.0, 0.0, 0.0}, 1e-12);
        // K = 2, g = 1, x1 = 0: f = (1, 0), D = -1, s^8 = 1: c about -0.4, feasible.
        const auto q = Mw4<2>::create(5);
        const auto x = g1_front<2>({0.0}, 5);
        expect_near(eval(q, x).values, {1.0, 0.0}, 1e-12);
        EXPECT_NEAR(q.constraints(x).inequalities[0], -0.4, 1e-12);
        // A constraint value below zero is slack and must not lower the violation, which stays
        // exactly 0.
        EXPECT_EQ(eval(q, x).violation, 0.0);
    }
    {
        // MW8 with K = 2 and g = 1 (x_i = i / n): feasible exactly where sin²(6 a1) <= 1/2.
        const auto p = Mw8<2>::create(4);
        // The angles fall on both sides of the limit and far from it: sin² is at most about 0.2 at
        // the five feasible ones and at least about 0.87 at 0.2, 0.8 and 1.3, so rounding cannot
        // flip a verdict.
        for (double a1 : {0.05, 0.2, 0.45, 0.6, 0.8, 1.0, 1.3, 1.5}) {
            const std::vector<double> x = {a1 / (M_PI / 2), 0.25, 0.5, 0.75};
            const auto f = eval(p, x);
            expect_near(f.values, {std::cos(a1), std::sin(a1)}, 1e-12);
            const double s = std::sin(6 * a1);
            EXPECT_EQ(f.violation == 0.0, s * s <= 0.5) << a1;
        }
    }
    // Three objectives need at least four variables: 2 and the boundary value 3 must both throw,
    // while the create(4) after the loop succeeds.
    for (int n : {2, 3}) {
        try {
            (void)Mw4<3>::create(static_cast<std::uint64_t>(n + 1) - 1);
            FAIL();
        } catch (const InternalFailure& e) {
            EXPECT_NE(std::string(e.what()).find("MW4 needs more variables than objectives"), std::string::npos);
        }
    }
    EXPECT_EQ(Mw4<3>::create(4).bounds().len(), 4u);
    // With four objectives, genes 0 to 2 are positions, so index 3 is the first distance gene.
    EXPECT_EQ(Mw14<4>::create(16).bounds().bounds()[3].high, 1.5);
    expect_invalid(eval(Mw8<3>::create(5), {0.1, std::nan(""), 0.3, 0.4, 0.5}));
    const Point<3> ideal = *Mw14<3>::create(15).ideal_point();
    // The last objective is lowest with both positions at their upper end 1.5, where t² = 2.25.
    // The result is only about 0.023, so the next check makes sure that it stays above zero.
    EXPECT_NEAR(ideal[2], 6 - std::exp(1.5) - 1.5 * std::sin(1.1 * M_PI * 2.25), 1e-12);
    EXPECT_GT(ideal[2], 0.0);
    // The worst last objective is at t = 0: 6 - exp(0) - 0 = 5, exact in doubles.
    expect_bits(*Mw14<3>::create(15).nadir_point(), {1.5, 1.5, 5.0});
}

TEST(MwScalable, FrontSamples) {
    EXPECT_EQ(front_of(Mw4<2>::create(14), 1), (std::vector<Point2>{{0, 1}}));
    EXPECT_EQ(front_of(Mw4<2>::create(14), 5),
              (std::vector<Point2>{{0, 1}, {0.25, 0.75}, {0.5, 0.5}, {0.75, 0.25}, {1, 0}}));
    // The sizes are those of simplex lattices, the first with at least 100 points: C(15, 2) = 105
    // for three objectives, since C(14, 2) = 91 is too few, and C(9, 5) = 126 for six.
    EXPECT_EQ(front_of(Mw4<3>::create(15), 100).size(), 105u);
    EXPECT_EQ(front_of(Mw4<6>::create(18), 100).size(), 126u);
    // Asking for one point still gives the three corners, so with three objectives a caller must
    // not rely on getting exactly n.
    EXPECT_EQ(front_of(Mw4<3>::create(15), 1), (std::vector<Point<3>>{{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}));
    const double h = std::sqrt(0.5);
    // Three corners are too few for 4, so the lattice has six points. On the sphere, (0, h, h) and
    // (h, 0, h) have the angle π/4, where sin²(6a) = 1 breaks the constraint; four points remain.
    const auto mw8 = front_of(Mw8<3>::create(15), 4);
    ASSERT_EQ(mw8.size(), 4u);
    expect_near(mw8[0], {0, 0, 1}, 1e-15);
    expect_near(mw8[1], {0, 1, 0}, 1e-15);
    expect_near(mw8[2], {h, h, 0}, 1e-15);
    expect_near(mw8[3], {1, 0, 0}, 1e-15);
    EXPECT_EQ(front_of(Mw8<3>::create(15), 100).size(), 107u);
    // Here the sizes are powers with exponent K - 1: 5^3 = 125 because 4^3 = 64 is too few, and
    // 10^2 = 100 for three objectives.
    EXPECT_EQ(front_of(Mw14<4>::create(16), 100).size(), 125u);
    EXPECT_EQ(front_of(Mw14<3>::create(15), 100).size(), 100u);
    const auto u = [](double t) { return 6 - std::exp(t) - 1.5 * std::sin(1.1 * M_PI * t * t); };
    const auto two = front_of(Mw14<2>::create(14), 2);
    expect_near(two[0], {0, 5}, 1e-12);
    expect_near(two[1], {1.5, u(1.5)}, 1e-12);
    // u falls to a local minimum of about 2.48 at this t, rises, and returns to that height near t
    // = 1.3296 = 1.5 - 0.17037. Points in between are dominated, so the front has two pieces.
    EXPECT_EQ(front_of(Mw14<2>::create(14), 3)[1][0], 0.7313522974897325);
    const auto ten = front_of(Mw14<2>::create(14), 10);
    // Eight of the ten points cover the first piece, up to its end; the ninth is the middle of the
    // second piece and the tenth its end.
    EXPECT_EQ(ten[7][0], 0.7313522974897325);
    EXPECT_EQ(ten[8][0], 1.5 - 0.1703660912597742 / 2);
    EXPECT_EQ(ten[9][0], 1.5);
    expect_near(front_of(Mw14<5>::create(17), 1).at(0), {0, 0, 0, 0, 5}, 1e-15);
}

// The constraint of each problem at an objective point of g = 1, computed here.
template <std::size_t K>
void expect_feasible(int member, const Point<K>& f) {
    // Every branch checks a slack that must not be negative, less a small allowance for rounding,
    // because front points may lie right on the limit.
    double sum = 0, squares = 0;
    for (double v : f) {
        sum += v;
        squares += v * v;
    }
    if (member == 4) {
        // d is the last objective minus the sum of the others. For (0.5, 0.5), d = 0 and the slack
        // is exactly 0; for (1, 0), d = -1 and it is 0.4.
        const double d = f[K - 1] - (sum - f[K - 1]);
        EXPECT_GE(0.4 * std::pow(std::sin(2.5 * M_PI * d), 8) + 1 - sum, -1e-12);
    } else if (member == 8) {
        // Rounding can push the ratio just above 1, where asin gives NaN and the check would fail;
        // min prevents that.
        const double s = std::sin(6 * std::asin(std::min(1.0, f[K - 1] / std::sqrt(squares))));
        EXPECT_GE((1.25 - 0.5 * s * s) * (1.25 - 0.5 * s * s) - squares, -1e-11);
    } else {
        double q = 0;
        for (std::size_t k = 0; k + 1 < K; ++k) {
            const double t = f[k];
            // The bracket holds the quadratic Taylor sum of exp(t), which is at most exp(t) for t
            // >= 0. With 6.1 in place of 6, a front point keeps a slack of at least 0.1: 5.1
            // against 5 at t = 0.
            q += 6.1 - (0.5 * t * t + 1 + t + 1.5 * std::sin(1.1 * M_PI * t * t));
        }
        EXPECT_GE(q / (K - 1) - f[K - 1], -1e-12);
    }
}

template <std::size_t K>
void identities() {
    SCOPED_TRACE(K);
    const std::vector<std::unique_ptr<RealProblem<K>>> problems = [] {
        std::vector<std::unique_ptr<RealProblem<K>>> v;
        v.push_back(std::make_unique<Mw4<K>>(Mw4<K>::create(K + 12)));
        v.push_back(std::make_unique<Mw8<K>>(Mw8<K>::create(K + 12)));
        v.push_back(std::make_unique<Mw14<K>>(Mw14<K>::create(K + 12)));
        return v;
    }();
    // Must stay in the order of the push_back calls above, since index i pairs a problem with the
    // formula that checks it.
    const int members[] = {4, 8, 14};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(members[i]);
        for (std::uint64_t n : {0, 1, 2, 10, 100}) {
            SCOPED_TRACE(n);
            const auto sample = front_of(*problems[i], n);
            // Two objectives give exactly n points, also for n = 0; with more, the lattice or grid
            // may round the size up.
            if (K == 2) EXPECT_EQ(sample.size(), n);
            else EXPECT_GE(sample.size(), n);
            EXPECT_TRUE(mutually_nondominated(sample));
            for (const auto& f : sample) expect_feasible<K>(members[i], f);
        }
    }
}

TEST(MwScalable, SampleIdentities) {
    // K is a template argument, so each number of objectives needs its own call.
    identities<2>();
    identities<3>();
    identities<4>();
    identities<5>();
    identities<6>();
}

}  // namespace
}  // namespace quorlane::multi::problems
