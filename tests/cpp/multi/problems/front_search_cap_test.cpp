// A lattice search that cannot find enough points ends at its caps with what the last
// lattice gave. Too slow for the emulated cross build, which leaves this file out.

#include <gtest/gtest.h>

#include <cmath>

#include "multi/problems/cdtlz.hpp"
#include "multi/problems/mo_problem_test_support.hpp"

namespace quorlane::multi::problems::front_search_cap_test {
namespace {

TEST(ConstrainedFronts, TinyRadiusSearchEndsAtTheCap) {
    const double r = 1e-3;
    const auto sample = test_support::front_of(cdtlz::C2Dtlz2<3>::with_radius(12, r), 1000);
    EXPECT_LT(sample.size(), 1000u);
    EXPECT_GE(sample.size(), 3u) << "the corners always pass";
    const double c = 1 / std::sqrt(3.0);
    for (const auto& f : sample) {
        double centre = 0, corner = 1e300;
        for (std::size_t i = 0; i < 3; ++i) centre += (f[i] - c) * (f[i] - c);
        for (std::size_t i = 0; i < 3; ++i) {
            double d = 0;
            for (std::size_t j = 0; j < 3; ++j) d += (f[j] - (i == j)) * (f[j] - (i == j));
            corner = std::min(corner, d);
        }
        EXPECT_LE(std::min(centre, corner), r * r + 1e-15);
    }
}

}  // namespace
}  // namespace quorlane::multi::problems
