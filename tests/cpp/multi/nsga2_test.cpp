// NSGA-II's constructor (the order of its refusals, the seed), its ask and its tell:
// the failures that change nothing, and the survival of a cut front by crowding
// distance and random keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "multi/nsga2.hpp"
#include "nsga2_fixtures.hpp"

namespace quorlane::multi::nsga2_test {
namespace {

using namespace test;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Many cases carry two faults at once, and the expected message names the one that must be found
// first. Together they fix the order: population size, crossover rate, mutation rate, the count of
// initial genomes, then the genomes themselves. A new check in create has to keep its place in
// this order or these messages change.
TEST(Nsga2Create, RefusesInOrder) {
    using Settings = RealNsga2::Settings;
    using Edit = std::function<void(Settings&)>;
    struct Case {
        const char* why;
        Edit edit;
        std::string message;  // empty: accepted
    };
    // The second fault of the population size cases: it must stay unreported while the size is
    // wrong. At exactly 2^24 members it becomes the expected error, which shows that the size was
    // accepted without building a population that large.
    const auto bad_rate = [](Settings& s) { s.variation.crossover_rate = 2; };
    const std::vector<Case> cases = {
        {"no population size, whatever else is wrong", [&](Settings& s) { s.population_size.reset(); bad_rate(s); },
         "missing setting `population_size`"},
        {"0 members", [&](Settings& s) { s.population_size = 0; bad_rate(s); },
         "invalid setting `population_size`: NSGA-II needs at least 2 individuals, got 0"},
        {"1 member", [&](Settings& s) { s.population_size = 1; bad_rate(s); },
         "invalid setting `population_size`: NSGA-II needs at least 2 individuals, got 1"},
        {"2 members", [](Settings& s) { s.population_size = 2; }, ""},
        {"2^24 members pass the size check and meet the rate check",
         [&](Settings& s) { s.population_size = 16777216; bad_rate(s); },
         "invalid setting `crossover_rate`: must be between 0 and 1, got 2"},
        {"2^24 + 1 members", [&](Settings& s) { s.population_size = 16777217; bad_rate(s); },
         "invalid setting `population_size`: must be at most 16777216 (2^24), got 16777217"},
        {"a NaN crossover rate before a bad mutation rate",
         [](Settings& s) { s.variation.crossover_rate = nan; s.variation.mutation_rate = -1; },
         "invalid setting `crossover_rate`: must be between 0 and 1, got NaN"},
        {"a mutation rate above 1, before too many initial genomes",
         [](Settings& s) { s.variation.mutation_rate = 1.5; s.initial_genomes.assign(9, {}); },
         "invalid setting `mutation_rate`: must be between 0 and 1, got 1.5"},
        {"no mutation and no recombination, even with a crossover rate",
         [](Settings& s) { s.variation.crossover = op::RealCrossover(op::NoCrossover{}); s.variation.mutation_rate = 0; },
         "invalid setting `mutation_rate`: mutation_rate is 0 and the crossover doesn't recombine (NoCrossover), so "
         "every child would be a copy of a parent"},
        {"no mutation with a recombining crossover", [](Settings& s) { s.variation.mutation_rate = 0; }, ""},
        {"more initial genomes than members, none of them checked",
         [](Settings& s) { s.initial_genomes.assign(9, {}); },
         "invalid setting `initial_genomes`: at most the population size 8, got 9"},
        {"as many initial genomes as members", [](Settings& s) { s.initial_genomes.assign(8, {0.5, 0.5}); }, ""},
        {"the first bad genome is named", [](Settings& s) { s.initial_genomes = {{0.5, 0.5}, {0.5, 2.0}, {0.5}}; },
         "invalid genome: gene 1 is 2, outside 0.0..=1.0"},
    };
    for (const Case& c : cases) {
        // The base has 8 members of 2 genes, so 9 initial genomes are one too many and 8 just fit.
        // An accepted case compares equal to the empty message.
        Settings s = real_settings(8, 2, 1);
        c.edit(s);
        EXPECT_EQ(outcome(RealNsga2::create(std::move(s))), c.message) << c.why;
    }
}

// Each family's own check of an initial genome.
TEST(Nsga2Create, RefusesABadInitialGenomePerFamily) {
    // The families have different settings and algorithm types, so a case holds a closure that
    // builds, edits and creates its own and returns just the text of the outcome. One table can
    // then cover them all.
    struct Case {
        const char* why;
        std::function<std::string()> run;
        std::string message;
    };
    // The last case gives the smallest positive double as a step and is accepted: creation asks
    // for a step above 0 and finite, and doesn't apply the 1e-12 that adaptive_settings hands to
    // the mutation.
    const std::vector<Case> cases = {
        {"a permutation of the wrong length",
         [] { auto s = permutation_settings(4, 3, 1); s.initial_genomes = {{0, 1}}; return outcome(PermutationNsga2::create(std::move(s))); },
         "invalid genome: expected 3 genes, got 2"},
        {"a repeated gene",
         [] { auto s = permutation_settings(4, 3, 1); s.initial_genomes = {{0, 1, 2}, {0, 1, 1}}; return outcome(PermutationNsga2::create(std::move(s))); },
         "invalid genome: the genes are no permutation of 0 to 2"},
        {"a gene past the end",
         [] { auto s = permutation_settings(4, 3, 1); s.initial_genomes = {{0, 1, 3}}; return outcome(PermutationNsga2::create(std::move(s))); },
         "invalid genome: the genes are no permutation of 0 to 2"},
        {"a permutation",
         [] { auto s = permutation_settings(4, 3, 1); s.initial_genomes = {{2, 0, 1}}; return outcome(PermutationNsga2::create(std::move(s))); },
         ""},
        {"a real gene that is NaN",
         [] { auto s = real_settings(4, 2, 1); s.initial_genomes = {{nan, 0.0}}; return outcome(RealNsga2::create(std::move(s))); },
         "invalid genome: gene 0 is NaN, outside 0.0..=1.0"},
        {"10 bits for 12",
         [] { auto s = binary_settings(4, 12, 1); s.initial_genomes = {Binary::zeros(10)}; return outcome(BinaryNsga2::create(std::move(s))); },
         "invalid genome: expected 12 bits, got 10"},
        {"an integer gene outside its range",
         [] { auto s = integer_settings(4, 2, 1); s.initial_genomes = {{0, 6}}; return outcome(IntegerNsga2::create(std::move(s))); },
         "invalid genome: gene 1 is 6, outside -5..=5"},
        {"a step of 0",
         [] { auto s = adaptive_settings(4, 2, 1); s.initial_genomes = {{{0.0, 0.0}, 0.0}}; return outcome(AdaptiveRealNsga2::create(std::move(s))); },
         "invalid genome: the step size must be positive and finite, got 0"},
        {"an infinite step",
         [] { auto s = adaptive_settings(4, 2, 1); s.initial_genomes = {{{0.0, 0.0}, inf}}; return outcome(AdaptiveRealNsga2::create(std::move(s))); },
         "invalid genome: the step size must be positive and finite, got inf"},
        {"the smallest subnormal step",
         [] { auto s = adaptive_settings(4, 2, 1); s.initial_genomes = {{{0.0, 0.0}, std::numeric_limits<double>::denorm_min()}}; return outcome(AdaptiveRealNsga2::create(std::move(s))); },
         ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.run(), c.message) << c.why;
}

TEST(Nsga2Create, FirstPopulationAndSeed) {
    // The initial genomes open the population; the random ones are the first draws.
    auto s = real_settings(4, 2, 7);
    // One genome for 4 members leaves three to be drawn at random.
    s.initial_genomes = {{0.25, 0.75}};
    const auto a = value_or_throw(RealNsga2::create(std::move(s)));
    // A second generator with the same seed replays the construction. The three genomes must match
    // in order, and the equal end states show that the given genome cost no draw and that nothing
    // else was drawn.
    StreamRng rng = StreamRng::seed_from_u64(7);
    const Real kind = value_or_throw(Real::create(Bound{0.0, 1.0}, 2));
    ASSERT_EQ(a.population().size(), 4u);
    EXPECT_EQ(a.population()[0].genome, (std::vector<double>{0.25, 0.75}));
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(a.population()[i].genome, kind.random_genome(rng));
    EXPECT_EQ(a.rng(), rng);
    // Ranks, crowding distances and the front depend on fitness, so they stay empty until the
    // first tell.
    EXPECT_TRUE(a.ranks().empty() && a.crowding().empty() && a.offspring().empty() && a.pending().empty());
    EXPECT_TRUE(a.front().empty() && a.discarded().empty() && a.spare_genome_count() == 0);
    EXPECT_FALSE(a.started() || a.asked());
    // The samplers are built from the 0.9 and 1.0 that real_settings puts in the variation.
    EXPECT_EQ(a.breeding().crossover_sampler, op::RateSampler::create(0.9));
    EXPECT_EQ(a.breeding().mutation_sampler, op::RateSampler::create(1.0));

    // Without a seed the drawn one is kept, and building again with it repeats the state.
    auto unseeded = real_settings(6, 3, 0);
    // Clearing the seed replaces the 0 given above, which would otherwise count as a seed like any
    // other number.
    unseeded.seed.reset();
    const auto drawn = value_or_throw(RealNsga2::create(unseeded));
    auto again = unseeded;
    again.seed = drawn.seed();
    const auto rebuilt = value_or_throw(RealNsga2::create(again));
    // Equal generator states matter as well as equal genomes: later draws then agree too, so a
    // whole run can be repeated from the reported seed.
    EXPECT_EQ(rebuilt.rng(), drawn.rng());
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(rebuilt.population()[i].genome, drawn.population()[i].genome);
}

using Fit = MultiFitness;

// Feasible unless a violation above 0 is given.
Fit point(double f1, double f2, double violation = 0) { return {{f1, f2}, violation}; }

// Walks one small instance through wrong and right calls in turn; the later expectations depend on
// the state the earlier calls left.
TEST(Nsga2AskTell, RefusedTellsChangeNothing) {
    auto a = value_or_throw(RealNsga2::create(real_settings(3, 2, 5)));
    EXPECT_EQ(a.tell({}).error().kind(), Error::Kind::TellWithoutAsk);
    const auto first = a.ask();
    EXPECT_EQ(std::vector<std::uint64_t>(first.positions.begin(), first.positions.end()),
              (std::vector<std::uint64_t>{0, 1, 2}));
    const std::vector<Fit> two = {point(0, 1), point(1, 0)};
    // Two values for three listed members. The refusal must leave the ask pending and count no
    // evaluation, so that the caller can still answer it with the right number of values, as the
    // next tell does.
    const Error count = a.tell(two).error();
    EXPECT_EQ(count.kind(), Error::Kind::FitnessCount);
    EXPECT_EQ(count.expected(), 3u);
    EXPECT_EQ(count.got(), 2u);
    EXPECT_TRUE(a.asked());
    EXPECT_EQ(a.evaluations(), 0u);
    const std::vector<Fit> three = {point(0, 1), point(1, 0), point(2, 2)};
    ASSERT_TRUE(a.tell(three).has_value());
    // The first tell evaluates the initial population, which counts as generation 0.
    EXPECT_EQ(a.generation(), 0u);
    EXPECT_EQ(a.evaluations(), 3u);
    // (0, 1) and (1, 0) don't dominate each other, while (2, 2) is dominated by both, hence the
    // ranks 0, 0 and 1.
    EXPECT_EQ(std::vector<std::uint64_t>(a.ranks().begin(), a.ranks().end()), (std::vector<std::uint64_t>{0, 0, 1}));
    // Fronts of two members and of one consist of end points alone, so there is no finite distance
    // here.
    EXPECT_EQ(std::vector<double>(a.crowding().begin(), a.crowding().end()), (std::vector<double>{inf, inf, inf}));
    EXPECT_EQ(a.front().size(), 2u);
    // A second tell right after a successful one.
    const StreamRng before = a.rng();
    EXPECT_EQ(a.tell(three).error().kind(), Error::Kind::TellWithoutAsk);
    EXPECT_EQ(a.rng(), before);
    EXPECT_EQ(a.evaluations(), 3u);

    // A pending ask asked again breeds nothing and draws nothing.
    const auto bred = a.ask();
    // Taken after the first ask, because breeding itself draws random numbers.
    const StreamRng after_ask = a.rng();
    const auto repeated = a.ask();
    EXPECT_EQ(a.rng(), after_ask);
    // Comparing addresses is stricter than comparing contents: the repeated ask must hand out the
    // same storage, not an equal batch bred anew.
    EXPECT_EQ(repeated.individuals.data(), bred.individuals.data());
    EXPECT_EQ(repeated.positions.data(), bred.positions.data());
    EXPECT_EQ(a.offspring().size(), 3u);
}

// The tournament is checked against a replay of its draws, so the order and number of draws are
// part of what is fixed here. Changing them would alter the runs that a seed gives, even if the
// winners stayed right.
TEST(Nsga2AskTell, CrowdedTournament) {
    struct Case {
        const char* why;
        std::vector<std::uint64_t> ranks;
        std::vector<double> crowding;
        int winner;  // 0: the member with the lower rank or larger distance; -1: the tie bit decides
    };
    const std::vector<Case> cases = {
        {"the lower front wins whatever the distances", {1, 0}, {inf, 0.0}, 1},
        {"same front: the larger distance", {0, 0}, {0.5, 0.25}, 0},
        {"both +inf: the tie bit", {0, 0}, {inf, inf}, -1},
        {"a NaN distance: the tie bit", {2, 2}, {nan, 1.0}, -1},
    };
    for (const Case& c : cases) {
        // Several seeds vary which of the two members is drawn first, as the winner must not
        // depend on that.
        for (std::uint64_t seed = 0; seed < 16; ++seed) {
            StreamRng rng = StreamRng::seed_from_u64(seed);
            // The replay: i below 2, j below 1 moved past i, then the top bit of one word.
            StreamRng replay = rng;
            const std::uint64_t i = replay.below(2);
            // With two members below(1) can give just 0, so j is the other one: i = 0 gives 0 >= 0
            // and j = 1, i = 1 gives j = 0. The call stays because the replay must make the same
            // draws as the tournament.
            const std::uint64_t j = replay.below(1) >= i ? 1 : 0;
            // For a tie, -1 wraps to a huge index here, but the next line replaces it before use.
            std::uint64_t expected = static_cast<std::uint64_t>(c.winner);
            if (c.winner < 0) expected = (replay.next_u64() >> 63) != 0 ? j : i;
            EXPECT_EQ(RealNsga2::crowded_tournament(c.ranks, c.crowding, rng), expected) << c.why;
            EXPECT_EQ(rng, replay) << c.why << ": the tie bit is drawn only for a tie";
        }
    }
}

// Two one-bit members and a crossover that trades every bit, without mutation or
// duplicate elimination: every child equals a parent and takes over its evaluation,
// so the ask lists nothing and the tell takes no values.
TEST(Nsga2AskTell, ChildrenThatAllInheritAreToldWithNothing) {
    auto s = binary_settings(2, 1, 4);
    s.initial_genomes = {BinaryGenome{{0}, 1}, BinaryGenome{{1}, 1}};
    // By position: the crossover, the mutation, the crossover rate 1.0, the mutation rate 0.0 and
    // no duplicate elimination. BitFlip would flip the bit but is never applied at rate 0. The
    // settings still pass, since this crossover recombines; with NoCrossover a mutation rate of 0
    // is refused.
    s.variation = {op::ListCrossover(op::UniformCrossover{1.0}), op::BitFlip(rate(1.0)), 1.0, 0.0, false};
    auto a = value_or_throw(BinaryNsga2::create(std::move(s)));
    a.ask();
    const std::vector<Fit> first = {point(0, 1), point(1, 0)};
    ASSERT_TRUE(a.tell(first).has_value());
    for (int g = 1; g <= 3; ++g) {
        const auto asked = a.ask();
        EXPECT_EQ(asked.size(), 0u);
        ASSERT_EQ(a.offspring().size(), 2u);
        // An inherited evaluation is already present before the tell, which is why the ask above
        // has nothing to list.
        for (const auto& child : a.offspring()) EXPECT_TRUE(child.fitness.has_value());
        ASSERT_TRUE(a.tell({}).has_value());
        // The generation advances even though no value was told, while the evaluations stay at the
        // 2 of the first tell.
        EXPECT_EQ(a.generation(), static_cast<std::uint64_t>(g));
        EXPECT_EQ(a.evaluations(), 2u);
        // Copies of one genome may both survive; the front keeps one member per genome.
        const bool two_genomes = a.population()[0].genome != a.population()[1].genome;
        // The points (0, 1) and (1, 0) don't dominate each other, nor do equal copies, so both
        // survivors have rank 0. The front is therefore smaller than the population only when the
        // two survivors share a genome.
        EXPECT_EQ(a.front().size(), two_genomes ? 2u : 1u);
        EXPECT_EQ(a.last_improvement(), 0u) << "the same points are no improvement";
    }
}

// Merged indices run over the 4 parents as 0 to 3 and then the 4 children as 4 to 7, and 4 of the
// 8 survive. Each case names the survivors up to ties, and the test settles the ties by replaying
// the random keys.
TEST(Nsga2Survival, CutFronts) {
    struct Case {
        const char* why;
        std::vector<Fit> parents, children;
        std::vector<std::size_t> sure;  // merged indices taken whole before the cut, in order
        // The cut front's members in tiers of equal crowding distance, largest first;
        // within a tier the random keys decide. Empty: no front is cut.
        std::vector<std::vector<std::size_t>> tiers;
    };
    const Fit bad = Fit::invalid(2);
    // In the first case indices 0, 7 and 5 take three places, and the lowest key among 1, 2 and 4
    // gets the last. In the invalid case index 0 is sure and the three lowest keys of 1 to 7
    // follow. In the last case the points 0, 1, 4 and 5 don't dominate one another and fill all 4
    // places, so nothing is cut.
    const std::vector<Case> cases = {
        // One front of 8 on the line f1 + f2 = 14 (merged x: 0 1 5 6 | 7 11 13 14): both
        // ends +inf, then 2 (x_next - x_prev) / 14: 6 at x = 11, 5 at x = 1, 5, 7, ...
        {"uneven gaps: the +inf ends, the largest distance, then a tie by key",
         {point(0, 14), point(1, 13), point(5, 9), point(6, 8)}, {point(7, 7), point(11, 3), point(13, 1), point(14, 0)},
         {}, {{0, 7}, {5}, {1, 2, 4}, {6}, {3}}},
        {"even gaps: the +inf ends, then the keys alone",
         {point(0, 7), point(2, 5), point(4, 3), point(6, 1)}, {point(1, 6), point(3, 4), point(5, 2), point(7, 0)},
         {}, {{0, 7}, {1, 2, 3, 4, 5, 6}}},
        {"a front of invalid members is cut by keys", {point(0, 0), bad, bad, bad}, {bad, bad, bad, bad}, {0},
         {{1, 2, 3, 4, 5, 6, 7}}},
        {"infeasible members sharing their values are cut by keys",
         {point(0, 0), point(1, 1, 0.5), point(1, 1, 0.5), point(1, 1, 0.5)},
         {point(1, 1, 0.5), point(1, 1, 0.5), point(1, 1, 0.5), point(1, 1, 0.5)}, {0}, {{1, 2, 3, 4, 5, 6, 7}}},
        {"fronts that fill the places exactly draw no key", {point(0, 1), point(1, 0), point(5, 5), point(6, 6)},
         {point(0.5, 0.5), point(0.2, 0.9), point(7, 7), point(8, 8)}, {0, 1, 4, 5}, {}},
    };
    for (const Case& c : cases) {
        auto a = value_or_throw(RealNsga2::create(real_settings(4, 3, 11)));
        a.ask();
        // Gives the initial population the parents' values by position; the next ask then breeds
        // the children that receive the second batch.
        ASSERT_TRUE(a.tell(c.parents).has_value()) << c.why;
        a.ask();
        // A child equal to a parent could inherit its evaluation and drop out of the ask, and the
        // 4 child values would then no longer match in number.
        ASSERT_EQ(a.pending().size(), 4u) << c.why;
        // The genomes are copied before the tell because survival rearranges the population;
        // afterwards they identify which merged member landed where.
        std::vector<std::vector<double>> merged;
        for (const auto& m : a.population()) merged.push_back(m.genome);
        for (const auto& m : a.offspring()) merged.push_back(m.genome);
        // Taken after breeding, so that the difference from the state after the tell is due to
        // survival alone.
        const StreamRng before = a.rng();
        ASSERT_TRUE(a.tell(c.children).has_value()) << c.why;

        // The keys are the tell's only draws: one word per cut member, in merged order.
        std::vector<std::size_t> cut;
        for (const auto& tier : c.tiers) cut.insert(cut.end(), tier.begin(), tier.end());
        // The tiers list indices by distance, but the keys are drawn by ascending merged index, so
        // the replay must sort first. Members with an infinite distance get a key too, even where
        // their place is certain: the first case draws 8 keys, the invalid one 7.
        std::sort(cut.begin(), cut.end());
        StreamRng keys = before;
        std::vector<std::uint64_t> key(8, 0);
        for (std::size_t i : cut) key[i] = keys.next_u64();
        // Without a cut front the loop above draws nothing, and this demands an untouched
        // generator.
        EXPECT_EQ(a.rng(), keys) << c.why;

        std::vector<std::size_t> expected = c.sure;
        // Iterates by value since the tier is sorted in place and the cases are const.
        for (auto tier : c.tiers) {
            // A lower key goes first within a tier. This decides both who survives and the order
            // in which survivors are stored.
            std::sort(tier.begin(), tier.end(), [&](std::size_t x, std::size_t y) { return key[x] < key[y]; });
            for (std::size_t i : tier)
                if (expected.size() < 4) expected.push_back(i);
        }
        ASSERT_EQ(a.population().size(), 4u) << c.why;
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(a.population()[k].genome, merged[expected[k]]) << c.why << ", survivor " << k;
            // A parent that survives has lived through one more tell and is 1, whereas a child
            // enters with 0.
            EXPECT_EQ(a.population()[k].age, expected[k] < 4 ? 1u : 0u) << c.why << ": surviving parents age";
        }
        // With p parents kept, 4 - p children survive and p children lose. If the first case keeps
        // 0, 7, 5 and 4, one parent stays and one child, index 6, is discarded; if it keeps 1
        // instead of 4, both counts are 2.
        const auto parents_kept = std::count_if(expected.begin(), expected.end(), [](std::size_t i) { return i < 4; });
        EXPECT_EQ(a.discarded().size(), static_cast<std::size_t>(parents_kept)) << c.why << ": the losing children";
        EXPECT_EQ(a.ranks().size(), 4u);
        EXPECT_EQ(a.generation(), 1u);
        // 4 parents in the first tell and 4 children in the second.
        EXPECT_EQ(a.evaluations(), 8u);
    }
}

}  // namespace
}  // namespace quorlane::multi
