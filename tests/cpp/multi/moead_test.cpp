// MOEA/D: construction and its refusals, the neighbourhoods, the decomposition values,
// child creation, the differential-evolution crossover, replacement and the draws of
// a generation.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

#include "config/enums.hpp"
#include "multi/moead/moead_definitions.hpp"
#include "multi/moead/neighbors.hpp"
#include "nsga2_fixtures.hpp"

namespace quorlane::multi::moead::moead_test {
namespace {

using test::minimise_all;
using test::outcome;
using test::rate;
using test::value_or_throw;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// K does not enter the type. It only tells the reader how many objectives the vectors are written
// for, so Weights<2> and Weights<4> are the same type.
template <std::size_t K>
using Weights = std::vector<ObjectiveValues>;

// Evenly spaced weights from (0, 1) to (1, 0): for n = 3 these are (0, 1), (0.5, 0.5) and (1, 0).
// n must be at least 2, because n - 1 is the divisor.
Weights<2> line(std::uint64_t n) {
    Weights<2> w;
    for (std::uint64_t i = 0; i < n; ++i) {
        const double a = static_cast<double>(i) / static_cast<double>(n - 1);
        w.push_back({a, 1.0 - a});
    }
    return w;
}

// Accepted as it stands with two or more valid weight vectors. Fields not named here keep their
// defaults, so a test that changes one of them knows the cause of a refusal.
RealMoead::Settings real_settings(Weights<2> weights, std::uint64_t genes = 2, std::uint64_t seed = 1) {
    return {.genome = value_or_throw(Real::create(Bound{0.0, 1.0}, genes)),
            .objectives = minimise_all<2>(),
            .weights = std::move(weights),
            .seed = seed,
            .crossover = op::RealCrossover(op::SimulatedBinaryCrossover{20}),
            .mutate = op::RealMutation(op::PolynomialMutation(rate(1.0), 20))};
}

AdaptiveRealMoead::Settings adaptive_settings(Weights<4> weights, std::uint64_t genes = 2) {
    return {.genome = value_or_throw(AdaptiveReal::create(value_or_throw(Real::create(Bound{-1.0, 1.0}, genes)), 0.1)),
            .objectives = minimise_all<4>(),
            .weights = std::move(weights),
            .seed = 3,
            .crossover = op::ListCrossover(op::UniformCrossover{0.5}),
            .mutate = op::SelfAdaptiveMutation(std::nullopt, 1e-12)};
}

// A crossover probability of 1 lets every gene come from the mutant, and neighbor_mating decides
// between the neighbourhood and the whole population. Tests pass 0 or 1 to force one of them.
RealDeMoead::Settings de_settings(Weights<2> weights, double neighbor_mating = 0.9) {
    return {.genome = value_or_throw(Real::create(Bound{0.0, 1.0}, 3)),
            .objectives = minimise_all<2>(),
            .weights = std::move(weights),
            .neighbor_mating = neighbor_mating,
            .seed = 5,
            .crossover = value_or_throw(DifferentialEvolutionCrossover::create(0.5, 1.0, DeRepair::Bounce)),
            .mutate = op::RealMutation(op::PolynomialMutation(rate(1.0 / 3), 20))};
}

// Many cases break several settings at once. The message names the check that came first, so the
// table fixes the order of the checks as well as their wording.
TEST(MoeadCreate, RefusesInOrder) {
    using Settings = RealMoead::Settings;
    struct Case {
        const char* why;
        std::function<void(Settings&)> edit;
        std::string message;  // empty: accepted
    };
    // Each of these four values is refused on its own. Adding them to a bad weight vector shows
    // that the weights are checked before all of them.
    const auto everything_else_wrong = [](Settings& s) {
        s.neighbors = 1;
        s.neighbor_mating = 2;
        s.crossover_rate = 3;
        s.initial_genomes.assign(9, {});
    };
    const std::string weights = "invalid setting `weights`: ";
    // The neighbourhood cases turn on the limit of 134217728 values. A request for 20000
    // neighbours is first cut to the 11586 vectors there are, and 11586 * 11586 = 134235396 is
    // just too many, while 11585 * 11585 = 134212225 would fit.
    const std::vector<Case> cases = {
        {"one weight vector, whatever else is wrong",
         [&](Settings& s) { s.weights = {{1, 0}}; everything_else_wrong(s); },
         weights + "MOEA/D needs at least 2 weight vectors, got 1"},
        {"no weight vector", [](Settings& s) { s.weights.clear(); },
         weights + "MOEA/D needs at least 2 weight vectors, got 0"},
        {"zeros of either sign and a subnormal pass", [](Settings& s) { s.weights = {{0, 1}, {-0.0, 1}, {5e-324, 0}}; },
         ""},
        {"all 0", [&](Settings& s) { s.weights = {{0.5, 0.5}, {0, 0}}; everything_else_wrong(s); },
         weights + "must be non-negative, finite and not all 0, got [0.0, 0.0]"},
        {"all -0", [](Settings& s) { s.weights = {{-0.0, -0.0}, {1, 0}}; },
         weights + "must be non-negative, finite and not all 0, got [-0.0, -0.0]"},
        {"a negative subnormal", [](Settings& s) { s.weights = {{1, 0}, {-5e-324, 1}}; },
         weights + "must be non-negative, finite and not all 0, got [-5e-324, 1.0]"},
        {"NaN", [](Settings& s) { s.weights = {{1, 0}, {nan, 1}}; },
         weights + "must be non-negative, finite and not all 0, got [NaN, 1.0]"},
        {"infinity", [](Settings& s) { s.weights = {{inf, 1}, {nan, 1}}; },
         weights + "must be non-negative, finite and not all 0, got [inf, 1.0]"},
        {"large values in exponent form", [](Settings& s) { s.weights = {{1e16, -1e-5}, {1, 1}}; },
         weights + "must be non-negative, finite and not all 0, got [1e16, -1e-5]"},
        {"200 members of a million genes", [](Settings& s) {
             // 2^20 genes for 200 members make 209715200 values, more than the limit of 134217728.
             s.genome = value_or_throw(Real::create(Bound{0.0, 1.0}, 1 << 20));
             s.weights = line(200);
             // Would be refused too, so the message about the size shows that the population limit
             // is checked before the neighbours.
             s.neighbors = 1;
         },
         weights + "200 individuals of 1048576 genes need 209715200 values, above the limit of 134217728"},
        {"one neighbour", [&](Settings& s) { everything_else_wrong(s); },
         "invalid setting `neighbors`: at least 2, got 1"},
        {"a neighbourhood table above the cap",
         [](Settings& s) { s.weights = line(11586); s.neighbors = 20000; s.neighbor_mating = 2; },
         "invalid setting `neighbors`: 11586 neighborhoods of 11586 weight vectors need 134235396 values, above the "
         "limit of 134217728"},
        {"20 neighbours of 11586 pass the cap", [](Settings& s) { s.weights = line(11586); s.neighbor_mating = 2; },
         "invalid setting `neighbor_mating`: must be between 0 and 1, got 2"},
        {"more neighbours than weight vectors", [](Settings& s) { s.neighbors = 100; }, ""},
        {"mating NaN", [](Settings& s) { s.neighbor_mating = nan; s.max_replacements = 0; },
         "invalid setting `neighbor_mating`: must be between 0 and 1, got NaN"},
        {"mating -0.5", [](Settings& s) { s.neighbor_mating = -0.5; },
         "invalid setting `neighbor_mating`: must be between 0 and 1, got -0.5"},
        {"mating 0", [](Settings& s) { s.neighbor_mating = 0; }, ""},
        {"mating -0", [](Settings& s) { s.neighbor_mating = -0.0; }, ""},
        {"mating 1", [](Settings& s) { s.neighbor_mating = 1; }, ""},
        {"no replacement", [](Settings& s) { s.max_replacements = 0; s.decomposition = Decomposition::pbi(-1); },
         "invalid setting `max_replacements`: must be at least 1"},
        {"more replacements than neighbours", [](Settings& s) { s.max_replacements = 50; }, ""},
        {"theta -1", [](Settings& s) { s.decomposition = Decomposition::pbi(-1); s.crossover_rate = 2; },
         "invalid setting `theta`: must be 0 or more and finite, got -1"},
        {"theta inf", [](Settings& s) { s.decomposition = Decomposition::pbi(inf); },
         "invalid setting `theta`: must be 0 or more and finite, got inf"},
        {"theta NaN", [](Settings& s) { s.decomposition = Decomposition::pbi(nan); },
         "invalid setting `theta`: must be 0 or more and finite, got NaN"},
        {"theta 0, -0 and 5", [](Settings& s) { s.decomposition = Decomposition::pbi(-0.0); }, ""},
        {"Tchebycheff checks no penalty",
         [](Settings& s) { s.decomposition = Decomposition{Decomposition::Kind::Tchebycheff, -1}; }, ""},
        {"a rate above 1 before too many initial genomes",
         [](Settings& s) { s.mutation_rate = 1.5; s.initial_genomes.assign(9, {}); },
         "invalid setting `mutation_rate`: must be between 0 and 1, got 1.5"},
        {"both rates 0", [](Settings& s) { s.crossover_rate = 0; s.mutation_rate = 0; },
         "invalid setting `mutation_rate`: crossover_rate and mutation_rate are both 0, so every child would be a "
         "copy of a parent"},
        {"no mutation and no recombination", [](Settings& s) {
             // The crossover rate stays as it was, but this crossover only copies its parents.
             // Without mutation no child could differ from a parent.
             s.crossover = op::RealCrossover(op::NoCrossover{});
             s.mutation_rate = 0;
         },
         "invalid setting `mutation_rate`: mutation_rate is 0 and the crossover doesn't recombine (NoCrossover), so "
         "every child would be a copy of a parent"},
        {"more initial genomes than weight vectors", [](Settings& s) { s.initial_genomes.assign(4, {}); },
         "invalid setting `initial_genomes`: at most the 3 weight vectors, got 4"},
        {"as many initial genomes as weight vectors",
         [](Settings& s) { s.initial_genomes.assign(3, {0.5, 0.5}); }, ""},
        {"the first bad genome", [](Settings& s) { s.initial_genomes = {{0.5, 0.5}, {0.5, 2.0}, {0.5}}; },
         "invalid genome: gene 1 is 2, outside 0.0..=1.0"},
    };
    for (const Case& c : cases) {
        // A new, valid set of settings for each case, so no edit reaches the next one. Its three
        // weight vectors are the reason that four or nine initial genomes are too many.
        Settings s = real_settings({{1, 0}, {0.5, 0.5}, {0, 1}});
        c.edit(s);
        // An accepted construction gives an empty message, which is why the accepted cases expect
        // "".
        EXPECT_EQ(outcome(RealMoead::create(std::move(s))), c.message) << c.why;
    }
}

// Four objectives over self-adaptive genomes, and the other families' own checks.
TEST(MoeadCreate, RefusesPerFamily) {
    using Settings = AdaptiveRealMoead::Settings;
    // Five vectors for four objectives: the four axes and the centre. The edits replace some of
    // these or shorten the list.
    const Weights<4> four = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0.25, 0.25, 0.25, 0.25}};
    struct Case {
        const char* why;
        std::function<void(Settings&)> edit;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"all 0 of four", [](Settings& s) { s.weights[1] = {0, 0, 0, 0}; s.weights[2] = {-0.5, 1, 0, 0}; },
         "invalid setting `weights`: must be non-negative, finite and not all 0, got [0.0, 0.0, 0.0, 0.0]"},
        {"a negative half", [](Settings& s) { s.weights[2] = {-0.5, 1, 0, 0}; },
         "invalid setting `weights`: must be non-negative, finite and not all 0, got [-0.5, 1.0, 0.0, 0.0]"},
        {"-0 and a subnormal", [](Settings& s) { s.weights[0] = {-0.0, 1, 0, 0}; s.weights[1] = {5e-324, 0, 0, 0}; },
         ""},
        {"too few weight vectors and one neighbour", [](Settings& s) { s.weights.resize(1); s.neighbors = 1; },
         "invalid setting `weights`: MOEA/D needs at least 2 weight vectors, got 1"},
        {"both rates 0 before the genomes", [](Settings& s) {
             s.crossover_rate = 0;
             s.mutation_rate = 0;
             // The gene 5.0 and the step 0 are both invalid, yet the rates are reported, so the
             // genomes are checked after them.
             s.initial_genomes = {{{5.0, 0.0}, 0.0}};
         },
         "invalid setting `mutation_rate`: crossover_rate and mutation_rate are both 0, so every child would be a "
         "copy of a parent"},
        {"six initial genomes for five", [](Settings& s) { s.initial_genomes.assign(6, {{0, 0}, 0.1}); },
         "invalid setting `initial_genomes`: at most the 5 weight vectors, got 6"},
        {"a step of 0", [](Settings& s) { s.initial_genomes = {{{0.0, 0.0}, 0.0}}; },
         "invalid genome: the step size must be positive and finite, got 0"},
        {"a gene out of bounds before the step", [](Settings& s) { s.initial_genomes = {{{5.0, 0.0}, 0.0}}; },
         "invalid genome: gene 0 is 5, outside -1.0..=1.0"},
    };
    for (const Case& c : cases) {
        Settings s = adaptive_settings(four);
        c.edit(s);
        EXPECT_EQ(outcome(AdaptiveRealMoead::create(std::move(s))), c.message) << c.why;
    }

    // Permutations are refused as NSGA-II refuses them; bits and integers by their kinds.
    PermutationMoead::Settings p{.genome = value_or_throw(Permutation::create(5)),
                                    .objectives = minimise_all<2>(),
                                    .weights = line(3),
                                    .crossover = op::OrderCrossovers(op::OrderCrossovers::Kind::Order),
                                    .mutate = op::OrderMutation::inversion()};
    // Copied while p is still whole, since p is given one bad genome and then moved away.
    auto q = p;
    p.initial_genomes = {{0, 1, 2, 3}};
    EXPECT_EQ(outcome(PermutationMoead::create(std::move(p))), "invalid genome: expected 5 genes, got 4");
    // The length is right, but 3 appears twice and 4 is missing, so this reaches the permutation
    // check and not the length check.
    q.initial_genomes = {{0, 1, 2, 3, 3}};
    EXPECT_EQ(outcome(PermutationMoead::create(std::move(q))),
              "invalid genome: the genes are no permutation of 0 to 4");
    BinaryMoead::Settings b{.genome = value_or_throw(Binary::create(12)),
                               .objectives = minimise_all<2>(),
                               .weights = line(3),
                               .crossover = op::ListCrossover(op::NoCrossover{}),
                               .mutate = op::BitFlip(rate(0.1)),
                               .initial_genomes = {Binary::zeros(10)}};
    EXPECT_EQ(outcome(BinaryMoead::create(std::move(b))), "invalid genome: expected 12 bits, got 10");
    // The first gene lies within -5..5 and the second does not, so the message must give index 1.
    IntegerMoead::Settings z{.genome = value_or_throw(Integer::create(IntegerBound{-5, 5}, 2)),
                                .objectives = minimise_all<2>(),
                                .weights = line(3),
                                .crossover = op::ListCrossover(op::PointCrossover{1}),
                                .mutate = op::UniformMutation(op::MutationAmount::count(1)),
                                .initial_genomes = {{0, 6}}};
    EXPECT_EQ(outcome(IntegerMoead::create(std::move(z))), "invalid genome: gene 1 is 6, outside -5..=5");

    // The differential-evolution family always recombines.
    auto de = de_settings(line(3));
    de.crossover_rate = 0;
    de.mutation_rate = 0;
    EXPECT_EQ(outcome(RealDeMoead::create(std::move(de))),
              "invalid setting `mutation_rate`: crossover_rate and mutation_rate are both 0, so every child would be a "
              "copy of a parent");
    auto de_mutation_only = de_settings(line(3));
    de_mutation_only.mutation_rate = 0;
    EXPECT_EQ(outcome(RealDeMoead::create(std::move(de_mutation_only))), "");
}

TEST(MoeadCreate, BuildsTheState) {
    auto s = adaptive_settings({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0.25, 0.25, 0.25, 0.25}});
    // More than the five vectors there are, so the size is cut to 5 and each neighbourhood lists
    // every member.
    s.neighbors = 20;
    // One given genome takes position 0, and the other four positions are filled at random.
    s.initial_genomes = {{{0.5, -0.5}, 0.3}};
    const auto a = value_or_throw(AdaptiveRealMoead::create(s));
    EXPECT_EQ(a.neighborhood_size(), 5u);
    for (std::uint64_t i = 0; i < 5; ++i) EXPECT_EQ(a.neighborhood(i)[0], i);
    ASSERT_EQ(a.population().size(), 5u);
    EXPECT_EQ(a.population()[0].genome, (AdaptiveRealGenome{{0.5, -0.5}, 0.3}));
    for (const auto& member : a.population()) EXPECT_FALSE(member.fitness.has_value());
    // The random genomes are the stream's first draws: one per gene, each with the
    // initial step.
    StreamRng rng = StreamRng::seed_from_u64(3);
    // Starts at 1 because the given genome uses no draw. The loop repeats the construction in
    // member and gene order, so the equality of the streams below also proves that nothing else
    // was drawn.
    for (std::size_t m = 1; m < 5; ++m) {
        EXPECT_EQ(a.population()[m].genome.step, 0.1);
        // A draw u in [0, 1) maps to -1 + 2u, so 0.25 gives -0.5. The minimum keeps a result that
        // rounds upwards from passing the upper bound.
        for (double gene : a.population()[m].genome.genes) EXPECT_EQ(gene, std::min(-1.0 + 2.0 * rng.next_f64(), 1.0));
    }
    EXPECT_EQ(a.rng(), rng);
    // The ideal point holds the smallest value seen per objective. Nothing has been told yet, so
    // any number below inf will lower it.
    for (double z : a.ideal()) EXPECT_EQ(z, inf);
    EXPECT_FALSE(a.started() || a.asked());
    // The counters are unsigned, so one comparison of their sum with 0 covers all three.
    EXPECT_EQ(a.generation() + a.evaluations() + a.last_improvement(), 0u);
    EXPECT_TRUE(a.offspring().empty() && a.pending().empty() && a.front().empty() && a.unplaced().empty() &&
                a.mating_scope().empty() && a.spare_genomes().empty());
    // The same settings and seed give the same state; without a seed each draws its own.
    EXPECT_EQ(value_or_throw(AdaptiveRealMoead::create(s)).rng(), a.rng());
    // With the seed gone, two constructions from the same settings have to end up with different
    // seeds of their own.
    s.seed.reset();
    EXPECT_NE(value_or_throw(AdaptiveRealMoead::create(s)).seed(),
              value_or_throw(AdaptiveRealMoead::create(s)).seed());
}

// ----- neighbourhoods

// The brute force: every index by distance (IEEE total order), then own index first,
// then lower index; the first t of that order.
std::vector<std::uint64_t> brute_neighbors(const std::vector<double>& w, std::uint64_t k, std::uint64_t i,
                                           std::uint64_t t) {
    // The weights lie row after row, k values per vector, so vector a starts at a * k. The caller
    // must keep t at or below n, or the partial sort would run past the end.
    const std::uint64_t n = w.size() / k;
    std::vector<std::int64_t> key(n);
    for (std::uint64_t a = 0; a < n; ++a) {
        double s = 0;
        for (std::uint64_t j = 0; j < k; ++j) {
            // Squared distances are enough, since leaving out the root keeps the order.
            const double d = w[i * k + j] - w[a * k + j];
            s = j == 0 ? d * d : s + d * d;
        }
        const auto bits = std::bit_cast<std::int64_t>(s);
        // Makes the bits of a double sort as a signed integer. For negative numbers all bits but
        // the sign are flipped, so larger magnitudes come first; others stay as they are. Unlike
        // <, this also gives NaN a fixed place, which a sort needs for a consistent order.
        key[a] = bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
    }
    std::vector<std::uint64_t> all(n);
    std::iota(all.begin(), all.end(), 0);
    std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(t), all.end(),
                      [&](std::uint64_t a, std::uint64_t b) {
                          if (key[a] != key[b]) return key[a] < key[b];
                          // A duplicate of vector i is also at distance 0 and may have a lower
                          // index. Without this line it would come before i in its own list.
                          if ((a == i) != (b == i)) return a == i;
                          return a < b;
                      });
    all.resize(t);
    return all;
}

TEST(MoeadNeighbors, WorkedExamples) {
    struct Case {
        const char* why;
        std::vector<double> weights;
        std::uint64_t t;
        std::vector<std::vector<std::uint64_t>> lists;
    };
    // The square of the largest double overflows to +inf, so all distances between different
    // vectors here are equal and only the index rules decide.
    const double big = std::numeric_limits<double>::max();
    // In the first tie, vector 1 at (0.5, 0.5) has the squared distance 0.5 to both ends, and
    // index 0 wins over 2. Among the duplicates, row 3 starts with itself and only then lists 0,
    // although both are at distance 0.
    const std::vector<Case> cases = {
        {"two vectors", {1, 0, 0, 1}, 2, {{0, 1}, {1, 0}}},
        {"a tie to the lower index", {1, 0, 0.5, 0.5, 0, 1}, 2, {{0, 1}, {1, 0}, {2, 1}}},
        {"every vector", {1, 0, 0.5, 0.5, 0, 1}, 3, {{0, 1, 2}, {1, 0, 2}, {2, 1, 0}}},
        {"duplicates follow their own index", {0.5, 0.5, 1, 0, 0, 1, 0.5, 0.5}, 3,
         {{0, 3, 1}, {1, 0, 3}, {2, 0, 3}, {3, 0, 1}}},
        {"squares that overflow tie at +inf", {big, 0, 0, big, 0, 0, big, big}, 4,
         {{0, 1, 2, 3}, {1, 0, 2, 3}, {2, 0, 1, 3}, {3, 0, 1, 2}}},
    };
    for (const Case& c : cases) {
        // The table is flat with t entries per vector, so the expected lists are joined in order
        // before comparing.
        const std::vector<std::uint64_t> table = neighborhoods(c.weights, 2, c.t);
        std::vector<std::uint64_t> expected;
        for (const auto& list : c.lists) expected.insert(expected.end(), list.begin(), list.end());
        EXPECT_EQ(table, expected) << c.why;
        // Asks for each list alone as well, so the single query and the whole table cannot drift
        // apart.
        for (std::uint64_t i = 0; i < c.lists.size(); ++i) EXPECT_EQ(neighbors_of(c.weights, 2, i, c.t), c.lists[i]) << c.why;
    }
    // The same lists seen through a constructed state, where the default number of neighbours is
    // cut to the three vectors present.
    const auto a = value_or_throw(RealMoead::create(real_settings({{1, 0}, {0.5, 0.5}, {0, 1}})));
    EXPECT_EQ(a.neighborhood_size(), 3u);
    EXPECT_EQ(std::vector<std::uint64_t>(a.neighborhood(1).begin(), a.neighborhood(1).end()),
              (std::vector<std::uint64_t>{1, 0, 2}));
}

TEST(MoeadNeighbors, EqualBruteForceOnSeededWeights) {
    // All sets draw from this one generator, in table order. Adding or moving a set changes the
    // weights of those after it.
    StreamRng rng = StreamRng::seed_from_u64(2024);
    struct Set {
        const char* why;
        std::uint64_t k, n;
        std::function<double()> value;
    };
    // The coarse sets have few distinct values, so equal distances and duplicate vectors are
    // frequent and the tie rules get tested. The continuous ones test the search by distance
    // instead.
    const std::vector<Set> sets = {
        {"a coarse grid: many ties", 3, 600, [&] { return static_cast<double>(rng.below(4)); }},
        {"continuous", 2, 1500, [&] { return rng.next_f64(); }},
        {"six objectives", 6, 700, [&] { return rng.next_f64(); }},
        {"half zeros, half a few levels", 4, 900,
         [&] { return rng.below(2) == 0 ? 0.0 : 0.25 * static_cast<double>(rng.below(3)); }},
    };
    for (const Set& set : sets) {
        std::vector<double> w(set.n * set.k);
        for (double& x : w) x = set.value();
        // One set of weights serves all three sizes, so the shorter lists must be the beginnings
        // of the longer ones.
        for (std::uint64_t t : {std::uint64_t{2}, std::uint64_t{7}, std::uint64_t{20}}) {
            const std::vector<std::uint64_t> table = neighborhoods(w, set.k, t);
            ASSERT_EQ(table.size(), set.n * t) << set.why;
            for (std::uint64_t i = 0; i < set.n; ++i) {
                const std::vector<std::uint64_t> got(table.begin() + i * t, table.begin() + (i + 1) * t);
                // Stops at the first wrong row, since a general mistake would otherwise report
                // thousands of them.
                ASSERT_EQ(got, brute_neighbors(w, set.k, i, t)) << set.why << ", row " << i << ", T " << t;
            }
        }
    }
    // The simplex lattice MOEA/D is usually given.
    std::vector<double> lattice;
    // All triples of twelfths that sum to 1, which makes 13 * 14 / 2 = 91 vectors. Their regular
    // spacing gives many exact or nearly equal distances.
    for (int a = 0; a <= 12; ++a)
        for (int b = 0; a + b <= 12; ++b) lattice.insert(lattice.end(), {a / 12.0, b / 12.0, (12 - a - b) / 12.0});
    const std::vector<std::uint64_t> table = neighborhoods(lattice, 3, 20);
    for (std::uint64_t i = 0; i < lattice.size() / 3; ++i)
        ASSERT_EQ(std::vector<std::uint64_t>(table.begin() + i * 20, table.begin() + (i + 1) * 20),
                  brute_neighbors(lattice, 3, i, 20));
}

// ----- decomposition

TEST(MoeadDecomposition, Values) {
    using P = std::array<double, 2>;
    struct Case {
        const char* why;
        Decomposition d;
        P w, z, y;
        double value;
    };
    // Tchebycheff takes the largest w * |y - z|: with z = (-7, 0) and y = (-5, 1) the terms are 2
    // and 1. PBI adds theta times the distance from the weight's direction to the distance along
    // it: for y = (3, 5), the axis (1, 0) and theta 2 that is 3 + 2 * 5 = 13. It uses only the
    // direction, so doubled weights change nothing.
    const std::vector<Case> cases = {
        {"at the ideal point, Tchebycheff", Decomposition::tchebycheff(), {0.3, 0.7}, {1, 2}, {1, 2}, 0},
        {"at the ideal point, PBI", Decomposition::pbi(5), {0.3, 0.7}, {1, 2}, {1, 2}, 0},
        {"Tchebycheff on an axis", Decomposition::tchebycheff(), {1, 0}, {0, 0}, {3, 5}, 3},
        {"PBI on an axis", Decomposition::pbi(2), {1, 0}, {0, 0}, {3, 5}, 3 + 5 * 2},
        {"theta 0 is d1", Decomposition::pbi(0), {1, 0}, {0, 0}, {3, 5}, 3},
        {"doubled weights double Tchebycheff", Decomposition::tchebycheff(), {2, 0}, {0, 0}, {3, 5}, 6},
        {"doubled weights leave PBI", Decomposition::pbi(2), {2, 0}, {0, 0}, {3, 5}, 13},
        {"the largest weighted term", Decomposition::tchebycheff(), {1, 1}, {-7, 0}, {-5, 1}, 2},
        {"an ideal still +inf, Tchebycheff", Decomposition::tchebycheff(), {1, 0.5}, {inf, inf}, {1, 1}, inf},
        {"an ideal still +inf, PBI", Decomposition::pbi(1), {1, 0.5}, {inf, inf}, {1, 1}, nan},
        {"one NaN term is skipped", Decomposition::tchebycheff(), {1, 1}, {0, 0}, {nan, 4}, 4},
        {"every term NaN", Decomposition::tchebycheff(), {1, 1}, {0, 0}, {nan, nan}, -inf},
        {"a NaN makes PBI NaN", Decomposition::pbi(1), {1, 1}, {0, 0}, {nan, 4}, nan},
        {"beyond the ideal point: a negative d1", Decomposition::pbi(0), {1, 0}, {0, 0}, {-3, 0}, -3},
    };
    for (const Case& c : cases) {
        const double v = c.d.value<2>(c.w, c.z, c.y);
        // NaN is unequal to everything, itself included, so an expected NaN needs its own test.
        if (std::isnan(c.value)) EXPECT_TRUE(std::isnan(v)) << c.why;
        else EXPECT_EQ(v, c.value) << c.why;
    }
    // A maximised objective enters negated.
    const std::array<config::Objective, 2> senses = {config::Objective::Maximize, config::Objective::Minimize};
    // The values (5, 1) become (-5, 1). Against the ideal (-7, 0) the terms are 2 and 1, so the
    // result is 2.
    EXPECT_EQ(Decomposition::tchebycheff().value<2>({1, 1}, {-7, 0}, minimisation_form<2>({5, 1}, senses)), 2);
    // Shows that a maximised value has its sign flipped: 0 turns into -0, whereas subtracting it
    // from 0 would give +0.
    EXPECT_TRUE(std::signbit(minimisation_form<2>({0.0, 0.0}, senses)[0]));
}

// ----- child creation

TEST(MoeadMakeChild, SpareListAndDraws) {
    const Real kind = value_or_throw(Real::create(Bound{0.0, 1.0}, 3));
    const Real::Genome a = {0.1, 0.2, 0.3}, b = {0.7, 0.8, 0.9};
    const op::RealCrossover none(op::NoCrossover{});
    const op::RealCrossover sbx(op::SimulatedBinaryCrossover{2});
    for (std::uint64_t seed = 0; seed < 8; ++seed) {
        // Without recombination: one draw, a copy of the parent the coin chose, in the
        // last spare buffer (emptied first, however long it was).
        StreamRng rng = StreamRng::seed_from_u64(seed), replay = rng;
        std::vector<Real::Genome> spares = {{5, 5, 5, 5, 5, 5}};
        // The spare has room for six genes and the child needs three, so its buffer can be
        // refilled without a new allocation and must come back as the child's.
        const double* buffer = spares.back().data();
        const Real::Genome child = make_child(sbx, kind, a, b, false, spares, rng);
        // The top bit of the word is the coin: set picks the second parent, clear the first.
        const bool second = (replay.next_u64() >> 63) != 0;
        EXPECT_EQ(child, second ? b : a);
        EXPECT_EQ(child.data(), buffer);
        EXPECT_TRUE(spares.empty());
        EXPECT_EQ(rng, replay);

        // NoCrossover with recombination: two copies, only the coin drawn, the other
        // copy left as the only spare.
        rng = StreamRng::seed_from_u64(seed);
        replay = rng;
        spares.clear();
        const Real::Genome crossed = make_child(none, kind, a, b, true, spares, rng);
        const bool second_child = (replay.next_u64() >> 63) != 0;
        EXPECT_EQ(crossed, second_child ? b : a);
        ASSERT_EQ(spares.size(), 1u);
        // The copy that was not returned goes back to the spare list, and its contents show that
        // both parents had been copied.
        EXPECT_EQ(spares[0], second_child ? a : b);
        EXPECT_EQ(rng, replay);

        // A spare list of one with recombination: the first copy takes it, and one is
        // left afterwards.
        spares = {{9, 9}};
        const double* reused = spares[0].data();
        const Real::Genome mixed = make_child(sbx, kind, a, b, true, spares, rng);
        // Recombination needs two buffers. One came from the list and one had to be made, and the
        // one not returned is left over.
        ASSERT_EQ(spares.size(), 1u);
        EXPECT_TRUE(mixed.data() == reused || spares[0].data() == reused);
        EXPECT_EQ(mixed.size(), 3u);
        // Two spares: both are used and one comes back.
        spares = {{1}, {2}, {3}};
        (void)make_child(sbx, kind, a, b, true, spares, rng);
        // Two of the three are taken and the unused copy comes back: 3 - 2 + 1 = 2.
        EXPECT_EQ(spares.size(), 2u);
    }
    // Permutations too short for their crossover draw only the coin.
    const Permutation one = value_or_throw(Permutation::create(1)), two = value_or_throw(Permutation::create(2));
    for (auto kind_of : {op::OrderCrossovers::Kind::Order, op::OrderCrossovers::Kind::PartiallyMapped,
                         op::OrderCrossovers::Kind::EdgeRecombination}) {
        const op::OrderCrossovers cross(kind_of);
        StreamRng rng = StreamRng::seed_from_u64(4), replay = rng;
        std::vector<Permutation::Genome> spares;
        EXPECT_EQ(make_child(cross, one, {0}, {0}, true, spares, rng), (Permutation::Genome{0}));
        // Only the coin that picks one of the two copies is replayed, so any draw by the crossover
        // itself would separate the streams.
        replay.next_u64();
        EXPECT_EQ(rng, replay);
        if (kind_of == op::OrderCrossovers::Kind::EdgeRecombination) {
            (void)make_child(cross, two, {0, 1}, {1, 0}, true, spares, rng);
            replay.next_u64();
            EXPECT_EQ(rng, replay);
        }
    }
    // A self-adaptive child keeps the step of the parent it was copied from.
    const AdaptiveReal adaptive = value_or_throw(AdaptiveReal::create(value_or_throw(Real::create(Bound{0.0, 1.0}, 4)), 0.1));
    const op::ListCrossover uniform(op::UniformCrossover{0.5});
    for (std::uint64_t seed = 0; seed < 8; ++seed) {
        StreamRng rng = StreamRng::seed_from_u64(seed);
        std::vector<AdaptiveRealGenome> spares;
        // The parents differ in every gene and in the step. Genes may be exchanged between the two
        // copies, but each copy has to keep the step it started with.
        const AdaptiveRealGenome pa{{0, 0, 0, 0}, 0.25}, pb{{1, 1, 1, 1}, 0.5};
        const AdaptiveRealGenome child = make_child(uniform, adaptive, pa, pb, true, spares, rng);
        ASSERT_EQ(spares.size(), 1u);
        // Genes never move between positions, so the step tells which copy came back.
        EXPECT_TRUE(child.step == 0.25 || child.step == 0.5);
        // The returned child and the spare come from different parents, so their steps must
        // differ. Equal steps would mean that the crossover had moved the step along with the
        // genes.
        EXPECT_NE(child.step, spares[0].step);
    }
}

// ----- the differential-evolution crossover

TEST(MoeadDeCrossover, GeneChoiceAndRepair) {
    // More than 64 genes, so that choosing them takes a second random word.
    const Bounds bounds(70, Bound{0.0, 1.0});
    const std::vector<double> base(70, 0.5), up(70, 0.9), down(70, 0.1);
    // Runs the crossover on the first n genes. The child starts as a copy of the base, so a gene
    // that is not chosen keeps 0.5 while a chosen one becomes 0.9.
    auto run = [&](double cr, std::uint64_t n, StreamRng& rng, std::span<const double> r2,
                   std::span<const double> r3) {
        const auto de = value_or_throw(DifferentialEvolutionCrossover::create(0.5, cr, DeRepair::Bounce));
        std::vector<double> child(base.begin(), base.begin() + n);
        MutantContext context{bounds, std::span(base).first(n), r2.first(n), r3.first(n), child};
        de.crossover(rng, n, context);
        return child;
    };
    // CR 0: no gene and no draw.
    StreamRng rng = StreamRng::seed_from_u64(1), replay = rng;
    // Donors that would move every gene are passed on purpose: the base comes back only if no gene
    // is chosen.
    EXPECT_EQ(run(0.0, 10, rng, up, down), std::vector<double>(10, 0.5));
    EXPECT_EQ(rng, replay);
    // CR 1: every gene, no draw while the mutants stay inside (0.5 + 0.5·0.8 = 0.9).
    EXPECT_EQ(run(1.0, 10, rng, up, down), std::vector<double>(10, 0.9));
    EXPECT_EQ(rng, replay);
    // CR 0.5, one gene: one word, the gene chosen by its lowest bit; 65 genes: two
    // words, of the second only the lowest bit.
    for (std::uint64_t seed = 0; seed < 16; ++seed) {
        // Both generators are put back to the same seed before each run, because the single-gene
        // run above has moved them on.
        rng = StreamRng::seed_from_u64(seed);
        replay = rng;
        const std::uint64_t word = replay.next_u64();
        EXPECT_EQ(run(0.5, 1, rng, up, down)[0], (word & 1) != 0 ? 0.9 : 0.5);
        EXPECT_EQ(rng, replay);
        rng = StreamRng::seed_from_u64(seed);
        replay = rng;
        const std::uint64_t first = replay.next_u64(), second = replay.next_u64();
        const std::vector<double> child = run(0.5, 65, rng, up, down);
        // Bit i of the first word decides gene i, from the lowest bit up, and gene 64 starts again
        // at bit 0 of the second word.
        for (std::uint64_t i = 0; i < 64; ++i) EXPECT_EQ(child[i], ((first >> i) & 1) != 0 ? 0.9 : 0.5);
        EXPECT_EQ(child[64], (second & 1) != 0 ? 0.9 : 0.5);
        EXPECT_EQ(rng, replay);
    }
    // A mutant on a bound, a point bound and equal donors: kept without a draw.
    const auto de = value_or_throw(DifferentialEvolutionCrossover::create(0.5, 1.0, DeRepair::Bounce));
    const Bounds edges = {{0.0, 1.0}, {0.25, 0.25}, {0.0, 1.0}, {0.0, 1.0}};
    // With F = 0.5 the mutants are 0.5 + 0.5 * 1 = 1, 0.25, 0.3 and 0.5 - 0.5 * 1 = 0. The first
    // and last lie exactly on a bound, which counts as inside, so no repair is drawn.
    const std::vector<double> x1 = {0.5, 0.25, 0.3, 0.5}, x2 = {1.5, 0.25, 0.7, 0.0}, x3 = {0.5, 0.25, 0.7, 1.0};
    std::vector<double> child = x1;
    MutantContext context{edges, x1, x2, x3, child};
    rng = StreamRng::seed_from_u64(9);
    replay = rng;
    de.crossover(rng, 4, context);
    EXPECT_EQ(child, (std::vector<double>{1.0, 0.25, 0.3, 0.0}));
    EXPECT_EQ(rng, replay);
    // A mutant outside takes one draw, and lands between the bound and the base.
    const std::vector<double> far = {3.0, 0.25, 0.3, 0.5};
    child = x1;
    MutantContext outside{edges, x1, far, x3, child};
    de.crossover(rng, 1, outside);
    const double u = replay.next_f64();
    // The distance from the bound back to the base is scaled by u, so the result lies between 0.5
    // and 1. The streams were still level after the previous run, so replay gives the same u.
    EXPECT_EQ(child[0], std::max(1.0 - u * (1.0 - 0.5), 0.0));
    EXPECT_EQ(rng, replay);

    struct Repair {
        const char* why;
        double v, low, high, base, u;
        DeRepair repair;
        double expected;
    };
    // Bouncing goes from the violated bound towards the base: 1 - 0.5 * (1 - 0.5) = 0.75 above and
    // 0 + 0.5 * 0.5 = 0.25 below. The random repair ignores the base: 2 + 0.25 * (4 - 2) = 2.5.
    const std::vector<Repair> repairs = {
        {"bounce above with u = 0 gives the upper bound", 1.5, 0, 1, 0.4, 0.0, DeRepair::Bounce, 1.0},
        {"bounce below with u = 0 gives the lower bound", -1.5, 0, 1, 0.4, 0.0, DeRepair::Bounce, 0.0},
        {"bounce above, halfway to the base", 1.5, 0, 1, 0.5, 0.5, DeRepair::Bounce, 0.75},
        {"bounce below, halfway to the base", -1.5, 0, 1, 0.5, 0.5, DeRepair::Bounce, 0.25},
        {"a NaN mutant bounces from below", nan, 0, 1, 0.5, 0.5, DeRepair::Bounce, 0.25},
        {"random anywhere in the bound", 7, 2, 4, 3, 0.25, DeRepair::Random, 2.5},
        {"random with u = 0", -7, 2, 4, 3, 0.0, DeRepair::Random, 2.0},
    };
    for (const Repair& r : repairs)
        EXPECT_EQ(DifferentialEvolutionCrossover::repaired(r.v, r.low, r.high, r.base, r.u, r.repair), r.expected)
            << r.why;

    struct Refusal {
        double f, cr;
        std::string message;
    };
    // The factor may be 2 but not 0, while the crossover probability may be either end of its
    // range. NaN is refused for both.
    const std::vector<Refusal> refusals = {
        {3, 0.5, "invalid setting `de_f`: must be greater than 0 and at most 2, got 3"},
        {0, 0.5, "invalid setting `de_f`: must be greater than 0 and at most 2, got 0"},
        {nan, 0.5, "invalid setting `de_f`: must be greater than 0 and at most 2, got NaN"},
        {2, 0, ""},
        {2, 1, ""},
        {0.5, -0.1, "invalid setting `de_cr`: must be between 0 and 1, got -0.1"},
        {0.5, nan, "invalid setting `de_cr`: must be between 0 and 1, got NaN"},
    };
    for (const Refusal& r : refusals)
        EXPECT_EQ(outcome(DifferentialEvolutionCrossover::create(r.f, r.cr, DeRepair::Random)), r.message);
}

// ----- ask, tell and replacement

using M2 = MultiFitness;

// A violation of 0 means feasible, so tests pass the third argument only for infeasible points.
M2 point(double a, double b, double violation = 0) { return {{a, b}, violation}; }

// Tells the first population `members`, breeds, and tells the children the values
// that `child(i)` gives for child i.
template <class A>
void generation(A& a, const std::vector<M2>& members, const std::function<M2(std::uint64_t)>& child) {
    // The first ask hands out the initial population and the second breeds. Each must be answered
    // by a tell before the cycle can go on. A failed ASSERT leaves only this helper, so the
    // calling test continues with its own checks.
    a.ask();
    ASSERT_TRUE(a.tell(members).has_value());
    const auto ask = a.ask();
    // A child that copies a parent inherits its evaluation and is not listed for evaluating. The
    // value meant for it would then go unused and the case would test something else.
    ASSERT_EQ(ask.positions.size(), a.population().size()) << "no child repeats a parent";
    std::vector<M2> values;
    // Values are looked up by the child's position, not by the order in the list, so child i gets
    // the value written for i.
    for (std::uint64_t p : ask.positions) values.push_back(child(p));
    ASSERT_TRUE(a.tell(values).has_value());
}

TEST(MoeadReplacement, Cases) {
    struct Case {
        const char* why;
        std::uint64_t max_replacements;
        std::vector<M2> members;
        std::vector<M2> children;  // child i's value
        std::vector<M2> after;     // the members' values afterwards; empty: see `check`
        std::function<void(const RealMoead&)> check;
    };
    const M2 invalid = M2::invalid(2);
    // There are two weight vectors and so two members, and the pool of either child holds both.
    // The outcomes follow a fixed ranking: feasible beats infeasible, a smaller violation beats a
    // larger one, and only then do decomposition values count, where a strictly smaller one is
    // needed. In the case with the ideal at +inf every point is infeasible, so the ideal never
    // moves and no value is smaller than another.
    const std::vector<Case> cases = {
        {"a better child replaces every member of its pool", 2, {point(1, 1), point(1, 1)},
         {point(0.5, 0.5), invalid}, {point(0.5, 0.5), point(0.5, 0.5)}, nullptr},
        {"at most max_replacements", 1, {point(1, 1), point(1, 1)}, {point(0.5, 0.5), invalid}, {},
         [](const RealMoead& a) {
             // Counts how many members took the child without saying which one, because the order
             // within the pool is random.
             int taken = 0;
             for (const auto& m : a.population()) taken += m.fitness->values[0] == 0.5;
             EXPECT_EQ(taken, 1);
         }},
        {"an equal value does not replace", 2, {point(1, 1), point(1, 1)}, {point(1, 1), point(1, 1)},
         {point(1, 1), point(1, 1)}, nullptr},
        {"a feasible child replaces an infeasible member whatever the values", 2,
         {point(0, 0, 1), point(0, 0, 1)}, {point(5, 5), invalid}, {point(5, 5), point(5, 5)}, nullptr},
        {"an infeasible child never replaces a feasible member", 2, {point(9, 9), point(9, 9)},
         {point(0, 0, 2), point(0, 0, 2)}, {point(9, 9), point(9, 9)}, nullptr},
        {"between infeasible members the smaller violation wins", 2, {point(0, 0, 3), point(0, 0, 3)},
         {point(9, 9, 1), point(9, 9, 2)}, {point(9, 9, 1), point(9, 9, 1)}, nullptr},
        {"a valid child replaces invalid members first", 2, {invalid, invalid}, {point(4, 4, 7), invalid},
         {point(4, 4, 7), point(4, 4, 7)}, nullptr},
        {"an invalid child replaces nothing", 2, {point(1, 1), point(1, 1)}, {invalid, invalid},
         {point(1, 1), point(1, 1)}, nullptr},
        {"with the ideal still +inf equal violations never replace", 2, {point(1, 1, 1), point(1, 1, 1)},
         {point(0, 0, 1), point(0, 0, 1)}, {point(1, 1, 1), point(1, 1, 1)}, nullptr},
        {"a later child meets the value of the child that replaced the member", 2, {point(1, 1), point(1, 1)},
         {point(0.5, 0.5), point(0.6, 0.6)}, {point(0.5, 0.5), point(0.5, 0.5)},
         [](const RealMoead& a) {
             // The child at 0.5 holds both members, so the one at 0.6 improves on neither. It is
             // kept in the unplaced list instead of being lost.
             ASSERT_EQ(a.unplaced().size(), 1u);
             EXPECT_EQ(a.unplaced()[0].fitness->values[0], 0.6);
         }},
    };
    for (const Case& c : cases) {
        // The seed fixes the order in which the children take their turns, and with it the course
        // of every case.
        auto s = real_settings({{1, 0}, {0, 1}}, 3, 11);
        s.max_replacements = c.max_replacements;
        auto a = value_or_throw(RealMoead::create(std::move(s)));
        generation(a, c.members, [&](std::uint64_t i) { return c.children[i]; });
        // Does nothing when no values are listed, in which case the check function alone judges
        // the outcome.
        for (std::size_t m = 0; m < c.after.size(); ++m) {
            const M2 got = *a.population()[m].fitness;
            EXPECT_TRUE(got.values == c.after[m].values || (std::isnan(got.values[0]) && std::isnan(c.after[m].values[0])))
                << c.why << ", member " << m;
            EXPECT_EQ(got.violation, c.after[m].violation) << c.why;
        }
        if (c.check) c.check(a);
        // The tell has to use up all offspring, whether they were placed or not.
        EXPECT_TRUE(a.offspring().empty()) << c.why;
        EXPECT_EQ(a.generation(), 1u);
    }
}

// The draws of one tell, replayed: N - 1 for the order of the turns, L - 1 per
// neighbourhood turn, and one per candidate of a whole-population turn, all made
// whether or not anything is replaced.
TEST(MoeadDraws, PerTellByStreamPosition) {
    const Weights<2> weights = line(7);
    // Covers the smallest size, one in between, and one above the seven vectors, which is cut to
    // 7.
    for (std::uint64_t neighbors : {std::uint64_t{2}, std::uint64_t{4}, std::uint64_t{20}}) {
        auto s = real_settings(weights, 3, 21);
        s.neighbors = neighbors;
        // Higher than any pool here, so the limit cannot be what ends a turn.
        s.max_replacements = 100;
        auto a = value_or_throw(RealMoead::create(std::move(s)));
        const StreamRng built = a.rng();
        // Until the first tell, ask only lists the initial population, so repeating it must leave
        // the stream alone.
        a.ask();
        a.ask();
        EXPECT_EQ(a.rng(), built) << "the first asks draw nothing";
        ASSERT_TRUE(a.tell(std::vector<M2>(7, point(1, 1))).has_value());
        EXPECT_EQ(a.rng(), built) << "the first tell draws nothing";
        const auto ask = a.ask();
        const StreamRng bred = a.rng();
        a.ask();
        EXPECT_EQ(a.rng(), bred) << "a repeated ask draws nothing";
        EXPECT_TRUE(a.mating_scope().empty());
        StreamRng replay = a.rng();
        // Invalid children replace nothing, so this shows that the draws do not depend on the
        // outcome.
        ASSERT_TRUE(a.tell(std::vector<M2>(ask.positions.size(), M2::invalid(2))).has_value());
        const std::uint64_t l = std::min<std::uint64_t>(neighbors, 7);
        // Shuffling seven turns draws below(7) down to below(2), six numbers. The last place needs
        // none.
        for (std::uint64_t i = 7; i >= 2; --i) replay.below(i);
        // Each turn then shuffles its neighbourhood of l members in the same way. With l = 2 that
        // is one draw per turn, 6 + 7 = 13 for the whole tell.
        for (std::uint64_t turn = 0; turn < 7; ++turn)
            for (std::uint64_t j = l; j >= 2; --j) replay.below(j);
        EXPECT_EQ(a.rng(), replay) << "neighbourhoods of " << l;
    }
    // The differential-evolution family mating in the whole population: every flag
    // set and every turn a whole-population pool.
    auto a = value_or_throw(RealDeMoead::create(de_settings(weights, 0.0)));
    a.ask();
    ASSERT_TRUE(a.tell(std::vector<M2>(7, point(1, 1))).has_value());
    const auto ask = a.ask();
    EXPECT_EQ(std::vector<std::uint8_t>(a.mating_scope().begin(), a.mating_scope().end()),
              std::vector<std::uint8_t>(7, 1));
    StreamRng replay = a.rng();
    ASSERT_TRUE(a.tell(std::vector<M2>(ask.positions.size(), M2::invalid(2))).has_value());
    for (std::uint64_t i = 7; i >= 2; --i) replay.below(i);
    // A turn over the whole population picks its candidates one at a time from those left:
    // below(7), below(6) and so on to below(1). That makes seven draws, one more than shuffling a
    // neighbourhood of seven takes.
    for (std::uint64_t turn = 0; turn < 7; ++turn)
        for (std::uint64_t p = 0; p < 7; ++p) replay.below(7 - p);
    EXPECT_EQ(a.rng(), replay);
    // Mating always within the neighbourhood: every flag clear.
    auto b = value_or_throw(RealDeMoead::create(de_settings(weights, 1.0)));
    b.ask();
    ASSERT_TRUE(b.tell(std::vector<M2>(7, point(1, 1))).has_value());
    b.ask();
    EXPECT_EQ(std::vector<std::uint8_t>(b.mating_scope().begin(), b.mating_scope().end()),
              std::vector<std::uint8_t>(7, 0));
}

// The draws of one breeding ask, replayed child by child: the mating draw, the pair,
// the parent order, the crossover draw, the coin of make_child and the mutation draw.
// With NoCrossover and a mutation that picks no gene every child copies a parent and
// inherits its evaluation, so the tell takes no value and still runs a generation.
TEST(MoeadDraws, PerChildByStreamPosition) {
    const Weights<2> weights = line(9);
    auto s = real_settings(weights, 3, 31);
    s.neighbors = 4;
    s.neighbor_mating = 0.5;
    s.crossover = op::RealCrossover(op::NoCrossover{});
    s.crossover_rate = 0.5;
    s.mutation_rate = 0.5;
    // No gene is ever chosen, so the decision to mutate uses its draw and the genome stays a plain
    // copy of the parent.
    s.mutate = op::RealMutation(op::PolynomialMutation(rate(0.0), 20));
    auto a = value_or_throw(RealMoead::create(std::move(s)));
    a.ask();
    std::vector<M2> first;
    // All nine members get different values, so a child's inherited evaluation shows which parent
    // it came from.
    for (std::uint64_t i = 0; i < 9; ++i) first.push_back(point(static_cast<double>(i), 9.0 - static_cast<double>(i)));
    ASSERT_TRUE(a.tell(first).has_value());
    StreamRng replay = a.rng();
    const auto ask = a.ask();
    // Every child has inherited an evaluation, so nothing is left to evaluate.
    EXPECT_TRUE(ask.positions.empty());
    for (std::uint64_t i = 0; i < 9; ++i) {
        // With a rate of 0.5 the decision depends on the top bit alone: clear means a draw below
        // 2^63, which keeps the mating in the neighbourhood.
        const bool hood = (replay.next_u64() >> 63) == 0;
        std::uint64_t p, q;
        if (hood) {
            // Two different places out of four with two draws and no retry. x is drawn from 0 to 2
            // and y0 from 0 to 3, and on a clash y becomes 3, which x cannot be. For example x = 1
            // and y0 = 1 give places 1 and 3. All six pairs are equally likely.
            const std::uint64_t x = replay.below(3), y0 = replay.below(4), y = y0 == x ? 3 : y0;
            p = a.neighborhood(i)[std::min(x, y)];
            q = a.neighborhood(i)[std::max(x, y)];
        } else {
            // The same scheme over all nine members: on a clash the second index becomes 8, which
            // the first draw cannot reach.
            const std::uint64_t lo = replay.below(8), hi0 = replay.below(9);
            p = std::min(lo, hi0 == lo ? 8 : hi0);
            q = std::max(lo, hi0 == lo ? 8 : hi0);
        }
        // The pair is in ascending order up to here, so one more coin decides which of the two is
        // the first parent.
        const bool swapped = (replay.next_u64() >> 63) != 0;
        const std::uint64_t first_parent = swapped ? q : p, second_parent = swapped ? p : q;
        // The answer does not matter for the replay: with NoCrossover, both outcomes go on to draw
        // just the one coin that picks a parent copy.
        replay.next_u64();  // the crossover decision
        const bool second = (replay.next_u64() >> 63) != 0;
        replay.next_u64();  // the mutation decision
        const std::uint64_t parent = second ? second_parent : first_parent;
        // The offspring are compared after the whole batch was bred, so child i must stand at
        // position i whatever its parents were.
        EXPECT_EQ(a.offspring()[i].genome, a.population()[parent].genome) << "child " << i;
        EXPECT_EQ(a.offspring()[i].fitness->values, a.population()[parent].fitness->values) << "child " << i;
    }
    EXPECT_EQ(a.rng(), replay);
    const std::uint64_t evaluations = a.evaluations();
    // Noted before the tell, so that the check at the end counts only the buffers which this tell
    // gave back.
    const std::size_t spares = a.spare_genomes().size();
    // No positions were asked for, so an empty list is the right answer. It counts as a generation
    // but adds no evaluations.
    ASSERT_TRUE(a.tell(std::vector<M2>{}).has_value());
    EXPECT_EQ(a.evaluations(), evaluations);
    EXPECT_EQ(a.generation(), 1u);
    // Each child is either placed (its buffer spare) or kept whole in unplaced.
    EXPECT_EQ(a.unplaced().size() + (a.spare_genomes().size() - spares), 9u);
}

TEST(MoeadAskTell, CycleAndRefusals) {
    auto a = value_or_throw(RealMoead::create(real_settings(line(5), 3, 2)));
    // Refused because nothing was asked yet. The same message must return after a successful tell,
    // which ends the open ask.
    EXPECT_EQ(a.tell({}).error().message(), "`tell` was called without a preceding `ask`");
    const auto first = a.ask();
    EXPECT_EQ(std::vector<std::uint64_t>(first.positions.begin(), first.positions.end()),
              (std::vector<std::uint64_t>{0, 1, 2, 3, 4}));
    // A wrong number of values leaves the ask open, as the next tell is accepted without another
    // one.
    EXPECT_EQ(a.tell(std::vector<M2>(4, point(1, 1))).error().message(), "expected 5 fitness values, got 4");
    // The first four points do not dominate one another and all enter the front. The fifth has a
    // violation of 2, so its -1 must not lower the ideal point, which stays at (0, 0).
    ASSERT_TRUE(a.tell(std::vector<M2>{point(3, 0), point(2, 1), point(1, 2), point(0, 3), point(-1, 9, 2)}).has_value());
    EXPECT_EQ(a.generation(), 0u);
    EXPECT_EQ(a.evaluations(), 5u);
    EXPECT_EQ(a.ideal(), (std::array<double, 2>{0, 0}));
    EXPECT_EQ(a.front().size(), 4u);
    EXPECT_EQ(a.tell({}).error().message(), "`tell` was called without a preceding `ask`");
    const auto bred = a.ask();
    EXPECT_EQ(a.offspring().size(), 5u);
    // The positions point to children without an evaluation. Any child that inherited one is left
    // out of the list.
    for (std::size_t i = 0; i < bred.positions.size(); ++i) EXPECT_FALSE(a.offspring()[bred.positions[i]].fitness);
    std::vector<M2> values(bred.positions.size(), point(0.5, 0.5));
    ASSERT_TRUE(a.tell(values).has_value());
    EXPECT_EQ(a.generation(), 1u);
    EXPECT_EQ(a.evaluations(), 5u + values.size());
    // The point (0.5, 0.5) dominates (2, 1) and (1, 2), so the front improves in generation 1.
    EXPECT_EQ(a.last_improvement(), 1u);
    // No initial member had a first value of 0.5, so that value marks the members replaced in this
    // generation. They start at age 0, while the survivors have aged by one.
    for (const auto& m : a.population()) EXPECT_EQ(m.age, m.fitness->values[0] == 0.5 ? 0u : 1u);
}

// A maximised objective's ideal coordinate holds the negated best value.
TEST(MoeadAskTell, IdealUnderMaximisation) {
    auto s = real_settings(line(3));
    s.objectives = {config::Objective::Maximize, config::Objective::Minimize};
    auto a = value_or_throw(RealMoead::create(std::move(s)));
    a.ask();
    // The first objective keeps -5 from the first point: the second gives only -2, and the third,
    // at 9, is infeasible and does not count. In the second objective the NaN is passed over,
    // which leaves 1.
    ASSERT_TRUE(a.tell(std::vector<M2>{point(5, 1), point(2, nan), point(9, 0, 1)}).has_value());
    EXPECT_EQ(a.ideal(), (std::array<double, 2>{-5, 1}));
}

}  // namespace
}  // namespace quorlane::multi::moead
