// The front sampling helpers: apportionment of points among pieces, the non-dominated
// filter, evenly spaced picks, the quarter circle and the simplex lattice sizes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "internal_failure.hpp"
#include "multi/problems/dtlz.hpp"
#include "multi/problems/problems.hpp"

namespace quorlane::multi::problems::sampling_test {
namespace {

// A straight segment of the given length along f1, so its polyline length is exact.
FrontPiece segment(double length, bool includes_end) {
    // The lambda captures length by value, so the piece stays usable after segment returns. With
    // includes_end false, t = 1 is left out of the samples.
    return {[length](double t) { return Point2{t * length, 0.0}; }, includes_end};
}

// Undoes segment's map by dividing f1 by the length, which must not be 0. The callers below pass
// 1.0, so the division is exact and they can compare doubles with EXPECT_EQ.
std::vector<double> parameters(const std::vector<Point2>& points, double length) {
    std::vector<double> ts;
    for (const auto& p : points) ts.push_back(p[0] / length);
    return ts;
}

TEST(SamplePieces, SharesPointsByLengthWithLargestRemainder) {
    struct Case {
        double a, b;           // the two pieces' lengths
        std::uint64_t count;
        std::uint64_t first;  // points that fall on piece 0
        const char* why;
    };
    // In the first case 7 points split 3 to 1 have whole parts 5 and 1. The one point left goes to
    // piece 1 for its remainder of 0.75, so piece 0 stays at 5. In the second case both shares are
    // 1.5, and the tie gives the spare point to piece 0.
    const Case cases[] = {
        {3.0, 1.0, 7, 5, "shares 5.25 and 1.75: the leftover goes to the larger remainder"},
        {1.0, 1.0, 3, 2, "equal remainders keep piece order"},
        {1.0, 1.0, 4, 2, "an even split"},
        {3.0, 1.0, 1, 1, "remainders 0.75 and 0.25: the single point goes to the longer piece"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Piece 1 sits above f2 = 1, so the points tell which piece made them.
        const FrontPiece pieces[] = {segment(c.a, false),
                                     {[b = c.b](double t) { return Point2{t * b, 1.0}; }, true}};
        const auto points = sample_pieces(pieces, c.count);
        ASSERT_EQ(points.size(), c.count);
        std::uint64_t on_first = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (points[i][1] == 0.0) {
                ++on_first;
                // on_first has just been incremented, so it equals i + 1 only while no point of
                // piece 1 has come earlier. An order of piece 0, piece 1, piece 0 would give 3
                // against 2.
                EXPECT_EQ(i + 1, on_first) << "piece 0's points come first";
            }
        }
        EXPECT_EQ(on_first, c.first);
    }
}

// A closed piece with n points steps by 1 / (n - 1) and reaches t = 1, while a half-open one steps
// by 1 / n and stops short of it. A closed piece with a single point takes t = 0, where the step
// formula would divide by zero.
TEST(SamplePieces, ClosedAndHalfOpenPiecesSpaceTheirParameters) {
    const FrontPiece closed[] = {segment(1.0, true)};
    EXPECT_EQ(parameters(sample_pieces(closed, 1), 1.0), (std::vector<double>{0.0}));
    EXPECT_EQ(parameters(sample_pieces(closed, 3), 1.0), (std::vector<double>{0.0, 0.5, 1.0}));
    const FrontPiece open[] = {segment(1.0, false)};
    EXPECT_EQ(parameters(sample_pieces(open, 2), 1.0), (std::vector<double>{0.0, 0.5}));
}

TEST(SamplePieces, DegenerateInputs) {
    const FrontPiece pieces[] = {segment(1.0, true)};
    EXPECT_TRUE(sample_pieces(pieces, 0).empty());
    // With no piece to draw from the result is empty, even though five points were asked for.
    EXPECT_TRUE(sample_pieces({}, 5).empty());
    // Zero-length pieces: every share is NaN, the leftovers go one each in piece order.
    const FrontPiece points[] = {{[](double) { return Point2{1.0, 2.0}; }, true},
                                 {[](double) { return Point2{3.0, 4.0}; }, false},
                                 {[](double) { return Point2{5.0, 6.0}; }, true}};
    EXPECT_EQ(sample_pieces(points, 2), (std::vector<Point2>{{1.0, 2.0}, {3.0, 4.0}}));
    // Each piece takes at most one leftover, so three points come back for seven asked. The result
    // can therefore be shorter than the count when all lengths are zero.
    EXPECT_EQ(sample_pieces(points, 7).size(), 3u);
}

// The result is ordered by f1, and f2 must fall strictly from point to point. Here (1, 5) loses to
// (1, 4), which has the same f1, and (2, 4) loses to it for having the same f2.
TEST(NondominatedTwoD, KeepsTheStrictStaircase) {
    EXPECT_EQ(nondominated_2d({{1, 5}, {0, 7}, {1, 4}, {2, 4}, {3, 1}}),
              (std::vector<Point2>{{0, 7}, {1, 4}, {3, 1}}));
    // Equal points do not dominate each other, yet only one copy is kept.
    EXPECT_EQ(nondominated_2d({{2, 2}, {2, 2}, {2, 2}}), (std::vector<Point2>{{2, 2}}));
    EXPECT_TRUE(nondominated_2d({}).empty());
    // A point with a NaN is dropped and must not keep the later (2, 1) from being compared with
    // (0, 3).
    EXPECT_EQ(nondominated_2d({{0, 3}, {1, NAN}, {2, 1}}), (std::vector<Point2>{{0, 3}, {2, 1}}));
}

// Pick i of n from m points is index i (m - 1) / (n - 1), rounded. For m = 3 and n = 6 that is 0,
// 0.4, 0.8, 1.2, 1.6 and 2, hence 0, 0, 1, 1, 2, 2: asking for more than the list holds repeats
// entries.
TEST(PickEvenly, TakesRoundedEvenIndices) {
    // Each point carries its own index in f1, so indices can read back which ones were picked.
    auto dense = [](std::size_t m) {
        std::vector<Point2> out;
        for (std::size_t i = 0; i < m; ++i) out.push_back({static_cast<double>(i), 0.0});
        return out;
    };
    auto indices = [&](std::size_t m, std::uint64_t n) {
        std::vector<double> out;
        for (const auto& p : pick_evenly(dense(m), n)) out.push_back(p[0]);
        return out;
    };
    EXPECT_EQ(indices(5, 3), (std::vector<double>{0, 2, 4}));
    EXPECT_EQ(indices(4, 3), (std::vector<double>{0, 2, 3})) << "1.5 rounds away from zero";
    EXPECT_EQ(indices(3, 6), (std::vector<double>{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(indices(7, 1), (std::vector<double>{0}));
    EXPECT_TRUE(indices(7, 0).empty());
    EXPECT_TRUE(pick_evenly({}, 0).empty());
    EXPECT_THROW(pick_evenly({}, 1), InternalFailure) << "an empty list is never read";
}

TEST(QuarterCircle, RunsFromTheAxisToTheTopEvenlyInAngle) {
    EXPECT_TRUE(quarter_circle_points<2>(0, 0, 0).empty());
    // A start beyond the end counts as an empty range.
    EXPECT_TRUE(quarter_circle_points<2>(5, 3, 2).empty());
    EXPECT_EQ(quarter_circle_points<2>(1, 0, 1), (std::vector<Point2>{{1.0, 0.0}}));
    const auto two = quarter_circle_points<2>(2, 0, 2);
    EXPECT_EQ(two[1][0], 6.123233995736766e-17) << "cos(pi/2) in double is not 0";
    EXPECT_EQ(two[1][1], 1.0);
    const auto three = quarter_circle_points<3>(3, 0, 3);
    // With three objectives the cosine fills the first two coordinates and the sine the last, so
    // angle 0 gives (1, 1, 0) and the points do not lie on the unit sphere.
    EXPECT_EQ(three[0], (Point<3>{1.0, 1.0, 0.0}));
    EXPECT_NEAR(three[1][0], std::sqrt(0.5), 2e-16);
    EXPECT_EQ(three[1][0], three[1][1]);
    EXPECT_NEAR(three[1][2], std::sqrt(0.5), 2e-16);
    // The index, not its offset from the start, sets the angle.
    EXPECT_EQ(quarter_circle_points<2>(9, 4, 6)[0], quarter_circle_points<2>(9, 0, 9)[4]);
    for (const auto& p : quarter_circle_points<2>(50, 0, 50)) EXPECT_NEAR(p[0] * p[0] + p[1] * p[1], 1.0, 1e-15);
}

TEST(SimplexLattice, SmallestDivisionsThatHoldTheCount) {
    struct Case {
        std::uint64_t asked, h, points;
        int m;
    };
    // The lattice holds C(h + M - 1, M - 1) points. For M = 3, h = 3 gives C(5, 2) = 10, so 11
    // points need h = 4 with 15. Asking for 1 still gives h = 1, whose points are the M corners.
    const Case cases[] = {{1, 1, 3, 3},     {10, 3, 10, 3},  {11, 4, 15, 3},   {91, 12, 91, 3},  {100, 13, 105, 3},
                          {1, 1, 4, 4},     {100, 7, 120, 4}, {120, 7, 120, 4}, {100, 4, 126, 6}, {1, 1, 6, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "M = " << c.m << ", asked " << c.asked);
        // M is a template argument, so the run-time value has to be mapped to a call by hand. A
        // new M needs its own case, or default would test it as 6.
        switch (c.m) {
        case 3:
            EXPECT_EQ(lattice_divisions<3>(c.asked), c.h);
            EXPECT_EQ(simplex_points<3>(c.asked).size(), c.points);
            break;
        case 4:
            EXPECT_EQ(lattice_divisions<4>(c.asked), c.h);
            EXPECT_EQ(simplex_points<4>(c.asked).size(), c.points);
            break;
        default:
            EXPECT_EQ(lattice_divisions<6>(c.asked), c.h);
            EXPECT_EQ(simplex_points<6>(c.asked).size(), c.points);
        }
    }
    // Sizes beyond 64 bits saturate, and the largest counts are found quickly.
    EXPECT_EQ(lattice_size<6>(std::uint64_t{1} << 40), UINT64_MAX);
    // The size is (h + 1)(h + 2) / 2. Here the product before halving is about 3.7e19, beyond 64
    // bits, although the result fits.
    EXPECT_EQ(lattice_size<3>(6074000998), 18446744070963499500u);
    EXPECT_EQ(lattice_divisions<3>(18446744070963499500u), 6074000998u);
    // One point more needs the next h, whose size saturates; the saturated value must still count
    // as large enough.
    EXPECT_EQ(lattice_divisions<3>(18446744070963499501u), 6074000999u);
    EXPECT_EQ(lattice_size<3>(6074000999), UINT64_MAX);
    EXPECT_EQ(lattice_divisions<2>(1000), 999u);
    EXPECT_EQ(lattice_size<3>(2), 6u);
    // Four points need h = 2, which gives all six lattice points, with the first coordinate
    // changing slowest.
    EXPECT_EQ(simplex_points<3>(4), (std::vector<Point<3>>{{0, 0, 1}, {0, 0.5, 0.5}, {0, 1, 0},
                                                            {0.5, 0, 0.5}, {0.5, 0.5, 0}, {1, 0, 0}}));
}

TEST(SimplexLattice, TwoObjectiveLineAndTheSamplers) {
    EXPECT_EQ(linear_front<2>(5),
              (std::vector<Point2>{{0, 0.5}, {0.125, 0.375}, {0.25, 0.25}, {0.375, 0.125}, {0.5, 0}}));
    // With two objectives exactly one point comes back, although the smallest lattice has two.
    EXPECT_EQ(linear_front<2>(1), (std::vector<Point2>{{0, 0.5}}));
    EXPECT_EQ(linear_front<2>(2), (std::vector<Point2>{{0, 0.5}, {0.5, 0}}));
    EXPECT_TRUE(linear_front<4>(0).empty());
    const auto sphere = spherical_front<2>(3);
    ASSERT_EQ(sphere.size(), 3u);
    EXPECT_EQ(sphere[0], (Point2{0, 1}));
    // The sphere sample divides a lattice point by its length: (0.5, 0.5) has length sqrt(0.5).
    EXPECT_EQ(sphere[1][0], 0.5 / std::sqrt(0.5));
    EXPECT_EQ(sphere[2], (Point2{1, 0}));
    // With five objectives a request for one point gives the whole h = 1 lattice, unlike the
    // two-objective line above.
    const auto corners = linear_front<5>(1);
    ASSERT_EQ(corners.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        double sum = 0;
        for (double v : corners[i]) sum += v;
        EXPECT_EQ(sum, 0.5);
    }
}

}  // namespace
}  // namespace quorlane::multi::problems
