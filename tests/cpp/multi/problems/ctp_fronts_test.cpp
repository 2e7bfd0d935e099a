// The dense fronts of CTP2 to CTP8 (built once per process, each a few million
// constraint evaluations): their shapes, the identities every sample keeps, and one
// front shared by threads that ask for it together.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "multi/problems/ctp.hpp"
#include "multi/problems/ctp_test_support.hpp"
#include "multi/problems/mo_problem_test_support.hpp"

namespace quorlane::multi::problems::ctp_fronts_test {
namespace {

using namespace test_support;

constexpr double pi = 3.141592653589793;

void SharedTablesAndFronts() {
    // Eight threads at once ask for each front before it
    // exists: all get the one front, and samples repeat bit for bit.
    for (int member = 2; member <= 8; ++member) {
        std::vector<const std::vector<Point2>*> seen(8);
        std::vector<std::vector<Point2>> samples(8);
        {
            std::vector<std::jthread> threads;
            for (std::size_t t = 0; t < 8; ++t) {
                threads.emplace_back([&, t] {
                    seen[t] = &ctp::front_of(member);
                    samples[t] = front_of(*make_ctp(member), 50);
                });
            }
        }
        for (std::size_t t = 1; t < 8; ++t) {
            EXPECT_EQ(seen[t], seen[0]);
            EXPECT_EQ(samples[t], samples[0]);
        }
        EXPECT_EQ(ctp::table(member).data(), ctp::table(member).data());
    }
}

std::size_t pieces(const std::vector<Point2>& dense) {
    std::size_t count = dense.empty() ? 0 : 1;
    for (std::size_t i = 1; i < dense.size(); ++i) {
        if (std::hypot(dense[i][0] - dense[i - 1][0], dense[i][1] - dense[i - 1][1]) > 0.01) ++count;
    }
    return count;
}

void DenseFronts() {
    struct Shape {
        int member;
        Point2 first, last;
        std::size_t pieces;
    };
    const Shape shapes[] = {
        {2, {0, 1}, {0.98447, 0.28724}, 13}, {3, {0, 1}, {0.97082, 0.29466}, 13},
        {4, {0, 1}, {0.97082, 0.29466}, 13}, {6, {0, 3.69575}, {1, 0.88126}, 1},
        {7, {0, 1.04462}, {1, 0}, 7},        {8, {0, 3.69575}, {0.82286, 1.37270}, 3},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.member);
        const auto& dense = ctp::front_of(s.member);
        expect_near(dense.front(), s.first, 1e-5);
        expect_near(dense.back(), s.last, 1e-5);
        EXPECT_EQ(pieces(dense), s.pieces);
        const auto p = make_ctp(s.member);
        const Point2 ideal = *p->ideal_point(), nadir = *p->nadir_point();
        expect_bits(ideal, {dense.front()[0], dense.back()[1]});
        expect_bits(nadir, {dense.back()[0], dense.front()[1]});
        const auto two = front_of(*p, 2);
        ASSERT_EQ(two.size(), 2u);
        expect_bits(two[0], dense.front());
        expect_bits(two[1], dense.back());
    }
    // CTP3 and CTP4: the thirteen ripple zeros on the line through (0, 1).
    const double s = std::sin(-0.2 * pi), c = std::cos(-0.2 * pi);
    for (int member : {3, 4}) {
        SCOPED_TRACE(member);
        EXPECT_EQ(ctp::front_of(member).size(), 13u);
        const auto sample = front_of(*make_ctp(member), 13);
        ASSERT_EQ(sample.size(), 13u);
        for (std::size_t j = 0; j < 13; ++j) expect_near(sample[j], {j / 10.0 * c, j / 10.0 * s + 1.0}, 1e-15);
    }
    expect_bits(front_of(Ctp2(), 1)[0], {0.0, 1.0});
    expect_bits(front_of(Ctp6(), 1)[0], ctp::front_of(6).back());
}

// Feasible by the problem's own constraints: the genome (f1, g - 1) whose objectives are
// the point, with g from f2 = g - sqrt(f1 g).
void expect_feasible(int member, const Point2& point) {
    const double g_max = member >= 6 ? 11.0 : 2.0;
    EXPECT_GE(point[0], 0.0);
    EXPECT_LE(point[0], 1.0);
    EXPECT_GE(point[1], (1.0 - std::sqrt(point[0])) - 1e-12);
    EXPECT_LE(point[1], (1.0 - std::sqrt(point[0] / g_max)) * g_max + 1e-12);
    for (const ctp::Constraint& r : ctp::table(member)) {
        // A ripple zero lies on the record's rotated axis, where the ripple's own rounding
        // (under a square root for CTP3 to CTP5) is all of its value.
        const double axis = r.cos_theta * (point[1] - r.e) - r.sin_theta * point[0];
        const double value = ctp::constraint_value(r, point[0], point[1]);
        if (std::abs(axis) <= 1e-12) EXPECT_LE(value, 1e-7);
        else EXPECT_LE(value, 1e-10);
    }
}

void SampleIdentities() {
    for (int member = 1; member <= 8; ++member) {
        SCOPED_TRACE(member);
        const auto p = make_ctp(member);
        for (std::uint64_t n : {0, 1, 2, 10, 100}) {
            SCOPED_TRACE(n);
            const auto sample = front_of(*p, n);
            ASSERT_EQ(sample.size(), n);
            EXPECT_TRUE(mutually_nondominated(sample));
            for (const Point2& point : sample) {
                if (member == 1) {
                    // Its constraints read x1 = f1 and f2 only.
                    EXPECT_LE(0.858 * std::exp(-0.541 * point[0]) - point[1], 1e-15);
                    EXPECT_LE(0.728 * std::exp(-0.295 * point[0]) - point[1], 1e-15);
                    EXPECT_GE(point[1], std::exp(-point[0]) - 1e-15);
                } else {
                    expect_feasible(member, point);
                }
            }
        }
    }
    for (int member = 2; member <= 8; ++member) {
        const auto& dense = ctp::front_of(member);
        for (std::size_t i = 1; i < dense.size(); ++i) {
            ASSERT_LT(dense[i - 1][0], dense[i][0]);
            ASSERT_GT(dense[i - 1][1], dense[i][1]);
        }
    }
}

// One test, so that the tables are built once per run of it (ctest starts a process per
// test); the threads ask first, before any table exists.
TEST(CtpFronts, TablesSamplesAndIdentities) {
    {
        SCOPED_TRACE("SharedTablesAndFronts");
        SharedTablesAndFronts();
    }
    {
        SCOPED_TRACE("DenseFronts");
        DenseFronts();
    }
    {
        SCOPED_TRACE("SampleIdentities");
        SampleIdentities();
    }
}

}  // namespace
}  // namespace quorlane::multi::problems
