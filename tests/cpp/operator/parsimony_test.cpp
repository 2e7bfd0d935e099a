#include "operator/parsimony.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "operator/any_select.hpp"
#include "operator/draws.hpp"

namespace quorlane::op::parsimony_test {
namespace {

using test::count_draws;
using Indices = std::vector<std::uint64_t>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

struct Entry {
    std::optional<Fitness> fitness;
    std::vector<double> genome;
    std::uint32_t age = 0;
};

Entry entry(std::optional<double> value, std::size_t size) {
    Entry e;
    if (value) e.fitness = Fitness{*value, 0.0};
    e.genome.assign(size, 0.0);
    return e;
}

// Entries of the given values and sizes (NaN value: no fitness).
std::vector<Entry> entries_of(std::initializer_list<std::pair<double, std::size_t>> items) {
    std::vector<Entry> out;
    for (auto [value, size] : items) out.push_back(entry(value == value ? std::optional(value) : std::nullopt, size));
    return out;
}

std::vector<std::uint64_t> bucket_sizes(const std::vector<std::uint32_t>& buckets) {
    std::vector<std::uint64_t> sizes;
    for (std::uint32_t b : buckets) {
        if (b >= sizes.size()) sizes.resize(b + 1, 0);
        ++sizes[b];
    }
    return sizes;
}

TEST(Buckets, CutFromTheWorstEnd) {
    // 25 distinct keys in a scrambled order; 25 × 0.28 is 7.000000000000001, so the
    // worst bucket holds 8.
    std::vector<Entry> entries;
    for (int i = 0; i < 25; ++i) entries.push_back(entry((i * 7) % 25, 1));
    const auto keys = select::fitness_keys(entries, true);
    const auto buckets = LexicographicTournament::buckets(keys, 0.28);
    EXPECT_EQ(bucket_sizes(buckets), (std::vector<std::uint64_t>{8, 5, 4, 3, 2, 1, 1, 1}));
    for (std::size_t i = 0; i < 25; ++i)
        for (std::size_t j = 0; j < 25; ++j)
            if (keys[i] < keys[j]) {
                EXPECT_LE(buckets[i], buckets[j]);
            }
    // Value 0 is the best when minimising: alone in the last bucket.
    EXPECT_EQ(buckets[0], 7u);

    EXPECT_EQ(bucket_sizes(LexicographicTournament::buckets(keys, 1.0)), (std::vector<std::uint64_t>{25}));
    // A tiny ratio: one entry per bucket, the bucket number is the rank.
    const auto ranks = LexicographicTournament::buckets(keys, 1e-9);
    for (std::size_t i = 0; i < 25; ++i) EXPECT_EQ(ranks[i], 24u - static_cast<std::uint32_t>((i * 7) % 25));

    // Equal keys never straddle a cut: the entries without a value share bucket 0.
    auto mixed = entries_of({{nan, 1}, {3, 1}, {nan, 1}, {1, 1}, {nan, 1}});
    mixed[0].fitness = Fitness{nan, 0.0};
    const auto mixed_buckets = LexicographicTournament::buckets(select::fitness_keys(mixed, true), 0.2);
    EXPECT_EQ(mixed_buckets, (std::vector<std::uint32_t>{0, 1, 0, 2, 0}));
}

// A lexicographic tournament written out plainly: better key, or equal key and a
// strictly smaller genome.
Indices plain_lexicographic(const std::vector<Entry>& entries, bool minimise, std::uint64_t count,
                            std::uint64_t size, StreamRng& rng) {
    Indices out;
    const std::uint64_t n = entries.size();
    for (std::uint64_t c = 0; c < count; ++c) {
        std::uint64_t w = rng.below(n);
        for (std::uint64_t r = 1; r < size; ++r) {
            const std::uint64_t ch = rng.below(n);
            const Fitness fc = entries[ch].fitness.value_or(Fitness::invalid());
            const Fitness fw = entries[w].fitness.value_or(Fitness::invalid());
            const bool better = fitness_before(fc, fw, minimise);
            const bool tie = !better && !fitness_before(fw, fc, minimise);
            if (better || (tie && entries[ch].genome.size() < entries[w].genome.size())) w = ch;
        }
        out.push_back(w);
    }
    return out;
}

TEST(LexicographicTournament, SmallerGenomeBreaksFitnessTies) {
    StreamRng make = StreamRng::seed_from_u64(13);
    std::vector<Entry> entries;
    for (int i = 0; i < 60; ++i) {
        const std::uint64_t kind = make.below(5);
        entries.push_back(entry(kind == 0 ? std::nullopt : std::optional<double>(static_cast<double>(make.below(4))),
                                1 + make.below(6)));
    }
    struct Case {
        std::uint64_t count, size;
    };
    for (const Case c : {Case{3, 4}, Case{30, 3}, Case{100, 5}}) {  // direct, then precomputed
        for (bool minimise : {true, false}) {
            StreamRng a = StreamRng::seed_from_u64(c.count + c.size), b = a;
            EXPECT_EQ((LexicographicTournament{c.size, std::nullopt}.select(entries, minimise, c.count, a)),
                      plain_lexicographic(entries, minimise, c.count, c.size, b));
            EXPECT_EQ(a, b);
        }
    }
    // A tiny bucket ratio over distinct keys selects exactly as no buckets.
    std::vector<Entry> distinct;
    for (int i = 0; i < 30; ++i) distinct.push_back(entry((i * 11) % 30, 1 + i % 4));
    StreamRng a = StreamRng::seed_from_u64(5), b = a;
    EXPECT_EQ((LexicographicTournament{4, 1e-12}.select(distinct, true, 50, a)),
              (LexicographicTournament{4, std::nullopt}.select(distinct, true, 50, b)));
}

TEST(LexicographicTournament, OneBucketLeavesOnlySize) {
    // With bucket_ratio 1 the smallest genome among the contestants wins, the earlier
    // one on equal sizes.
    const auto entries = entries_of({{1, 5}, {9, 2}, {3, 2}, {nan, 7}});
    StreamRng rng = StreamRng::seed_from_u64(17), copy = rng;
    const Indices picks = LexicographicTournament{3, 1.0}.select(entries, true, 100, rng);
    for (std::uint64_t got : picks) {
        std::uint64_t w = copy.below(4);
        for (int r = 0; r < 2; ++r) {
            const std::uint64_t ch = copy.below(4);
            if (entries[ch].genome.size() < entries[w].genome.size()) w = ch;
        }
        EXPECT_EQ(got, w);
    }
    EXPECT_EQ(rng, copy);
    const std::vector<Entry> none;
    EXPECT_EQ(count_draws(rng, [&](StreamRng& r) {
                  EXPECT_TRUE((LexicographicTournament{3, 0.5}.select(none, true, 4, r).empty()));
              }),
              0u);
}

// A double tournament written out plainly; the coin is the smaller genome winning
// with probability parsimony / 2.
Indices plain_double(const std::vector<Entry>& entries, bool minimise, std::uint64_t count, std::uint64_t s,
                     double parsimony, bool size_first, StreamRng& rng) {
    const std::uint64_t n = entries.size();
    auto better = [&](std::uint64_t a, std::uint64_t b) {
        return fitness_before(entries[a].fitness.value_or(Fitness::invalid()),
                              entries[b].fitness.value_or(Fitness::invalid()), minimise);
    };
    auto size_contest = [&](std::uint64_t first, std::uint64_t second) {
        const std::size_t sf = entries[first].genome.size(), ss = entries[second].genome.size();
        if (sf == ss) return first;
        const std::uint64_t smaller = sf < ss ? first : second, larger = sf < ss ? second : first;
        const double p = parsimony / 2;
        if (p >= 1) return smaller;
        const std::uint64_t x = rng.next_u64();
        const bool smaller_wins = p == 0.5 ? (x >> 63) == 0 : x < static_cast<std::uint64_t>(p * 0x1p64);
        return smaller_wins ? smaller : larger;
    };
    auto fitness_contest = [&](auto next) {
        std::uint64_t w = next();
        for (std::uint64_t r = 1; r < s; ++r) {
            const std::uint64_t ch = next();
            if (better(ch, w)) w = ch;
        }
        return w;
    };
    Indices out;
    for (std::uint64_t c = 0; c < count; ++c) {
        if (size_first) {
            out.push_back(fitness_contest([&] {
                const std::uint64_t first = rng.below(n);
                const std::uint64_t second = rng.below(n);
                return size_contest(first, second);
            }));
        } else {
            const std::uint64_t first = fitness_contest([&] { return rng.below(n); });
            const std::uint64_t second = fitness_contest([&] { return rng.below(n); });
            out.push_back(size_contest(first, second));
        }
    }
    return out;
}

TEST(DoubleTournament, MatchesAPlainDoubleTournament) {
    StreamRng make = StreamRng::seed_from_u64(23);
    std::vector<Entry> entries;
    for (int i = 0; i < 40; ++i) entries.push_back(entry(static_cast<double>(make.below(8)), 1 + make.below(5)));
    entries[3].fitness.reset();
    for (double parsimony : {1.0, 1.4, 2.0}) {
        for (bool size_first : {false, true}) {
            for (std::uint64_t s : {1u, 3u}) {
                StreamRng a = StreamRng::seed_from_u64(static_cast<std::uint64_t>(parsimony * 100) + s), b = a;
                EXPECT_EQ((DoubleTournament{s, parsimony, size_first}.select(entries, true, 60, a)),
                          plain_double(entries, true, 60, s, parsimony, size_first, b));
                EXPECT_EQ(a, b);
            }
        }
    }
}

TEST(DoubleTournament, CoinDrawsOnlyBetweenDifferentSizes) {
    // Parsimony 2: no coin. Equal sizes: no coin. size_first with fitness size 1: two
    // uniform draws and at most one coin draw per pick.
    const auto sizes_differ = entries_of({{1, 2}, {1, 3}});
    const auto sizes_equal = entries_of({{1, 2}, {2, 2}});
    StreamRng rng = StreamRng::seed_from_u64(9);
    EXPECT_EQ(count_draws(rng, [&](StreamRng& r) { DoubleTournament{1, 2.0, false}.select(sizes_differ, true, 10, r); }),
              20u);
    EXPECT_EQ(count_draws(rng, [&](StreamRng& r) { DoubleTournament{1, 1.0, true}.select(sizes_equal, true, 10, r); }),
              20u);
    const std::uint64_t draws =
        count_draws(rng, [&](StreamRng& r) { DoubleTournament{1, 1.0, true}.select(sizes_differ, true, 10, r); });
    EXPECT_GE(draws, 20u);
    EXPECT_LE(draws, 30u);
    // With parsimony 2 the smaller genome wins every contest between different sizes.
    StreamRng copy = rng;
    for (std::uint64_t got : DoubleTournament{1, 2.0, true}.select(sizes_differ, true, 50, rng)) {
        const std::uint64_t first = copy.below(2), second = copy.below(2);
        EXPECT_EQ(got, first == second ? first : 0u);
    }
    EXPECT_EQ(rng, copy);
}

TEST(DoubleTournament, SmallerWinsAtTheParsimonyRate) {
    // Equal fitness, sizes 1 and 2, fitness size 1, size last: the two winners differ
    // half the time, and then the smaller wins with probability P / 2.
    const auto entries = entries_of({{1, 1}, {1, 2}});
    for (double parsimony : {1.0, 1.4, 1.9}) {
        StreamRng rng = StreamRng::seed_from_u64(static_cast<std::uint64_t>(parsimony * 1000));
        const Indices picks = DoubleTournament{1, parsimony, false}.select(entries, true, 40000, rng);
        const double p_smaller = 0.25 + 0.5 * parsimony / 2;
        const double share = static_cast<double>(std::count(picks.begin(), picks.end(), 0u)) / 40000.0;
        EXPECT_NEAR(share, p_smaller, 5 * std::sqrt(p_smaller * (1 - p_smaller) / 40000.0));
    }
}

TEST(Tarpeian, AboveAverage) {
    EXPECT_EQ(Tarpeian::above_average(std::vector<std::uint64_t>{1, 2, 3}, 6), (Indices{2}));
    EXPECT_EQ(Tarpeian::above_average(std::vector<std::uint64_t>{4, 4, 4}, 12), (Indices{}));
    EXPECT_EQ(Tarpeian::above_average(std::vector<std::uint64_t>{9, 1, 1, 5}, 16), (Indices{0, 3}));
    // Exact: sizes near 2^64 do not wrap.
    const std::uint64_t big = 0xFFFFFFFFFFFFFFFFu;
    EXPECT_EQ(Tarpeian::above_average(std::vector<std::uint64_t>{big, big - 1}, u128(big) + (big - 1)), (Indices{0}));
}

AnySelect inner(AnySelect::Scheme scheme) { return AnySelect(std::move(scheme)); }

TEST(Tarpeian, PenalisesLargeGenomesBeforeTheInnerSelection) {
    // Sizes 1, 2, 9, 2: only index 2 is above the mean. With rate 1 it is always
    // penalised, without a draw, and a large tournament never picks it.
    const auto entries = entries_of({{5, 1}, {6, 2}, {1, 9}, {7, 2}});
    const Tarpeian always{std::make_shared<const AnySelect>(inner(Tournament{64})), 1.0};
    StreamRng rng = StreamRng::seed_from_u64(3), copy = rng;
    const Indices picks = always.apply(entries, true, 50, rng);
    EXPECT_EQ(picks, Tournament{64}.select(entries_of({{5, 1}, {6, 2}, {nan, 9}, {7, 2}}), true, 50, copy));
    EXPECT_EQ(rng, copy);
    EXPECT_EQ(std::count(picks.begin(), picks.end(), 2u), 0);

    // All sizes equal: nobody is penalised and nothing is drawn for the walk.
    const auto equal = entries_of({{5, 2}, {1, 2}, {3, 2}});
    const Tarpeian half{std::make_shared<const AnySelect>(inner(Tournament{64})), 0.5};
    copy = rng;
    EXPECT_EQ(half.apply(equal, true, 20, rng), Tournament{64}.select(equal, true, 20, copy));
    EXPECT_EQ(rng, copy);

    // Inner random: the walk's draws still come first; count 0 still walks.
    const auto sizes = entries_of({{1, 1}, {1, 5}, {1, 6}, {1, 7}, {1, 1}});  // three above the mean of 4
    const Tarpeian random{std::make_shared<const AnySelect>(inner(Random{})), 0.7};
    copy = rng;
    for (int p = 0; p < 3; ++p) copy.next_u64();  // the walk: one draw per listed individual
    const Indices expected = select::random(5, 10, copy);
    EXPECT_EQ(random.apply(sizes, true, 10, rng), expected);
    EXPECT_EQ(rng, copy);
    EXPECT_EQ(count_draws(rng, [&](StreamRng& r) { EXPECT_TRUE(random.apply(sizes, true, 0, r).empty()); }), 3u);

    const std::vector<Entry> none;
    EXPECT_EQ(count_draws(rng, [&](StreamRng& r) { EXPECT_TRUE(random.apply(none, true, 5, r).empty()); }), 0u);
}

TEST(Tarpeian, PenaltyRate) {
    // Two large genomes of the best fitness among small ones; a tournament of all
    // (size 64) picks a large one exactly when it was not penalised: with rate r,
    // both penalised with probability r^2.
    const auto entries = entries_of({{1, 10}, {1, 10}, {5, 1}, {5, 1}, {5, 1}, {5, 1}});
    const double rate = 0.4;
    const Tarpeian tarpeian{std::make_shared<const AnySelect>(inner(Tournament{64})), rate};
    StreamRng rng = StreamRng::seed_from_u64(71);
    int small_wins = 0;
    const int trials = 20000;
    for (int t = 0; t < trials; ++t)
        if (tarpeian.apply(entries, true, 1, rng)[0] >= 2) ++small_wins;
    const double p = rate * rate;
    EXPECT_NEAR(small_wins / static_cast<double>(trials), p, 5 * std::sqrt(p * (1 - p) / trials));
}

}  // namespace
}  // namespace quorlane::op
