// The two resamplers of dense two-objective fronts on hand-made curves whose pieces,
// lengths and shares are worked out by hand.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "multi/problems/resample.hpp"

namespace quorlane::multi::problems::resample_test {
namespace {

// (x0 + i / 200, 0) for i = 0 .. 200 * length: points 0.005 apart along the x axis.
void append_line(std::vector<Point2>& out, double x0, int length) {
    for (int i = 0; i <= 200 * length; ++i) out.push_back({x0 + i / 200.0, 0.0});
}

void expect_xs(const std::vector<Point2>& got, const std::vector<double>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i][0], want[i], 1e-12) << "point " << i;
}

TEST(ResampleCurve, EdgeCases) {
    std::vector<Point2> line;
    append_line(line, 0.0, 3);
    EXPECT_TRUE(resample_curve({}, 5, 0.01).empty());
    EXPECT_TRUE(resample_curve(line, 0, 0.01).empty());
    const Point2 one{0.25, 0.75};
    EXPECT_EQ(resample_curve(std::vector<Point2>{one}, 5, 0.01), std::vector<Point2>(5, one));
    // One piece: its ends and the point nearest to the middle by arc length.
    expect_xs(resample_curve(line, 3, 0.01), {0.0, 1.5, 3.0});
    // n = 1 on a single piece gives its last point.
    expect_xs(resample_curve(line, 1, 0.01), {3.0});

    // Pieces of lengths 3 and 1: one point each, the other four shared 3 and 1.
    std::vector<Point2> two = line;
    append_line(two, 3.5, 1);
    expect_xs(resample_curve(two, 6, 0.01), {0.0, 1.0, 2.0, 3.0, 3.5, 4.5});
    // n = 1 with several pieces gives the very first point.
    expect_xs(resample_curve(two, 1, 0.01), {0.0});

    const std::vector<Point2> singles{{0, 3}, {1, 2}, {2, 1}};
    EXPECT_EQ(resample_curve(singles, 2, 0.01), (std::vector<Point2>{{0, 3}, {2, 1}}));
    // Three pieces, the middle one a single point: one point each, the first piece its
    // start, the last its end.
    std::vector<Point2> mixed;
    append_line(mixed, 0.0, 1);
    mixed.push_back({2.0, 0.0});
    append_line(mixed, 3.0, 1);
    expect_xs(resample_curve(mixed, 3, 0.01), {0.0, 2.0, 4.0});
    // A distance equal to the gap joins: one piece, whose single point is its end.
    const std::vector<Point2> pair{{0, 0}, {0.5, 0}};
    EXPECT_EQ(resample_curve(pair, 1, 0.5), (std::vector<Point2>{{0.5, 0}}));
    EXPECT_EQ(resample_curve(pair, 1, 0.25), (std::vector<Point2>{{0, 0}}));
    // Pieces of no length share the rest by index, like the first case.
    EXPECT_EQ(resample_curve(singles, 5, 0.01), (std::vector<Point2>{{0, 3}, {0, 3}, {1, 2}, {2, 1}, {2, 1}}));
}

TEST(SampleFront, PiecesAndShares) {
    // Three pieces of length 1 at x = 0, 2 and 4, 1 apart: the threshold is 1% of 5.
    std::vector<Point2> dense;
    append_line(dense, 0.0, 1);
    append_line(dense, 2.0, 1);
    append_line(dense, 4.0, 1);
    EXPECT_TRUE(sample_front({}, 3).empty());
    EXPECT_TRUE(sample_front(dense, 0).empty());
    // Fewer points than pieces: the first and last pieces, their outer ends.
    expect_xs(sample_front(dense, 1), {0.0});
    expect_xs(sample_front(dense, 2), {0.0, 5.0});
    // One each: the middle piece gives its middle.
    expect_xs(sample_front(dense, 3), {0.0, 2.5, 5.0});
    // Weights 1.5, 2 and 1.5 share 6 spare points as 1.8, 2.4 and 1.8: floors give 1, 2
    // and 1, and the two left go to the largest remainders, first then last piece.
    expect_xs(sample_front(dense, 9), {0.0, 0.5, 1.0, 2.0, 2.5, 3.0, 4.0, 4.5, 5.0});
    // Gaps of 0.5 and 2 weigh in by half: weights 1.25, 2.25 and 2 share 7 spare points
    // as 1.59, 2.86 and 2.55, so the remainders favour the middle piece, then the first.
    std::vector<Point2> gaps;
    append_line(gaps, 0.0, 1);
    append_line(gaps, 1.5, 1);
    append_line(gaps, 4.5, 1);
    expect_xs(sample_front(gaps, 10), {0.0, 0.5, 1.0, 1.5, 1.835, 2.165, 2.5, 4.5, 5.0, 5.5});
    // A single point, or a request beyond the dense front, repeats points.
    const Point2 one{0.5, 0.5};
    EXPECT_EQ(sample_front(std::vector<Point2>{one}, 4), std::vector<Point2>(4, one));
    const std::vector<Point2> few{{0, 1}, {0.004, 0.996}, {0.008, 0.992}};
    const auto many = sample_front(few, 7);
    ASSERT_EQ(many.size(), 7u);
    EXPECT_EQ(many.front(), few.front());
    EXPECT_EQ(many.back(), few.back());
    // One piece: its ends and the dense points nearest to evenly spaced arc lengths.
    std::vector<Point2> line;
    append_line(line, 0.0, 2);
    expect_xs(sample_front(line, 5), {0.0, 0.5, 1.0, 1.5, 2.0});
    // A front whose ends are not finite apart gives nothing.
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(sample_front(std::vector<Point2>{{0, 1}, {inf, 0}}, 3).empty());
}

}  // namespace
}  // namespace quorlane::multi::problems
