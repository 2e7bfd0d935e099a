#pragma once
// Shared helpers of the multi-objective problem tests.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "internal_failure.hpp"
#include "multi/problems/problems.hpp"

namespace quorlane::multi::problems::test_support {

template <std::size_t M>
MultiFitness eval(const RealProblem<M>& problem, const std::vector<double>& x) {
    return problem.evaluate(std::span<const double>(x));
}

// A problem's sample by value: looping over a member of the temporary optional would
// read a destroyed object.
template <class Problem>
auto front_of(const Problem& problem, std::uint64_t n) {
    return problem.optimal_front(n).value();
}

// Every objective NaN and violation 0.
inline void expect_invalid(const MultiFitness& f) {
    for (double v : f.values) EXPECT_TRUE(std::isnan(v));
    EXPECT_EQ(f.violation, 0.0);
    EXPECT_FALSE(std::signbit(f.violation));
}

// Exact values, +0 and -0 told apart.
template <std::size_t M>
void expect_bits(const std::array<double, M>& got, const std::array<double, M>& want) {
    for (std::size_t i = 0; i < M; ++i) {
        EXPECT_EQ(got[i], want[i]) << "objective " << i + 1;
        EXPECT_EQ(std::signbit(got[i]), std::signbit(want[i])) << "objective " << i + 1;
    }
}

template <std::size_t M>
void expect_near(const std::array<double, M>& got, const std::array<double, M>& want, double tol) {
    for (std::size_t i = 0; i < M; ++i) EXPECT_NEAR(got[i], want[i], tol) << "objective " << i + 1;
}

// The same for an evaluation's values, whose count must match too.
inline void expect_bits(const MultiFitness::Values& got, const MultiFitness::Values& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i], want[i]) << "objective " << i + 1;
        EXPECT_EQ(std::signbit(got[i]), std::signbit(want[i])) << "objective " << i + 1;
    }
}

inline void expect_near(const MultiFitness::Values& got, const MultiFitness::Values& want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << "objective " << i + 1;
}

// No point of the list dominates another (all objectives minimised).
template <std::size_t M>
bool mutually_nondominated(const std::vector<Point<M>>& points) {
    for (const auto& a : points) {
        for (const auto& b : points) {
            bool no_worse = true, better = false;
            for (std::size_t i = 0; i < M; ++i) {
                if (a[i] > b[i]) no_worse = false;
                if (a[i] < b[i]) better = true;
            }
            if (no_worse && better) return false;
        }
    }
    return true;
}

// The same number of points, each within tol of the wanted one in every objective.
template <std::size_t M>
void expect_points(const std::vector<Point<M>>& got, const std::vector<Point<M>>& want, double tol) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "point " << i);
        expect_near<M>(got[i], want[i], tol);
    }
}

// The construction stops with InternalFailure carrying exactly `message`.
template <class Make>
void expect_stops(const Make& make, const std::string& message) {
    try {
        make();
        ADD_FAILURE() << "accepted: " << message;
    } catch (const InternalFailure& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

}  // namespace quorlane::multi::problems::test_support
