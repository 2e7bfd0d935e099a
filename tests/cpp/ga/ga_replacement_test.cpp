// The tell of the genetic algorithm: its errors and counters, the replacement schemes,
// best tracking, the memetic acceptance step, re-evaluation and migrant intake.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "ga_fixtures.hpp"
#include "population.hpp"

namespace quorlane::algorithm::ga::ga_replacement_test {
namespace {

using namespace fixtures;
using Individual = PermutationGa::Individual;
using Genome = Permutation::Genome;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

Fitness by_displacement(const Genome& genome) { return value(displacement(genome)); }

// Values with ties, violations and invalid solutions, so that every rule of the
// population order is met.
Fitness mixed(const Genome& g) {
    // This rule comes first, so such a genome is invalid whatever its other genes hold. Otherwise
    // a first gene divisible by 3 makes the second gene the violation: {3, 4, 0, 1, 2, 5, 6, 7}
    // scores value 3 with violation 4. Sums of two small genes repeat often, which supplies the
    // ties.
    if (g[2] == 5) return Fitness::invalid();
    const double violation = g[0] % 3 == 0 ? static_cast<double>(g[1]) : 0.0;
    return value(static_cast<double>(g[3] + g[4]), violation);
}

// Tells the pending ask the values of `values`, indexed by position in the asked list.
void tell_by_position(PermutationGa& ga, const std::vector<Fitness>& values) {
    // Asking again while an ask is pending yields the same request, so callers may already have
    // asked in order to look at the offspring. The positions pick the values out, because a child
    // that inherited its fitness is not asked about and its entry goes unused.
    const auto ask = ga.ask();
    std::vector<Fitness> told;
    for (std::uint64_t p : ask.positions) told.push_back(values.at(p));
    ASSERT_TRUE(ga.tell(told).has_value());
}

// Copies the genomes, so a list taken before a tell can still be compared after the population has
// been rebuilt.
std::vector<Genome> genomes_of(std::span<const Individual> list) {
    std::vector<Genome> out;
    for (const auto& i : list) out.push_back(i.genome);
    return out;
}

// Values are compared by their bits because a NaN is unequal to itself under ==, and a member that
// kept its NaN would then look changed. Two missing fitnesses count as the same; one missing does
// not.
bool same_fitness(const std::optional<Fitness>& a, const std::optional<Fitness>& b) {
    if (!a || !b) return !a && !b;
    return std::bit_cast<std::uint64_t>(a->value) == std::bit_cast<std::uint64_t>(b->value) &&
           a->violation == b->violation;
}

TEST(GaTell, RefusesOutOfTurnAndMiscountedValuesWithoutChange) {
    PermutationGa ga = make(permutation_settings(6));
    EXPECT_EQ(ga.tell({}).error().message(), "`tell` was called without a preceding `ask`");
    ga.ask();
    // One value too few and one too many for six members. The refused tells must leave the ask
    // pending, since the correct tell after the loop succeeds without a new ask.
    for (std::size_t count : {5u, 7u}) {
        const std::vector<Fitness> values(count, value(1.0));
        EXPECT_EQ(ga.tell(values).error().message(), fmt::format("expected 6 fitness values, got {}", count));
        EXPECT_TRUE(ga.ask_pending());
        EXPECT_EQ(ga.evaluations(), 0u);
        EXPECT_FALSE(ga.population()[0].fitness.has_value());
    }
    ASSERT_TRUE(ga.tell(std::vector<Fitness>(6, value(1.0))).has_value());
    // The successful tell used up the ask, so another tell is out of turn again.
    EXPECT_EQ(ga.tell({}).error().kind(), Error::Kind::TellWithoutAsk);

    // The first tell counts no generation; the next one does.
    EXPECT_EQ(ga.generation(), 0u);
    EXPECT_EQ(ga.last_improvement(), 0u);
    EXPECT_EQ(ga.evaluations(), 6u);
    // The count is read from the ask because it is not fixed: the elite is not bred again, and a
    // child that inherits its parent's fitness needs no evaluation. The step below then answers
    // this same ask.
    const std::size_t asked = ga.ask().size();
    // 0.5 beats the 1.0 given to the first population, so the improvement is recorded in
    // generation 1.
    step(ga, [](const Genome&) { return value(0.5); });
    EXPECT_EQ(ga.generation(), 1u);
    EXPECT_EQ(ga.last_improvement(), 1u);
    EXPECT_EQ(ga.evaluations(), 6u + asked);
}

// Every scheme, over many generations of values with ties, violations and NaN: the
// population keeps its size, every member is evaluated, everything evaluated in a
// generation is in the population or the discarded list, and the elitist schemes
// never lose the best individual found.
TEST(GaTell, SchemesKeepTheirSizeAndElitistOnesTheBest) {
    struct Case {
        Scheme scheme;
        std::optional<Memetic> memetic;
        bool elitist;
    };
    const std::uint64_t n = 12;
    // The flag follows from what each scheme lets survive. Replacing all n members in a steady
    // state, or choosing among children alone, can lose the best, so those cases are not elitist.
    // Memetic{2, 3} means two parents with three neighbours each, so four elites among 12 give 8
    // children and 6 neighbours to evaluate.
    const Case cases[] = {
        {Scheme::generational(0), std::nullopt, false},
        {Scheme::generational(1), std::nullopt, true},
        {Scheme::generational(4), Memetic{2, 3}, true},
        {Scheme::steady_state(1), std::nullopt, true},
        {Scheme::steady_state(5), Memetic{3, 1}, true},
        {Scheme::steady_state(n), std::nullopt, false},
        {Scheme::mu_plus_lambda(1), std::nullopt, true},
        {Scheme::mu_plus_lambda(7), Memetic{2, 2}, true},
        {Scheme::mu_plus_lambda(30), std::nullopt, true},
        {Scheme::mu_comma_lambda(n), std::nullopt, false},
        {Scheme::mu_comma_lambda(25), std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheme.debug());
        auto settings = permutation_settings(n);
        settings.scheme = c.scheme;
        settings.memetic = c.memetic;
        PermutationGa ga = make(settings);
        // The first tell evaluates the initial population, which gives `best` a value to start the
        // comparison from.
        step(ga, mixed);
        std::optional<Fitness> previous_best = ga.best()->fitness;
        for (int g = 0; g < 40; ++g) {
            step(ga, mixed);
            ASSERT_TRUE(ga.offspring().empty());
            ASSERT_EQ(ga.population().size(), n);
            for (const auto& member : ga.population()) ASSERT_TRUE(member.fitness.has_value());
            ASSERT_LE(ga.last_improvement(), ga.generation());

            // The best never gets worse, and an elitist population holds its equal.
            const Fitness best = *ga.best()->fitness;
            // The third argument selects minimising. The check is that the earlier best does not
            // rank strictly ahead of the new one, so an equal fitness passes.
            EXPECT_FALSE(fitness_before(*previous_best, best, true));
            previous_best = best;
            // The whole population is searched because its first member need not be its best:
            // several schemes append children in breeding order behind the survivors.
            const auto top = std::min_element(ga.population().begin(), ga.population().end(),
                                              [](const Individual& a, const Individual& b) {
                                                  return population::compare(a, b, true) < 0;
                                              });
            if (c.elitist) {
                // Fitness is compared and not the genome, since an equally good individual may
                // have taken the place of the recorded best.
                EXPECT_TRUE(same_fitness(top->fitness, best)) << g;
            }
        }
    }
}

TEST(GaTell, EveryIndividualEvaluatedStaysInPlayOrIsDiscarded) {
    const Scheme schemes[] = {Scheme::generational(2), Scheme::steady_state(3), Scheme::mu_plus_lambda(9),
                              Scheme::mu_comma_lambda(14)};
    for (const Scheme& scheme : schemes) {
        SCOPED_TRACE(scheme.debug());
        auto settings = permutation_settings(10);
        settings.scheme = scheme;
        PermutationGa ga = make(settings);
        step(ga, mixed);
        for (int g = 0; g < 10; ++g) {
            const auto ask = ga.ask();
            std::vector<Fitness> values;
            for (std::size_t j = 0; j < ask.size(); ++j) values.push_back(mixed(ask.at(j).genome));
            // The offspring are copied before the tell, which empties them. Children outside the
            // ask already carry an inherited fitness; the others get theirs through the positions
            // on the next line.
            std::vector<Individual> bred(ga.offspring().begin(), ga.offspring().end());
            for (std::size_t j = 0; j < ask.size(); ++j) bred[ask.positions[j]].fitness = values[j];
            ASSERT_TRUE(ga.tell(values).has_value());
            std::size_t found = 0;
            for (const auto& child : bred) {
                const auto same = [&](const Individual& i) {
                    return i.genome == child.genome && same_fitness(i.fitness, child.fitness);
                };
                // Two identical children may both match a single individual here, so this count
                // alone would not notice a lost duplicate. The size check below covers that for
                // the schemes it applies to.
                found += std::any_of(ga.population().begin(), ga.population().end(), same) ||
                         std::any_of(ga.discarded().begin(), ga.discarded().end(), same);
            }
            EXPECT_EQ(found, bred.size());
            // Without competition between old and new, nothing else enters or leaves.
            if (scheme.kind != Scheme::Kind::MuPlusLambda) {
                // For ten members, 2 elites and 8 children make 10 with nothing discarded, while
                // (mu,lambda) with 14 children makes 10 kept and 4 discarded. Under (mu+lambda) a
                // beaten old member leaves without being listed as discarded, so the total varies.
                EXPECT_EQ(ga.population().size() + ga.discarded().size(), scheme.survivors(10) + bred.size());
            }
        }
    }
}

// One generation with chosen values, for the exact outcome of each scheme.
struct Generation {
    std::vector<Genome> old_members;  // best first as the old population is ordered
    std::vector<Genome> children;
    std::vector<std::uint32_t> old_ages;
};

// Runs the first evaluation and one generation in `ga`, which the caller then inspects. Entry i of
// `old_members` received `old_values[i]`, and likewise for the children, so expected results can
// be written as indices into the values passed in.
Generation one_generation(Scheme scheme, std::uint64_t n, const std::vector<double>& old_values,
                          const std::vector<double>& child_values, PermutationGa& ga) {
    auto settings = permutation_settings(n);
    settings.scheme = scheme;
    // Mutating every child guards against plain copies, which would inherit a parent's fitness in
    // place of the value chosen for them.
    settings.mutation_rate = 1.0;
    ga = make(settings);
    std::vector<Fitness> first;
    for (double v : old_values) first.push_back(value(v));
    tell_by_position(ga, first);
    Generation out;
    out.old_members = genomes_of(ga.population());
    ga.ask();
    // The children must be copied between the ask that breeds them and the tell that moves them
    // out of the offspring.
    out.children = genomes_of(ga.offspring());
    std::vector<Fitness> second;
    for (double v : child_values) second.push_back(value(v));
    tell_by_position(ga, second);
    return out;
}

TEST(GaTell, SchemesBuildTheNextPopulationInTheirOrder) {
    // A placeholder for `one_generation` to overwrite; its own settings do not matter.
    PermutationGa ga = make(permutation_settings(2));
    {
        SCOPED_TRACE("no elites: the children in breeding order, all new");
        // All the children are worse than the old members and the last is the best of them, so
        // neither survival by merit nor sorting could pass unnoticed.
        const Generation g = one_generation(Scheme::generational(0), 4, {4, 3, 2, 1}, {9, 8, 7, 6}, ga);
        EXPECT_EQ(genomes_of(ga.population()), g.children);
        for (const auto& member : ga.population()) EXPECT_EQ(member.age, 0u);
        EXPECT_TRUE(ga.discarded().empty());
    }
    {
        SCOPED_TRACE("two elites, best first and one generation older, then the children");
        // The lowest old values are 1 and 2, at indices 1 and 3, and these two become the elites
        // in that order.
        const Generation g = one_generation(Scheme::generational(2), 5, {4, 1, 5, 2, 3}, {0, 0, 0}, ga);
        const std::vector<Genome> expected = {g.old_members[1], g.old_members[3], g.children[0], g.children[1],
                                              g.children[2]};
        EXPECT_EQ(genomes_of(ga.population()), expected);
        EXPECT_EQ(ga.population()[0].age, 1u);
        EXPECT_EQ(ga.population()[1].age, 1u);
        EXPECT_EQ(ga.population()[2].age, 0u);
    }
    {
        SCOPED_TRACE("a steady state keeps the best n - replacements");
        // Replacing 2 of 4 leaves two survivors, those with values 1 and 2 at indices 1 and 3.
        const Generation g = one_generation(Scheme::steady_state(2), 4, {3, 1, 4, 2}, {0, 0}, ga);
        const std::vector<Genome> expected = {g.old_members[1], g.old_members[3], g.children[0], g.children[1]};
        EXPECT_EQ(genomes_of(ga.population()), expected);
    }
    {
        SCOPED_TRACE("(mu+lambda): a child wins a tie at the cut; beaten children are discarded");
        // Ranked together the values are 1 (old), 5 (child), 5 (old), 9 (child), and the cut falls
        // after the second. The old member with 5 is dropped but does not appear in the discarded
        // list.
        const Generation g = one_generation(Scheme::mu_plus_lambda(2), 2, {1, 5}, {5, 9}, ga);
        EXPECT_EQ(genomes_of(ga.population()), (std::vector<Genome>{g.old_members[0], g.children[0]}));
        EXPECT_EQ(genomes_of(ga.discarded()), (std::vector<Genome>{g.children[1]}));
        EXPECT_EQ(ga.population()[0].age, 1u);
    }
    {
        SCOPED_TRACE("(mu,lambda): only children survive, the worst discarded best first");
        // The old members' 0 would beat every child if they competed. Sorted, the children are 1,
        // 2, 3, then 4 and 5, which gives indices 3, 1, 4 kept and 0, 2 discarded.
        const Generation g = one_generation(Scheme::mu_comma_lambda(5), 3, {0, 0, 0}, {4, 2, 5, 1, 3}, ga);
        EXPECT_EQ(genomes_of(ga.population()),
                  (std::vector<Genome>{g.children[3], g.children[1], g.children[4]}));
        EXPECT_EQ(genomes_of(ga.discarded()), (std::vector<Genome>{g.children[0], g.children[2]}));
        for (const auto& member : ga.population()) EXPECT_EQ(member.age, 0u);
    }
}

TEST(GaTell, AgesGrowWithEverySurvivedGeneration) {
    auto settings = permutation_settings(4);
    settings.scheme = Scheme::steady_state(1);
    PermutationGa ga = make(settings);
    // The same values for everyone: the old members always survive, children are
    // appended and the oldest stays in front.
    for (int g = 0; g < 5; ++g) step(ga, [](const Genome&) { return value(1.0); });
    // The first of the five steps only evaluates the initial population, so four generations pass.
    // The front member has survived them all, while the last place holds the newest child.
    EXPECT_EQ(ga.population()[0].age, 4u);
    EXPECT_EQ(ga.population()[3].age, 0u);
}

Individual member(double v, double violation, std::uint64_t tag) {
    // The single gene is a label that tells which individual won. It need not be a valid
    // permutation, because these members go to `best_of` directly and not into a population.
    Individual i(Genome{tag});
    i.fitness = Fitness{v, violation};
    return i;
}

TEST(GaBestOf, KeepsTheFirstOfTheBest) {
    struct Case {
        const char* why;
        std::optional<Individual> best;
        std::vector<Individual> members;
        bool minimize;
        bool changed;
        std::uint64_t tag;  // of the best afterwards
    };
    Individual unevaluated(Genome{7});
    // Together the cases fix the ranking: a number comes before NaN whatever its violation, then
    // the lower violation, then the better value. So value 3 with violation 2 loses to value 5
    // with violation 1, yet 1e300 with violation 3 beats a NaN.
    const std::vector<Case> cases = {
        {"an empty best takes the first evaluated member, then a better one", std::nullopt, {unevaluated, member(3, 0, 1), member(1, 0, 2)},
         true, true, 2},
        {"a lower value with a higher violation does not replace", member(5, 1, 0), {member(3, 2, 1)}, true, false, 0},
        {"a feasible member with a worse value replaces an infeasible best", member(5, 1, 0), {member(9, 0, 1)}, true,
         true, 1},
        {"NaN members never replace a number", member(5, 0, 0), {member(nan, 0, 1), member(nan, 0, 2)}, true, false, 0},
        {"any number replaces a NaN best", member(nan, 0, 0), {member(1e300, 3, 1)}, true, true, 1},
        {"all NaN: the first member", std::nullopt, {member(nan, 0, 1), member(nan, 0, 2)}, true, true, 1},
        {"an equal member does not replace", member(2, 0, 0), {member(2, 0, 1)}, true, false, 0},
        {"of equal members the earlier wins", std::nullopt, {member(2, 0, 1), member(2, 0, 2)}, true, true, 1},
        {"maximising, the higher value", member(2, 0, 0), {member(1, 0, 1), member(3, 0, 2)}, false, true, 2},
        {"unevaluated members are skipped", member(2, 0, 0), {unevaluated}, true, false, 0},
    };
    for (const Case& c : cases) {
        std::optional<Individual> best = c.best;
        // `best_of` updates `best` in place and returns whether it changed, hence the copy of the
        // constant case above. In the first case it moves from 3 to 1.
        EXPECT_EQ(PermutationGa::best_of(best, c.members, c.minimize), c.changed) << c.why;
        ASSERT_TRUE(best.has_value()) << c.why;
        EXPECT_EQ(best->genome, Genome{c.tag}) << c.why;
    }
}

TEST(GaBestOf, AFirstPopulationOfInvalidSolutionsMakesItsFirstMemberBest) {
    PermutationGa ga = make(permutation_settings(5));
    step(ga, [](const Genome&) { return Fitness::invalid(); });
    EXPECT_EQ(ga.best()->genome, ga.population()[0].genome);
    // A later generation of invalid solutions leaves it; a number replaces it.
    step(ga, [](const Genome&) { return Fitness::invalid(); });
    // Equally invalid solutions are no improvement, so generation 1 leaves the record at 0. The
    // value 3.0 then arrives in generation 2.
    EXPECT_EQ(ga.last_improvement(), 0u);
    step(ga, [](const Genome&) { return value(3.0); });
    EXPECT_EQ(ga.best()->fitness->value, 3.0);
    EXPECT_EQ(ga.last_improvement(), 2u);
}

// Two members (values `old`), two children and one memetic parent with two
// neighbours under (mu+lambda) with lambda 2: the offspring are c0, c1, n0, n1.
TEST(GaTell, MemeticNeighboursCompeteWithTheirMember) {
    struct Case {
        const char* why;
        std::vector<double> old, told;  // told: c0, c1, n0, n1
        std::vector<const char*> population, discarded;
    };
    // Case by case: n0 ties m0 at 5 and takes its place; n1 with 8 is the better neighbour but
    // loses to m0 with 5; n1 with 4 replaces m0, then falls to children with 1 and 2; among equal
    // NaNs n0 is adopted, then both children win the tie. Discarded lists hold beaten children,
    // then refused neighbours, then an adopted one that was removed.
    const std::vector<Case> cases = {
        {"a neighbour equal to its member replaces it and survives", {5, 7}, {9, 9, 5, 6}, {"n0", "m1"},
         {"c0", "c1", "n1"}},
        {"the best neighbour is chosen; a strictly better member stays", {5, 7}, {9, 9, nan, 8}, {"m0", "m1"},
         {"c0", "c1", "n0", "n1"}},
        {"an adopted neighbour removed by the replacement is discarded", {5, 7}, {1, 2, 5, 4}, {"c0", "c1"},
         {"n0", "n1"}},
        {"any neighbour replaces a member with a NaN value", {nan, nan}, {nan, nan, nan, nan}, {"c0", "c1"},
         {"n1", "n0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Long genomes, so that no two of the six individuals coincide.
        auto settings = permutation_settings(2, 40);
        settings.scheme = Scheme::mu_plus_lambda(2);
        settings.memetic = Memetic{1, 2};
        settings.mutation_rate = 1.0;
        PermutationGa ga = make(settings);
        tell_by_position(ga, {value(c.old[0]), value(c.old[1])});
        // The members are named before the tell, because a replaced one may be in neither list
        // afterwards.
        std::map<std::string, Genome> names = {{"m0", ga.population()[0].genome}, {"m1", ga.population()[1].genome}};
        const auto ask = ga.ask();
        // With all four offspring asked about, the told values line up with the labels below and
        // no position lookup is needed.
        ASSERT_EQ(ask.size(), 4u);
        // Both neighbours come from population member 0, the better of the two or the first when
        // both are NaN.
        ASSERT_EQ(std::vector<std::uint64_t>(ga.memetic_parents().begin(), ga.memetic_parents().end()),
                  (std::vector<std::uint64_t>{0, 0}));
        const char* labels[] = {"c0", "c1", "n0", "n1"};
        for (std::size_t i = 0; i < 4; ++i) names[labels[i]] = ga.offspring()[i].genome;
        std::vector<Fitness> told;
        for (double v : c.told) told.push_back(value(v));
        ASSERT_TRUE(ga.tell(told).has_value());
        // Translates individuals to labels by genome. An unknown genome adds no label and a shared
        // one would add two, so either makes the comparison fail.
        const auto name_all = [&](std::span<const Individual> list) {
            std::vector<std::string> out;
            for (const auto& i : list)
                for (const auto& [name, genome] : names)
                    if (genome == i.genome) out.push_back(name);
            return out;
        };
        EXPECT_EQ(name_all(ga.population()), std::vector<std::string>(c.population.begin(), c.population.end()));
        EXPECT_EQ(name_all(ga.discarded()), std::vector<std::string>(c.discarded.begin(), c.discarded.end()));
    }
}

TEST(GaReevaluate, StartsTheBestAfreshWithoutAGeneration) {
    PermutationGa ga = make(permutation_settings(6));
    // Leaves an ask pending, which is what makes the re-evaluation below refuse. The first step
    // then answers this ask, and the second completes generation 1.
    ga.ask();
    EXPECT_EQ(ga.reevaluate().error().message(),
              "a re-evaluation can only start after a `tell` and before the next `ask`");
    step(ga, by_displacement);
    step(ga, by_displacement);
    ASSERT_TRUE(ga.reevaluate().has_value());
    EXPECT_TRUE(ga.discarded().empty());
    const auto ask = ga.ask();
    // Equal addresses show that the ask refers to the population itself and not to a bred or
    // copied list.
    EXPECT_EQ(ask.individuals.data(), ga.population().data());
    EXPECT_EQ(ask.size(), 6u);
    const std::uint64_t evaluations = ga.evaluations();
    // Worse values than ever: the best is rebuilt from them alone.
    std::vector<Fitness> worse;
    // A permutation of 8 has a displacement of at most 32, so even the lowest of these values,
    // 100, is worse than the best recorded before. Keeping the old best would fail the checks
    // below.
    for (std::size_t i = 0; i < 6; ++i) worse.push_back(value(100.0 + static_cast<double>(i)));
    ASSERT_TRUE(ga.tell(worse).has_value());
    EXPECT_EQ(ga.best()->fitness->value, 100.0);
    EXPECT_EQ(ga.best()->genome, ga.population()[0].genome);
    EXPECT_EQ(ga.generation(), 1u);
    EXPECT_EQ(ga.last_improvement(), 1u);
    EXPECT_EQ(ga.evaluations(), evaluations + 6);
}

TEST(GaMigrants, ReplaceTheWorstMembers) {
    auto settings = permutation_settings(5);
    settings.scheme = Scheme::steady_state(1);
    PermutationGa ga = make(settings);
    const auto arrival = [](Genome genome, double v, std::uint32_t age) {
        Individual i(std::move(genome));
        i.fitness = value(v);
        i.age = age;
        return i;
    };
    const std::string out_of_turn = "migrants can only arrive after a `tell` and before the next `ask`";
    // Even an empty list is refused before the first tell, so the order of calls is checked
    // regardless of content.
    EXPECT_EQ(ga.receive_migrants({}).error().message(), out_of_turn);
    tell_by_position(ga, {value(4), value(2), value(5), value(1), value(3)});
    const std::vector<Genome> old = genomes_of(ga.population());
    ga.ask();
    EXPECT_EQ(ga.receive_migrants({}).error().message(), out_of_turn);
    // The steady state keeps the four best in order of value, old[3], old[1], old[4] and old[0]
    // with 1 to 4, and appends the child with 10. The old member with 5 is the one replaced.
    step(ga, [](const Genome&) { return value(10.0); });  // every child worse: the old members stay

    const Genome a = {7, 6, 5, 4, 3, 2, 1, 0}, b = {1, 0, 2, 3, 4, 5, 6, 7};
    // The first arrival is valid and the second is too short. The whole batch must be refused,
    // with the valid one not taken in.
    EXPECT_EQ(ga.receive_migrants({arrival(a, 0.5, 3), arrival({0, 1}, 0.1, 0)}).error().message(),
              "invalid genome: expected 8 genes, got 2");
    EXPECT_EQ(genomes_of(ga.population())[0], old[3]);  // unchanged: still sorted from the last tell

    ASSERT_TRUE(ga.receive_migrants({arrival(a, 0.5, 3), arrival(b, 6.0, 0)}).has_value());
    // The two worst, the child with 10 and old[0] with 4, give way to the arrivals in their given
    // order. Migrants need not be better than those they replace: b enters with 6.
    const std::vector<Genome> expected = {old[3], old[1], old[4], a, b};
    EXPECT_EQ(genomes_of(ga.population()), expected);
    // A migrant keeps the age it arrived with.
    EXPECT_EQ(ga.population()[3].age, 3u);
    EXPECT_EQ(ga.best()->genome, a);
    EXPECT_EQ(ga.last_improvement(), ga.generation());

    // More arrivals than members: the first ones take every place.
    std::vector<Individual> many;
    // Seven arrivals meet five places, so values 20 to 24 enter and 25 and 26 are left out.
    for (int i = 0; i < 7; ++i) many.push_back(arrival(b, 20.0 + i, 1));
    ASSERT_TRUE(ga.receive_migrants(many).has_value());
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(ga.population()[i].fitness->value, 20.0 + static_cast<double>(i));
    // The recorded best outlives its removal from the population: a, with 0.5, has been replaced
    // but nothing better has arrived.
    EXPECT_EQ(ga.best()->genome, a);
}

}  // namespace
}  // namespace quorlane::algorithm::ga
