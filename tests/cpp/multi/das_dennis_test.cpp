/*
 * Checks the simplex lattice of points whose coordinates are multiples of 1/H and sum to one, and
 * the function that counts them. Order and exact coordinate values are compared as well as
 * membership, first on small written-out lattices, then against a brute-force enumeration for K
 * from 2 to 6.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "multi/lattice/das_dennis.hpp"

namespace quorlane::multi::pareto::das_dennis_test {
namespace {

template <std::size_t K>
std::vector<std::array<double, K>> lattice(std::uint64_t h) {
    std::vector<std::array<double, K>> out;
    das_dennis_points<K>(h, out);
    return out;
}

TEST(DasDennis, ThreeObjectivesTwoDivisionsInOrder) {
    const std::vector<std::array<double, 3>> expected{{0, 0, 1},   {0, 0.5, 0.5}, {0, 1, 0},
                                                      {0.5, 0, 0.5}, {0.5, 0.5, 0}, {1, 0, 0}};
    EXPECT_EQ(lattice<3>(2), expected);
}

TEST(DasDennis, OneDivisionGivesTheUnitVectorsLastFirst) {
    auto check = [](auto points) {
        // K is recovered from the element type, so one generic lambda serves all five lattices.
        constexpr std::size_t K = std::tuple_size_v<typename decltype(points)::value_type>;
        ASSERT_EQ(points.size(), K);
        // Lexicographic order puts (0, ..., 0, 1) first, so point i has its 1 at position K - 1 -
        // i.
        for (std::size_t i = 0; i < K; ++i)
            for (std::size_t j = 0; j < K; ++j) EXPECT_EQ(points[i][j], j == K - 1 - i ? 1.0 : 0.0);
    };
    check(lattice<2>(1));
    check(lattice<3>(1));
    check(lattice<4>(1));
    check(lattice<5>(1));
    check(lattice<6>(1));
}

TEST(DasDennis, CoordinatesAreSingleQuotientsNotRenormalised) {
    // Ten divisions of three objectives give 12 * 11 / 2 = 66 points.
    const auto points = lattice<3>(10);
    ASSERT_EQ(points.size(), 66u);
    const std::array<double, 3> p{0.2, 0.7, 0.1};
    // The search compares exactly: dividing the coordinates by their rounded sum could shift them
    // and lose the match.
    ASSERT_TRUE(std::find(points.begin(), points.end(), p) != points.end());
    EXPECT_EQ(p[0] + p[1] + p[2], 1.0 - 0x1p-53) << "added left to right";
}

// The lattice against a plain enumeration of every count vector in [0, H]^K summing
// to H, in lexicographic order.
template <std::size_t K>
void check_against_enumeration(std::uint64_t h) {
    std::vector<std::array<double, K>> expected;
    std::array<std::uint64_t, K> c{};
    while (true) {
        std::uint64_t sum = 0;
        for (auto v : c) sum += v;
        if (sum == h) {
            std::array<double, K> p;
            for (std::size_t j = 0; j < K; ++j) p[j] = double(c[j]) / double(h);
            expected.push_back(p);
        }
        // Advances the counts like an odometer with the last digit fastest, which yields
        // lexicographic order. With h = 2, (0, 0, 2) resets its last digit and becomes (0, 1, 0).
        std::size_t j = K;
        while (j-- > 0) {
            if (c[j] < h) {
                ++c[j];
                break;
            }
            c[j] = 0;
        }
        // If every digit wrapped, the final j-- took j below 0 to the largest size_t, which ends
        // the enumeration.
        if (j == std::size_t(-1)) break;
    }
    const auto points = lattice<K>(h);
    EXPECT_EQ(points, expected) << "K = " << K << ", H = " << h;
    EXPECT_EQ(das_dennis_count(K, h), points.size());
}

TEST(DasDennis, EqualsTheEnumerationInOrder) {
    // The enumeration visits (h + 1)^K vectors, 8^6 = 262144 at the largest, so h must stay small.
    for (std::uint64_t h : {1, 2, 3, 5, 7}) {
        check_against_enumeration<2>(h);
        check_against_enumeration<3>(h);
        check_against_enumeration<4>(h);
        check_against_enumeration<5>(h);
        check_against_enumeration<6>(h);
    }
}

TEST(DasDennis, Counts) {
    struct Case {
        std::uint64_t m, h;
        unsigned __int128 count;
    };
    // The count is the binomial of h + m - 1 over m - 1: for m = 3 and h = 12, 14 * 13 / 2 = 91.
    const Case cases[] = {
        {3, 12, 91}, {3, 10, 66}, {6, 69, 16108764}, {6, 70, 17259390}, {6, 99, 91962520}, {2, 0, 1}, {5, 1, 5},
        // (2^64 + 1) * 2^64 / 2 still fits in 128 bits.
        {3, ~std::uint64_t{0}, (static_cast<unsigned __int128>(1) << 127) + (std::uint64_t{1} << 63)},
    };
    for (const auto& c : cases) {
        const auto got = das_dennis_count(c.m, c.h);
        ASSERT_TRUE(got.has_value()) << c.m << ", " << c.h;
        EXPECT_TRUE(*got == c.count) << c.m << ", " << c.h;
    }
    // The count is about 2^200 / 120, far above 2^128, and is reported as an empty optional.
    EXPECT_FALSE(das_dennis_count(6, std::uint64_t{1} << 40).has_value()) << "more than 128 bits";
}

}  // namespace
}  // namespace quorlane::multi::pareto
