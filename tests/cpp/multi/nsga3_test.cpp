// NSGA-III's constructor (the order of its refusals, the seed), its mating tournament,
// its ask and tell (the failures that change nothing, the first tell, breeding once per
// outstanding ask, the draws of a tell), and short runs of every genome family for
// their invariants.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "algorithm/genome_ops.hpp"
#include "config/enums.hpp"
#include "multi/nsga3/nsga3.hpp"
#include "nsga3_fixtures.hpp"

namespace quorlane::multi::nsga3::nsga3_test {
namespace {

using namespace multi::test;

// A NaN compares false with every number, so a range check written only as "below 0 or above 1"
// would let it through. The cases below therefore feed it to both the directions and the rates.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// An accepted construction gives the empty string and a refused one its message, so every row of a
// table can be checked with one string comparison.
template <class A>
std::string outcome(const Result<A>& made) {
    return made ? std::string() : made.error().message();
}

// Rows with a single fault pin the wording of a refusal. Rows with two faults pin the order, since
// only the message of the earlier check may appear: directions, then population size, crossover
// rate, mutation rate and initial genomes.
TEST(Nsga3Create, RefusesInOrder) {
    using Settings = RealNsga3<2>::Settings;
    using Edit = std::function<void(Settings&)>;
    struct Case {
        const char* why;
        Edit edit;
        std::string message;  // empty: accepted
    };
    // These two edits serve as a second fault beside another one. If the checks were reordered,
    // the row would report this fault instead and fail.
    const auto bad_size = [](Settings& s) { s.population_size = 0; };
    const auto bad_rate = [](Settings& s) { s.crossover_rate = 2; };
    // The common start of the messages about one direction. Each row appends the offending
    // direction as it is printed, so the number format is tested too.
    const std::string bad_direction = "invalid setting `reference_directions`: must be non-negative, finite and not all 0, got ";
    const std::vector<Case> cases = {
        {"no direction, even with a population size",
         [&](Settings& s) { s.reference_directions.clear(); s.population_size = 4; },
         "invalid setting `reference_directions`: at least 1 reference direction is needed"},
        {"all zero, before a bad size", [&](Settings& s) { s.reference_directions[1] = {0.0, 0.0}; bad_size(s); },
         bad_direction + "[0.0, 0.0]"},
        {"NaN", [](Settings& s) { s.reference_directions[0] = {nan, 1.0}; }, bad_direction + "[NaN, 1.0]"},
        {"infinite", [](Settings& s) { s.reference_directions[0] = {inf, 1.0}; }, bad_direction + "[inf, 1.0]"},
        {"negative", [](Settings& s) { s.reference_directions[0] = {-1.0, 2.0}; }, bad_direction + "[-1.0, 2.0]"},
        {"the first bad direction is named",
         [](Settings& s) { s.reference_directions = {{1.0, 0.0}, {1e-5, -0.25}, {nan, nan}}; },
         bad_direction + "[1e-5, -0.25]"},
        {"-0 and a subnormal pass",
         [](Settings& s) { s.reference_directions = {{-0.0, 1.0}, {0.0, 5e-324}}; }, ""},
        {"one direction and no size", [](Settings& s) { s.reference_directions = {{1.0, 1.0}}; s.population_size.reset(); },
         "invalid setting `population_size`: NSGA-III needs at least 2 individuals, got 1"},
        {"size 0, before a bad rate", [&](Settings& s) { bad_size(s); bad_rate(s); },
         "invalid setting `population_size`: NSGA-III needs at least 2 individuals, got 0"},
        {"2^24 members pass the size check and meet the rate check",
         [&](Settings& s) { s.population_size = 16777216; bad_rate(s); },
         "invalid setting `crossover_rate`: must be between 0 and 1, got 2"},
        {"2^24 + 1 members", [&](Settings& s) { s.population_size = 16777217; bad_rate(s); },
         "invalid setting `population_size`: must be at most 16777216 (2^24), got 16777217"},
        {"2 members with 3 directions", [](Settings& s) { s.population_size = 2; }, ""},
        {"500 members with 3 directions", [](Settings& s) { s.population_size = 500; }, ""},
        {"a NaN crossover rate before a bad mutation rate",
         [](Settings& s) { s.crossover_rate = nan; s.mutation_rate = -1; },
         "invalid setting `crossover_rate`: must be between 0 and 1, got NaN"},
        {"a mutation rate above 1, before too many initial genomes",
         [](Settings& s) { s.mutation_rate = 1.5; s.initial_genomes.assign(9, {}); },
         "invalid setting `mutation_rate`: must be between 0 and 1, got 1.5"},
        {"no mutation and no recombination",
         [](Settings& s) { s.crossover = op::RealCrossover(op::NoCrossover{}); s.mutation_rate = 0; },
         "invalid setting `mutation_rate`: mutation_rate is 0 and the crossover doesn't recombine (NoCrossover), so "
         "every child would be a copy of a parent"},
        {"both rates 0", [](Settings& s) { s.crossover_rate = 0; s.mutation_rate = 0; },
         "invalid setting `mutation_rate`: crossover_rate and mutation_rate are both 0, so every child would be a "
         "copy of a parent"},
        {"no mutation with a recombining crossover", [](Settings& s) { s.mutation_rate = 0; s.crossover_rate = 0.5; }, ""},
        {"more initial genomes than members, none checked", [](Settings& s) { s.initial_genomes.assign(9, {}); },
         "invalid setting `initial_genomes`: at most the population size 8, got 9"},
        {"as many initial genomes as members", [](Settings& s) { s.initial_genomes.assign(8, {0.5, 0.5}); }, ""},
        {"the first bad genome is named", [](Settings& s) { s.initial_genomes = {{0.5, 0.5}, {0.5, 2.0}, {0.5}}; },
         "invalid genome: gene 1 is 2, outside 0.0..=1.0"},
    };
    for (const Case& c : cases) {
        // Each row edits fresh settings that are valid: three directions, 8 members, 2 genes, seed
        // 1. The expected texts depend on these numbers: "at most the population size 8" comes
        // from the size, and {0.5, 2.0} has the right length but a gene outside the bounds.
        Settings s = real3_settings<2>({{1.0, 0.0}, {0.5, 0.5}, {0.0, 1.0}}, 8, 2, 1);
        c.edit(s);
        EXPECT_EQ(outcome(RealNsga3<2>::create(std::move(s))), c.message) << c.why;
    }
}

// The space has 3 items, so a valid genome holds 0, 1 and 2 once each. The length is reported
// separately from the contents.
TEST(Nsga3Create, PermutationInitialGenomesMustBePermutations) {
    auto settings = [](std::vector<std::vector<std::uint64_t>> genomes) {
        PermutationNsga3<2>::Settings s{.reference_directions = {{1.0, 0.0}, {0.0, 1.0}},
                                        .population_size = 4,
                                        .seed = 1,
                                        .crossover = op::OrderCrossovers(op::OrderCrossovers::Kind::Order),
                                        .mutation = op::OrderMutation::inversion(),
                                        .space = value_or_throw(Permutation::create(3)),
                                        .senses = minimise_all<2>()};
        for (auto& g : genomes) s.initial_genomes.push_back(g);
        return s;
    };
    EXPECT_EQ(outcome(PermutationNsga3<2>::create(settings({{0, 1}}))), "invalid genome: expected 3 genes, got 2");
    // The first genome is valid, so the check must go on to the second. There every gene is in
    // range, but 0 occurs twice and 2 is absent.
    EXPECT_EQ(outcome(PermutationNsga3<2>::create(settings({{2, 1, 0}, {0, 0, 1}}))),
              "invalid genome: the genes are no permutation of 0 to 2");
    // An item outside the range gets the same message as a repeated one. The check must therefore
    // cope with 7 in a space of 3 items without treating it as a valid position.
    EXPECT_EQ(outcome(PermutationNsga3<2>::create(settings({{2, 1, 0}, {0, 7, 1}}))),
              "invalid genome: the genes are no permutation of 0 to 2");
    EXPECT_EQ(outcome(PermutationNsga3<2>::create(settings({{2, 1, 0}, {1, 0, 2}}))), "");
}

TEST(Nsga3Create, SeedAndInitialPopulation) {
    // Four steps per axis on three objectives give 15 directions, and with no population size set
    // the population takes that number.
    const auto directions = lattice<3>(4);
    auto a = value_or_throw(RealNsga3<3>::create(real3_settings<3>(directions, std::nullopt, 5, 42)));
    auto b = value_or_throw(RealNsga3<3>::create(real3_settings<3>(directions, std::nullopt, 5, 42)));
    EXPECT_EQ(a.population_size(), directions.size()) << "one member per direction by default";
    // Equal generators show that both constructions made the same draws, which equal genomes alone
    // would not prove for later generations.
    EXPECT_EQ(a.rng(), b.rng());
    for (std::size_t i = 0; i < a.population().size(); ++i) {
        EXPECT_EQ(a.population()[i].genome, b.population()[i].genome);
        // Creation only places genomes. Fitness stays empty until the first tell.
        EXPECT_FALSE(a.population()[i].fitness);
    }
    // The ideal, worst and extreme points are still in their default state, because no evaluated
    // member has reached a selection yet.
    EXPECT_EQ(a.reference_points(), ReferencePoints<3>());

    // Without a seed one is drawn, and it rebuilds the same state.
    auto free = real3_settings<3>(directions, std::nullopt, 5, 0);
    // The seed 0 passed just above is only a filler for the parameter. Clearing it makes the
    // constructor choose one, which `seed()` then reports.
    free.seed.reset();
    auto c = value_or_throw(RealNsga3<3>::create(std::move(free)));
    auto again = value_or_throw(RealNsga3<3>::create(real3_settings<3>(directions, std::nullopt, 5, c.seed())));
    EXPECT_EQ(c.rng(), again.rng());
    EXPECT_EQ(c.population()[0].genome, again.population()[0].genome);

    // Initial genomes that fill the population draw nothing.
    auto filled = real3_settings<2>({{1.0, 0.0}, {0.0, 1.0}}, 2, 2, 9);
    // Two genomes fill both places, so no random genome is needed and the generator must equal a
    // freshly seeded one. They also keep their given order, which later tests rely on when they
    // assign fitness by position.
    filled.initial_genomes = {{0.1, 0.2}, {0.3, 0.4}};
    auto d = value_or_throw(RealNsga3<2>::create(std::move(filled)));
    EXPECT_EQ(d.rng(), StreamRng::seed_from_u64(9));
    EXPECT_EQ(d.population()[1].genome, (std::vector<double>{0.3, 0.4}));
}

using Member = RealNsga3<2>::Individual;

// The tournament looks at fitness alone here, so one fixed gene is enough. An empty optional
// stands for a member that was never evaluated.
Member member(std::optional<MultiFitness<2>> fitness) {
    Member m(std::vector<double>{0.5});
    m.fitness = fitness;
    return m;
}

// With two members the contestants are known to be 0 and 1, and only their order depends on the
// seed. Where the violations differ the winner must be the same position for all six seeds.
// Otherwise the contestant drawn first matters, since the final bit chooses between first and
// second.
TEST(Nsga3Tournament, LowerViolationWinsTiesByOneBit) {
    const MultiFitness<2> feasible{{1, 1}, 0}, small{{1, 1}, 0.5}, large{{1, 1}, 3};
    struct Case {
        const char* why;
        std::optional<MultiFitness<2>> a, b;
        int winner;  // 0: a, 1: b, -1: the bit decides
    } cases[] = {
        {"feasible beats infeasible", feasible, large, 0},
        {"smaller violation wins", large, small, 1},
        {"evaluated infeasible beats unevaluated", std::nullopt, large, 1},
        {"an invalid evaluation loses to a finite violation", MultiFitness<2>::invalid(), large, 1},
        {"two feasible", feasible, feasible, -1},
        {"unevaluated and invalid", std::nullopt, MultiFitness<2>::invalid(), -1},
    };
    for (const Case& c : cases) {
        const std::vector<Member> population = {member(c.a), member(c.b)};
        for (std::uint64_t seed = 1; seed <= 6; ++seed) {
            StreamRng rng = StreamRng::seed_from_u64(seed);
            StreamRng copy = rng;
            const std::uint64_t winner = RealNsga3<2>::tournament(population, rng);
            // n = 2: the first contestant, then a draw below 1 that still takes a value.
            const std::uint64_t i = copy.below(2);
            // A draw below 1 can only give 0, but it still advances the stream. Without this call
            // the copy would fall behind `rng`, and both the tie bit and the equality check would
            // be wrong.
            copy.below(1);
            const std::uint64_t j = 1 - i;
            std::uint64_t expected;
            if (c.winner >= 0) {
                expected = static_cast<std::uint64_t>(c.winner);
            } else {
                // The top bit of the next word decides: 1 picks the second contestant, 0 the
                // first. With i = 1 and the bit set, the winner is position 0.
                expected = (copy.next_u64() >> 63) != 0 ? j : i;
            }
            EXPECT_EQ(winner, expected) << c.why << " seed " << seed;
            EXPECT_EQ(rng, copy) << c.why;
            // The position counts 32-bit words and each draw takes two of them. Choosing the
            // contestants costs 4 words, and only a tie spends 2 more, so a decided tournament
            // must not draw the tie bit.
            EXPECT_EQ(static_cast<std::uint64_t>(rng.word_position()), c.winner >= 0 ? 4u : 6u) << c.why;
        }
    }
}

// Asks and tells `generations` generations after the first evaluation.
template <class A, class F>
void drive(A& a, std::uint64_t generations, F&& evaluate) {
    using Record = typename A::Individual::Record;
    std::vector<Record> values;
    // The bound is inclusive, so a new algorithm gets its first evaluation plus `generations`
    // rounds of breeding. With 0 this makes exactly one ask and tell, which the tests use to step
    // an algorithm and inspect it after each round.
    for (std::uint64_t g = 0; g <= generations; ++g) {
        const auto ask = a.ask();
        values.clear();
        for (std::size_t j = 0; j < ask.size(); ++j) values.push_back(evaluate(ask.at(j).genome));
        // A failed assertion leaves only this function. The caller carries on, so its own checks
        // may then fail as a consequence.
        ASSERT_TRUE(a.tell(values));
    }
}

// The first sum is least when all genes are 0 and the second when all are 1, so the objectives
// conflict. Three genes of 0 give (0, 3), three of 0.5 give (0.75, 0.75), and three of 1 give (3,
// 0).
MultiFitness<2> two_sums(const std::vector<double>& x) {
    double a = 0, b = 0;
    for (double v : x) {
        a += v * v;
        b += (v - 1) * (v - 1);
    }
    return {{a, b}, 0};
}

TEST(Nsga3Step, AskTellLifecycle) {
    auto a = value_or_throw(RealNsga3<2>::create(real3_settings<2>(lattice<2>(5), 8, 3, 4)));
    // Seven values are one too few for 8 members. The same list is refused twice with different
    // messages, which shows that the missing ask is reported before the wrong count.
    std::vector<MultiFitness<2>> values(7, MultiFitness<2>{{1, 1}, 0});
    EXPECT_EQ(a.tell(values).error().message(), "`tell` was called without a preceding `ask`");
    const StreamRng seeded = a.rng();
    const auto first = a.ask();
    ASSERT_EQ(first.size(), 8u);
    EXPECT_EQ(a.rng(), seeded) << "the first ask breeds nothing";
    // The refused tell leaves the ask outstanding and stores nothing, so the corrected tell below
    // succeeds without asking again.
    EXPECT_EQ(a.tell(values).error().message(), "expected 8 fitness values, got 7");
    EXPECT_EQ(a.evaluations(), 0u);
    // The first tell stores in order, draws nothing and selects nothing.
    values.clear();
    for (std::size_t j = 0; j < 8; ++j) values.push_back(two_sums(a.population()[j].genome));
    // At (0, 0) this member would dominate all the others if objectives alone counted. Its
    // violation of 2 must keep it off the front.
    values[3] = MultiFitness<2>{{0.0, 0.0}, 2.0};  // infeasible
    ASSERT_TRUE(a.tell(values));
    EXPECT_EQ(a.rng(), seeded);
    EXPECT_EQ(a.generation(), 0u);
    EXPECT_EQ(a.evaluations(), 8u);
    EXPECT_EQ(a.last_improvement(), 0u);
    for (std::size_t j = 0; j < 8; ++j) EXPECT_EQ(a.population()[j].fitness->values, values[j].values);
    for (const auto& m : a.front()) EXPECT_EQ(m.fitness->violation, 0.0) << "the infeasible member is not on the front";
    // The list now has the right length of 8, so the refusal can only come from the ask having
    // been used up by the successful tell.
    EXPECT_EQ(a.tell(values).error().message(), "`tell` was called without a preceding `ask`");

    // Two asks breed once.
    const auto bred = a.ask();
    // Taken after breeding has spent its draws. If the second ask bred again, it would move the
    // generator past this state and replace the children already handed out.
    const StreamRng after_breeding = a.rng();
    const auto again = a.ask();
    EXPECT_EQ(a.rng(), after_breeding);
    EXPECT_EQ(again.size(), bred.size());
    EXPECT_EQ(a.offspring().size(), 8u);
    std::vector<MultiFitness<2>> child_values;
    for (std::size_t j = 0; j < again.size(); ++j) child_values.push_back(two_sums(again.at(j).genome));
    ASSERT_TRUE(a.tell(child_values));
    EXPECT_EQ(a.generation(), 1u);
    EXPECT_EQ(a.population().size(), 8u);
    // Old survivors aged by one; children that did not survive are set aside whole.
    const auto young = std::count_if(a.population().begin(), a.population().end(),
                                     [](const auto& m) { return m.age == 0; });
    // Each of the 8 children ends either in the population with age 0 or among the discarded. If 3
    // survive, 5 must be set aside.
    EXPECT_EQ(a.discarded().size() + static_cast<std::size_t>(young), 8u);
    for (const auto& m : a.population()) EXPECT_LE(m.age, 1u);
    for (const auto& m : a.discarded()) EXPECT_TRUE(m.fitness);
}

// Two equal objective points don't dominate each other, so both copies belong to the first front.
// The stored front must still keep the genome once.
TEST(Nsga3Step, DuplicateInitialGenomesAreStoredOnce) {
    auto s = real3_settings<2>(lattice<2>(3), 4, 2, 4);
    s.initial_genomes = {{0.5, 0.5}, {0.5, 0.5}};
    auto a = value_or_throw(RealNsga3<2>::create(std::move(s)));
    a.ask();
    // Only the two equal genomes are non-dominated.
    const std::vector<MultiFitness<2>> values = {{{0, 0}, 0}, {{0, 0}, 0}, {{1, 1}, 0}, {{2, 2}, 0}};
    ASSERT_TRUE(a.tell(values));
    ASSERT_EQ(a.front().size(), 1u);
    EXPECT_EQ(a.front()[0].genome, (std::vector<double>{0.5, 0.5}));
}

// The stored front follows the population's first front; only a point that no old
// point equals or dominates is an improvement.
TEST(Nsga3Step, FrontUpdateAndImprovement) {
    auto s = real3_settings<2>({{1.0, 0.0}, {0.0, 1.0}}, 2, 2, 5);
    s.initial_genomes = {{0.1, 0.1}, {0.2, 0.2}};
    auto a = value_or_throw(RealNsga3<2>::create(std::move(s)));
    // Every child gets the same fitness, so the outcome does not depend on which genomes breeding
    // produced.
    auto tell_all = [&a](MultiFitness<2> value) {
        const auto ask = a.ask();
        const std::vector<MultiFitness<2>> values(ask.size(), value);
        ASSERT_TRUE(a.tell(values));
    };
    a.ask();
    ASSERT_TRUE(a.tell(std::vector<MultiFitness<2>>{{{1, 1}, 0}, {{2, 2}, 0}}));
    ASSERT_EQ(a.front().size(), 1u);
    EXPECT_EQ(a.front()[0].genome, (std::vector<double>{0.1, 0.1}));
    // Dominated children: the same front point, no improvement.
    tell_all({{3, 3}, 0});
    EXPECT_EQ(a.generation(), 1u);
    EXPECT_EQ(a.last_improvement(), 0u);
    EXPECT_EQ(a.front()[0].fitness->values, (std::array<double, 2>{1, 1}));
    // A child beside (1, 1) on the front: an improvement, though (2, 2) is lost.
    tell_all({{0.5, 5}, 0});
    EXPECT_EQ(a.last_improvement(), 2u);
    EXPECT_EQ(a.front().size(), 2u);

    // No feasible member at all: the front holds the least violation.
    auto b = value_or_throw(RealNsga3<2>::create(real3_settings<2>({{1.0, 0.0}, {0.0, 1.0}}, 3, 2, 6)));
    b.ask();
    // The member with violation 2 has worse objectives than the one with 3 and still forms the
    // front alone, so objectives play no part among infeasible members. The invalid evaluation
    // ranks behind both.
    ASSERT_TRUE(b.tell(std::vector<MultiFitness<2>>{{{1, 1}, 3}, {{5, 5}, 2}, MultiFitness<2>::invalid()}));
    ASSERT_EQ(b.front().size(), 1u);
    EXPECT_EQ(b.front()[0].fitness->violation, 2.0);
    // Infeasible objectives must not move the ideal, worst or extreme points, which would distort
    // every later normalisation.
    EXPECT_EQ(b.reference_points(), ReferencePoints<2>());
}

// A steady run recycles: the genome buffers held (members, set-aside children, spares)
// never shrink and never pass three per member plus one pair; survivors age.
TEST(Nsga3Step, RecyclesGenomeBuffersAndAges) {
    // Six steps per axis on three objectives give 28 directions and so 28 members, which makes the
    // limit below 3 * 28 + 2 = 86 buffers.
    auto a = value_or_throw(RealNsga3<3>::create(real3_settings<3>(lattice<3>(6), std::nullopt, 6, 8)));
    std::vector<std::size_t> held;
    std::uint32_t oldest = 0;
    for (int g = 0; g <= 80; ++g) {
        drive(a, 0, [](const std::vector<double>& x) {
            const MultiFitness<2> f = two_sums(x);
            return MultiFitness<3>{{f.values[0], f.values[1], x[0]}, 0};
        });
        // Counted after a tell, when the children have been sorted into survivors and set-aside
        // ones. A drop from one round to the next would mean that a buffer was freed instead of
        // reused.
        held.push_back(a.population().size() + a.discarded().size() + a.spare_genome_count());
        for (const auto& m : a.population()) oldest = std::max(oldest, m.age);
    }
    for (std::size_t g = 1; g < held.size(); ++g) EXPECT_GE(held[g], held[g - 1]) << g;
    // After a tell at most N children are set aside, so the spares hold at least
    // held - 2N buffers; breeding allocates only while they are fewer than the N
    // children and the pair in flight.
    EXPECT_LE(held.back(), 3 * a.population_size() + 2);
    // An age of 2 or more shows that some member survived several selections. The first round only
    // evaluates the initial population, so 80 rounds of ageing remain and bound the age.
    EXPECT_GT(oldest, 1u);
    EXPECT_LE(oldest, 80u);
}

// Every family keeps its invariants; the same seed gives the same front bit for bit.
TEST(Nsga3Step, EveryFamilyRunsAndRepeats) {
    // Ones and zeros always add up to the length, so no genome dominates another and the whole
    // population is one front. Seven ones of 20 give (7, 13, 1). The constant third objective also
    // makes selection handle a range of zero.
    auto bits = [](const BinaryGenome& g) {
        std::uint64_t ones = 0;
        for (std::uint64_t i = 0; i < g.len; ++i) ones += g.bit(i) ? 1 : 0;
        return MultiFitness<3>{{static_cast<double>(ones), static_cast<double>(g.len - ones), 1.0}, 0};
    };
    auto ints = [](const std::vector<std::int64_t>& g) {
        double a = 0, b = 0, c = 0;
        for (std::int64_t v : g) {
            a += static_cast<double>(v * v);
            b += static_cast<double>((v - 3) * (v - 3));
            c += static_cast<double>(v > 0 ? v : -v);
        }
        // A sum of squares above 40 is a violation by the excess: genes 5, 5, 0, 0 give 50 and a
        // violation of 10. This brings infeasible members into the integer run.
        return MultiFitness<3>{{a, b, c}, a > 40 ? a - 40 : 0};
    };
    auto perms = [](const std::vector<std::uint64_t>& g) {
        double a = 0, b = 0, c = 0;
        for (std::size_t i = 0; i < g.size(); ++i) {
            a += static_cast<double>(g[i] * i);
            // The genes and positions are unsigned, so the smaller is taken from the larger. A
            // plain g[i] - i would wrap to a huge value whenever i is greater.
            b += static_cast<double>(g[i] > i ? g[i] - i : i - g[i]);
            c += static_cast<double>((g[i] + i) % 3);
        }
        return MultiFitness<3>{{a, b, c}, 0};
    };
    const auto directions = lattice<3>(4);
    auto binary = [&] {
        return BinaryNsga3<3>::Settings{.reference_directions = directions, .population_size = 16, .seed = 3,
                                        .crossover = op::ListCrossover(op::UniformCrossover{0.5}),
                                        .mutation = op::BitFlip(rate(0.05)),
                                        .space = value_or_throw(Binary::create(20)),
                                        .senses = minimise_all<3>()};
    };
    auto integer = [&] {
        return IntegerNsga3<3>::Settings{.reference_directions = directions, .population_size = 16, .seed = 3,
                                         .crossover = op::ListCrossover(op::PointCrossover{1}),
                                         .mutation = op::UniformMutation(op::MutationAmount::count(1)),
                                         .space = value_or_throw(Integer::create(IntegerBound{-5, 5}, 4)),
                                         .senses = minimise_all<3>()};
    };
    auto permutation = [&] {
        return PermutationNsga3<3>::Settings{.reference_directions = directions, .population_size = 16, .seed = 3,
                                             .crossover = op::OrderCrossovers(op::OrderCrossovers::Kind::Order),
                                             .mutation = op::OrderMutation::inversion(),
                                             .space = value_or_throw(Permutation::create(7)),
                                             .senses = minimise_all<3>()};
    };
    auto adaptive = [&] {
        return AdaptiveRealNsga3<3>::Settings{
            .reference_directions = directions, .population_size = 16, .seed = 3,
            .crossover = op::ListCrossover(op::UniformCrossover{0.5}),
            .mutation = op::SelfAdaptiveMutation(std::nullopt, 1e-12),
            .space = value_or_throw(AdaptiveReal::create(value_or_throw(Real::create(Bound{-1.0, 1.0}, 3)), 0.1)),
            .senses = minimise_all<3>()};
    };
    auto adaptive_fitness = [](const AdaptiveRealGenome& g) {
        double a = 0, b = 0;
        for (double v : g.genes) {
            a += v * v;
            b += (v - 1) * (v - 1);
        }
        return MultiFitness<3>{{a, b, g.genes[0]}, 0};
    };
    // The settings are built anew for each run because `create` takes them by move. Two algorithms
    // from equal settings then run for 12 generations after their first evaluation and are
    // compared.
    auto run_twice = [](auto make, auto create, auto fitness, auto valid) {
        auto a = value_or_throw(create(make()));
        auto b = value_or_throw(create(make()));
        drive(a, 12, fitness);
        drive(b, 12, fitness);
        // This has to stop the test on a mismatch, since the loop below indexes the second front
        // with the size of the first.
        ASSERT_EQ(a.front().size(), b.front().size());
        for (std::size_t i = 0; i < a.front().size(); ++i) {
            EXPECT_TRUE(algorithm::same_genome(a.front()[i].genome, b.front()[i].genome));
            // Each pair within one front is compared once. Members may share objective values, but
            // not a genome.
            for (std::size_t j = i + 1; j < a.front().size(); ++j)
                EXPECT_FALSE(algorithm::same_genome(a.front()[i].genome, a.front()[j].genome));
        }
        for (const auto& m : a.population()) {
            EXPECT_TRUE(valid(m.genome));
            ASSERT_TRUE(m.fitness);
        }
        EXPECT_EQ(a.population().size(), 16u);
        // The fronts could agree by chance even if one run had made an extra draw. Equal
        // generators rule that out.
        EXPECT_EQ(a.rng(), b.rng());
    };
    run_twice(binary, [](auto s) { return BinaryNsga3<3>::create(std::move(s)); }, bits,
              [](const BinaryGenome& g) { return g.len == 20; });
    run_twice(integer, [](auto s) { return IntegerNsga3<3>::create(std::move(s)); }, ints,
              [](const std::vector<std::int64_t>& g) {
                  return g.size() == 4 && std::all_of(g.begin(), g.end(), [](std::int64_t v) { return v >= -5 && v <= 5; });
              });
    run_twice(permutation, [](auto s) { return PermutationNsga3<3>::create(std::move(s)); }, perms,
              [](const std::vector<std::uint64_t>& g) {
                  std::vector<std::uint64_t> sorted = g;
                  std::sort(sorted.begin(), sorted.end());
                  // In a permutation of 0 to 6 each sorted value equals its position. The length
                  // check afterwards is still needed, as 0 to 5 alone would pass the loop.
                  for (std::size_t i = 0; i < sorted.size(); ++i)
                      if (sorted[i] != i) return false;
                  return sorted.size() == 7;
              });
    run_twice(adaptive, [](auto s) { return AdaptiveRealNsga3<3>::create(std::move(s)); }, adaptive_fitness,
              [](const AdaptiveRealGenome& g) {
                  // A step that reached 0 would stop mutation from changing the genes, so it must
                  // stay strictly positive as well as the genes staying within bounds.
                  return g.genes.size() == 3 && g.step > 0 &&
                         std::all_of(g.genes.begin(), g.genes.end(), [](double v) { return v >= -1 && v <= 1; });
              });
}

// With a constraint, feasible members stay ahead: once one is found the population
// never loses its feasible members to infeasible ones.
TEST(Nsga3Step, FeasibleMembersStayAhead) {
    auto a = value_or_throw(RealNsga3<2>::create(real3_settings<2>(lattice<2>(7), std::nullopt, 3, 6)));
    auto constrained = [](const std::vector<double>& x) {
        MultiFitness<2> f = two_sums(x);
        // The violation is the distance of the first gene below 0.8, so 0.5 gives 0.3 and 0.8
        // itself is feasible. The first objective is best at 0, which pulls the search into the
        // infeasible region and makes the constraint matter.
        f.violation = x[0] < 0.8 ? 0.8 - x[0] : 0.0;
        return f;
    };
    std::size_t feasible_before = 0;
    for (int g = 0; g < 30; ++g) {
        drive(a, 0, constrained);
        std::size_t feasible = 0;
        bool seen_infeasible = false;
        for (const auto& m : a.population()) {
            const bool ok = m.fitness->violation == 0;
            feasible += ok ? 1 : 0;
            // The first tell stores members in their creation order without selecting, so the
            // order is mixed in round 0. From round 1 on, selection lists the feasible survivors
            // before the infeasible ones.
            if (g > 0) {
                EXPECT_FALSE(ok && seen_infeasible) << "a feasible member after an infeasible one";
            }
            seen_infeasible = seen_infeasible || !ok;
        }
        if (g > 0) {
            // Parents compete together with their children, so every feasible parent is still a
            // candidate. An infeasible member gets a place only when the feasible ones don't fill
            // the population, so their number can't fall.
            EXPECT_GE(feasible, std::min<std::size_t>(feasible_before, a.population_size()));
        }
        feasible_before = feasible;
    }
    EXPECT_EQ(feasible_before, a.population_size());
}

}  // namespace
}  // namespace quorlane::multi::nsga3
