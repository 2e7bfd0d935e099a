// The front tables of the two-objective MW problems (each built once per process by
// 20000 front-point searches): their ends, ideal and nadir points, pieces, the
// identities every sample keeps, and one table shared by threads asking together.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "multi/problems/mo_problem_test_support.hpp"
#include "multi/problems/mw.hpp"

namespace quorlane::multi::problems::mw_fronts_test {
namespace {

using namespace test_support;

constexpr int members[] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 12, 13};

std::unique_ptr<RealProblem<2>> make(int member) {
    switch (member) {
        case 1: return std::make_unique<Mw1>(Mw1::create(15));
        case 2: return std::make_unique<Mw2>(Mw2::create(15));
        case 3: return std::make_unique<Mw3>(Mw3::create(15));
        case 5: return std::make_unique<Mw5>(Mw5::create(15));
        case 6: return std::make_unique<Mw6>(Mw6::create(15));
        case 7: return std::make_unique<Mw7>(Mw7::create(15));
        case 9: return std::make_unique<Mw9>(Mw9::create(15));
        case 10: return std::make_unique<Mw10>(Mw10::create(15));
        case 11: return std::make_unique<Mw11>(Mw11::create(15));
        case 12: return std::make_unique<Mw12>(Mw12::create(15));
        default: return std::make_unique<Mw13>(Mw13::create(15));
    }
}

// Eight threads ask for each table before it exists: one table, the same samples.
void OneTablePerMemberAcrossThreads() {
    for (int member : members) {
        std::vector<const std::vector<Point2>*> seen(8);
        std::vector<std::vector<Point2>> samples(8);
        {
            std::vector<std::jthread> threads;
            for (std::size_t t = 0; t < 8; ++t) {
                threads.emplace_back([&, t] {
                    seen[t] = &mw::front_table(member);
                    samples[t] = front_of(*make(member), 37);
                });
            }
        }
        for (std::size_t t = 1; t < 8; ++t) {
            EXPECT_EQ(seen[t], seen[0]);
            EXPECT_EQ(samples[t], samples[0]);
        }
    }
}

std::size_t pieces(const std::vector<Point2>& table) {
    const double end = std::hypot(table.back()[0] - table.front()[0], table.back()[1] - table.front()[1]);
    std::size_t count = 1;
    for (std::size_t i = 1; i < table.size(); ++i) {
        if (std::hypot(table[i][0] - table[i - 1][0], table[i][1] - table[i - 1][1]) > 0.01 * end) ++count;
    }
    return count;
}

void TableEndsIdealAndNadir() {
    struct Ends {
        int member;
        Point2 first, last, ideal, nadir;
        double tol;
    };
    const Ends cases[] = {
        {1, {0, 1}, {1, 0.15000000000000002}, {0, 0.15000000000000002}, {1, 1}, 0},
        {2, {0, 1}, {1, 0}, {0, 0}, {1, 1}, 0},
        {3, {0, 1}, {1, 0}, {0, 0}, {1, 1}, 0},
        {5, {0, 1}, {1, 0}, {0, 0}, {1, 1}, 1e-15},
        {6, {0.0163286, 1.0998788}, {1.1, 0}, {0.0163286, 0}, {1.1, 1.0998788}, 1e-7},
        {7, {0, 1.15}, {1.15, 0}, {0, 0}, {1.15, 1.15}, 1e-12},
        {9, {0, 1}, {1, 0}, {0, 0}, {1, 1}, 0},
        {12, {0, 1}, {1.3163964, 0.0039191}, {0, 0.0039191}, {1.3163964, 1}, 1e-7},
        {13, {0, 4}, {1.5, 0.0183109}, {0, 0.0183109}, {1.5, 4}, 1e-7},
    };
    for (const Ends& c : cases) {
        SCOPED_TRACE(c.member);
        const auto& table = mw::front_table(c.member);
        const auto p = make(c.member);
        expect_near(table.front(), c.first, c.tol);
        expect_near(table.back(), c.last, c.tol);
        expect_near(*p->ideal_point(), c.ideal, c.tol);
        expect_near(*p->nadir_point(), c.nadir, c.tol);
    }
    // MW13's end is the closed form at t = 1.5; MW10's table ends at (1, 0) and MW11's
    // holds the extra parameter's (1, 1).
    EXPECT_NEAR(mw::front_table(13).back()[1], (5 - std::exp(1.5)) - 0.5 * std::abs(std::sin(4.5 * M_PI)), 1e-15);
    expect_bits(mw::front_table(10).back(), {1.0, 0.0});
    bool has_one_one = false;
    for (const Point2& point : mw::front_table(11)) has_one_one |= point == Point2{1.0, 1.0};
    EXPECT_TRUE(has_one_one);
    // MW2: the whole straight front; MW6: first feasible i = 189, twelve arcs.
    const auto& mw2 = mw::front_table(2);
    ASSERT_EQ(mw2.size(), 20000u);
    for (std::size_t i = 0; i < mw2.size(); i += 997) expect_bits(mw2[i], {i / 19999.0, 1.0 - i / 19999.0});
    const auto& mw6 = mw::front_table(6);
    EXPECT_EQ(mw6.front()[0], std::sin((189 / 19999.0) * (M_PI / 2)) * 1.1);
    EXPECT_EQ(pieces(mw6), 12u);
}

void SampleIdentities() {
    for (int member : members) {
        SCOPED_TRACE(member);
        const auto p = make(member);
        const auto& table = mw::front_table(member);
        for (std::size_t i = 1; i < table.size(); ++i) {
            ASSERT_LE(table[i - 1][0], table[i][0]);
            ASSERT_GT(table[i - 1][1], table[i][1]);
        }
        // MW12's added (0, 1) misses by a rounding error of sin(2π).
        for (const Point2& point : table) {
            for (double v : mw::constraints_at(member, point[0], point[1])) ASSERT_LE(v, 1e-16) << point[0];
        }
        for (std::uint64_t n : {0, 1, 2, 10, 100}) {
            SCOPED_TRACE(n);
            const auto sample = front_of(*p, n);
            ASSERT_EQ(sample.size(), n);
            EXPECT_TRUE(mutually_nondominated(sample));
            if (n == 1) expect_bits(sample[0], table.front());
            if (n >= 2) {
                expect_bits(sample.front(), table.front());
                expect_bits(sample.back(), table.back());
            }
        }
    }
}

void ObjectivePointConstraintsAreTheGenomes() {
    // On the unconstrained front (g = 1) a genome's constraints are those of its point.
    const std::vector<double> x = {0.3, 1.0 / 3, 2.0 / 3};  // g2 = 1
    for (int member : {2, 6, 10, 13}) {
        std::unique_ptr<RealProblem<2>> p;
        if (member == 2) p = std::make_unique<Mw2>(Mw2::create(3));
        if (member == 6) p = std::make_unique<Mw6>(Mw6::create(3));
        if (member == 10) p = std::make_unique<Mw10>(Mw10::create(3));
        if (member == 13) p = std::make_unique<Mw13>(Mw13::create(3));
        const auto f = eval(*p, x);
        EXPECT_EQ(p->constraints(x).inequalities, mw::constraints_at(member, f.values[0], f.values[1])) << member;
    }
}

// One test, so that the tables are built once per run of it (ctest starts a process per
// test); the threads ask first, before any table exists.
TEST(MwFronts, TablesSamplesAndIdentities) {
    {
        SCOPED_TRACE("OneTablePerMemberAcrossThreads");
        OneTablePerMemberAcrossThreads();
    }
    {
        SCOPED_TRACE("TableEndsIdealAndNadir");
        TableEndsIdealAndNadir();
    }
    {
        SCOPED_TRACE("SampleIdentities");
        SampleIdentities();
    }
    {
        SCOPED_TRACE("ObjectivePointConstraintsAreTheGenomes");
        ObjectivePointConstraintsAreTheGenomes();
    }
}

}  // namespace
}  // namespace quorlane::multi::problems
