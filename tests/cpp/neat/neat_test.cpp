/*
 * Tests the NEAT optimiser from its settings checks up to whole XOR runs. A Neat is driven by
 * alternating ask, which breeds and names the positions to evaluate, and tell, which takes one
 * fitness for each of those positions. Many tests copy the random stream beforehand and replay the
 * expected draws on the copy, so adding, dropping or reordering a draw fails them even when the
 * genomes look right. Others write the private state through NeatAccess to set up species, ages
 * and scores directly, then let ask work from it. The last tests run full evolutions and check the
 * structural rules after every tell.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "neat/neat.hpp"
#include "neat/network/evaluators.hpp"

namespace quorlane::neat {

// Builds states that a run reaches only after many generations.
struct NeatAccess {
    // The references alias the live state, so a write here is what the next scores or ask call
    // sees, without any of the checks that tell makes.
    static std::vector<NeatIndividual>& population(Neat& n) { return n.state_.population; }
    static std::vector<Species>& species(Neat& n) { return n.state_.species; }
    static std::uint64_t& generation(Neat& n) { return n.state_.generation; }
};

namespace neat_test {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

NeatSettings base(std::uint64_t inputs = 2, std::uint64_t outputs = 1) {
    NeatSettings s;
    s.seed = 7;
    s.inputs = inputs;
    s.outputs = outputs;
    return s;
}

Neat make(const NeatSettings& s) {
    auto n = Neat::create(s);
    // Throwing ends the calling test with the library's own message, instead of going on with a
    // Neat that was never built.
    if (!n) throw std::runtime_error(n.error().message());
    return std::move(*n);
}

Fitness fit(double v, double violation = 0) { return Fitness{v, violation}; }

// Copies the genomes, so the list outlasts a later ask that replaces the population, and leaves
// fitness out of the comparison.
std::vector<NeatNetwork> genomes(std::span<const NeatIndividual> population) {
    std::vector<NeatNetwork> out;
    for (const auto& x : population) out.push_back(x.genome);
    return out;
}

TEST(NeatCreate, ChecksInOrder) {
    using S = NeatSettings;
    struct Case {
        // Each change is applied to fresh settings, so cases do not affect each other. Where a
        // case breaks two rules, the expected text shows which check comes first: stagnation
        // before sharing, and the weight deviations before selection.
        void (*change)(S&);
        const char* setting;  // nullptr: passes
        const char* text;
    } cases[] = {
        {[](S& s) { s.inputs = 0; }, "neat", "inputs and outputs must be 1 to 2^24, got 0 and 1"},
        {[](S& s) { s.outputs = (1u << 24) + 1; }, "neat", "inputs and outputs must be 1 to 2^24, got 2 and 16777217"},
        {[](S& s) { s.inputs = s.outputs = 1u << 24; }, "neat",
         "the first population would hold 844425081126915 genes, above 2^24"},
        {[](S& s) { s.inputs = s.outputs = 1u << 24; s.unconnected = true; }, "neat",
         "the first population would hold 100663299 genes, above 2^24"},
        {[](S& s) { s.population_size = 0; }, "population_size", "must be 1 to 2^24, got 0"},
        {[](S& s) { s.population_size = (1u << 24) + 1; }, "population_size", "must be 1 to 2^24, got 16777217"},
        {[](S& s) { s.c_excess = s.c_disjoint = s.c_weight = 0; s.threshold = 1e-300; }, nullptr, nullptr},
        {[](S& s) { s.c_disjoint = -0.0; }, nullptr, nullptr},
        {[](S& s) { s.threshold = 0; }, "compatibility",
         "the coefficients must be at least 0 and the threshold positive, all finite, got 1, 1, 0.4 and 0"},
        {[](S& s) { s.threshold = -0.0; }, "compatibility",
         "the coefficients must be at least 0 and the threshold positive, all finite, got 1, 1, 0.4 and -0"},
        {[](S& s) { s.c_weight = inf; }, "compatibility",
         "the coefficients must be at least 0 and the threshold positive, all finite, got 1, 1, inf and 3"},
        {[](S& s) { s.replace_probability = nan; }, "weight_mutation", "a probability must be in [0, 1], got NaN"},
        {[](S& s) { s.add_connection = 1.5; }, "structural_mutation", "a probability must be in [0, 1], got 1.5"},
        {[](S& s) { s.interspecies = -0.25; }, "reproduction", "a probability must be in [0, 1], got -0.25"},
        {[](S& s) { s.perturb_deviation = 0; }, "weight_deviations", "must be positive and finite, got 0"},
        {[](S& s) { s.new_weight_deviation = std::numeric_limits<double>::denorm_min(); }, nullptr, nullptr},
        {[](S& s) { s.survival = 1; }, nullptr, nullptr},
        {[](S& s) { s.survival = 0; }, "selection", "the survival fraction must be in (0, 1], got 0"},
        {[](S& s) { s.stagnation = 0; }, "stagnation", "must be at least 1"},
        {[](S& s) { s.raw_sharing = true; }, nullptr, nullptr},
        {[](S& s) { s.raw_sharing = s.minimize = true; }, "sharing", "raw fitness sharing needs maximization"},
        {[](S& s) { s.raw_sharing = s.minimize = true; s.stagnation = 0; }, "stagnation", "must be at least 1"},
        {[](S& s) { s.perturb_deviation = nan; s.survival = 2; }, "weight_deviations", "must be positive and finite, got NaN"},
    };
    for (const auto& c : cases) {
        S s = base();
        // The gene totals in the table depend on this 3. With 2^24 inputs and outputs a genome has
        // 2^25 + 1 nodes and, when connected, (2^24 + 1) * 2^24 connections. Three times the nodes
        // alone is 100663299; with the connections it is 844425081126915, which needs 64-bit
        // arithmetic.
        s.population_size = 3;
        c.change(s);
        auto made = Neat::create(s);
        if (!c.setting) {
            EXPECT_TRUE(made) << made.error().message();
            continue;
        }
        // The error may be read only once creation is known to have failed, so this must stop the
        // test.
        ASSERT_FALSE(made) << c.text;
        EXPECT_EQ(made.error().kind(), Error::Kind::InvalidSetting);
        EXPECT_EQ(made.error().setting(), c.setting) << c.text;
        EXPECT_EQ(made.error().text(), c.text);
    }
}

TEST(NeatCreate, FirstPopulation) {
    NeatSettings s = base();
    s.population_size = 1;
    Neat n = make(s);
    ASSERT_EQ(n.population().size(), 1u);
    const NeatNetwork& g = n.population()[0].genome;
    // Two inputs and one output make four nodes: ids 0 to 2 are the sources of the connections and
    // id 3 is the output.
    ASSERT_EQ(g.nodes.size(), 4u);
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(g.nodes[i].id, i);
    ASSERT_EQ(g.connections.size(), 3u);
    // Weights: one normal deviate per gene, in gene order, from the seeded stream.
    StreamRng r = StreamRng::seed_from_u64(7);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(g.connections[i].innovation, i);
        EXPECT_EQ(g.connections[i].from, i);
        EXPECT_EQ(g.connections[i].to, 3u);
        EXPECT_EQ(g.connections[i].weight, r.standard_normal());
    }
    // The counters hold the next unused numbers: ids 0 to 3 and innovations 0 to 2 are taken.
    EXPECT_EQ(n.next_node(), 4u);
    EXPECT_EQ(n.next_innovation(), 3u);
    EXPECT_FALSE(n.population()[0].fitness);

    s.population_size = 20;
    EXPECT_EQ(genomes(make(s).population()), genomes(make(s).population())) << "equal seeds, equal first populations";
    s.unconnected = true;
    Neat bare = make(s);
    EXPECT_TRUE(bare.innovations().empty());
    // Without connections there are no weights to draw, so even 20 genomes leave the stream at its
    // seeded state.
    EXPECT_EQ(bare.rng(), StreamRng::seed_from_u64(7)) << "nothing drawn";
    EXPECT_EQ(bare.population()[19].genome, NeatNetwork::create(2, 1, Activation::SteepSigmoid));
}

NeatNetwork with_innovations(std::vector<std::pair<std::uint32_t, double>> genes) {
    NeatNetwork net = NeatNetwork::create(1, 1, Activation::Identity);
    // Genes are appended as given, so callers list the innovation numbers in ascending order. All
    // of them join 0 to 2, which a real run forbids; the distance examples look only at numbers
    // and weights.
    for (auto [i, w] : genes) net.connections.push_back({i, 0, 2, w, true});
    return net;
}

TEST(NeatDistance, Examples) {
    NeatSettings s = base();
    // 25 and 23 genes sharing 20 numbers (differences summing to 2), 3 disjoint genes of
    // each below b's largest number and 2 of a above it.
    std::vector<std::pair<std::uint32_t, double>> a, b;
    for (std::uint32_t i = 0; i < 20; ++i) {
        a.push_back({i, 0.1});
        b.push_back({i, 0.0});
    }
    for (std::uint32_t i : {20u, 22u, 24u}) a.push_back({i, 0});
    for (std::uint32_t i : {21u, 23u, 25u}) b.push_back({i, 0});
    for (std::uint32_t i : {26u, 27u}) a.push_back({i, 0});
    // N is the larger gene count, 25. The 2 excess genes give 2 / 25 = 0.08, the 6 disjoint ones 6
    // / 25 = 0.24, and the mean weight difference 2 / 20 = 0.1 times 0.4 gives 0.04, in all 0.36.
    // The tolerance absorbs rounding in the sum.
    EXPECT_NEAR(distance(with_innovations(a), with_innovations(b), s), 0.36, 1e-15);

    // At most 19 genes: N = 1, D = 2, E = 1, no matching gene.
    const double small = distance(with_innovations({{1, 0.5}, {3, 0.5}}), with_innovations({{2, 0.5}}), s);
    EXPECT_EQ(small, 3.0);
    EXPECT_EQ(distance(with_innovations({}), with_innovations({}), s), 0.0);
}

TEST(NeatOrder, BetterAndScores) {
    // The last argument is true when minimising. Negative zero sorts before zero, although the two
    // compare equal as doubles, so the order can tell them apart.
    EXPECT_TRUE(fitness_before(fit(-0.0), fit(0.0), true));
    EXPECT_FALSE(fitness_before(fit(0.0), fit(0.0), true));
    // A NaN value loses to any number here, even to one with a violation. Between two numbers the
    // smaller violation decides before the value does, as 9 with violation 1 beats 0 with
    // violation 2.
    EXPECT_TRUE(fitness_before(fit(1.0, 5.0), fit(nan), false));
    EXPECT_FALSE(fitness_before(fit(nan), fit(1.0), false));
    EXPECT_TRUE(fitness_before(fit(9.0, 1.0), fit(0.0, 2.0), true));
    EXPECT_TRUE(fitness_before(fit(2.0), fit(1.0), false));

    NeatSettings s = base();
    s.population_size = 4;
    Neat n = make(s);
    auto& pop = NeatAccess::population(n);
    // Scores rescale the usable values to 0 to 1: 0, 2 and 1 become 0, 1 and 0.5. Equal usable
    // values all score 1, which avoids dividing by a range of 0. NaN, unset and infeasible entries
    // score 0 and do not stretch the range, so the infeasible 5 leaves 2 as the top.
    struct Case {
        std::optional<Fitness> f[4];
        double want[4];
    } cases[] = {
        {{fit(1), fit(1), fit(nan), std::nullopt}, {1, 1, 0, 0}},
        {{fit(nan), fit(1, 1), std::nullopt, fit(nan)}, {0, 0, 0, 0}},
        {{fit(0), fit(2), fit(1), fit(5, 1)}, {0, 1, 0.5, 0}},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 4; ++i) pop[i].fitness = c.f[i];
        auto sc = n.scores();
        ASSERT_TRUE(sc);
        for (int i = 0; i < 4; ++i) EXPECT_EQ((*sc)[i], c.want[i]);
    }
}

TEST(NeatTell, ErrorsAndBest) {
    NeatSettings s = base();
    s.population_size = 3;
    Neat n = make(s);
    const Fitness three[] = {fit(nan), fit(5, 100), fit(nan)};
    EXPECT_EQ(n.tell(three).error().kind(), Error::Kind::TellWithoutAsk);
    n.ask();
    // A wrong count is refused without using up the ask: the full tell below still succeeds with
    // no new ask.
    auto count = n.tell(std::span(three, 2));
    ASSERT_FALSE(count);
    EXPECT_EQ(count.error().kind(), Error::Kind::FitnessCount);
    EXPECT_EQ(count.error().expected(), 3u);
    EXPECT_EQ(count.error().got(), 2u);
    ASSERT_TRUE(n.tell(three));
    ASSERT_TRUE(n.best());
    EXPECT_EQ(n.best()->fitness->value, 5.0) << "the only non-NaN value is best, violation or not";
    // The first successful tell completes generation 0; only later ones advance the number.
    EXPECT_EQ(n.generation(), 0u);
    EXPECT_EQ(n.evaluations(), 3u);
    EXPECT_EQ(n.tell(three).error().kind(), Error::Kind::TellWithoutAsk);
}

TEST(NeatTell, MinimizedZeroAndNegativeZero) {
    NeatSettings s = base();
    s.population_size = 1;
    s.minimize = true;
    Neat n = make(s);
    n.ask();
    const Fitness zero[] = {fit(0.0)};
    ASSERT_TRUE(n.tell(zero));
    // The only individual is handed out again, since a species this small keeps no champion. This
    // ask and tell make generation 1.
    auto [pop, pending] = n.ask();
    ASSERT_EQ(pending.size(), 1u);
    ASSERT_TRUE(n.tell(zero));  // the same bits: no improvement
    EXPECT_EQ(n.last_improvement(), 0u);
    n.ask();
    const Fitness negative[] = {Fitness{-0.0, 0.0}};
    ASSERT_TRUE(n.tell(negative));
    // The two zeros compare equal, so only the sign bit shows that the best was replaced. That
    // improvement falls in generation 2, the third tell.
    EXPECT_TRUE(std::signbit(n.best()->fitness->value));
    EXPECT_EQ(n.last_improvement(), 2u);
}

TEST(NeatTell, RawSharingRefusalKeepsState) {
    NeatSettings s = base();
    s.population_size = 2;
    s.raw_sharing = true;
    Neat n = make(s);
    n.ask();
    const Fitness bad[] = {fit(1), fit(-0.5)};
    auto refused = n.tell(bad);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "raw fitness sharing needs valid, feasible and non-negative scores");
    // The first score was acceptable, yet it is not stored: all scores are checked before any is
    // written. The ask also stays open, so a corrected tell can follow.
    EXPECT_FALSE(n.population()[0].fitness);
    EXPECT_TRUE(n.asked());
    const Fitness good[] = {fit(1), fit(0.5)};
    EXPECT_TRUE(n.tell(good));
}

TEST(NeatAsk, RepeatsAndReevaluation) {
    NeatSettings s = base();
    s.population_size = 10;
    Neat n = make(s);
    // Succeeds but leaves no request behind, because the first population is still waiting for its
    // first evaluation anyway.
    EXPECT_TRUE(n.request_reevaluation()) << "before the first tell: no effect";
    EXPECT_FALSE(n.reevaluate());
    auto first = n.ask();
    EXPECT_EQ(first.positions.size(), 10u);
    // Between ask and tell the positions are already handed out, so a request then is an error.
    EXPECT_EQ(n.request_reevaluation().error().kind(), Error::Kind::ReevaluationOutOfTurn);
    std::vector<Fitness> f;
    for (int i = 0; i < 10; ++i) f.push_back(fit(i));
    ASSERT_TRUE(n.tell(f));
    n.ask();
    // Copied, because the comparison below must be with the list as it stood before the second
    // ask.
    const std::vector<std::uint64_t> pending = n.pending();
    const StreamRng after = n.rng();
    auto again = n.ask();
    EXPECT_EQ(std::vector<std::uint64_t>(again.positions.begin(), again.positions.end()), pending);
    EXPECT_EQ(n.rng(), after) << "a repeated ask draws nothing";
    // The number of pending positions depends on how many champions were kept, so the list is cut
    // or filled to fit; tell accepts only an exact count.
    f.resize(pending.size(), fit(1));
    ASSERT_TRUE(n.tell(f));
    const auto population = genomes(n.population());
    ASSERT_TRUE(n.request_reevaluation());
    const StreamRng before = n.rng();
    auto all = n.ask();
    // Every position is handed out, kept champions included, since their old fitness no longer
    // counts.
    EXPECT_EQ(all.positions.size(), population.size());
    EXPECT_EQ(genomes(n.population()), population) << "nothing bred";
    EXPECT_EQ(n.rng(), before);
    const std::uint64_t generation = n.generation();
    f.assign(population.size(), fit(0.5));
    ASSERT_TRUE(n.tell(f));
    EXPECT_EQ(n.generation(), generation) << "a re-evaluation is no generation";
    // An earlier tell had given a 9. Keeping it would compare new scores with ones from before the
    // re-evaluation.
    EXPECT_EQ(n.best()->fitness->value, 0.5) << "the old best is forgotten";
}

// An evaluated population of `sizes[k]` members per species, every species with its
// own representative far from the others, all scores equal.
Neat with_species(NeatSettings s, std::vector<std::size_t> sizes) {
    std::size_t total = 0;
    for (auto m : sizes) total += m;
    s.population_size = total;
    Neat n = make(s);
    // A full ask and tell come first so that every individual has a fitness and the next ask
    // breeds. Only then are the species replaced, since tell forms its own.
    n.ask();
    std::vector<Fitness> f(total, fit(1));
    if (!n.tell(f)) throw std::runtime_error("tell");
    auto& species = NeatAccess::species(n);
    species.clear();
    std::size_t at = 0;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        Species sp;
        // Members are consecutive positions: sizes {6, 1} give 0 to 5 and 6. Together the lists
        // cover each individual exactly once, as breeding expects of a partition.
        for (std::size_t m = 0; m < sizes[k]; ++m) sp.members.push_back(at++);
        sp.representative = n.population()[sp.members[0]].genome;
        sp.id = k;
        species.push_back(sp);
    }
    return n;
}

TEST(NeatAsk, OffspringCounts) {
    // Each share gets the whole part of its quota, and the places left go to the largest
    // remainders, earlier positions first on a tie. Six equal shares of 4 have quotas of 0.67, so
    // all start at 0 and the first four get one each. The counts add up to the requested size.
    struct Case {
        std::vector<double> shares;
        std::uint64_t size;
        std::vector<std::uint64_t> want;
    } cases[] = {
        {{1, 1, 1}, 10, {4, 3, 3}},       // equal remainders: the first position first
        {{1, 2, 3}, 10, {2, 3, 5}},       // 1.67, 3.33, 5: largest remainder 0.67
        {{0, 0}, 7, {7, 0}},              // nothing positive: all to the first species
        {{0, 5}, 7, {0, 7}},
        {{1, 1, 1, 1, 1, 1}, 4, {1, 1, 1, 1, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(offspring_counts(c.shares, c.size), c.want) << c.size;
}

TEST(NeatAsk, ChampionsAndPools) {
    NeatSettings s = base();
    s.threshold = 1e-300;  // every genome its own species in tell; the tests rebuild them
    // A species above the elitism size keeps its champion, fitness and all, not handed
    // out again.
    {
        Neat n = with_species(s, {6, 1});
        auto& pop = NeatAccess::population(n);
        // All others have fitness 1, so this one scores 1 and they score 0. The second species
        // then has a share of 0 and all seven places go to the first.
        pop[3].fitness = fit(2);  // the champion of the first species
        const NeatNetwork champion = pop[3].genome;
        auto [next, pending] = n.ask();
        ASSERT_EQ(next.size(), 7u);
        EXPECT_EQ(next[0].genome, champion);
        ASSERT_TRUE(next[0].fitness);
        EXPECT_EQ(next[0].fitness->value, 2.0);
        EXPECT_EQ(pending.size(), 6u);
        // Position 0 holds the champion, so the work handed out starts at 1.
        EXPECT_EQ(pending[0], 1u);
    }
    // One species of 4, population 4: no champion, a pool of one; every child a copy of
    // the best member, mutated, with no uniform drawn between the pool index and the
    // mutations.
    {
        NeatSettings t = s;
        // With these rates at 0 no mutation takes place, but the three chances are still drawn for
        // each child.
        t.add_node = t.add_connection = t.weight_rate = 0;
        Neat n = with_species(t, {4});
        NeatAccess::population(n)[2].fitness = fit(3);
        const NeatNetwork best = n.population()[2].genome;
        StreamRng expect = n.rng();
        for (int c = 0; c < 4; ++c) {
            // The replay must ask for the pool index first, with the same bound of 1, and then the
            // three mutation chances. The final stream comparison covers both the number and the
            // order of draws.
            EXPECT_EQ(expect.below(1), 0u);
            for (int u = 0; u < 3; ++u) expect.next_f64();
        }
        auto [next, pending] = n.ask();
        ASSERT_EQ(next.size(), 4u);
        for (const auto& x : next) EXPECT_EQ(x.genome, best);
        EXPECT_EQ(n.rng(), expect);
    }
}

TEST(NeatAsk, StagnationAndZeroScores) {
    NeatSettings s = base();
    s.threshold = 1e-300;
    s.stagnation = 2;
    s.add_node = s.add_connection = s.weight_rate = 0;  // children are plain copies
    // Species {0, 1, 2} and {3, 4, 5}, generation 5; individual 0 is best (score 1),
    // 3 to 5 score 0.5. Pools of one: every child copies its species' best.
    struct Case {
        std::uint64_t improved0, improved1;
        std::size_t from0;  // children copying individual 0; the rest copy individual 3
    } cases[] = {
        {5, 3, 6},  // the second species is stagnant: no offspring
        {5, 5, 2},  // shares 1/3 and 1/2: quotas 2.4 and 3.6
        {3, 5, 2},  // the first is stagnant but holds the best: alive
        {3, 3, 6},
    };
    for (const auto& c : cases) {
        Neat n = with_species(s, {3, 3});
        // Moved forward by hand so that the improvement generations in the table can lie in the
        // past.
        NeatAccess::generation(n) = 5;
        auto& species = NeatAccess::species(n);
        species[0].last_improved = c.improved0;
        species[1].last_improved = c.improved1;
        auto& pop = NeatAccess::population(n);
        // Members 1 and 2 keep fitness 1, the lowest, and score 0. The first species averages (1 +
        // 0 + 0) / 3 and the second 0.5.
        pop[0].fitness = fit(9);
        for (int i : {3, 4, 5}) pop[i].fitness = fit(5);
        // Taken before ask, which replaces the population these parents live in.
        const NeatNetwork g0 = pop[0].genome, g3 = pop[3].genome;
        auto [next, pending] = n.ask();
        ASSERT_EQ(next.size(), 6u);
        for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(next[i].genome, i < c.from0 ? g0 : g3) << c.improved0 << c.improved1 << i;
    }
    // Every individual invalid: all scores 0, offspring by member counts (1 and 2);
    // members without a usable value rank by index.
    {
        Neat n = with_species(s, {1, 2});
        auto& pop = NeatAccess::population(n);
        // With no usable score, sharing by score would leave every species at 0. Member counts 1
        // and 2 then split the three places, and the lowest index in each species serves as its
        // best.
        for (auto& x : pop) x.fitness = fit(nan);
        const NeatNetwork g0 = pop[0].genome, g1 = pop[1].genome;
        auto sc = n.scores();
        ASSERT_TRUE(sc);
        for (double v : *sc) EXPECT_EQ(v, 0.0);
        auto [next, pending] = n.ask();
        ASSERT_EQ(next.size(), 3u);
        EXPECT_EQ(next[0].genome, g0);
        EXPECT_EQ(next[1].genome, g1);
        EXPECT_EQ(next[2].genome, g1);
    }
}

// ---- Mutations ----------------------------------------------------------------------

TEST(NeatMutate, SplitsShareNumbersAcrossGenomes) {
    NeatSettings s = base();
    s.population_size = 2;
    s.add_node = 1;
    s.add_connection = s.weight_rate = 0;
    Neat n = make(s);
    // The second pass starts from an equal genome and must get the same node and innovation
    // numbers as the first, because the same gene is split.
    for (int g = 0; g < 2; ++g) {
        NeatNetwork genome = NeatNetwork::fully_connected(2, 1, std::vector<double>{0.7, 0.7, 0.7});
        // Only gene 0 enabled: the split must take it.
        genome.connections[1].enabled = genome.connections[2].enabled = false;
        n.mutate(genome);
        EXPECT_FALSE(genome.connections[0].enabled);
        ASSERT_EQ(genome.nodes.size(), 5u);
        EXPECT_EQ(genome.nodes[4].id, 4u);
        EXPECT_EQ(genome.nodes[4].kind, NodeKind::Hidden);
        ASSERT_EQ(genome.connections.size(), 5u);
        // The new node takes the old connection's place: the gene into it has weight 1 and the
        // gene out of it keeps the old 0.7, while gene 0 stays in the genome, disabled.
        EXPECT_TRUE(connection_genes_eq(genome.connections[3], {3, 0, 4, 1.0, true}));
        EXPECT_TRUE(connection_genes_eq(genome.connections[4], {4, 4, 3, 0.7, true}));
        // Gene 0 enabled again (as crossover may do) and split again: a new node.
        genome.connections[0].enabled = true;
        // Leaves gene 0 as the only candidate again. Node 4 is already in this genome, so reusing
        // its number would give two nodes one id; the split must take 5.
        genome.connections[3].enabled = genome.connections[4].enabled = false;
        n.mutate(genome);
        EXPECT_TRUE(genome.has_node(5));
        EXPECT_EQ(genome.connections.size(), 7u);
    }
    // Four splits used only the numbers 4 and 5, since both genomes shared them.
    EXPECT_EQ(n.next_node(), 6u);

    // Every gene disabled: no node, and no index drawn after u1.
    NeatNetwork off = NeatNetwork::fully_connected(2, 1, std::vector<double>{1, 1, 1});
    for (auto& g : off.connections) g.enabled = false;
    StreamRng expect = n.rng();
    // The three draws are the chances for a node, a connection and weights. The split chance is
    // met, but with no enabled gene there is nothing to choose from and no index may be drawn.
    for (int u = 0; u < 3; ++u) expect.next_f64();
    const NeatNetwork before = off;
    n.mutate(off);
    EXPECT_EQ(off, before);
    EXPECT_EQ(n.rng(), expect);
}

TEST(NeatMutate, AddConnectionRefusals) {
    NeatSettings s = base();
    s.population_size = 1;
    s.add_node = s.weight_rate = 0;
    s.add_connection = 1;
    Neat n = make(s);
    // Fully connected 2-1 network: every allowed pair exists and 3 → 3 closes a cycle.
    NeatNetwork full = NeatNetwork::fully_connected(2, 1, std::vector<double>{1, 1, 1});
    StreamRng expect = n.rng();
    // The first two draws are the chances for a node and for a connection; the third, for weights,
    // comes only after the connection attempts.
    expect.next_f64();
    expect.next_f64();
    for (int attempt = 0; attempt < 20; ++attempt) {
        // One index picks the source among four nodes and the other the target, which can only be
        // the output. Both are drawn even when the pair is refused.
        expect.below(4);
        expect.below(1);
    }
    expect.next_f64();
    const NeatNetwork before = full;
    n.mutate(full);
    EXPECT_EQ(full, before);
    EXPECT_EQ(n.rng(), expect) << "20 attempts, 40 indices";

    // With 0 → 3 and 3 → 4 (disabled), 4 → 3 and 4 → 4 would close cycles.
    NeatNetwork g = NeatNetwork::create(2, 1, Activation::Identity);
    g.insert_node({4, NodeKind::Hidden, Activation::Identity});
    g.connections = {{0, 0, 3, 1, true}, {1, 3, 4, 1, false}};
    // The path runs through a disabled gene and still counts, since that gene may be enabled again
    // later. A node also reaches itself, which is what rules out self-loops.
    EXPECT_TRUE(g.reaches(3, 4));
    EXPECT_TRUE(g.reaches(3, 3));
    EXPECT_FALSE(g.reaches(4, 3));
    // The pairs are picked at random, so many tries are needed to meet the forbidden ones; each
    // starts from a fresh copy so that added genes do not pile up.
    for (int k = 0; k < 200; ++k) {
        NeatNetwork copy = g;
        n.mutate(copy);
        for (const auto& c : copy.connections) {
            EXPECT_FALSE(c.from == 4 && c.to == 3);
            EXPECT_FALSE(c.from == c.to);
        }
    }
}

TEST(NeatMutate, PerturbsEveryWeight) {
    NeatSettings s = base();
    s.population_size = 1;
    s.add_node = s.add_connection = 0;
    s.weight_rate = 1;
    s.replace_probability = 0;
    s.perturb_deviation = 0.5;
    Neat n = make(s);
    NeatNetwork g = NeatNetwork::fully_connected(2, 1, std::vector<double>{1, 2, 3});
    // A disabled gene must be perturbed too, and must use its draws like the others.
    g.connections[1].enabled = false;
    StreamRng r = n.rng();
    for (int u = 0; u < 3; ++u) r.next_f64();
    n.mutate(g);
    for (int i = 0; i < 3; ++i) {
        // Each gene draws its replace-or-perturb chance before its normal deviate, even at
        // probability 0. The deviate is scaled by 0.5 and added to the old weight, 1, 2 or 3.
        r.next_f64();
        EXPECT_EQ(g.connections[i].weight, r.standard_normal() * 0.5 + (i + 1));
    }
}

// ---- Runs ---------------------------------------------------------------------------

double xor_fitness(const NeatNetwork& g, bool feed_forward) {
    static const double cases[4][3] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
    double error = 0;
    if (feed_forward) {
        auto ff = FeedForward::compile(g);
        if (!ff) throw std::runtime_error(ff.error().text());
        for (const auto& c : cases) {
            double out[1];
            ff->activate(std::span(c, 2), out);
            error += (out[0] - c[2]) * (out[0] - c[2]);
        }
    } else {
        auto r = Recurrent::compile(g);
        if (!r) throw std::runtime_error(r.error().text());
        for (const auto& c : cases) {
            double out[1];
            // A recurrent network carries state between activations, so without the reset a case
            // would depend on the one before. The same input is then held for three steps, and
            // only the last output is scored.
            r->reset();
            for (int step = 0; step < 3; ++step) r->activate(std::span(c, 2), out);
            error += (out[0] - c[2]) * (out[0] - c[2]);
        }
    }
    return 4 - error;
}

// Both maps belong to the caller and grow over the whole run, so a pair is held to one innovation
// number across generations, not only within one population. The checks are fatal assertions,
// which leave just this function; the caller has to test for failure itself.
void check_invariants(const Neat& n, std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t>& seen,
                      std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>>& pairs) {
    const auto& pop = n.population();
    for (const auto& x : pop) {
        const NeatNetwork& g = x.genome;
        for (std::size_t i = 1; i < g.nodes.size(); ++i) ASSERT_LT(g.nodes[i - 1].id, g.nodes[i].id);
        for (const auto& node : g.nodes) ASSERT_LT(node.id, n.next_node());
        std::set<std::pair<std::uint32_t, std::uint32_t>> own;
        for (std::size_t i = 0; i < g.connections.size(); ++i) {
            const auto& c = g.connections[i];
            if (i > 0) {
                ASSERT_LT(g.connections[i - 1].innovation, c.innovation);
            }
            ASSERT_TRUE(g.has_node(c.from) && g.has_node(c.to));
            ASSERT_TRUE(own.insert({c.from, c.to}).second) << "one gene per pair";
            // An entry is inserted only when the pair is new; otherwise the first recorded number
            // stays and is compared with this one. The second map checks the other direction, so a
            // number cannot serve two pairs.
            auto [at, fresh] = seen.try_emplace({c.from, c.to}, c.innovation);
            ASSERT_EQ(at->second, c.innovation) << "one innovation per pair";
            auto [back, added] = pairs.try_emplace(c.innovation, std::pair{c.from, c.to});
            ASSERT_EQ(back->second, (std::pair{c.from, c.to})) << "one pair per innovation";
            ASSERT_LT(c.innovation, n.next_innovation());
        }
        if (n.settings().feed_forward) {
            ASSERT_TRUE(FeedForward::compile(g));
        }
        ASSERT_TRUE(Recurrent::compile(g));
    }
    // Counting memberships finds both an individual missing from every species (0) and one listed
    // twice (2).
    std::vector<int> covered(pop.size(), 0);
    for (const auto& sp : n.species()) {
        ASSERT_FALSE(sp.members.empty());
        for (auto m : sp.members) ++covered[m];
    }
    for (int c : covered) ASSERT_EQ(c, 1) << "species partition the population";
}

TEST(NeatRun, XorInvariantsOverTwoHundredGenerations) {
    for (bool feed_forward : {true, false}) {
        NeatSettings s = base();
        s.seed = feed_forward ? 3 : 4;
        s.feed_forward = feed_forward;
        s.add_node = 0.2;
        s.add_connection = 0.3;
        Neat n = make(s);
        // Fresh for each mode, since each builds its own Neat with its own numbering.
        std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> seen;
        std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> pairs;
        for (int generation = 0; generation < 200; ++generation) {
            auto [pop, pending] = n.ask();
            // Offspring exceed the population size only by rounding up the quotas.
            ASSERT_LE(pop.size(), s.population_size + n.species().size());
            std::vector<Fitness> f;
            // The scores must follow the order of the pending positions, as tell matches them by
            // place.
            for (std::size_t i : pending) f.push_back(fit(xor_fitness(pop[i].genome, feed_forward)));
            ASSERT_TRUE(n.tell(f));
            check_invariants(n, seen, pairs);
            // Without this the loop would go on after a broken invariant and repeat the failure
            // for every later generation.
            if (HasFatalFailure()) return;
        }
        // The first of the 200 tells is generation 0.
        EXPECT_EQ(n.generation(), 199u);
        // A constant output of 0.5 is off by 0.5 in all four cases and scores 4 - 4 * 0.25 = 3, so
        // passing takes a network that responds to its inputs.
        EXPECT_GT(n.best()->fitness->value, 3.0) << feed_forward;
    }
}

bool solves_xor(const NeatNetwork& g) {
    static const double cases[4][3] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
    auto ff = FeedForward::compile(g);
    if (!ff) return false;
    for (const auto& c : cases) {
        double out[1];
        ff->activate(std::span(c, 2), out);
        // Only the side of 0.5 matters; an output of exactly 0.5 counts as 0.
        if ((out[0] > 0.5) != (c[2] > 0.5)) return false;
    }
    return true;
}

TEST(NeatRun, DefaultSettingsSolveXor) {
    // Published NEAT needs about 32 generations of 150 on average; every seed here must
    // reach an error below 0.1 with every output on the right side within 150.
    for (std::uint64_t seed = 0; seed < 5; ++seed) {
        NeatSettings s = base();
        s.seed = seed;
        Neat n = make(s);
        bool solved = false;
        for (int generation = 0; generation < 150 && !solved; ++generation) {
            auto [pop, pending] = n.ask();
            std::vector<Fitness> f;
            for (std::size_t i : pending) {
                const double value = xor_fitness(pop[i].genome, true);
                f.push_back(fit(value));
                // Once set, the flag stays set, and the score is compared first so that the second
                // evaluation is made only for high scorers. The loop still finishes the list after
                // a solution, because tell needs a fitness for every pending position.
                solved = solved || (value > 3.9 && solves_xor(pop[i].genome));
            }
            ASSERT_TRUE(n.tell(f));
        }
        EXPECT_TRUE(solved) << "seed " << seed;
    }
}

}  // namespace
}  // namespace neat_test
}  // namespace quorlane::neat
