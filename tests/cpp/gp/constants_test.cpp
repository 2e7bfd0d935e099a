// Constant generators: every refusal with its exact reason, the draws against an
// independent replay of the stream, and the "another value" rules.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "config/gp.hpp"
#include "gp/constants.hpp"
#include "rng/sampling.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::gp::constants_test {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Up to this magnitude a double holds every integer exactly; 2^53 + 1 is the first one it cannot.
constexpr std::int64_t two53 = std::int64_t{1} << 53;

// Comparing bit patterns tells 0.0 from -0.0, which == treats as equal, and lets a NaN match
// itself.
std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

struct Case {
    const char* what;
    Result<Constants> made;
    const char* reason;  // nullptr: accepted
};

// The limits are probed from both sides: the last accepted value and the first refused one. The
// expected texts also fix how numbers are printed, which differs by generator: a uniform range
// shows 1.0, a normal one shows 0 and writes 1e20 out in full.
TEST(Constants, RefusalsAndTheirReasons) {
    const std::vector<Case> cases{
        {"uniform reversed", Constants::uniform(1, 0), "the range must be non-empty and finite, got 1.0..=0.0"},
        {"uniform to inf", Constants::uniform(0, inf), "the range must be non-empty and finite, got 0.0..=inf"},
        {"uniform overflow", Constants::uniform(-1e308, 1e308),
         "the range must be non-empty and finite, got -1e308..=1e308"},
        {"uniform NaN", Constants::uniform(nan, 1), "the range must be non-empty and finite, got NaN..=1.0"},
        {"uniform tiny", Constants::uniform(1e-5, 2.5e-7), "the range must be non-empty and finite, got 1e-5..=2.5e-7"},
        {"uniform point", Constants::uniform(2, 2), nullptr},
        {"integers reversed", Constants::integers(3, 1), "the range must be non-empty and within ±2^53, got 3..=1"},
        {"integers 2^53", Constants::integers(0, two53), nullptr},
        {"integers -2^53", Constants::integers(-two53, 0), nullptr},
        {"integers 2^53 + 1", Constants::integers(0, two53 + 1),
         "the range must be non-empty and within ±2^53, got 0..=9007199254740993"},
        {"integers -2^53 - 1", Constants::integers(-two53 - 1, 0),
         "the range must be non-empty and within ±2^53, got -9007199254740993..=0"},
        {"choice empty", Constants::choice({}), "the values must be finite, and at least one, got []"},
        {"choice inf", Constants::choice({1, inf}), "the values must be finite, and at least one, got [1.0, inf]"},
        {"choice NaN", Constants::choice({nan}), "the values must be finite, and at least one, got [NaN]"},
        {"choice repeated", Constants::choice({1, 1, 2}), nullptr},
        {"normal deviation 0", Constants::normal(0, 0),
         "the mean must be finite and the deviation positive and finite, got 0 and 0"},
        {"normal negative", Constants::normal(0.5, -1.5),
         "the mean must be finite and the deviation positive and finite, got 0.5 and -1.5"},
        {"normal mean inf", Constants::normal(-inf, 1),
         "the mean must be finite and the deviation positive and finite, got -inf and 1"},
        {"normal deviation NaN", Constants::normal(1e20, nan),
         "the mean must be finite and the deviation positive and finite, got 100000000000000000000 and NaN"},
        {"normal smallest deviation", Constants::normal(0, 5e-324), nullptr},
    };
    for (const auto& k : cases) {
        // Accepted rows have no error to read, so they must leave the loop before the error checks
        // below.
        if (k.reason == nullptr) {
            EXPECT_TRUE(k.made.has_value()) << k.what;
            continue;
        }
        ASSERT_FALSE(k.made.has_value()) << k.what;
        EXPECT_EQ(k.made.error().kind(), Error::Kind::InvalidSetting) << k.what;
        EXPECT_EQ(k.made.error().setting(), "constants") << k.what;
        EXPECT_EQ(k.made.error().text(), k.reason) << k.what;
    }
    EXPECT_EQ(Constants::uniform(1, 0).error().message(),
              "invalid setting `constants`: the range must be non-empty and finite, got 1.0..=0.0");
}

// One value more than the limit, and each is finite, so the count alone can cause the refusal.
TEST(Constants, ChoiceCountLimit) {
    std::vector<double> values((std::size_t{1} << 24) + 1, 0.5);
    const auto made = Constants::choice(std::move(values));
    ASSERT_FALSE(made);
    EXPECT_EQ(made.error().text(), "must be at most 16777216 (2^24), got 16777217");
}

// One bad setting for each raw form must give the same text as the direct factory, so settings
// from a configuration cannot bypass a check. The last line shows that a good raw range builds an
// equal generator.
TEST(Constants, FromRawAppliesTheSameChecks) {
    using config::RawConstants;
    const std::vector<std::pair<RawConstants, const char*>> cases{
        {RawConstants(config::raw::Uniform{1, 0}), "the range must be non-empty and finite, got 1.0..=0.0"},
        {RawConstants(config::raw::Integers{3, 1}), "the range must be non-empty and within ±2^53, got 3..=1"},
        {RawConstants(std::vector<double>{}), "the values must be finite, and at least one, got []"},
        {RawConstants(config::raw::Normal{0, 0}),
         "the mean must be finite and the deviation positive and finite, got 0 and 0"},
    };
    for (const auto& [raw, reason] : cases) {
        const auto made = Constants::from_raw(raw);
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error().text(), reason);
    }
    EXPECT_EQ(*Constants::from_raw(RawConstants(config::raw::Integers{-2, 5})), *Constants::integers(-2, 5));
}

// The draws, replayed from a second stream of the same seed by the documented recipes.
TEST(Constants, SampleFollowsTheStream) {
    const auto u = *Constants::uniform(-2, 3);
    const auto i = *Constants::integers(-two53, two53);
    const auto c = *Constants::choice({0.5, -0.0, 7});
    const auto n = *Constants::normal(10, 2);
    // Both streams start from the same seed and must consume the same number of words at each
    // step. A generator that drew one word more or less would shift the later comparisons for that
    // seed, so the order of the draws below must match on both sides.
    for (std::uint64_t seed = 0; seed < 50; ++seed) {
        auto rng = StreamRng::seed_from_u64(seed), model = StreamRng::seed_from_u64(seed);
        const double a = u.sample(rng);
        // The top 53 bits of a word, scaled by 2^-53, give a multiple of 2^-53 from 0 up to but
        // not including 1.
        const double unit = static_cast<double>(model.next_u64() >> 11) * 0x1p-53;
        // The draw is low + width * unit, here with width 3 - (-2) = 5. The min mirrors the cap
        // that keeps a rounded sum from passing the upper end.
        EXPECT_EQ(bits(a), bits(std::min(-2 + 5 * unit, 3.0)));
        EXPECT_GE(a, -2);
        EXPECT_LE(a, 3);
        const double b = i.sample(rng);
        // Both ends are included, so the count is 2 * 2^53 + 1. The sum is taken in integers and
        // converted last; each result lies within ±2^53, so the conversion is exact.
        EXPECT_EQ(b, static_cast<double>(-two53 + static_cast<std::int64_t>(model.below(2 * two53 + 1))));
        EXPECT_EQ(b, std::trunc(b));
        const double d = c.sample(rng);
        // The comparison is by bits because the list holds -0.0, whose sign must survive the draw.
        EXPECT_EQ(bits(d), bits(std::vector<double>{0.5, -0.0, 7}[model.below(3)]));
        EXPECT_EQ(bits(n.sample(rng)), bits(10 + 2 * model.standard_normal()));
    }
}

// Each old value leaves at least one other to draw, some with just one: from 0 to 5e-324 there are
// only two doubles. Old values outside the generator, such as 7.0 for the range 0 to 1, are
// allowed too and exclude nothing.
TEST(Constants, AnotherNeverGivesTheOldValue) {
    struct Other {
        Constants constants;
        std::vector<double> olds;
    };
    const std::vector<Other> cases{
        {*Constants::uniform(0, 1), {0.0, 0.5, 1.0, -0.0, 7.0}},
        {*Constants::uniform(0, 5e-324), {0.0, 5e-324}},
        {*Constants::integers(0, 1), {0.0, 1.0}},
        {*Constants::integers(-two53, -two53 + 2), {-9007199254740992.0, -9007199254740991.0}},
        {*Constants::integers(two53 - 1, two53), {9007199254740992.0, 9007199254740991.0, 0.5}},
        {*Constants::choice({1, 1, 2}), {1.0, 2.0}},
        {*Constants::choice({0.0, -0.0}), {0.0, -0.0}},
        {*Constants::choice({3, 4}), {3.0, nan}},
        {*Constants::normal(0, 5e-324), {0.0, 5e-324, -5e-324}},
        // a deviation below the spacing at the mean draws nothing but the mean
        {*Constants::normal(1, 5e-324), {1.0}},
        {*Constants::normal(std::numeric_limits<double>::max(), 1), {std::numeric_limits<double>::max()}},
    };
    // One stream runs through all the cases, so adding or reordering rows changes the draws of the
    // rows after them.
    auto rng = StreamRng::seed_from_u64(7);
    for (const auto& k : cases)
        for (const double old : k.olds) {
            ASSERT_TRUE(k.constants.has_another(old));
            for (int r = 0; r < 200; ++r) {
                const double v = k.constants.another(old, rng);
                EXPECT_NE(bits(v), bits(old));
                // The first two kinds must also differ by value, so an old -0.0 rules out 0.0 as
                // well. The other kinds may answer 0.0 with -0.0: the choice {0.0, -0.0} has
                // nothing else to offer.
                if (k.constants.kind().index() < 2) {
                    EXPECT_NE(v, old);
                }
                EXPECT_TRUE(k.constants.contains(v));
            }
        }
}

TEST(Constants, AnotherEdgeCases) {
    auto rng = StreamRng::seed_from_u64(1);
    const auto choice = *Constants::choice({1, 1, 2});
    const auto point = *Constants::uniform(4, 4);
    const auto bit = *Constants::integers(0, 1);
    const auto zero = *Constants::choice({0.0});
    for (int r = 0; r < 100; ++r) {
        // Both copies of 1 are excluded together, not just one of them, so 2 is the only value
        // left.
        EXPECT_EQ(choice.another(1, rng), 2.0);
        EXPECT_EQ(choice.another(2, rng), 1.0);
        EXPECT_EQ(point.another(3, rng), 4.0);
        EXPECT_EQ(bit.another(0, rng), 1.0);
        EXPECT_EQ(rng::integer_other_than(rng, 0, 1, 0), 1);
    }
    // A one-point range has no other value once the old one is that point. Any different old
    // value, even one outside the range, leaves the point itself to draw.
    EXPECT_FALSE(point.has_another(4));
    EXPECT_TRUE(point.has_another(-4));
    // For a choice the test is by bits, so -0.0 is not the listed 0.0 and the list still has
    // something to offer.
    EXPECT_FALSE(zero.has_another(0.0));
    EXPECT_TRUE(zero.has_another(-0.0));
    // for a uniform generator 0.0 and -0.0 compare equal
    const auto around = *Constants::uniform(-0.0, 0.0);
    EXPECT_FALSE(around.has_another(-0.0));
    // a range of two neighbouring doubles: the other one
    const auto narrow = *Constants::uniform(1.0, std::nextafter(1.0, 2.0));
    for (int r = 0; r < 100; ++r) EXPECT_EQ(narrow.another(1.0, rng), std::nextafter(1.0, 2.0));
    // a normal generator that only draws its mean: the neighbour above the mean, or
    // below the largest double; towards the mean from any other value
    const double top = std::numeric_limits<double>::max();
    EXPECT_EQ(Constants::normal(1, 5e-324)->another(1.0, rng), std::nextafter(1.0, 2.0));
    // Stepping up from the largest double would give infinity, which the generator does not
    // contain, so the step goes inward.
    EXPECT_EQ(Constants::normal(top, 1)->another(top, rng), std::nextafter(top, 0.0));
    EXPECT_EQ(Constants::normal(-top, 1)->another(-top, rng), std::nextafter(-top, 0.0));
    // The arguments are the low end, the high end and the old value. With a single point that is
    // also the old value, the point comes back unchanged instead of a different value, so a caller
    // who needs a change must ask has_another first.
    EXPECT_EQ(uniform_other_than(1.0, 1.0, 1.0, rng), 1.0);
    EXPECT_EQ(uniform_other_than(1.0, 1.0, 2.0, rng), 1.0);
}

// Each kind has its own rule: a uniform range includes both ends, integers must be whole and in
// range, a choice needs the exact bits of a listed value, and a normal generator takes any finite
// number however far from its mean. NaN and infinity fit none of them.
TEST(Constants, FitTest) {
    const auto u = *Constants::uniform(-1, 1);
    const auto i = *Constants::integers(0, 3);
    const auto c = *Constants::choice({0.0, 2.5});
    const auto n = *Constants::normal(0, 1);
    EXPECT_TRUE(u.contains(-1) && u.contains(1) && u.contains(-0.0));
    EXPECT_FALSE(u.contains(1.5) || u.contains(nan) || u.contains(inf));
    EXPECT_TRUE(i.contains(1) && i.contains(3));
    EXPECT_FALSE(i.contains(2.5) || i.contains(5) || i.contains(nan) || i.contains(inf) || i.contains(-1));
    EXPECT_TRUE(c.contains(0.0) && c.contains(2.5));
    // 2.5000000000000004 is the next double above 2.5, so a match within a tolerance would fail
    // here.
    EXPECT_FALSE(c.contains(-0.0) || c.contains(nan) || c.contains(2.5000000000000004));
    EXPECT_TRUE(n.contains(1e300) && n.contains(-0.0));
    EXPECT_FALSE(n.contains(nan) || n.contains(inf));
}

// Two streams of one seed must stay in step over 100 draws, so the replacement may depend only on
// the generator, the old value and the stream.
TEST(Constants, SameSeedSameConstants) {
    const auto n = *Constants::normal(1, 3);
    auto a = StreamRng::seed_from_u64(99), b = StreamRng::seed_from_u64(99);
    for (int r = 0; r < 100; ++r) EXPECT_EQ(bits(n.another(0.25, a)), bits(n.another(0.25, b)));
}

}  // namespace
}  // namespace quorlane::gp
