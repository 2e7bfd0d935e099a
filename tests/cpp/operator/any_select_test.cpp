/*
 * Checks a selection operator whose scheme is picked at run time, both when it is built from
 * settings and when it runs. The settings tests go through from_settings, which gives either a
 * selection or an error with an exact message. The other tests construct AnySelect directly from a
 * scheme, which skips that check and lets them reach states the settings refuse. Dispatch is
 * proved by replay: the wrapped and the direct call start from equal generators and must agree on
 * the picks and on the generator state left behind.
 */
#include "operator/any_select.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal_failure.hpp"

namespace quorlane::op::any_select_test {
namespace {

// NaN compares false with everything, so a range test written as "below 1 or above 2" would let it
// through; the Rank case below needs it refused.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The type is local to this test, so select has to work as a template over the member type. Field
// order matters, because the tests fill it by position: fitness, then genome, with age left at 0.
struct Entry {
    std::optional<Fitness> fitness;
    std::vector<std::uint64_t> genome;
    std::uint32_t age = 0;
};

// Nothing is checked here, so a refused size such as 0 can be passed on to from_settings.
SelectSettings tournament(std::uint64_t size) {
    SelectSettings s;
    s.kind = SelectKind::Tournament;
    s.size = size;
    return s;
}

// The inner settings move into a shared constant object, which lets calls nest, as in
// tarpeian(tarpeian(...)).
SelectSettings tarpeian(SelectSettings inner, double rate) {
    SelectSettings s;
    s.kind = SelectKind::Tarpeian;
    s.select = std::make_shared<const SelectSettings>(std::move(inner));
    s.rate = rate;
    return s;
}

// The callable runs after the kind is stored and changes just the fields it names; the rest keep
// their defaults.
SelectSettings with(SelectKind kind, auto&& set) {
    SelectSettings s;
    s.kind = kind;
    set(s);
    return s;
}

// Messages are compared in full, so the wording, the setting's name and the way a number is
// printed (0, 2.5, NaN) are all fixed by this test.
TEST(AnySelect, RefusesOutOfRangeSettings) {
    const std::string size_reason = "must be between 1 and 16777216, got ";
    const std::string share_reason = "must be greater than 0 and at most 1, got ";
    struct Case {
        SelectSettings settings;
        std::string message;
    };
    // Some cases break two settings at once to fix the order of the checks. Size 0 with
    // bucket_ratio 7.0 must report the size, and fitness_size 16777217 with parsimony 9 must
    // report the fitness_size.
    const Case cases[] = {
        {tournament(0), "invalid setting `tournament_size`: " + size_reason + "0"},
        {tournament(16777217), "invalid setting `tournament_size`: " + size_reason + "16777217"},
        {with(SelectKind::Rank, [](auto& s) { s.pressure = 2.5; }),
         "invalid setting `rank_pressure`: must be between 1 and 2, got 2.5"},
        {with(SelectKind::Rank, [](auto& s) { s.pressure = nan; }),
         "invalid setting `rank_pressure`: must be between 1 and 2, got NaN"},
        {with(SelectKind::Truncation, [](auto& s) { s.fraction = 0; }),
         "invalid setting `truncation_fraction`: " + share_reason + "0"},
        {with(SelectKind::Truncation, [](auto& s) { s.fraction = 1.5; }),
         "invalid setting `truncation_fraction`: " + share_reason + "1.5"},
        {with(SelectKind::LexicographicTournament, [](auto& s) { s.size = 0; s.bucket_ratio = 7.0; }),
         "invalid setting `LexicographicTournament.size`: " + size_reason + "0"},
        {with(SelectKind::LexicographicTournament, [](auto& s) { s.size = 3; s.bucket_ratio = -0.5; }),
         "invalid setting `LexicographicTournament.bucket_ratio`: " + share_reason + "-0.5"},
        {with(SelectKind::DoubleTournament, [](auto& s) { s.fitness_size = 16777217; s.parsimony = 9; }),
         "invalid setting `DoubleTournament.fitness_size`: " + size_reason + "16777217"},
        {with(SelectKind::DoubleTournament, [](auto& s) { s.fitness_size = 2; s.parsimony = 0.999; }),
         "invalid setting `DoubleTournament.parsimony`: must be between 1 and 2, got 0.999"},
        {tarpeian(tarpeian(tournament(2), 0.5), 0.5),
         "invalid setting `Tarpeian.select`: a selection other than Tarpeian"},
        // The inner selection is built first, so its error comes before the rate's.
        {tarpeian(tournament(0), 5.0), "invalid setting `tournament_size`: " + size_reason + "0"},
        {tarpeian(tournament(2), 0.0), "invalid setting `Tarpeian.rate`: " + share_reason + "0"},
    };
    for (const Case& c : cases) {
        const auto built = AnySelect::from_settings(c.settings);
        // Ends the test on failure, because the lines below read an error that a built selection
        // does not hold.
        ASSERT_FALSE(built.has_value()) << c.message;
        EXPECT_EQ(built.error().kind(), Error::Kind::InvalidSetting);
        EXPECT_EQ(built.error().message(), c.message);
    }
}

// Both ends of the size and pressure ranges are inclusive. Shares exclude 0, so their one edge is
// 1. The size 1 case leaves bucket_ratio unset, so its default has to be acceptable too.
TEST(AnySelect, AcceptsTheEdgesOfEachRange) {
    const SelectSettings accepted[] = {
        tournament(1),
        tournament(16777216),
        with(SelectKind::Rank, [](auto& s) { s.pressure = 1; }),
        with(SelectKind::Rank, [](auto& s) { s.pressure = 2; }),
        with(SelectKind::Roulette, [](auto&) {}),
        with(SelectKind::StochasticUniversalSampling, [](auto&) {}),
        with(SelectKind::Truncation, [](auto& s) { s.fraction = 1; }),
        with(SelectKind::Random, [](auto&) {}),
        with(SelectKind::LexicographicTournament, [](auto& s) { s.size = 1; }),
        with(SelectKind::LexicographicTournament, [](auto& s) { s.size = 2; s.bucket_ratio = 1.0; }),
        with(SelectKind::DoubleTournament, [](auto& s) { s.fitness_size = 7; s.parsimony = 2; s.size_first = true; }),
        tarpeian(tournament(3), 1.0),
    };
    for (const SelectSettings& s : accepted) {
        const auto built = AnySelect::from_settings(s);
        // The streamed error is evaluated only when the assertion fails, so it is not read from a
        // selection that was built.
        ASSERT_TRUE(built.has_value()) << built.error().message();
        EXPECT_EQ(built->kind(), s.kind);
    }
}

TEST(AnySelect, DispatchesToItsScheme) {
    std::vector<Entry> entries;
    StreamRng make = StreamRng::seed_from_u64(1);
    // Twelve members share at most five fitness values, so ties are certain, and the varied genome
    // lengths give the size-aware schemes something to compare. Braces evaluate left to right, so
    // the fitness draw comes before the length draw.
    for (int i = 0; i < 12; ++i)
        entries.push_back({Fitness{static_cast<double>(make.below(5)), 0.0}, std::vector<std::uint64_t>(1 + make.below(4))});
    // One member has no fitness, so the comparison also covers how a scheme treats a missing
    // value.
    entries[4].fitness.reset();

    // Comparing the generators afterwards catches a wrapper that returns the right picks but takes
    // more or fewer draws, which would shift whatever is drawn next.
    auto same = [&](const AnySelect& any, auto&& direct) {
        StreamRng a = StreamRng::seed_from_u64(77), b = a;
        EXPECT_EQ(any.select(entries, true, 25, a), direct(b));
        EXPECT_EQ(a, b);
    };
    same(AnySelect(Tournament{3}), [&](StreamRng& r) { return Tournament{3}.select(entries, true, 25, r); });
    same(AnySelect(Rank{1.7}), [&](StreamRng& r) { return Rank{1.7}.select(entries, true, 25, r); });
    same(AnySelect(Roulette{}), [&](StreamRng& r) { return Roulette{}.select(entries, true, 25, r); });
    same(AnySelect(StochasticUniversalSampling{}),
         [&](StreamRng& r) { return StochasticUniversalSampling{}.select(entries, true, 25, r); });
    same(AnySelect(Truncation{0.4}), [&](StreamRng& r) { return Truncation{0.4}.select(entries, true, 25, r); });
    // This scheme needs just the population size, so 12 has to follow the loop bound above.
    same(AnySelect(Random{}), [&](StreamRng& r) { return select::random(12, 25, r); });
    same(AnySelect(LexicographicTournament{3, 0.3}),
         [&](StreamRng& r) { return LexicographicTournament{3, 0.3}.select(entries, true, 25, r); });
    same(AnySelect(DoubleTournament{2, 1.3, true}),
         [&](StreamRng& r) { return DoubleTournament{2, 1.3, true}.select(entries, true, 25, r); });
    // The inner selection is itself an AnySelect behind a shared pointer, and the direct call is
    // apply rather than select.
    const Tarpeian t{std::make_shared<const AnySelect>(AnySelect(Rank{2.0})), 0.3};
    same(AnySelect(t), [&](StreamRng& r) { return t.apply(entries, true, 25, r); });

    // Every scheme gives an empty list for an empty population.
    const std::vector<Entry> none;
    for (const AnySelect& any :
         {AnySelect(Tournament{3}), AnySelect(Rank{1.5}), AnySelect(Roulette{}), AnySelect(StochasticUniversalSampling{}),
          AnySelect(Truncation{0.5}), AnySelect(Random{}), AnySelect(LexicographicTournament{2, 0.5}),
          AnySelect(DoubleTournament{2, 1.5, false}), AnySelect(t)}) {
        StreamRng rng = StreamRng::seed_from_u64(2);
        // Ten picks are asked for, so the empty result comes from the empty population and not
        // from a count of zero.
        EXPECT_TRUE(any.select(none, false, 10, rng).empty());
    }
}

TEST(AnySelect, TarpeianInsideTarpeianIsAnInternalFailure) {
    // Built around the settings check, which refuses it.
    const Tarpeian inner{std::make_shared<const AnySelect>(AnySelect(Random{})), 0.5};
    // Building the nested selection must succeed, since it stands outside the try block; the
    // failure is expected from select.
    const AnySelect nested(Tarpeian{std::make_shared<const AnySelect>(AnySelect(inner)), 0.5});
    std::vector<Entry> entries(3, Entry{Fitness{1.0, 0.0}, {1}});
    StreamRng rng = StreamRng::seed_from_u64(1);
    try {
        nested.select(entries, true, 2, rng);
        // Reached only if select returns normally, which would otherwise let the test pass without
        // checking anything.
        ADD_FAILURE() << "a nested Tarpeian selection ran";
    } catch (const InternalFailure& e) {
        // The std::string makes this a comparison of text; two plain character pointers would be
        // compared by address.
        EXPECT_EQ(std::string(e.what()), "a Tarpeian selection in a Tarpeian one");
    }
}

}  // namespace
}  // namespace quorlane::op
