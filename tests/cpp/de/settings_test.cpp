/*
 * Checks which settings `De::create` accepts, the exact error text of each refusal, and the state
 * that a fresh or reconfigured instance holds. The table test starts each row from the same valid
 * settings, changes a field or two and creates an instance from the result. The other tests build
 * instances with the fixture helpers, move them on with `step`, and compare population, memory,
 * archive and random stream with values worked out on the spot. Some replay the draws on their own
 * StreamRng, so they fix the number and order of draws as well as the outcome.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "algorithm/de.hpp"
#include "de/de_fixtures.hpp"

namespace quorlane::algorithm::de::settings_test {
namespace {

using namespace de_test;

constexpr double inf = std::numeric_limits<double>::infinity();
// NaN makes every ordered comparison false, so a range check that only looks for values that are
// too small or too large would let it through. The NaN rows below pin that each of these checks
// refuses it.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// One row of the table: `change` edits valid settings in place, `message` is compared as the
// complete error text, and `why` only labels a failure.
struct SettingsCase {
    const char* why;
    std::function<void(DeSettings&)> change;
    const char* message;  // nullptr: accepted
};

// A row with two faults pins the order of the checks, because only the first fault is reported.
// Together the rows fix this order: population size, strategy (share before archive), control,
// linear reduction, restarts. A new check placed between them can change which message such a row
// gets.
TEST(DeSettings, ConstructorChecksInOrder) {
    // The limits quoted in the messages come from the base settings used in the loop: 10 members,
    // 3 genes, and bounds of -5 to 5. Changing that base means changing these texts too.
    const SettingsCase cases[] = {
        {"smallest population", [](DeSettings& s) { s.population_size = 4; }, nullptr},
        {"population below 4", [](DeSettings& s) { s.population_size = 3; },
         "invalid setting `population_size`: differential evolution needs at least 4 individuals, got 3"},
        {"population above 2^24", [](DeSettings& s) { s.population_size = 16777217; },
         "invalid setting `population_size`: must be at most 16777216 (2^24), got 16777217"},
        {"population first, before a bad strategy",
         [](DeSettings& s) {
             // Zero members, a share of 0 and an archive of -1 are all refused on their own, so
             // the population message shows that its check runs first.
             s.population_size = 0;
             s.strategy = CurrentToPBest{0, -1};
         },
         "invalid setting `population_size`: differential evolution needs at least 4 individuals, got 0"},
        {"p of 1", [](DeSettings& s) { s.strategy = CurrentToPBest{1, 2.6}; }, nullptr},
        {"p of 0", [](DeSettings& s) { s.strategy = CurrentToPBest{0, 2.6}; },
         "invalid setting `p`: must be greater than 0 and at most 1, got 0"},
        {"p NaN", [](DeSettings& s) { s.strategy = CurrentToPBest{nan, 2.6}; },
         "invalid setting `p`: must be greater than 0 and at most 1, got NaN"},
        {"p above 1", [](DeSettings& s) { s.strategy = CurrentToPBest{1.5, 2.6}; },
         "invalid setting `p`: must be greater than 0 and at most 1, got 1.5"},
        {"max_p of 1", [](DeSettings& s) { s.strategy = CurrentToPBestRandomP{1, 1}; }, nullptr},
        {"max_p of 0", [](DeSettings& s) { s.strategy = CurrentToPBestRandomP{0, 1}; },
         "invalid setting `max_p`: must be greater than 0 and at most 1, got 0"},
        {"max_p NaN", [](DeSettings& s) { s.strategy = CurrentToPBestRandomP{nan, 1}; },
         "invalid setting `max_p`: must be greater than 0 and at most 1, got NaN"},
        {"share before archive", [](DeSettings& s) { s.strategy = CurrentToPBest{2, inf}; },
         "invalid setting `p`: must be greater than 0 and at most 1, got 2"},
        {"archive 0", [](DeSettings& s) { s.strategy = CurrentToPBest{0.1, 0}; }, nullptr},
        {"archive -0.0", [](DeSettings& s) { s.strategy = CurrentToPBestRandomP{0.1, -0.0}; }, nullptr},
        {"archive negative", [](DeSettings& s) { s.strategy = CurrentToPBest{0.1, -1}; },
         "invalid setting `archive`: must be 0 or more and finite, got -1"},
        {"archive infinite", [](DeSettings& s) { s.strategy = CurrentToPBestRandomP{0.1, inf}; },
         "invalid setting `archive`: must be 0 or more and finite, got inf"},
        {"archive NaN", [](DeSettings& s) { s.strategy = CurrentToPBest{0.1, nan}; },
         "invalid setting `archive`: must be 0 or more and finite, got NaN"},
        {"strategy before control",
         [](DeSettings& s) {
             // The archive of -1 and the memory of 0 are both invalid. Reporting the archive shows
             // that the strategy is checked before the control.
             s.strategy = CurrentToPBest{0.1, -1};
             s.control = Shade{0};
         },
         "invalid setting `archive`: must be 0 or more and finite, got -1"},
        {"rand1 and best1 have nothing to check", [](DeSettings& s) { s.strategy = Best1{}; }, nullptr},
        {"fixed f of 2", [](DeSettings& s) { s.control = Fixed{2, 0}; }, nullptr},
        {"fixed f of 0", [](DeSettings& s) { s.control = Fixed{0, 0.5}; },
         "invalid setting `f`: must be greater than 0 and at most 2, got 0"},
        {"fixed f NaN before a bad cr", [](DeSettings& s) { s.control = Fixed{nan, 2}; },
         "invalid setting `f`: must be greater than 0 and at most 2, got NaN"},
        {"fixed cr above 1", [](DeSettings& s) { s.control = Fixed{0.5, 1.5}; },
         "invalid setting `cr`: must be between 0 and 1, got 1.5"},
        {"fixed cr NaN", [](DeSettings& s) { s.control = Fixed{0.5, nan}; },
         "invalid setting `cr`: must be between 0 and 1, got NaN"},
        {"dither with min_f = max_f = 2", [](DeSettings& s) { s.control = Dither{2, 2, 1}; }, nullptr},
        {"dither min_f 0", [](DeSettings& s) { s.control = Dither{0, 1, 0.5}; },
         "invalid setting `f`: must be 0 < min_f <= max_f <= 2, got 0 and 1"},
        {"dither min_f above max_f", [](DeSettings& s) { s.control = Dither{0.8, 0.5, 0.5}; },
         "invalid setting `f`: must be 0 < min_f <= max_f <= 2, got 0.8 and 0.5"},
        {"dither max_f above 2", [](DeSettings& s) { s.control = Dither{0.5, 2.5, 0.5}; },
         "invalid setting `f`: must be 0 < min_f <= max_f <= 2, got 0.5 and 2.5"},
        {"dither cr negative", [](DeSettings& s) { s.control = Dither{0.5, 1, -0.25}; },
         "invalid setting `cr`: must be between 0 and 1, got -0.25"},
        {"jade c of 1", [](DeSettings& s) { s.control = Jade{1}; }, nullptr},
        {"jade c of 0", [](DeSettings& s) { s.control = Jade{0}; },
         "invalid setting `c`: must be greater than 0 and at most 1, got 0"},
        {"jade c NaN", [](DeSettings& s) { s.control = Jade{nan}; },
         "invalid setting `c`: must be greater than 0 and at most 1, got NaN"},
        {"shade memory 1", [](DeSettings& s) { s.control = Shade{1}; }, nullptr},
        {"shade memory 0", [](DeSettings& s) { s.control = Shade{0}; },
         "invalid setting `memory`: must be at least 1"},
        {"shade memory above 2^24", [](DeSettings& s) { s.control = Shade{16777217}; },
         "invalid setting `memory`: must be at most 16777216 (2^24), got 16777217"},
        {"control before reduction",
         [](DeSettings& s) {
             // Three values are out of range here: 2 for `c`, a minimum size of 1, and 0
             // evaluations. Only the control's fault may be reported.
             s.control = Jade{2};
             s.linear_reduction = LinearReduction{1, 0};
         },
         "invalid setting `c`: must be greater than 0 and at most 1, got 2"},
        {"reduction to the population size", [](DeSettings& s) { s.linear_reduction = LinearReduction{10, 1}; },
         nullptr},
        {"reduction below 4", [](DeSettings& s) { s.linear_reduction = LinearReduction{3, 100}; },
         "invalid setting `linear_reduction`: the minimum size must be between 4 and the population size 10, and the "
         "evaluations at least 1; got 3 and 100"},
        {"reduction above the population", [](DeSettings& s) { s.linear_reduction = LinearReduction{11, 100}; },
         "invalid setting `linear_reduction`: the minimum size must be between 4 and the population size 10, and the "
         "evaluations at least 1; got 11 and 100"},
        {"reduction over no evaluations", [](DeSettings& s) { s.linear_reduction = LinearReduction{4, 0}; },
         "invalid setting `linear_reduction`: the minimum size must be between 4 and the population size 10, and the "
         "evaluations at least 1; got 4 and 0"},
        {"reduction before restarts",
         [](DeSettings& s) {
             // The reduction fails on its 0 evaluations, and the restarts would fail on both the
             // tolerance and the patience.
             s.linear_reduction = LinearReduction{4, 0};
             s.restarts = OnStagnation{-1, 0};
         },
         "invalid setting `linear_reduction`: the minimum size must be between 4 and the population size 10, and the "
         "evaluations at least 1; got 4 and 0"},
        {"restarts with tolerance 0", [](DeSettings& s) { s.restarts = OnStagnation{0, 1}; }, nullptr},
        {"restarts with patience 0", [](DeSettings& s) { s.restarts = OnStagnation{0, 0}; },
         "invalid setting `restarts`: the tolerance must be 0 or more and finite, and the patience at least 1; got 0 "
         "and 0"},
        {"restarts with a negative tolerance", [](DeSettings& s) { s.restarts = OnStagnation{-1e-3, 5}; },
         "invalid setting `restarts`: the tolerance must be 0 or more and finite, and the patience at least 1; got "
         "-0.001 and 5"},
        {"restarts with an infinite tolerance", [](DeSettings& s) { s.restarts = OnStagnation{inf, 5}; },
         "invalid setting `restarts`: the tolerance must be 0 or more and finite, and the patience at least 1; got "
         "inf and 5"},
        {"restarts with a NaN tolerance", [](DeSettings& s) { s.restarts = OnStagnation{nan, 5}; },
         "invalid setting `restarts`: the tolerance must be 0 or more and finite, and the patience at least 1; got "
         "NaN and 5"},
        {"one initial genome too many, counted before any is checked",
         [](DeSettings& s) { s.initial_genomes.assign(11, {99.0, 0.0, 0.0}); },
         "invalid setting `initial_genomes`: at most the population size 10, got 11"},
        {"the first bad initial genome",
         [](DeSettings& s) { s.initial_genomes = {{0, 0, 0}, {0, 7, 0}, {0, 0}}; },
         "invalid genome: gene 1 is 7, outside -5.0..=5.0"},
        {"an initial genome of another length", [](DeSettings& s) { s.initial_genomes = {{0, 0}}; },
         "invalid genome: expected 3 genes, got 2"},
        {"a population too large for its genes",
         [](DeSettings& s) {
             // 100000 members is well below the cap of 16777216, so the size passes on its own.
             // Only the product fails: 100000 × 2000 = 200000000 values against a limit of
             // 134217728, which is 2^27.
             s.population_size = 100000;
             s.representation = box(2000, 0, 1);
         },
         "invalid setting `population_size`: 100000 individuals of 2000 genes need 200000000 values, above the limit "
         "of 134217728"},
    };
    // Each row gets fresh base settings, so no change leaks into the next row and a refusal can
    // only come from that row's own edit.
    for (const SettingsCase& c : cases) {
        DeSettings s = plain(10, CurrentToPBest{}, Shade{6});
        c.change(s);
        // The settings are moved from here, so nothing below may read `s` again.
        Result<De> made = De::create(std::move(s));
        if (c.message == nullptr) {
            // The streamed text is evaluated only when the expectation fails, so `error()` is not
            // called on a result that holds an instance.
            EXPECT_TRUE(made) << c.why << ": " << made.error().message();
        } else {
            // This must be an assertion that ends the test, because the next line reads the error,
            // and a wrongly accepted row has none.
            ASSERT_FALSE(made) << c.why;
            EXPECT_EQ(made.error().message(), c.message) << c.why;
        }
    }
}

// The third argument decides between two sets of defaults. Without it the run restarts on
// stagnation and keeps its size; with it the run shrinks its population over that many evaluations
// and has no restarts.
TEST(DeSettings, Defaults) {
    const DeSettings plain_defaults = default_settings(box(3, 0, 1), true, std::nullopt);
    EXPECT_EQ(plain_defaults.population_size, 100u);
    // Wrapping the expected value in `Strategy` makes the comparison cover both which alternative
    // is held and the numbers inside it.
    EXPECT_EQ(plain_defaults.strategy, Strategy(CurrentToPBestRandomP{0.2, 1.0}));
    EXPECT_EQ(plain_defaults.control, Control(Shade{100}));
    EXPECT_EQ(plain_defaults.restarts, (OnStagnation{1e-12, 200}));
    EXPECT_FALSE(plain_defaults.linear_reduction);
    EXPECT_FALSE(plain_defaults.seed);
    EXPECT_FALSE(plain_defaults.parallel_breeding);

    // The second argument appears again as `minimize` and the third as the length of the
    // reduction. The size follows the number of genes, 18 for each: 10 genes give 180 members, and
    // one gene gives 18.
    const DeSettings l_shade = default_settings(box(10, 0, 1), false, 5000);
    EXPECT_EQ(l_shade.population_size, 180u);
    EXPECT_EQ(l_shade.linear_reduction, (LinearReduction{4, 5000}));
    EXPECT_EQ(l_shade.strategy, Strategy(CurrentToPBest{0.11, 2.6}));
    EXPECT_EQ(l_shade.control, Control(Shade{6}));
    EXPECT_FALSE(l_shade.restarts);
    EXPECT_FALSE(l_shade.minimize);
    // One gene: 18 members.
    EXPECT_EQ(default_settings(box(1, 0, 1), true, 100).population_size, 18u);
}

// Construction fills genomes but evaluates nothing, so there is no fitness, no best member, no
// pending request, and the generation count is 0.
TEST(DeConstruction, FirstPopulationAndState) {
    DeSettings s = plain(6, CurrentToPBest{}, Shade{4});
    s.initial_genomes = {{1, 2, 3}, {-1, -2, -3}};
    s.linear_reduction = LinearReduction{4, 60};
    De de = make(s);
    ASSERT_EQ(de.population().size(), 6u);
    EXPECT_EQ(de.population()[0].genome, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(de.population()[1].genome, (std::vector<double>{-1, -2, -3}));
    // The rest are the first draws of the seeded stream, gene by gene within bounds.
    StreamRng rng = StreamRng::seed_from_u64(7);
    // The two given genomes use no draws, so the stream begins at member 2 and supplies 4 × 3 = 12
    // values. The loops must keep this nesting, members outside and genes inside, or values would
    // be matched with the wrong genes.
    for (std::size_t i = 2; i < 6; ++i)
        for (std::size_t j = 0; j < 3; ++j) EXPECT_EQ(de.population()[i].genome[j], rng.uniform_in(-5, 5));
    // Equal streams show that construction drew exactly these values and nothing more, which the
    // genomes alone could not show.
    EXPECT_EQ(de.rng(), rng);
    for (const auto& member : de.population()) {
        EXPECT_FALSE(member.fitness);
        EXPECT_EQ(member.age, 0u);
    }
    EXPECT_EQ(de.seed(), 7u);
    EXPECT_EQ(de.memory().size(), 4u);
    // Fresh slots hold 0.5 and 0.5, which are exact in binary, so their sum can be compared with
    // 1.0 without a tolerance.
    for (const MemorySlot& slot : de.memory()) EXPECT_EQ(slot.f + slot.cr, 1.0);
    EXPECT_EQ(de.means().f, 0.5);
    EXPECT_EQ(de.means().cr, 0.5);
    ASSERT_TRUE(de.reduction());
    // The starting size of 6 is taken from the population, while 4 and 60 are the two numbers
    // given in the settings.
    EXPECT_EQ(de.reduction()->initial, 6u);
    EXPECT_EQ(de.reduction()->min_size, 4u);
    EXPECT_EQ(de.reduction()->evaluations, 60u);
    EXPECT_FALSE(de.best());
    EXPECT_FALSE(de.started());
    EXPECT_FALSE(de.ask_pending());
    EXPECT_EQ(de.generation(), 0u);

    // As many initial genomes as members: nothing is drawn.
    DeSettings full = plain(4, Rand1{}, Fixed{0.5, 0.9});
    // Giving all four members leaves nothing to fill, so the stream must still equal a newly
    // seeded one.
    full.initial_genomes.assign(4, {0, 0, 0});
    EXPECT_EQ(make(full).rng(), StreamRng::seed_from_u64(7));
    // Another scheme keeps no memory.
    EXPECT_TRUE(make(plain(4, Rand1{}, Jade{0.1})).memory().empty());
}

// An instance without a given seed chooses one and reports it through `seed()`. Passing that value
// to a second instance must reproduce both the initial population and the run.
TEST(DeConstruction, SeedRepeatsTheRun) {
    DeSettings unseeded = plain(8, Rand1{}, Fixed{0.5, 0.9});
    unseeded.seed = std::nullopt;
    De first = make(unseeded);
    DeSettings again = plain(8, Rand1{}, Fixed{0.5, 0.9});
    again.seed = first.seed();
    De second = make(again);
    // Comparing before any step separates a difference in construction from one that arises while
    // breeding.
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(first.population()[i].genome, second.population()[i].genome);
    for (int g = 0; g < 5; ++g) {
        step(first, sphere);
        step(second, sphere);
    }
    ASSERT_EQ(first.population().size(), second.population().size());
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(first.population()[i].genome, second.population()[i].genome);
    // The streams are compared last, so that an extra draw is noticed even when it has not yet
    // changed a genome.
    EXPECT_EQ(first.rng(), second.rng());
}

// A single instance passes through all the changes of control, and each part relies on the state
// left by the one before. Reordering or removing a part changes what the later ones prove.
TEST(DeRunningSettings, SetControl) {
    De de = make(plain(6, CurrentToPBest{}, Shade{3}));
    // The first step only scores the initial population, so three steps give two generations of
    // trials that can write to the memory.
    step(de, sphere);
    step(de, sphere);
    step(de, sphere);
    // The slots are copied, since the instance goes on changing while these values serve as the
    // reference.
    const std::vector<MemorySlot> learned(de.memory().begin(), de.memory().end());
    const std::uint64_t index = de.memory_index();
    ASSERT_NE(index, 0u);  // two generations with successes have written slots 0 and 1

    // A refused control changes nothing.
    const Status refused = de.set_control(Fixed{3, 0.5});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "invalid setting `f`: must be greater than 0 and at most 2, got 3");
    EXPECT_EQ(de.control(), Control(Shade{3}));

    // The same memory size keeps what was learned.
    ASSERT_TRUE(de.set_control(Shade{3}));
    ASSERT_EQ(de.memory().size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        // The bits are compared because a crossover entry can be NaN, which would not equal itself
        // under `==`.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(de.memory()[k].f), std::bit_cast<std::uint64_t>(learned[k].f));
        EXPECT_EQ(std::bit_cast<std::uint64_t>(de.memory()[k].cr), std::bit_cast<std::uint64_t>(learned[k].cr));
    }
    EXPECT_EQ(de.memory_index(), index);

    // Another size starts afresh.
    ASSERT_TRUE(de.set_control(Shade{5}));
    ASSERT_EQ(de.memory().size(), 5u);
    for (const MemorySlot& slot : de.memory()) EXPECT_TRUE(slot.f == 0.5 && slot.cr == 0.5);
    EXPECT_EQ(de.memory_index(), 0u);

    // Jade to Jade keeps the means; another scheme then Jade resets them.
    ASSERT_TRUE(de.set_control(Jade{1}));
    step(de, sphere);
    step(de, sphere);
    const Means means = de.means();
    // At least one mean must have left its starting value of 0.5. Otherwise keeping the means and
    // resetting them would look the same in the checks below.
    ASSERT_TRUE(means.f != 0.5 || means.cr != 0.5);
    ASSERT_TRUE(de.set_control(Jade{0.2}));
    EXPECT_EQ(de.means().f, means.f);
    EXPECT_EQ(de.control(), Control(Jade{0.2}));
    ASSERT_TRUE(de.set_control(Dither{0.4, 0.6, 0.9}));
    EXPECT_EQ(de.means().f, means.f);  // Dither leaves them alone
    // The means survived the change to Dither, so the reset belongs to entering Jade from another
    // scheme, not to leaving it.
    ASSERT_TRUE(de.set_control(Jade{0.2}));
    EXPECT_EQ(de.means().f, 0.5);
    EXPECT_EQ(de.means().cr, 0.5);
}

// Fills the archive, then shows that a refused strategy leaves it alone, that a smaller capacity
// removes members at random, and that a strategy without an archive empties it.
TEST(DeRunningSettings, SetStrategyCutsTheArchive) {
    De de = make(plain(10, CurrentToPBest{0.2, 1.0}, Fixed{0.5, 0.9}));
    // Stops as soon as six members are archived and gives up after six steps. The assertion that
    // follows makes sure there is something to remove, as the cut below goes down to three.
    for (int g = 0; g < 6 && de.archive().size() < 6; ++g) step(de, sphere);
    ASSERT_GE(de.archive().size(), 6u);
    const std::vector<std::vector<double>> before(de.archive().begin(), de.archive().end());

    const Status refused = de.set_strategy(CurrentToPBestRandomP{0.1, -2});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "invalid setting `archive`: must be 0 or more and finite, got -2");
    EXPECT_EQ(de.archive().size(), before.size());

    // A capacity of round(0.25 × 10) = 3 (half away from zero): the removals are
    // uniform draws, each filled by the last member.
    std::vector<std::vector<double>> expected = before;
    // A copy of the stream, so that predicting the removals does not advance the instance before
    // it makes them itself.
    StreamRng rng = de.rng();
    // With six members this draws below 6, 5 and 4 and leaves three. The range shrinks with each
    // removal, so the order of draws matters. If the last member is drawn, it is assigned to
    // itself and then dropped.
    while (expected.size() > 3) {
        const auto at = static_cast<std::size_t>(rng.below(expected.size()));
        expected[at] = expected.back();
        expected.pop_back();
    }
    ASSERT_TRUE(de.set_strategy(CurrentToPBest{0.2, 0.25}));
    EXPECT_EQ(std::vector<std::vector<double>>(de.archive().begin(), de.archive().end()), expected);
    // The cut must use one draw for each removed member and no others, or later generations would
    // differ from the replay.
    EXPECT_EQ(de.rng(), rng);

    // Strategies without archive keep none.
    ASSERT_TRUE(de.set_strategy(Rand1{}));
    EXPECT_TRUE(de.archive().empty());
    EXPECT_EQ(de.strategy(), Strategy(Rand1{}));
}

// The open request left by `ask` is what blocks the call. `step` completes its own request, so the
// state before that `ask` would have allowed a re-evaluation.
TEST(DeRunningSettings, ReevaluateOnlyBetweenTellAndAsk) {
    De de = make(plain(5, Rand1{}, Fixed{0.5, 0.9}));
    step(de, sphere);
    de.ask();
    const Status refused = de.reevaluate();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "a re-evaluation can only start after a `tell` and before the next `ask`");
}

}  // namespace
}  // namespace quorlane::algorithm::de
