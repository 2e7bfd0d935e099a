// SPEA2: the order of its refusals, the fitness assignment's worked values, the
// environmental selection, the archive truncation, the tournament and the ask/tell
// life cycle.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include "config/enums.hpp"
#include "multi/spea2/selection.hpp"
#include "multi/spea2/spea2.hpp"
#include "nsga2_fixtures.hpp"

namespace quorlane::multi::spea2_test {
namespace {

using namespace test;
using config::Objective;

// Pins SPEA2 down with small hand-worked inputs, from refused settings to two full generations.
// The selection tests follow the order in which the algorithm works: assign_fitness fills a
// Spea2Workspace with strengths, raw fitness, distances and the final fitness, and
// environmental_selection then reads that workspace to choose the archive, truncating it when too
// many members are non-dominated. Random steps are checked by replaying the same draws on a copy
// of the generator, so both the result and the number of draws must match. The last test drives
// the public ask/tell cycle, where each tell needs a pending ask.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Rebuilds an NSGA-II fixture as Spea2Settings. The operator types are deduced from the fixture's
// own members with references stripped, so the settings own their values. The initialiser is
// positional and must keep the field order of Spea2Settings; there is no offspring field, unlike
// in SMS-EMOA.
template <std::size_t K, class N>
auto spea2_settings(N n) {
    using G = std::remove_cvref_t<decltype(n.genome)>;
    using C = std::remove_cvref_t<decltype(n.variation.crossover)>;
    using M = std::remove_cvref_t<decltype(n.variation.mutate)>;
    return spea2::Spea2Settings<G, C, M>{std::move(n.genome), n.objectives,           n.population_size,
                                            n.seed,              std::move(n.variation), std::move(n.initial_genomes)};
}

// Most edits break two settings at once, and the expected message names the one that must be
// checked first. The order is population size, distance matrix, rates, number of initial genomes,
// then the genomes themselves.
TEST(Spea2Create, RefusesInOrder) {
    using Settings = RealSpea2::Settings;
    struct Case {
        const char* why;
        std::function<void(Settings&)> edit;
        std::string message;  // empty: accepted
    };
    // Planted as the later mistake: a message about the population size proves that the size is
    // refused before the rates are looked at.
    const auto bad_rate = [](Settings& s) { s.variation.crossover_rate = 1.5; };
    // The matrix limit applies to the square of archive plus children, that is (2P)^2. With P =
    // 5792 this is 11584^2 = 134189056, which fits under 134217728, so the bad rate is what gets
    // reported; P = 5793 gives 11586^2 = 134235396 and is refused.
    const std::vector<Case> cases = {
        {"no population size", [&](Settings& s) { s.population_size.reset(); bad_rate(s); },
         "missing setting `population_size`"},
        {"0 members", [&](Settings& s) { s.population_size = 0; bad_rate(s); },
         "invalid setting `population_size`: SPEA2 needs at least 2 individuals, got 0"},
        {"1 member before a bad rate", [&](Settings& s) { s.population_size = 1; bad_rate(s); },
         "invalid setting `population_size`: SPEA2 needs at least 2 individuals, got 1"},
        {"2 members", [](Settings& s) { s.population_size = 2; }, ""},
        {"2^24 + 1 members", [&](Settings& s) { s.population_size = 16777217; bad_rate(s); },
         "invalid setting `population_size`: must be at most 16777216 (2^24), got 16777217"},
        {"2^24 members: their distance matrix", [&](Settings& s) { s.population_size = 16777216; bad_rate(s); },
         "invalid setting `population_size`: the archive and its children, 33554432 members, need a distance matrix "
         "of 1125899906842624 values, above the limit of 134217728"},
        {"5793 members: one row too many", [&](Settings& s) { s.population_size = 5793; bad_rate(s); },
         "invalid setting `population_size`: the archive and its children, 11586 members, need a distance matrix of "
         "134235396 values, above the limit of 134217728"},
        {"5792 members reach the rates", [&](Settings& s) { s.population_size = 5792; bad_rate(s); },
         "invalid setting `crossover_rate`: must be between 0 and 1, got 1.5"},
        {"a bad rate before too many initial genomes", [&](Settings& s) { bad_rate(s); s.initial_genomes.assign(9, {}); },
         "invalid setting `crossover_rate`: must be between 0 and 1, got 1.5"},
        {"no mutation with a recombining crossover", [](Settings& s) { s.variation.mutation_rate = 0; }, ""},
        {"too many initial genomes before a bad one", [](Settings& s) { s.initial_genomes.assign(9, {2.0}); },
         "invalid setting `initial_genomes`: at most the population size 8, got 9"},
        {"the first bad genome is named", [](Settings& s) { s.initial_genomes = {{0.5, 0.5}, {0.5, 2.0}, {0.5}}; },
         "invalid genome: gene 1 is 2, outside 0.0..=1.0"},
    };
    // Each case edits a fresh valid configuration of 8 members, so no edit leaks into the next
    // case.
    for (const Case& c : cases) {
        Settings s = spea2_settings<2>(real_settings(8, 2, 1));
        c.edit(s);
        EXPECT_EQ(outcome(RealSpea2::create(std::move(s))), c.message) << c.why;
    }
    auto p = spea2_settings<2>(permutation_settings(4, 3, 1));
    // Gene 3 lies outside 0 to 2 for three genes, so this is refused although no gene repeats.
    p.initial_genomes = {{0, 2, 3}};
    EXPECT_EQ(outcome(PermutationSpea2::create(std::move(p))),
              "invalid genome: the genes are no permutation of 0 to 2");
}

using Fit = MultiFitness;
// A violation of 0 means feasible; a positive one makes the point infeasible whatever its
// objectives are.
Fit point(double f1, double f2, double violation = 0) { return {{f1, f2}, violation}; }
const std::array<Objective, 2> minimise2 = {Objective::Minimize, Objective::Minimize};

// Strength counts the members that one dominates, raw fitness sums the strengths of one's
// dominators, and the fitness adds the density 1 / (2 + distance to the k-th neighbour). In the
// chain the strengths are 2, 1, 0, so the raw values are 0, 2 and 2 + 1 = 3. Both spans are 2, so
// adjacent points lie sqrt(0.25 + 0.25) = sqrt(0.5) apart, and that is each member's nearest
// distance.
TEST(Spea2Fitness, WorkedValues) {
    const double root_half = std::sqrt(0.5);
    struct Case {
        const char* why;
        std::vector<Fit> points;
        std::array<Objective, 2> senses;
        std::vector<std::uint64_t> strength, raw;
        // Left empty where only strength and raw fitness are worked out; the comparison loop then
        // has nothing to check.
        std::vector<double> fitness;
    };
    const std::vector<Case> cases = {
        {"two incomparable points", {point(0, 1), point(1, 0)}, minimise2, {0, 0}, {0, 0},
         {1 / (2 + std::sqrt(2.0)), 1 / (2 + std::sqrt(2.0))}},
        {"a chain", {point(0, 0), point(1, 1), point(2, 2)}, minimise2, {2, 1, 0}, {0, 2, 3},
         {1 / (2 + root_half), 2 + 1 / (2 + root_half), 3 + 1 / (2 + root_half)}},
        {"the chain with the first objective maximised", {point(0, 0), point(1, 1), point(2, 2)},
         {Objective::Maximize, Objective::Minimize}, {0, 0, 0}, {0, 0, 0},
         {1 / (2 + root_half), 1 / (2 + root_half), 1 / (2 + root_half)}},
        {"violations", {point(1, 1, 0.5), point(0, 0, 0.5), point(5, 5, 0.2), point(3, 3)}, minimise2, {0, 0, 2, 3},
         {5, 5, 3, 0}, {}},
        {"one valid among invalid ones", {Fit::invalid(2), point(1, 1), Fit::invalid(2)}, minimise2, {0, 2, 0},
         {2, 0, 2}, {2, 0, 2}},
        {"every member invalid", {Fit::invalid(2), Fit::invalid(2), Fit::invalid(2)}, minimise2, {0, 0, 0}, {0, 0, 0},
         {0, 0, 0}},
        {"twins at distance 0", {point(1, 1), point(1, 1)}, minimise2, {0, 0}, {0, 0}, {0.5, 0.5}},
        {"one member", {point(1, 1)}, minimise2, {0}, {0}, {0}},
    };
    for (const Case& c : cases) {
        spea2::Spea2Workspace w;
        spea2::assign_fitness<2>(c.points, c.senses, w);
        EXPECT_EQ(w.strength, c.strength) << c.why;
        EXPECT_EQ(w.raw_fitness, c.raw) << c.why;
        // Must stop the test on a mismatch, because the loop below indexes member_fitness.
        ASSERT_EQ(w.member_fitness.size(), c.points.size()) << c.why;
        for (std::size_t i = 0; i < c.fitness.size(); ++i)
            EXPECT_NEAR(w.member_fitness[i], c.fitness[i], 1e-15) << c.why << ", member " << i;
        EXPECT_EQ(w.distances.size(), c.points.size() * c.points.size());
        // The infinite diagonal keeps a member from being its own nearest neighbour. It is also
        // why a lone member gets density 0 and fitness 0.
        for (std::size_t i = 0; i < c.points.size(); ++i) EXPECT_EQ(w.distances[i * c.points.size() + i], inf);
    }
    EXPECT_NEAR(1 / (2 + std::sqrt(2.0)), 0.29289, 5e-6);
    EXPECT_NEAR(1 / (2 + root_half), 0.36940, 5e-6);

    // An empty list must leave every buffer empty, with no neighbour looked up.
    spea2::Spea2Workspace empty;
    spea2::assign_fitness<2>(std::vector<Fit>{}, minimise2, empty);
    EXPECT_TRUE(empty.strength.empty() && empty.raw_fitness.empty() && empty.member_fitness.empty() &&
                empty.distances.empty() && empty.dominations.empty());
}

// Distances are Euclidean over objectives divided by their span. Points 0 and 1 differ by 4 / 4 =
// 1 in the first objective and by 0 in the second, which gives exactly 1.
TEST(Spea2Fitness, Distances) {
    // Spans over the valid finite values: 4 and 1 (an objective with one value); an
    // infinite value differs from everything but its own kind.
    const std::vector<Fit> points = {point(0, 7), point(4, 7), point(inf, 7), point(inf, 7), Fit::invalid(2)};
    spea2::Spea2Workspace w;
    spea2::assign_fitness<2>(points, minimise2, w);
    const auto d = [&](std::size_t a, std::size_t b) { return w.distances[a * 5 + b]; };
    EXPECT_EQ(d(0, 1), 1.0);
    EXPECT_EQ(d(1, 0), 1.0);
    EXPECT_EQ(d(0, 2), inf);
    EXPECT_EQ(d(2, 3), 0.0);
    // An invalid member is infinitely far from everyone, including the other members that have
    // values and, through the diagonal, itself.
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(d(i, 4), inf);
    // Senses change dominance only.
    spea2::Spea2Workspace max;
    const std::array<Objective, 2> maximise2 = {Objective::Maximize, Objective::Maximize};
    spea2::assign_fitness<2>(points, maximise2, max);
    EXPECT_EQ(max.distances, w.distances);
}

// k is the square root of the member count rounded down, but at least 1: 200 gives 14 (14.14) and
// 0 still gives 1. The last entry, 11584, is the merged list of the largest population that the
// settings accept, 2 * 5792.
TEST(Spea2Fitness, DensityNeighbour) {
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> cases = {{0, 1}, {1, 1},  {2, 1},    {3, 1},
                                                                         {4, 2}, {8, 2}, {9, 3},    {100, 10},
                                                                         {200, 14}, {11584, 107}};
    for (const auto& [n, k] : cases) EXPECT_EQ(spea2::density_k(n), k) << n;
}

// A fitness below 1 marks a non-dominated member. Those come first in index order, and free places
// are filled by the lowest remaining fitness: 0.3 and 0.2 take two places, then 1.25 at index 2
// beats 1.4.
TEST(Spea2Selection, FillsAndTruncates) {
    struct Case {
        const char* why;
        std::vector<double> fitness;
        std::uint64_t target;
        std::vector<std::uint64_t> selection;
    };
    const std::vector<Case> cases = {
        {"one place to the best dominated", {0.3, 1.4, 1.25, 0.2, 1.4, 2.5}, 3, {0, 3, 2}},
        {"equal fitness: the old member first", {0.3, 1.4, 2.0, 0.2, 1.4, 2.5}, 3, {0, 3, 1}},
        {"exactly enough", {0.3, 1.4, 0.9, 0.2, 1.4, 2.5}, 3, {0, 2, 3}},
    };
    for (const Case& c : cases) {
        spea2::Spea2Workspace w;
        w.member_fitness = c.fitness;
        // No case here has more non-dominated members than places, so the distances don't decide
        // anything.
        w.distances.assign(c.fitness.size() * c.fitness.size(), inf);
        EXPECT_EQ(spea2::environmental_selection(w, c.fitness.size(), c.target), c.selection) << c.why;
    }
    // The boundary value 1.0 counts as dominated. That split is exact: a non-dominated member has
    // at most the density 0.5, while a dominated one has a raw fitness of at least 1. NaN fails
    // both comparisons and lands in neither list.
    EXPECT_EQ(spea2::nondominated_indices(std::vector<double>{0.5, 1.0, nan, 0.99}, 0, 4),
              (std::vector<std::uint64_t>{0, 3}));
    EXPECT_EQ(spea2::dominated_indices(std::vector<double>{0.5, 1.0, nan, 0.99}, 1, 4),
              (std::vector<std::uint64_t>{1}));
}

// Each round removes the member whose sorted distance list is lexicographically smallest, using
// only the members still present. Once b is gone, a has (0.5, 1.0), c has (0.5, 0.5) and d has
// (0.5, 1.0), so c goes next.
TEST(Spea2Selection, Truncation) {
    // a, b, c, d with the distance lists (0.1, 0.5, 1.0), (0.1, 0.4, 0.9),
    // (0.4, 0.5, 0.5), (0.5, 0.9, 1.0).
    const std::vector<double> d = {inf, 0.1, 0.5, 1.0,  //
                                   0.1, inf, 0.4, 0.9,  //
                                   0.5, 0.4, inf, 0.5,  //
                                   1.0, 0.9, 0.5, inf};
    struct Case {
        const char* why;
        std::uint64_t target;
        std::vector<std::uint64_t> kept;
    };
    const std::vector<Case> cases = {
        {"a and b tie first, b's second is smaller: b goes", 3, {0, 2, 3}},
        {"then c: (0.5, 0.5) before (0.5, 1.0)", 2, {0, 3}},
        {"nothing to remove", 4, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        // Truncation edits the selection in place, so every case starts from all four indices.
        std::vector<std::uint64_t> selection = {0, 1, 2, 3};
        std::vector<double> lists;
        std::vector<std::uint64_t> rows;
        spea2::truncate_archive(selection, d, 4, c.target, lists, rows);
        EXPECT_EQ(selection, c.kept) << c.why;
    }
    // Every distance infinite (all members invalid): the earliest go, the last P stay,
    // here the children of a merged list of 2P.
    const std::size_t n = 8;
    std::vector<Fit> invalid(n, Fit::invalid(2));
    spea2::Spea2Workspace w;
    spea2::assign_fitness<2>(invalid, minimise2, w);
    // All eight have fitness 0 and count as non-dominated, so this goes through truncation rather
    // than filling.
    EXPECT_EQ(spea2::environmental_selection(w, n, 4), (std::vector<std::uint64_t>{4, 5, 6, 7}));
    // Twins at distance 0: the one whose next distance is smaller goes.
    const std::vector<Fit> twins = {point(0, 0), point(0, 0), point(1, 1), point(3, 3)};
    spea2::Spea2Workspace t;
    // With these senses all four points are mutually non-dominated, as they would be when an
    // archive overflows; the senses have no effect on the distances that truncation reads.
    const std::array<Objective, 2> max_min = {Objective::Maximize, Objective::Minimize};
    spea2::assign_fitness<2>(twins, max_min, t);
    std::vector<std::uint64_t> selection = {0, 1, 2, 3};
    // Both twins have the list 0, sqrt(2)/3, sqrt(2), so only their position can separate them.
    spea2::truncate_archive(selection, t.distances, 4, 3, t.truncation_lists, t.truncation_rows);
    EXPECT_EQ(selection, (std::vector<std::uint64_t>{1, 2, 3})) << "twins with equal lists: the earlier goes";
}

// The violation decides first, with infinity standing for a member without evaluation. Fitness is
// consulted only between two feasible members; any remaining tie costs one extra draw.
TEST(Spea2Tournament, ViolationThenFitness) {
    struct Case {
        const char* why;
        std::vector<double> values, fitness;
        int winner;  // 0: the first, 1: the second, -1: the tie bit
    };
    const std::vector<Case> cases = {
        {"no evaluation loses to an infeasible one", {inf, 3.0}, {0.0, 9.0}, 1},
        {"two without evaluation tie", {inf, inf}, {0.0, 1.0}, -1},
        {"feasible beats infeasible whatever the fitness", {0.0, 0.1}, {9.0, 0.0}, 0},
        {"the lower violation", {0.5, 0.25}, {0.0, 9.0}, 1},
        {"equal violations tie, never by fitness", {0.5, 0.5}, {0.0, 9.0}, -1},
        {"two feasible: the lower fitness", {0.0, 0.0}, {2.5, 0.3}, 1},
        {"equal fitness ties", {0.0, 0.0}, {0.3, 0.3}, -1},
        {"a NaN fitness ties", {0.0, 0.0}, {nan, 0.3}, -1},
    };
    for (const Case& c : cases)
        for (std::uint64_t seed = 0; seed < 8; ++seed) {
            StreamRng rng = StreamRng::seed_from_u64(seed);
            StreamRng replay = rng;
            // Two distinct contestants: the second draw has a single outcome, 0, which is shifted
            // past i. So i = 0 gives j = 1, and i = 1 gives j = 0. The draw is still replayed to
            // keep the generators in step.
            const std::uint64_t i = replay.below(2);
            const std::uint64_t j = replay.below(1) >= i ? 1 : 0;
            // For a tie, -1 wraps to a huge index here, and the next line always replaces it.
            std::uint64_t expected = static_cast<std::uint64_t>(c.winner);
            if (c.winner < 0) expected = (replay.next_u64() >> 63) != 0 ? j : i;
            EXPECT_EQ(spea2::tournament(c.values, c.fitness, rng), expected) << c.why;
            // Equal states show that the tie bit is drawn only on a tie; a needless draw would
            // shift every later random choice of a run.
            EXPECT_EQ(rng, replay) << c.why;
        }
}

TEST(Spea2AskTell, LifeCycle) {
    auto a = value_or_throw(RealSpea2::create(spea2_settings<2>(real_settings(4, 3, 5))));
    EXPECT_EQ(a.tell({}).error().kind(), Error::Kind::TellWithoutAsk);
    ASSERT_EQ(a.ask().size(), 4u);
    const std::vector<Fit> four = {point(0, 3), point(1, 2), point(2, 1), point(3, 3)};
    // A wrong count must leave the ask pending: the next tell succeeds without another ask.
    EXPECT_EQ(a.tell(std::span<const Fit>(four).first(3)).error().kind(), Error::Kind::FitnessCount);
    ASSERT_TRUE(a.tell(four).has_value());
    EXPECT_EQ(a.generation(), 0u);
    EXPECT_EQ(a.evaluations(), 4u);
    ASSERT_EQ(a.archive_fitness().size(), 4u);
    // (3, 3) is dominated by all three others, each of strength 1, so its raw fitness alone is 3.
    EXPECT_GE(a.archive_fitness()[3], 1.0) << "(3, 3) is dominated";
    EXPECT_EQ(a.front().size(), 3u);
    EXPECT_EQ(a.tell(four).error().kind(), Error::Kind::TellWithoutAsk);

    const auto bred = a.ask();
    const StreamRng after = a.rng();
    // Asking again before a tell hands back the same buffer and draws nothing, so a repeated ask
    // can't change the run.
    EXPECT_EQ(a.ask().positions.data(), bred.positions.data());
    EXPECT_EQ(a.rng(), after);
    EXPECT_EQ(a.children().size(), 4u);
    // Children that dominate everything old: the archive becomes children only.
    std::vector<Fit> values;
    // The values are (-1, -10), (-2, -9) and so on: better than every old point in both
    // objectives, yet trading one against the other, so no child dominates another.
    for (std::size_t k = 0; k < bred.size(); ++k) values.push_back(point(-1.0 - double(k), -10.0 + double(k)));
    ASSERT_TRUE(a.tell(values).has_value());
    EXPECT_EQ(a.generation(), 1u);
    EXPECT_EQ(a.population().size(), 4u);
    EXPECT_EQ(a.archive_fitness().size(), 4u);
    EXPECT_TRUE(a.children().empty());
    std::size_t kept_children = 0;
    // Age 0 marks a member born in this generation, which tells archived children from surviving
    // parents.
    for (const auto& member : a.population()) kept_children += member.age == 0 ? 1 : 0;
    // Only children that missed the archive are listed as discarded; parents pushed out of it are
    // not counted.
    EXPECT_EQ(a.discarded().size(), 4 - kept_children);
    EXPECT_EQ(a.last_improvement(), 1u);
    // Fitness is reassigned on the merged list, and with no dominated member left in the archive
    // every value stays below 1.
    for (double f : a.archive_fitness()) EXPECT_LT(f, 1.0);
}

}  // namespace
}  // namespace quorlane::multi
