// Hypervolumes of the front samples with the library's hypervolume routine, against
// reference values computed with an independent tool.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "config/enums.hpp"
#include "multi/indicator/hypervolume.hpp"
#include "multi/problems/dtlz.hpp"
#include "multi/problems/zdt.hpp"

namespace quorlane::multi::problems::indicator_hypervolume_test {
namespace {

// Measures the library's hypervolume routine on sampled ZDT and DTLZ fronts with two, three and
// four objectives. The helper spreads one reference number over all objectives and marks each as
// minimised, then passes the front on. Each result must match a stored value, so a change in
// either the front sampling or the indicator makes the test fail.
template <std::size_t K>
double volume(const std::vector<Point<K>>& front, double reference) {
    std::array<config::Objective, K> senses;
    senses.fill(config::Objective::Minimize);
    return indicator::hypervolume<K>(front, filled<K>(reference), senses);
}

TEST(SampleHypervolume, TheIndicatorMatchesReferenceValues) {
    const double zdt1 = volume<2>(Zdt1::create(30).optimal_front(100).value(), 1.1);
    // The factor 1e-12 makes the tolerance relative to the expected volume.
    EXPECT_NEAR(zdt1, 0.8714093689206744, 1e-12 * 0.8714093689206744);
    const double dtlz1 = volume<3>(Dtlz1<3>::create(7).optimal_front(91).value(), 1.0);
    EXPECT_NEAR(dtlz1, 0.9736689814814845, 1e-12 * 0.9736689814814845);
    const double dtlz2 = volume<3>(Dtlz2<3>::create(12).optimal_front(91).value(), 1.0);
    EXPECT_NEAR(dtlz2, 0.41385089918848333, 1e-12 * 0.41385089918848333);
    const double dtlz2_4 = volume<4>(Dtlz2<4>::create(13).optimal_front(120).value(), 1.0);
    EXPECT_NEAR(dtlz2_4, 0.5683001995365312, 1e-12 * 0.5683001995365312);
}

}  // namespace
}  // namespace quorlane::multi::problems
