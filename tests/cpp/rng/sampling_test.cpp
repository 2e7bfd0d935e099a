/*
 * Checks the integer sampling helpers built on StreamRng: distinct index sets, distinct pairs, and
 * integers from a closed range with or without one value left out. Results are compared with plain
 * versions of the same recipes, run on a generator with the same seed. Both the values and the
 * amount of the stream consumed matter, since a helper that drew more or less would change every
 * later draw.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "rng/sampling.hpp"

namespace quorlane::rng::sampling_test {
namespace {

// Floyd's algorithm with one sorted list, whatever k: the three storage forms of the
// library must make the same draws and give the same indices.
std::vector<std::uint64_t> floyd_plain(StreamRng& rng, std::uint64_t k, std::uint64_t n) {
    std::vector<std::uint64_t> chosen;
    // Needs k <= n, as the subtraction is unsigned. If t is already chosen, j is taken instead; it
    // cannot be in the list yet, because earlier rounds chose values below j. For k = 2 and n = 5,
    // j is 3 and then 4, and drawing 1 twice gives {1, 4}.
    for (std::uint64_t j = n - k; j < n; ++j) {
        const std::uint64_t t = rng.below(j + 1);
        chosen.push_back(std::find(chosen.begin(), chosen.end(), t) == chosen.end() ? t : j);
    }
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

TEST(SampleDistinct, StorageFormsAgreeWithPlainFloyd) {
    struct Case {
        std::uint64_t k, n;
    };
    // The sizes step across 8 and 64 and include k = n and empty samples. The last range is far
    // too large for anything that stores one entry per index.
    const Case cases[] = {{0, 0}, {0, 5}, {1, 1}, {7, 7}, {8, 8}, {8, 20}, {9, 9}, {9, 30}, {64, 64},
                          {64, 200}, {65, 65}, {65, 300}, {300, 1000}, {20, 1ULL << 62}};
    for (const Case& c : cases) {
        for (std::uint64_t seed = 0; seed < 5; ++seed) {
            StreamRng a = StreamRng::seed_from_u64(seed), b = StreamRng::seed_from_u64(seed);
            const auto got = sample_distinct(a, c.k, c.n).to_vector();
            EXPECT_EQ(got, floyd_plain(b, c.k, c.n)) << c.k << " of " << c.n;
            EXPECT_EQ(a, b) << "same draws";
            EXPECT_EQ(got.size(), c.k);
            // Looks for a neighbour pair whose left value is greater or equal. Finding none means
            // strictly ascending, which covers both the order and the absence of duplicates.
            EXPECT_TRUE(std::adjacent_find(got.begin(), got.end(), std::greater_equal<>()) == got.end());
            if (c.k == c.n) {
                for (std::uint64_t i = 0; i < c.k; ++i) EXPECT_EQ(got[i], i);
            }
        }
    }
}

TEST(DistinctPair, SmallRanges) {
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        StreamRng rng = StreamRng::seed_from_u64(seed);
        // For n = 2 the only pair is (0, 1), and for n = 1 the result is (0, 0). Both still use
        // two draws of two words each, hence positions 4 and 8.
        EXPECT_EQ(distinct_pair(rng, 2), (std::pair<std::uint64_t, std::uint64_t>(0, 1)));
        EXPECT_EQ(rng.word_position(), 4u);
        EXPECT_EQ(distinct_pair(rng, 1), (std::pair<std::uint64_t, std::uint64_t>(0, 0)));
        EXPECT_EQ(rng.word_position(), 8u);
    }
    // n = 3: when the second draw repeats the first, the pair is (a, 2).
    for (std::uint64_t seed = 0; seed < 200; ++seed) {
        StreamRng probe = StreamRng::seed_from_u64(seed), rng = probe;
        const std::uint64_t a = probe.below(2), b = probe.below(3);
        const auto pair = distinct_pair(rng, 3);
        if (a == b) EXPECT_EQ(pair, (std::pair<std::uint64_t, std::uint64_t>(a, 2)));
        else EXPECT_EQ(pair, (std::pair<std::uint64_t, std::uint64_t>(std::min(a, b), std::max(a, b))));
    }
}

TEST(DistinctPair, EveryPairEquallyLikely) {
    // 10 unordered pairs of 5 indices; 20000 draws put about 2000 in each.
    StreamRng rng = StreamRng::seed_from_u64(1234);
    std::map<std::pair<std::uint64_t, std::uint64_t>, int> counts;
    // A first draw below 4 and a second below 5 give 20 equal outcomes, two for each pair: (1, 3)
    // comes from 1,3 and 3,1, while (1, 4) comes from 1,4 and from the repeat 1,1.
    for (int i = 0; i < 20000; ++i) ++counts[distinct_pair(rng, 5)];
    ASSERT_EQ(counts.size(), 10u);
    for (auto& [pair, count] : counts) {
        EXPECT_LT(pair.first, pair.second);
        // The standard deviation of a count is sqrt(20000 * 0.1 * 0.9), about 42, so 200 leaves
        // ample room. The seed is fixed, so the outcome does not vary between runs.
        EXPECT_NEAR(count, 2000, 200);
    }
}

TEST(IntegerDraws, BetweenCoversItsRangeAndOnlyIt) {
    struct Case {
        std::int64_t low, high;
    };
    const Case cases[] = {{0, 0}, {-3, 3}, {INT64_MIN, INT64_MIN + 2}, {INT64_MAX - 1, INT64_MAX}};
    for (const Case& c : cases) {
        StreamRng rng = StreamRng::seed_from_u64(2);
        std::set<std::int64_t> seen;
        for (int i = 0; i < 300; ++i) {
            const std::int64_t x = integer_between(rng, c.low, c.high);
            ASSERT_TRUE(x >= c.low && x <= c.high);
            seen.insert(x);
        }
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.high - c.low) + 1);
        EXPECT_EQ(rng.word_position(), 600u) << "one draw per value, also for a single value";
    }
    // The whole 64-bit range: low plus one raw draw.
    StreamRng a = StreamRng::seed_from_u64(9), b = a;
    // The number of values here is 2^64, which does not fit the 64-bit argument of below, so this
    // range needs its own path.
    EXPECT_EQ(integer_between(a, INT64_MIN, INT64_MAX),
              static_cast<std::int64_t>(static_cast<std::uint64_t>(INT64_MIN) + b.next_u64()));
    // Otherwise low plus below(span + 1).
    EXPECT_EQ(integer_between(a, -10, 10), -10 + static_cast<std::int64_t>(b.below(21)));
}

TEST(IntegerDraws, OtherThanSkipsTheCurrentValue) {
    struct Case {
        std::int64_t low, high, x;
    };
    const Case cases[] = {{0, 1, 0}, {0, 1, 1}, {-2, 2, -2}, {-2, 2, 0}, {-2, 2, 2}, {INT64_MIN, INT64_MIN + 3, INT64_MIN + 1}};
    for (const Case& c : cases) {
        StreamRng rng = StreamRng::seed_from_u64(4), twin = rng;
        std::set<std::int64_t> seen;
        for (int i = 0; i < 400; ++i) {
            const std::int64_t v = integer_other_than(rng, c.low, c.high, c.x);
            ASSERT_NE(v, c.x);
            ASSERT_TRUE(v >= c.low && v <= c.high);
            seen.insert(v);
            // One bounded draw below the span per call.
            const std::uint64_t l = twin.below(static_cast<std::uint64_t>(c.high) - static_cast<std::uint64_t>(c.low));
            // Draws at or above the offset of x move up by one. For {-2, 2, 0} the offset is 2:
            // draws 0 and 1 give -2 and -1, draws 2 and 3 give 1 and 2. Offsets are computed
            // unsigned so that ranges at INT64_MIN cannot overflow.
            ASSERT_EQ(static_cast<std::uint64_t>(v) - static_cast<std::uint64_t>(c.low),
                      l + (l >= static_cast<std::uint64_t>(c.x) - static_cast<std::uint64_t>(c.low)));
        }
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(c.high - c.low));
    }
}

}  // namespace
}  // namespace quorlane::rng
