// Hypervolumes of the front samples against reference values, computed here with an
// exact slicing over the last objective down to the two-objective staircase.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "multi/problems/dtlz.hpp"
#include "multi/problems/zdt.hpp"

namespace quorlane::multi::problems::hypervolume_of_samples_test {
namespace {

// The volume dominated by the points and bounded by ref (minimisation). Slicing is
// O(n^(d-1) log n): fine for the few hundred points here.
double slice_volume(std::vector<std::vector<double>> points, const std::vector<double>& ref) {
    // The recursion removes one objective per level and stops at two, so ref needs at least two
    // entries and every point at least as many as ref.
    const std::size_t d = ref.size();
    // A point must be strictly below ref in every objective to enclose any volume. The negated
    // comparison also drops points holding a NaN, which would break the sorts below.
    std::erase_if(points, [&](const std::vector<double>& p) {
        for (std::size_t i = 0; i < d; ++i)
            if (!(p[i] < ref[i])) return true;
        return false;
    });
    if (points.empty()) return 0.0;
    std::sort(points.begin(), points.end(), [&](const auto& a, const auto& b) { return a[d - 1] < b[d - 1]; });
    if (d == 2) {
        // Sorting by the first objective replaces the order above. Each point that lowers the best
        // second value adds a rectangle, and dominated points are skipped. For (0, 0.5) and (0.5,
        // 0) with ref (1, 1) the area is 1 * 0.5 + 0.5 * 0.5 = 0.75.
        std::sort(points.begin(), points.end());
        double area = 0.0, best = ref[1];
        for (const auto& p : points) {
            if (p[1] < best) {
                area += (ref[0] - p[0]) * (best - p[1]);
                best = p[1];
            }
        }
        return area;
    }
    double volume = 0.0;
    const std::vector<double> sub_ref(ref.begin(), ref.end() - 1);
    std::vector<std::vector<double>> below;
    for (std::size_t i = 0; i < points.size(); ++i) {
        below.emplace_back(points[i].begin(), points[i].end() - 1);
        const double top = i + 1 < points.size() ? points[i + 1][d - 1] : ref[d - 1];
        // Between this point's last value and the next one's, the cross-section is the volume of
        // the points collected so far. Equal last values give a slab of no height, which is
        // skipped, and the last slab reaches up to ref.
        if (top > points[i][d - 1]) volume += slice_volume(below, sub_ref) * (top - points[i][d - 1]);
    }
    return volume;
}

template <std::size_t M>
std::vector<std::vector<double>> rows(const std::vector<Point<M>>& front) {
    std::vector<std::vector<double>> out;
    for (const auto& p : front) out.emplace_back(p.begin(), p.end());
    return out;
}

TEST(SampleHypervolume, SlicingReproducesSimpleVolumes) {
    EXPECT_EQ(slice_volume({{0.5, 0.5}}, {1, 1}), 0.25);
    EXPECT_EQ(slice_volume({{0, 0.5}, {0.5, 0}}, {1, 1}), 0.75);
    // The slab from 0.5 to 0.75 has area 0.25 and adds 0.0625; the one from 0.75 to 1 has area 1
    // and adds 0.25.
    EXPECT_EQ(slice_volume({{0.5, 0.5, 0.5}, {0, 0, 0.75}}, {1, 1, 1}), 0.125 + 0.25 - 0.0625);
    EXPECT_EQ(slice_volume({{0.5, 0.5, 0.5, 0.5}}, {1, 1, 1, 1}), 0.0625);
}

TEST(SampleHypervolume, MatchesReferenceValues) {
    struct Case {
        const char* what;
        std::vector<std::vector<double>> front;
        std::vector<double> ref;
        double volume;
    };
    const Case cases[] = {
        {"ZDT1, 100 points", rows(Zdt1::create(30).optimal_front(100).value()), {1.1, 1.1}, 0.8714093689206744},
        {"DTLZ1, 3 objectives, 91 points", rows(Dtlz1<3>::create(7).optimal_front(91).value()), {1, 1, 1},
         0.9736689814814845},
        {"DTLZ2, 3 objectives, 91 points", rows(Dtlz2<3>::create(12).optimal_front(91).value()), {1, 1, 1},
         0.41385089918848333},
        {"DTLZ2, 4 objectives, 120 points", rows(Dtlz2<4>::create(13).optimal_front(120).value()), {1, 1, 1, 1},
         0.5683001995365312},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double got = slice_volume(c.front, c.ref);
        // The tolerance is relative, leaving room only for rounding in the summation.
        EXPECT_NEAR(got, c.volume, 1e-12 * c.volume);
    }
}

}  // namespace
}  // namespace quorlane::multi::problems
