/*
 * Tests how a population is cut to its best members, how a best-so-far individual is kept, and how
 * one fitness replaces another when either may be absent, NaN or infeasible. Most tests give each
 * member its starting position as genome, let `keep_best` rearrange the list in place and hand
 * back the removed, then read both lists as positions. Small cases are worked by hand, and a
 * randomised test derives the same results from a stable sort over `compare`. The pairwise rules
 * are pinned as tables first, then through `offer_best` and `track_best`, which apply them to a
 * stored best. Because these calls change their arguments, each trial starts from a fresh copy.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>

#include "internal_failure.hpp"
#include "population.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::population_test {
namespace {

// Genomes are the individuals' original positions, so arrangements can be read off.
using Member = Individual<int>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Numbers the members from 0 in list order and gives them violation 0, so all count as feasible.
// Tests that need an infeasible member overwrite its fitness afterwards.
std::vector<Member> with_values(std::initializer_list<double> values) {
    std::vector<Member> out;
    int i = 0;
    for (double v : values) out.emplace_back(i++, Fitness{v, 0});
    return out;
}

// Reads the current order of a list as starting positions: {1, 3} means that the member first at
// position 1 now leads.
std::vector<int> genomes(const std::vector<Member>& members) {
    std::vector<int> out;
    for (const auto& m : members) out.push_back(m.genome);
    return out;
}

TEST(Population, KeepBestWorkedCases) {
    struct Case {
        std::size_t n;
        bool minimize;
        // Order matters in both lists. Survivors come best first, while the order of the removed
        // depends on how many survive.
        std::vector<int> survivors, removed;
    };
    // Values 5, 1, 4, 2, 3 at positions 0 to 4.
    const Case cases[] = {
        {0, true, {}, {0, 1, 2, 3, 4}},           // every individual, in its current order
        {1, true, {1}, {0, 2, 3, 4}},             // the swap of positions 0 and 1
        {2, true, {1, 3}, {2, 0, 4}},             // values 4, 5, 3: the order the swaps leave
        {3, true, {1, 3, 4}, {2, 0}},             // more than half: sorted, removed in sorted order
        {4, true, {1, 3, 4, 2}, {0}},
        {5, true, {1, 3, 4, 2, 0}, {}},           // sorts, removes nothing
        {9, false, {0, 2, 4, 3, 1}, {}},
        {2, false, {0, 2}, {1, 3, 4}},
    };
    for (const Case& c : cases) {
        // Built anew for each case, since `keep_best` reorders the list and shortens it to the
        // survivors.
        auto population = with_values({5, 1, 4, 2, 3});
        auto removed = population::keep_best(population, c.n, c.minimize);
        EXPECT_EQ(genomes(population), c.survivors) << "n = " << c.n;
        EXPECT_EQ(genomes(removed), c.removed) << "n = " << c.n;
    }
    // With a single member, keeping one removes nothing and leaves it in place.
    auto single = with_values({7});
    EXPECT_TRUE(population::keep_best(single, 1, true).empty());
    EXPECT_EQ(genomes(single), std::vector<int>{0});
}

// From best to worst the six members rank 4, 5, 3, 2, 1, 0: feasible ones, then violation 2, then
// violation 1e300, then NaN, and the unevaluated one last. Even a huge violation ranks ahead of a
// NaN value.
TEST(Population, UnevaluatedAndNanGoFirst) {
    std::vector<Member> population;
    population.emplace_back(0);                  // unevaluated
    population.emplace_back(1, Fitness{nan, 0});  // invalid
    population.emplace_back(2, Fitness{1e300, 1e300});
    population.emplace_back(3, Fitness{-5, 2});
    population.emplace_back(4, Fitness{9, 0});
    population.emplace_back(5, Fitness{9, 0});    // equal to 4: the lower position wins
    // Both senses must give the same result: the two feasible members tie at 9, and the others are
    // ordered by violation or by lacking a number, which the sense does not affect.
    for (bool minimize : {true, false}) {
        auto members = population;
        auto removed = population::keep_best(members, 2, minimize);
        // Feasible numbers first whatever the sense, then smaller violations.
        EXPECT_EQ(genomes(members), (std::vector<int>{4, 5}));
        auto one = population;
        population::keep_best(one, 1, minimize);
        EXPECT_EQ(genomes(one), std::vector<int>{4});
        auto four = population;
        // Four of six is more than half, so the removed come out sorted, with the NaN member
        // before the unevaluated one.
        auto dropped = population::keep_best(four, 4, minimize);
        EXPECT_EQ(genomes(four), (std::vector<int>{4, 5, 3, 2}));
        EXPECT_EQ(genomes(dropped), (std::vector<int>{1, 0}));
    }
    // Maximising, a feasible individual beats an infeasible one with a better value.
    auto sense = with_values({1, 100});
    sense[1].fitness->violation = 0.5;
    population::keep_best(sense, 1, false);
    EXPECT_EQ(genomes(sense), std::vector<int>{0});
}

// The survivors are the first n of a plain stable sort; the removed come out sorted
// when more than half survive, otherwise as the swaps of the chosen positions to the
// front leave them.
TEST(Population, KeepBestAgreesWithAPlainSortInEveryRegime) {
    // A fixed seed, so a failing population comes back on the next run.
    StreamRng rng = StreamRng::seed_from_u64(2024);
    for (std::size_t count : {1u, 2u, 3u, 7u, 20u, 33u, 64u, 150u}) {
        for (int trial = 0; trial < 6; ++trial) {
            std::vector<Member> population;
            for (std::size_t i = 0; i < count; ++i) {
                Member m(static_cast<int>(i));
                // Out of ten kinds, 0 leaves the member unevaluated, 1 makes it NaN, 2 and 3 may
                // give it a violation of 1 or 2, and the rest are feasible.
                const std::uint64_t kind = rng.below(10);
                // Few distinct values so that ties are common.
                if (kind == 0) {
                } else if (kind == 1) {
                    m.fitness = Fitness{nan, 0};
                } else {
                    // Braces evaluate their elements from left to right, so the value is drawn
                    // before the violation and the random sequence is the same on every compiler.
                    m.fitness = Fitness{static_cast<double>(rng.below(6)), kind < 4 ? double(rng.below(3)) : 0.0};
                }
                population.push_back(m);
            }
            const bool minimize = rng.below(2) == 0;
            // Holds positions, not members, so the reference ranking leaves `population` as it was
            // for the trials below.
            std::vector<int> sorted(count);
            std::iota(sorted.begin(), sorted.end(), 0);
            // Stability settles ties: of two equal members the one at the lower position comes
            // first, which is what `keep_best` has to reproduce.
            std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
                return population::compare(population[a], population[b], minimize) < 0;
            });
            // Covers nothing kept, both sides of the half-way point, one less than all, all, and
            // more than there are. `count` is at least 1, so `count - 1` cannot wrap.
            for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{16},
                                  std::size_t{17}, std::size_t{40}, count / 2, count / 2 + 1, count - 1, count,
                                  count + 3}) {
                auto members = population;
                auto removed = population::keep_best(members, n, minimize);
                // Asking for more than there are keeps everyone: 40 out of 7 keeps 7.
                const std::size_t keep = std::min(n, count);
                EXPECT_EQ(genomes(members), std::vector<int>(sorted.begin(), sorted.begin() + keep))
                    << count << " keep " << n;
                std::vector<int> expected_removed;
                if (n == 0) {
                    expected_removed = genomes(population);
                } else if (n > count / 2) {
                    // The half is an integer division: with 7 members, keeping 4 takes this branch
                    // and keeping 3 the next one. When all survive, the range is empty.
                    expected_removed.assign(sorted.begin() + keep, sorted.end());
                } else {
                    std::vector<int> chosen(sorted.begin(), sorted.begin() + n), arrangement(count);
                    // Ascending order guarantees `chosen[k] >= k`, so no swap takes a chosen
                    // member out of the front again, and each one is still at its own position
                    // when its turn comes.
                    std::sort(chosen.begin(), chosen.end());
                    std::iota(arrangement.begin(), arrangement.end(), 0);
                    // With five members and positions 1 and 3 chosen, 0 1 2 3 4 becomes 1 0 2 3 4
                    // and then 1 3 2 0 4, which leaves 2 0 4 as the removed.
                    for (std::size_t k = 0; k < n; ++k) std::swap(arrangement[k], arrangement[chosen[k]]);
                    expected_removed.assign(arrangement.begin() + n, arrangement.end());
                }
                EXPECT_EQ(genomes(removed), expected_removed) << count << " keep " << n;
            }
        }
    }
}

TEST(Population, GenomesClonesAndAge) {
    std::vector<Individual<std::vector<double>>> members;
    members.emplace_back(std::vector<double>{1, 2}, Fitness{3, 0});
    members.emplace_back(std::vector<double>{4});
    members.emplace_back(std::vector<double>{5, 6, 7});
    const std::size_t indices[] = {2, 0, 2};
    // The result points at the members' own genomes in the order of the indices, and an index may
    // repeat. The pointers hold only while `members` is not reallocated.
    auto picked = individual_genomes<std::vector<double>, Fitness>(members, indices);
    ASSERT_EQ(picked.size(), 3u);
    EXPECT_EQ(picked[0], &members[2].genome);
    EXPECT_EQ(picked[1], &members[0].genome);
    EXPECT_EQ(picked[2], &members[2].genome);
    // One past the last of three members, the smallest index that must be refused.
    const std::size_t past[] = {3};
    EXPECT_THROW((individual_genomes<std::vector<double>, Fitness>(members, past)), InternalFailure);

    members[1].age = 7;
    auto copies = individuals_clone<std::vector<double>, Fitness>(members);
    // Changed after the cloning: the copy still reads 1 below, so it owns its genome and shares
    // nothing with the source.
    members[0].genome[0] = 99;
    EXPECT_EQ(copies[0].genome[0], 1);
    EXPECT_EQ(copies[0].fitness->value, 3);
    EXPECT_FALSE(copies[1].fitness);
    EXPECT_EQ(copies[1].age, 7u);

    Individual<int> old(0);
    EXPECT_EQ(old.age, 0u);
    // One step below the maximum. The first call reaches it, and the second must stay there
    // instead of wrapping to 0, which would make the oldest individual look new.
    old.age = UINT32_MAX - 1;
    old.grow_older();
    old.grow_older();
    EXPECT_EQ(old.age, UINT32_MAX);
}

// The best-so-far rule every single-objective algorithm keeps its best by.
TEST(Population, DisplacesBestCases) {
    using F = std::optional<Fitness>;
    // An empty optional means no fitness at all, a different state from `Fitness::invalid()`,
    // which is present but NaN.
    const F none;
    struct Case {
        F candidate, incumbent;
        bool minimize, displaces;
        const char* why;
    };
    // The candidate must bring a number and be strictly better. Violation is compared first and
    // value second, so 9 with no violation beats 1 with violation 0.5 even when minimising.
    const Case cases[] = {
        {Fitness{1, 0}, Fitness{2, 0}, true, true, "lower value when minimising"},
        {Fitness{2, 0}, Fitness{1, 0}, true, false, "higher value when minimising"},
        {Fitness{2, 0}, Fitness{1, 0}, false, true, "higher value when maximising"},
        {Fitness{1, 0}, Fitness{1, 0}, true, false, "a tie keeps the incumbent"},
        {Fitness{-0.0, 0}, Fitness{0.0, 0}, true, true, "-0 before +0 in the total order"},
        {Fitness{0.0, 0}, Fitness{-0.0, 0}, false, true, "+0 after -0, so better when maximising"},
        {Fitness{9, 0}, Fitness{1, 0.5}, true, true, "a feasible worse value beats an infeasible best"},
        {Fitness{1, 0.5}, Fitness{9, 0}, true, false, "a lower value with a higher violation does not"},
        {Fitness{5, 0.25}, Fitness{1, 0.5}, true, true, "the lower violation first"},
        {Fitness{1, 0}, Fitness::invalid(), true, true, "a number over a NaN best"},
        {Fitness{1, 0.5}, Fitness::invalid(), false, true, "an infeasible number over a NaN best"},
        {Fitness{1, 0}, none, true, true, "a number over a best without fitness"},
        {Fitness::invalid(), Fitness{1, 0}, true, false, "NaN never displaces"},
        {Fitness::invalid(), Fitness::invalid(), true, false, "NaN never displaces NaN"},
        {Fitness::invalid(), none, true, false, "NaN never displaces even an unevaluated best"},
        {none, none, true, false, "no fitness never displaces"},
        {none, Fitness::invalid(), true, false, "no fitness never displaces a NaN best"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(population::displaces_best(c.candidate, c.incumbent, c.minimize), c.displaces) << c.why;
}

// The rule where a tie goes to the newcomer.
TEST(Population, EqualOrBetterReplacesCases) {
    using F = std::optional<Fitness>;
    const F none;
    struct Case {
        F candidate, incumbent;
        bool minimize, replaces;
        const char* why;
    };
    // Differs from the table above in two ways: a tie replaces, and an incumbent without a number
    // gives way to any candidate, even one without fitness.
    const Case cases[] = {
        {Fitness{1, 0}, Fitness{1, 0}, true, true, "a tie goes to the candidate"},
        {Fitness{1, 0}, Fitness{2, 0}, true, true, "better"},
        {Fitness{2, 0}, Fitness{1, 0}, true, false, "worse"},
        {Fitness{2, 0}, Fitness{1, 0}, false, true, "better when maximising"},
        {Fitness{0.0, 0}, Fitness{-0.0, 0}, true, false, "+0 comes after -0"},
        {Fitness{9, 0}, Fitness{1, 0.5}, true, true, "lower violation"},
        {Fitness{1, 0.5}, Fitness{9, 0}, true, false, "higher violation"},
        {Fitness::invalid(), Fitness::invalid(), true, true, "anything replaces a NaN incumbent"},
        {none, Fitness::invalid(), true, true, "even no fitness"},
        {Fitness::invalid(), none, true, true, "anything replaces an incumbent without fitness"},
        {Fitness::invalid(), Fitness{1, 0}, true, false, "NaN never replaces a number"},
        {none, Fitness{1, 0}, true, false, "no fitness never replaces a number"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(population::equal_or_better_replaces(c.candidate, c.incumbent, c.minimize), c.replaces) << c.why;
}

TEST(Population, OfferBestKeepsTheFirstOfEquals) {
    std::optional<Member> best;
    Member unevaluated(7);
    EXPECT_TRUE(population::offer_best(best, unevaluated, true));  // an absent best takes anything
    EXPECT_EQ(best->genome, 7);

    auto members = with_values({nan, 3, 2, 2, nan, 5});
    // The lowest value of all, but infeasible, so it must lose to the feasible 2 although the test
    // minimises.
    members[5].fitness = Fitness{-1, 0.5};
    // Tells the second 2 apart by age as well; the kept best must still have age 0.
    members[3].age = 4;
    // `best` holds the unevaluated member 7. The NaN at position 0 does not displace it, the 3
    // does, and then the first 2 does. The result tells whether the best changed.
    EXPECT_TRUE(population::track_best<int>(members, best, true));
    EXPECT_EQ(best->genome, 2);  // the first of the two 2s
    EXPECT_EQ(best->age, 0u);
    EXPECT_FALSE(population::track_best<int>(members, best, true));  // nothing is strictly better

    std::optional<Member> from_nan;
    const auto all_nan = with_values({nan, nan});
    // The empty best takes the first NaN member, and the second cannot displace it.
    EXPECT_TRUE(population::track_best<int>(all_nan, from_nan, false));
    EXPECT_EQ(from_nan->genome, 0);  // NaN only: the first member stays

    // The kept best is a copy that reuses its own genome storage.
    using Listed = Individual<std::vector<double>>;
    // Three numbers of storage against two in the better genome, so the copy fits. A longer genome
    // could not be held without a new allocation.
    std::optional<Listed> kept = Listed({1.0, 2.0, 3.0}, Fitness{5, 0});
    const double* storage = kept->genome.data();
    const Listed better({4.0, 5.0}, Fitness{1, 0});
    EXPECT_TRUE(population::offer_best(kept, better, true));
    EXPECT_EQ(kept->genome, better.genome);
    EXPECT_EQ(kept->genome.data(), storage);
}

}  // namespace
}  // namespace quorlane
