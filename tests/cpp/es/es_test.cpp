/*
 * Tests for the evolution strategy `Es`: which settings it accepts, how `ask` and `tell`
 * alternate, and how children are bred, selected and scored. Most work on small cases whose
 * outcome can be computed exactly, often by copying a `StreamRng` and repeating the draws by hand.
 * The order of draws is therefore part of what is tested: one draw more, fewer or swapped changes
 * the expected genes. Breeding is tested both directly, through `Es::breed` with a hand-built
 * `Parents`, and through whole runs driven by `ask` and `tell` or the `step` helper. The first
 * `ask` and `tell` only score the initial parents, so breeding starts with the second `ask`.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <string>

#include "algorithm/es.hpp"
#include "es/support.hpp"
#include "math/portable.hpp"
#include "pool.hpp"

namespace quorlane::algorithm::es::es_test {
namespace {

using namespace algorithm::testing;

// Fields not named here keep the defaults of `EsSettings`, and the tests rely on some of them: a
// per-gene initial step of 0.3, comma selection and no explicit recombination.
EsSettings settings(std::uint64_t mu, std::uint64_t lambda, Real genome, std::uint64_t seed = 7) {
    return EsSettings{.parents = mu, .offspring = lambda, .seed = seed, .genome = std::move(genome)};
}

// Each row breaks a valid base of 5 parents, 10 offspring and 3 genes, then compares the whole
// message. Rows with two faults fix the order of the checks: with `parents` and `initial_step`
// both 0, the complaint must be about `parents`.
TEST(Es, ConstructionChecksInOrder) {
    struct Case {
        std::function<void(EsSettings&)> change;
        std::string message;  // empty: accepted
    };
    // The table limit of 134217728 is 2^27, so with 2^24 individuals 8 genes would fill it exactly
    // and 9 exceed it (150994944). In the row with 16 genes both tables are too large and the
    // parents are reported first. Gene positions in messages count from 0, so the 7 in `{0.5, 7,
    // 0.5}` is gene 1.
    const Case cases[] = {
        {[](EsSettings&) {}, ""},
        {[](EsSettings& s) { s.parents.reset(); s.offspring.reset(); }, "missing setting `parents`"},
        {[](EsSettings& s) { s.offspring.reset(); }, "missing setting `offspring`"},
        {[](EsSettings& s) { s.parents = 0; s.initial_step = 0; }, "invalid setting `parents`: must be at least 1"},
        {[](EsSettings& s) { s.parents = 16777217; },
         "invalid setting `parents`: must be at most 16777216 (2^24), got 16777217"},
        {[](EsSettings& s) { s.offspring = 0; },
         "invalid setting `offspring`: must be at least 1, and at least the 5 parents with comma selection, got 0"},
        {[](EsSettings& s) { s.offspring = 3; },
         "invalid setting `offspring`: must be at least 1, and at least the 5 parents with comma selection, got 3"},
        {[](EsSettings& s) { s.offspring = 3; s.selection = EsSelection::Plus; }, ""},
        {[](EsSettings& s) { s.offspring = 0; s.selection = EsSelection::Plus; },
         "invalid setting `offspring`: must be at least 1, and at least the 5 parents with comma selection, got 0"},
        {[](EsSettings& s) { s.offspring = 16777217; },
         "invalid setting `offspring`: must be at most 16777216 (2^24), got 16777217"},
        // Each count fits on its own, the table of genes would not.
        {[](EsSettings& s) { s.parents = 16777216; s.offspring = 16777216; s.genome = box(16, 0, 1); },
         "invalid setting `parents`: 16777216 parents of 16 genes need 268435456 values, above the limit of 134217728"},
        {[](EsSettings& s) { s.offspring = 16777216; s.genome = box(9, 0, 1); },
         "invalid setting `offspring`: 16777216 children of 9 genes need 150994944 values, above the limit of "
         "134217728"},
        {[](EsSettings& s) { s.recombination = RecombinationSetting{Recombination::Dominant, 0}; },
         "invalid setting `rho`: must be between 1 and the 5 parents, got 0"},
        {[](EsSettings& s) { s.recombination = RecombinationSetting{Recombination::Intermediate, 6}; },
         "invalid setting `rho`: must be between 1 and the 5 parents, got 6"},
        {[](EsSettings& s) { s.recombination = RecombinationSetting{Recombination::Dominant, 5}; }, ""},
        {[](EsSettings& s) { s.initial_step = 0; },
         "invalid setting `initial_step`: must be greater than 0 and at most 10, got 0"},
        {[](EsSettings& s) { s.initial_step = 10.5; },
         "invalid setting `initial_step`: must be greater than 0 and at most 10, got 10.5"},
        {[](EsSettings& s) { s.initial_step = nan; },
         "invalid setting `initial_step`: must be greater than 0 and at most 10, got NaN"},
        {[](EsSettings& s) { s.initial_step = 10; }, ""},
        {[](EsSettings& s) { s.genome = bounds({{1, 1}, {2, 2}}); },
         "invalid setting `real`: an evolution strategy needs a gene with more than one value"},
        {[](EsSettings& s) { s.initial_genomes.assign(6, {0.5, 0.5, 0.5}); },
         "invalid setting `initial_genomes`: at most the 5 parents, got 6"},
        {[](EsSettings& s) { s.initial_genomes = {{0.5, 0.5, 0.5}, {0.5, 0.5}}; },
         "invalid genome: expected 3 genes, got 2"},
        {[](EsSettings& s) { s.initial_genomes = {{0.5, 7, 0.5}}; }, "invalid genome: gene 1 is 7, outside 0.0..=1.0"},
    };
    for (const Case& c : cases) {
        // The settings are rebuilt for each row, so a change made by one row cannot leak into the
        // next.
        EsSettings s = settings(5, 10, box(3, 0, 1));
        c.change(s);
        EXPECT_EQ(failure(Es::create(s)), c.message);
    }
}

TEST(Es, FirstParentsAndStepVectors) {
    // Genes 0, 2 and 3 vary; gene 1 is a single point.
    const Real genome = bounds({{0, 1}, {4, 4}, {-1, 1}, {0, 10}});
    EsSettings s = settings(3, 6, genome);
    // One genome is given for three parents, so it takes position 0 and the other two are drawn at
    // random.
    s.initial_genomes = {{0.25, 4, 0.5, 9}};
    const Es per_gene = Es::create(s).value();
    ASSERT_EQ(per_gene.population().size(), 3u);
    EXPECT_EQ(per_gene.population()[0].genome, (std::vector<double>{0.25, 4, 0.5, 9}));
    // The random parents are the first draws of the seeded stream.
    StreamRng rng = StreamRng::seed_from_u64(7);
    std::vector<Genome> expected;
    // Drawing both genomes in one call from the same seed must reproduce parents 1 and 2. The
    // comparison of `rng` further down then shows that construction drew nothing beyond them.
    genome.extend_random(expected, 0, 2, rng);
    EXPECT_EQ(per_gene.population()[1].genome, expected[0]);
    EXPECT_EQ(per_gene.population()[2].genome, expected[1]);
    EXPECT_EQ(per_gene.state().rng, rng);
    // Four genes but three steps: step vectors hold one entry per varying gene, so the fixed gene
    // 1 has none and later steps do not share their gene's index.
    for (const Steps& steps : per_gene.state().population_steps) EXPECT_EQ(steps, (Steps{0.3, 0.3, 0.3}));

    s.step_sizes = StepSizes::One;
    s.initial_step = 2;
    const Es one = Es::create(s).value();
    // With a single step size the vector has length 1 however many genes vary.
    for (const Steps& steps : one.state().population_steps) EXPECT_EQ(steps, (Steps{2}));
}

TEST(Es, AskAndTellContract) {
    Es es = Es::create(settings(4, 9, box(3, -1, 1))).value();
    EXPECT_EQ(es.tell(std::vector<Fitness>(4, Fitness{1, 0})).error().message(),
              "`tell` was called without a preceding `ask`");

    auto first = es.ask();
    ASSERT_EQ(first.size(), 4u) << "the first ask lists the parents";
    // This has to be a copy, since it is compared with the live state after the second `ask`.
    const StreamRng before = es.state().rng;
    auto again = es.ask();
    // Equal data pointers show that the repeated `ask` lists the same stored individuals, not
    // equal ones bred or copied afresh.
    EXPECT_EQ(again.individuals.data(), first.individuals.data());
    EXPECT_EQ(std::vector<std::uint64_t>(again.positions.begin(), again.positions.end()),
              (std::vector<std::uint64_t>{0, 1, 2, 3}));
    EXPECT_EQ(es.state().rng, before) << "a repeated ask draws nothing";
    // A reevaluation is refused while an `ask` is still waiting for its `tell`.
    EXPECT_EQ(es.reevaluate().error().kind(), Error::Kind::ReevaluationOutOfTurn);

    // The count is checked before the pending `ask` is used up, so the caller can retry with the
    // right number of values.
    EXPECT_EQ(es.tell(std::vector<Fitness>(3, Fitness{1, 0})).error().message(), "expected 4 fitness values, got 3");
    ASSERT_TRUE(es.tell(std::vector<Fitness>{{4, 0}, {3, 0}, {2, 0}, {1, 0}})) << "the failed tell kept the ask";
    EXPECT_EQ(es.generation(), 0u) << "the first tell only scores the parents";
    EXPECT_EQ(es.evaluations(), 4u);
    // Lower fitness is better: of 4, 3, 2 and 1 the best is 1.
    EXPECT_EQ(es.best()->fitness->value, 1);
    // A successful `tell` consumes the `ask`, so a second one in a row fails.
    EXPECT_EQ(es.tell(std::vector<Fitness>(4, Fitness{1, 0})).error().kind(), Error::Kind::TellWithoutAsk);

    auto children = es.ask();
    ASSERT_EQ(children.size(), 9u);
    ASSERT_TRUE(es.tell(std::vector<Fitness>(9, Fitness{5, 0})));
    EXPECT_EQ(es.generation(), 1u);
    // 4 parents plus 9 children make 13. Four of the children replace the parents, which leaves 9
    // - 4 = 5 for the second list.
    EXPECT_EQ(es.evaluations(), 13u);
    EXPECT_EQ(es.second_list().size(), 5u) << "the children that did not become parents";
    // All children score 5, worse than the 1 found among the first parents. Comma selection drops
    // that parent, but the recorded best and its generation 0 stay.
    EXPECT_EQ(es.last_improvement(), 0u);
}

TEST(Es, SelectionOfOneParentAndOneChild) {
    struct Case {
        EsSelection selection;
        double child_value;
        bool child_survives;
    };
    const Case cases[] = {
        {EsSelection::Comma, 9, true},  // comma selection forgets the parent even when the child is worse
        {EsSelection::Comma, 1, true},
        {EsSelection::Plus, 9, false},  // the parent stays only when the child ranks strictly after it
        {EsSelection::Plus, 5, true},   // an equal child, listed first, wins
        {EsSelection::Plus, 1, true},
    };
    for (const Case& c : cases) {
        EsSettings s = settings(1, 1, box(2, 0, 1));
        s.selection = c.selection;
        Es es = Es::create(s).value();
        es.ask();
        // The parent gets 5, the value that the `child_value` of each row is measured against.
        ASSERT_TRUE(es.tell(std::vector<Fitness>{{5, 0}}));
        // Both genomes are copied because the next `tell` may replace the population they come
        // from.
        const Genome parent = es.population()[0].genome;
        const Genome child = es.ask().at(0).genome;
        ASSERT_TRUE(es.tell(std::vector<Fitness>{{c.child_value, 0}}));
        EXPECT_EQ(es.population()[0].genome, c.child_survives ? child : parent) << c.child_value;
        EXPECT_EQ(es.population()[0].age, c.child_survives ? 0u : 1u) << "a surviving parent grows older";
        // The second list holds only children that lost. A parent replaced under plus selection
        // does not show up there, so the list is empty whenever the child survives.
        EXPECT_EQ(es.second_list().size(), c.child_survives ? 0u : 1u);
    }
}

TEST(Es, FoldingBackIntoTheRange) {
    struct Case {
        double y, low, high;
        std::optional<double> folded;
    };
    // Folding reflects with a period of two widths. For 6 in [-3, 5] the width is 8 and (6 + 3) /
    // 8 = 1.125, which turns back to 0.875 and gives -3 + 0.875 * 8 = 4. Infinity and NaN have no
    // place in that pattern and yield no value, which the caller must handle.
    const Case cases[] = {
        {2.25, 0, 1, 0.25},    // past high, reflected once at each end
        {-0.25, 0, 1, 0.25},   // below low: mirrored at low
        {3.5, 0, 1, 0.5},
        {1.5, 0, 1, 0.5},
        {6, -3, 5, 4},         // mirrored at high
        {-4, -3, 5, -2},       // mirrored at low
        {1e308, 0, 1, 0},      // far out but finite: an even number of widths
        {inf, 0, 1, std::nullopt},
        {nan, 0, 1, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(fold_into(c.y, c.low, c.high), c.folded) << c.y;
}

// A breeding context over `parents` with the given step vectors.
struct Parents {
    Real genome;
    std::vector<EsIndividual> population;
    std::vector<Steps> steps;
    std::vector<double> log_steps;

    // The context points at `genome` of this object, so the object must outlive it. Calling this
    // again rebuilds `log_steps`, so use one context before asking for the next.
    BreedContext context(Recombination kind, std::uint64_t rho, StepSizes sizes) {
        log_steps.clear();
        // Logarithms are needed only when steps of several parents are averaged. They are stored
        // parent after parent, already divided by rho, so that adding rho of them gives the log of
        // the geometric mean: steps 0.1 and 0.4 with rho 2 give 0.2.
        if (rho >= 2 && kind == Recombination::Intermediate)
            for (const Steps& s : steps)
                for (double v : s) log_steps.push_back(math::log(v) * (1.0 / static_cast<double>(rho)));
        return {kind, rho, &genome, population, steps, log_steps, population.size(), sizes};
    }
};

Parents three_parents(double step) {
    // Gene 1 is fixed at 4.
    Parents p{bounds({{0, 10}, {4, 4}, {0, 10}}), {}, {}, {}};
    // Gene 2 is 10 - x, so the parents hold 9, 8 and 4 there. No two parents agree in a varying
    // gene, which lets a test tell where a value came from.
    for (double x : {1.0, 2.0, 6.0}) p.population.emplace_back(Genome{x, 4, 10 - x});
    // Two steps per parent, for the varying genes 0 and 2. Tests with a single step size that
    // depend on the length replace these vectors.
    p.steps.assign(3, Steps{step, step});
    return p;
}

TEST(Es, RecombinationBeforeMutation) {
    // With the smallest step size the mutation cannot move a gene, so the child shows
    // its recombined genes.
    Parents p = three_parents(min_step);
    for (std::uint64_t seed = 0; seed < 20; ++seed) {
        // One parent: dominant and intermediate copy the same parent.
        Genome a, b;
        Steps sa, sb;
        // Both generators start in the same state, so both kinds of recombination pick the same
        // parent and differ only if they treat it differently.
        StreamRng r1 = StreamRng::seed_from_u64(seed), r2 = r1;
        Es::breed(p.context(Recombination::Dominant, 1, StepSizes::PerGene), r1, a, sa);
        Es::breed(p.context(Recombination::Intermediate, 1, StepSizes::PerGene), r2, b, sb);
        EXPECT_EQ(a, b);
        EXPECT_EQ(sa, sb);
        EXPECT_TRUE(a == p.population[0].genome || a == p.population[1].genome || a == p.population[2].genome);

        // Every parent, intermediate: the centroid, built gene by gene as w·g0 + w·g1 + w·g2.
        StreamRng r3 = StreamRng::seed_from_u64(seed);
        Es::breed(p.context(Recombination::Intermediate, 3, StepSizes::PerGene), r3, a, sa);
        const double w = 1.0 / 3.0;
        // The comparison is exact, so the expected value must round as breeding does: multiply
        // each gene by w, then add in parent order. Computing 9.0 / 3 instead could differ in the
        // last bit.
        EXPECT_EQ(a[0], 1.0 * w + 2.0 * w + 6.0 * w);
        EXPECT_EQ(a[1], 4.0) << "a fixed gene keeps its value";
        EXPECT_EQ(a[2], 9.0 * w + 8.0 * w + 4.0 * w);

        // Dominant: each varying gene from one of the parents.
        StreamRng r4 = StreamRng::seed_from_u64(seed);
        Es::breed(p.context(Recombination::Dominant, 3, StepSizes::One), r4, a, sa);
        // Genes 0 and 2 are checked separately, because dominant recombination may take them from
        // different parents.
        for (std::size_t j : {0u, 2u}) {
            bool from_a_parent = false;
            for (const auto& parent : p.population) from_a_parent |= parent.genome[j] == a[j];
            EXPECT_TRUE(from_a_parent) << a[j];
        }
        EXPECT_EQ(a[1], 4.0);
    }
}

TEST(Es, OneChildByHand) {
    // ρ = 1 and one step size: the draws are the parent's index, the step's normal,
    // then one normal per varying gene.
    Parents p = three_parents(0.5);
    // One step per parent replaces the two that `three_parents` sets up.
    p.steps.assign(3, Steps{0.5});
    StreamRng rng = StreamRng::seed_from_u64(42), replica = rng;
    Genome child;
    Steps steps;
    Es::breed(p.context(Recombination::Intermediate, 1, StepSizes::One), rng, child, steps);

    const Genome& parent = p.population[static_cast<std::size_t>(replica.below(3))].genome;
    // The learning rate is 1 / sqrt(n) with n = 2, the number of varying genes; the fixed gene
    // does not count.
    const double sigma = 0.5 * math::exp((1.0 / std::sqrt(2.0)) * replica.standard_normal());
    EXPECT_EQ(steps, Steps{sigma});
    for (std::size_t j : {0u, 2u}) {
        // Steps are relative to the width of the gene's range: a sigma of 0.5 on [0, 10] means a
        // standard deviation of 5. Gene 1 is skipped without a draw, so gene 2 uses the normal
        // right after that of gene 0.
        const double y = replica.standard_normal() * (sigma * 10) + parent[j];
        // A value inside the range is kept as it is, since passing it through the folding
        // arithmetic could change its last bits.
        EXPECT_EQ(child[j], y >= 0 && y <= 10 ? y : *fold_into(y, 0, 10)) << j;
    }
    EXPECT_EQ(child[1], 4);
    EXPECT_EQ(rng, replica) << "nothing else was drawn";
}

TEST(Es, StepSizesStayWithinTheirLimits) {
    struct Case {
        double parent_step;
        StepSizes sizes;
        std::size_t length;
    };
    // Steps at either limit are pushed past it by about half of the mutations.
    const Case cases[] = {{max_step, StepSizes::PerGene, 2}, {min_step, StepSizes::PerGene, 2},
                          {max_step, StepSizes::One, 1}, {min_step, StepSizes::One, 1}};
    for (const Case& c : cases) {
        Parents p = three_parents(c.parent_step);
        if (c.length == 1) p.steps.assign(3, Steps{c.parent_step});
        StreamRng rng = StreamRng::seed_from_u64(3);
        for (int k = 0; k < 200; ++k) {
            Genome child;
            Steps steps;
            // With rho 2 and intermediate recombination this also covers steps averaged through
            // logarithms. Parents share one step value, so the average starts at the limit itself,
            // up to rounding.
            Es::breed(p.context(Recombination::Intermediate, 2, c.sizes), rng, child, steps);
            ASSERT_EQ(steps.size(), c.length);
            for (double s : steps) ASSERT_TRUE(s >= min_step && s <= max_step) << s;
            // Large steps can throw genes far outside their range, so the bounds are checked along
            // with the steps.
            for (std::size_t j = 0; j < child.size(); ++j)
                ASSERT_TRUE(child[j] >= p.genome.bounds()[j].low && child[j] <= p.genome.bounds()[j].high);
        }
    }
}

TEST(Es, BrokenStepResetsTheGeneToAnotherValue) {
    // A NaN step survives the step mutation and makes the gene's mutation NaN: the
    // gene is drawn anew within its range, away from its old value.
    Parents p = three_parents(nan);
    StreamRng rng = StreamRng::seed_from_u64(11);
    for (int k = 0; k < 50; ++k) {
        Genome child;
        Steps steps;
        Es::breed(p.context(Recombination::Dominant, 1, StepSizes::PerGene), rng, child, steps);
        // Comparisons with NaN are false, so limiting a step to its range leaves NaN in place and
        // the child inherits it.
        EXPECT_TRUE(std::isnan(steps[0]) && std::isnan(steps[1]));
        for (std::size_t j : {0u, 2u}) {
            EXPECT_TRUE(child[j] >= 0 && child[j] <= 10);
            bool equals_a_parent = false;
            for (const auto& parent : p.population) equals_a_parent |= parent.genome[j] == child[j];
            // All three parents are compared, not just the one copied. The seed is fixed, so a
            // chance match cannot make the test fail now and then.
            EXPECT_FALSE(equals_a_parent);
        }
    }
}

TEST(Es, ReevaluationRebuildsTheBestFromTheParents) {
    Es es = Es::create(settings(2, 4, box(2, 0, 1))).value();
    es.ask();
    // The NaN comes first, so it is the candidate for best when 3 is compared with it.
    ASSERT_TRUE(es.tell(std::vector<Fitness>{{nan, 0}, {3, 0}}));
    EXPECT_EQ(es.best()->fitness->value, 3) << "a number displaces a NaN best";
    es.ask();
    // The children with 1 and 2 become the parents, and the best of 1 is credited to generation 1.
    ASSERT_TRUE(es.tell(std::vector<Fitness>{{2, 0}, {1, 0}, {8, 0}, {9, 0}}));
    EXPECT_EQ(es.best()->fitness->value, 1);
    EXPECT_EQ(es.last_improvement(), 1u);

    ASSERT_TRUE(es.reevaluate());
    auto again = es.ask();
    ASSERT_EQ(again.size(), 2u) << "the parents are listed again";
    EXPECT_EQ(again.at(0).genome, es.population()[0].genome);
    // Both new values are worse than the old best of 1. If that were kept, the best would still
    // read 1 instead of 6.
    ASSERT_TRUE(es.tell(std::vector<Fitness>{{6, 0}, {7, 0}}));
    EXPECT_EQ(es.best()->fitness->value, 6) << "the best comes from the fresh values only";
    // Scoring the parents again is not a generation, so the counter stays at 1.
    EXPECT_EQ(es.generation(), 1u);
    EXPECT_TRUE(es.second_list().empty());
    EXPECT_EQ(es.ask().size(), 4u) << "breeding resumes";
}

// Per seed, the best parent value at generations 0, 10, 20, ..., 100.
std::vector<double> best_trace(Es es, const Objective& f) {
    // `es` is taken by value, so the run does not touch the caller's object.
    std::vector<double> trace;
    for (int g = 0; g <= 100; ++g) {
        // The first step only scores the parents, so after step g the strategy is at generation g.
        // The 101 steps give 11 entries, for 0 to 100.
        step(es, f);
        if (g % 10 == 0) trace.push_back(es.best()->fitness->value);
    }
    return trace;
}

TEST(Es, ImprovesTheSphereInThirtyDimensions) {
    const Objective sphere = problem_objective("sphere", 30);
    const Real genome = problem_bounds("sphere", 30);
    for (StepSizes sizes : {StepSizes::PerGene, StepSizes::One}) {
        std::vector<std::vector<double>> traces;
        // Nine seeds give a median that is one of the runs' values and that a single unlucky run
        // cannot spoil.
        for (std::uint64_t seed = 1; seed <= 9; ++seed) {
            EsSettings s = settings(15, 100, genome, seed);
            s.step_sizes = sizes;
            traces.push_back(best_trace(Es::create(s).value(), sphere));
        }
        std::vector<double> medians;
        // Traces are stored by seed and then by time; this regroups them by time. It relies on all
        // traces having the same length.
        for (std::size_t t = 0; t < traces[0].size(); ++t) {
            std::vector<double> at;
            for (const auto& trace : traces) at.push_back(trace[t]);
            medians.push_back(median(at));
        }
        // The median must fall strictly in every block of ten generations, so stagnation anywhere
        // fails even if the final value is good.
        for (std::size_t t = 1; t < medians.size(); ++t) EXPECT_LT(medians[t], medians[t - 1]) << t;
        EXPECT_LT(medians.back(), medians.front() * 1e-6);
    }
}

// Without a recombination setting every child mixes all μ parents intermediately:
// the same run as the setting written out, and another one than one parent per child.
TEST(Es, AbsentRecombinationMixesAllParentsIntermediately) {
    // Seed, sizes and objective are the same in all runs, so any difference in the population
    // comes from the recombination setting.
    const auto run = [](std::optional<RecombinationSetting> recombination) {
        EsSettings s = settings(4, 12, problem_bounds("rastrigin", 5), 21);
        s.recombination = recombination;
        Es es = Es::create(s).value();
        const Objective objective = problem_objective("rastrigin", 5);
        for (int g = 0; g < 15; ++g) step(es, objective);
        return std::pair(es.state().population, es.state().rho);
    };
    const auto absent = run(std::nullopt);
    const auto all = run(RecombinationSetting{Recombination::Intermediate, 4});
    const auto none = run(RecombinationSetting{Recombination::Intermediate, 1});
    EXPECT_EQ(absent.second, 4u);
    EXPECT_TRUE(same_individuals<EsIndividual>(absent.first, all.first));
    EXPECT_FALSE(same_individuals<EsIndividual>(absent.first, none.first));
}

TEST(Es, ParallelBreedingDoesNotDependOnTheThreadCount) {
    const Objective sphere = problem_objective("sphere", 8);
    auto generations = [&](bool parallel, std::size_t threads) {
        // `limit` lives until the lambda returns, so construction and all six generations run
        // under it.
        pool::ThreadLimit limit(threads);
        EsSettings s = settings(4, 32, problem_bounds("sphere", 8), 99);
        s.parallel_breeding = parallel;
        s.recombination = RecombinationSetting{Recombination::Dominant, 2};
        Es es = Es::create(s).value();
        for (int g = 0; g < 6; ++g) step(es, sphere);
        return es;
    };
    const Es one = generations(true, 1), many = generations(true, 8), serial = generations(false, 8);
    EXPECT_TRUE(same_individuals<EsIndividual>(one.population(), many.population()));
    EXPECT_TRUE(same_individuals<EsIndividual>(one.second_list(), many.second_list()));
    EXPECT_EQ(one.state().population_steps, many.state().population_steps);
    EXPECT_EQ(one.state().rng, many.state().rng);
    EXPECT_FALSE(same_individuals<EsIndividual>(one.population(), serial.population()))
        << "parallel breeding draws from its own streams";
    // Parallel breeding leaves the main stream where construction left it. The fresh strategy can
    // omit the recombination and parallel settings because they do not affect the draws for the
    // first parents.
    EXPECT_EQ(one.state().rng, Es::create(settings(4, 32, problem_bounds("sphere", 8), 99)).value().state().rng)
        << "the main stream only drew the first parents";
}

// One child of dominant recombination over two of the parents, with a step per gene
// and every gene in [-2, 2], worked out from the stream in the order breeding draws:
// the two parent positions (Floyd's sampling), one index per gene choosing gene and
// step, the global and per-step normals, then one normal per gene; a gene outside the
// range is reflected back into it.
void dominant_of_two(std::span<const EsIndividual> parents, std::span<const Steps> parent_steps, StreamRng& r,
                     Genome& genome, Steps& steps) {
    const std::uint64_t mu = parents.size();
    // Floyd's method picks two different positions with exactly two draws, and needs mu to be at
    // least 2. With mu = 3, a first draw of 1 and a second of 1 collide, so the second becomes 2.
    std::uint64_t first = r.below(mu - 1);
    const std::uint64_t t = r.below(mu);
    std::uint64_t second = t == first ? mu - 1 : t;
    // The positions are put in ascending order because the index drawn for each gene refers to the
    // sorted pair; without this, 0 and 1 could mean swapped parents.
    if (second < first) std::swap(first, second);
    const std::uint64_t chosen[2] = {first, second};
    genome = parents[first].genome;
    steps = parent_steps[first];
    for (std::size_t j = 0; j < genome.size(); ++j) {
        // A single draw decides both gene and step, so a gene keeps the step size that belongs to
        // it.
        const std::uint64_t u = r.below(2);
        genome[j] = parents[chosen[u]].genome[j];
        steps[j] = parent_steps[chosen[u]][j];
    }
    const double n = static_cast<double>(genome.size());
    // All genes vary here, so n is the genome length. For 4 genes the rate per step is 1 / sqrt(4)
    // = 0.5 and the shared one is 1 / sqrt(8), about 0.354.
    const double tau = 1 / std::sqrt(2 * std::sqrt(n));
    // Drawn once before the loop and shared by all steps, so it scales the whole vector, while z
    // varies each step alone.
    const double z0 = r.standard_normal();
    for (double& step : steps) {
        const double z = r.standard_normal();
        const double grown = step * math::exp(z * tau + z0 / std::sqrt(2 * n));
        // The lower limit 2^-1022 is the smallest normal double, so a step cannot shrink to zero
        // and stop its gene for good.
        step = grown > 10 ? 10 : grown < 0x1p-1022 ? 0x1p-1022 : grown;
    }
    for (std::size_t j = 0; j < genome.size(); ++j) {
        double y = r.standard_normal() * (steps[j] * 4) + genome[j];
        if (!(y >= -2 && y <= 2)) {
            // Position in widths from the low end, folded with period 2. For y = 3 it is 1.25,
            // turned back to 0.75, giving 1; for y = -3 it is -0.25, shifted to 1.75 and turned
            // back to 0.25, giving -1.
            double turn = std::fmod((y + 2) / 4, 2.0);
            if (turn < 0) turn += 2;
            if (turn > 1) turn = 2 - turn;
            y = std::min(2.0, std::max(-2.0, 4 * turn - 2));
        }
        genome[j] = y;
    }
}

TEST(Es, ParallelChildDrawsFromItsOwnStream) {
    // Child k of generation g comes from stream k of stream g of stream 2 of the main
    // stream, whatever else was drawn.
    EsSettings s = settings(3, 5, box(4, -2, 2), 5);
    s.parallel_breeding = true;
    s.recombination = RecombinationSetting{Recombination::Dominant, 2};
    Es es = Es::create(s).value();
    es.ask();
    ASSERT_TRUE(es.tell(std::vector<Fitness>{{3, 0}, {2, 0}, {1, 0}}));
    es.ask();
    // This second `tell` completes generation 1, so the next `ask` breeds from parents that were
    // themselves bred.
    ASSERT_TRUE(es.tell(std::vector<Fitness>{{5, 0}, {4, 0}, {3, 0}, {2, 0}, {1, 0}}));
    const EsState& state = es.state();
    const std::vector<EsIndividual> parents(state.population.begin(), state.population.end());
    const std::vector<Steps> parent_steps(state.population_steps.begin(), state.population_steps.end());
    const auto children = es.ask();
    // The last index is the generation counter, 1 after the two tells. Reading the main stream
    // after `ask` is fine because parallel breeding does not advance it.
    const StreamRng generation = state.rng.child_stream(2).child_stream(1);
    std::size_t on_bound = 0;
    for (std::uint64_t k = 0; k < 5; ++k) {
        // Each child has its own stream, so its expected genes do not depend on how many draws the
        // other children used.
        StreamRng rng = generation.child_stream(k);
        Genome child;
        Steps steps;
        dominant_of_two(parents, parent_steps, rng, child, steps);
        EXPECT_EQ(children.at(k).genome, child) << k;
        EXPECT_EQ(state.children_steps[k], steps) << k;
        for (double x : child) on_bound += x == 2 || x == -2;
    }
    EXPECT_EQ(on_bound, 0u) << "no gene landed on a bound, where a reset could have drawn more";
}

}  // namespace
}  // namespace quorlane::algorithm::es
