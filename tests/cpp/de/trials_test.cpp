/*
 * Checks the trials that `ask` produces, chiefly by rebuilding them in a separate model and
 * comparing genomes bit for bit, together with the random stream. `model_trials` reads the
 * instance's ranking, memory, archive and settings, so it has to run before the `ask` it predicts.
 * Other tests use small populations whose gene values reveal which members were combined, with
 * `reject_all` holding the population still between generations. The remaining tests cover the ask
 * and tell protocol, pool sizes, the samplers, and equal results under several thread counts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>
#include <set>
#include <vector>

#include "algorithm/de.hpp"
#include "de/de_fixtures.hpp"
#include "pool.hpp"

namespace quorlane::algorithm::de::trials_test {
namespace {

using namespace de_test;
using Genome = std::vector<double>;

// ---------------------------------------------------------------------------------
// An independent model of one generation's trials, written from the rules: the
// pool by a plain stable sort, every draw in its documented order.

bool valid(const std::optional<Fitness>& f) { return f && !std::isnan(f->value); }

// a before b in the rank order, by plain comparisons (violations are never -0 here).
bool before(const std::optional<Fitness>& a, const std::optional<Fitness>& b, bool minimize) {
    // An invalid `a` is never before anything, not even another invalid member. Two invalid
    // members therefore tie, which keeps this a valid ordering for the sort.
    if (!valid(a)) return false;
    if (!valid(b)) return true;
    // A lower violation wins whatever the values are. The direction of optimization matters only
    // between members with equal violations.
    if (a->violation != b->violation) return a->violation < b->violation;
    return minimize ? a->value < b->value : a->value > b->value;
}

// The ratio of two standard normals follows a Cauchy distribution, here centred on `location` with
// scale 0.1. Results that are not positive are drawn again, and large ones are cut to 1. At
// location 0.5, the normals -1 and 0.1 give -0.5 and a new try, while 1 and 0.1 give 1.5, cut to
// 1. The normals are drawn in separate statements to fix their order.
double model_scale(double location, StreamRng& rng) {
    for (;;) {
        const double a = rng.standard_normal();
        const double b = rng.standard_normal();
        // Both normals are already used up here, so a retry costs a fresh pair.
        if (b == 0) continue;
        const double f = a * 0.1 / b + location;
        if (f > 0) return std::min(f, 1.0);
    }
}

// Takes exactly one normal draw and clamps instead of drawing again, unlike the scale. A location
// of 0.95 with a draw of 1 gives 1.05, which becomes 1.
double model_crossover(double location, StreamRng& rng) {
    return std::min(std::max(location + rng.standard_normal() * 0.1, 0.0), 1.0);
}

// Both vectors are indexed by slot: entry i is the trial bred against member i and the parameters
// used for it.
struct ModelTrials {
    std::vector<Genome> genomes;
    std::vector<TrialParameters> parameters;
};

// `rng_for` returns a reference, so the draws advance the caller's streams. Serial breeding passes
// one stream for all slots, which can be compared with the instance's afterwards; parallel
// breeding passes one for each slot.
ModelTrials model_trials(const De& de, const std::function<StreamRng&(std::size_t)>& rng_for) {
    const auto& pop = de.population();
    const std::size_t n = pop.size();
    const auto& archive = de.archive();
    std::vector<std::size_t> ranked(n);
    // Starting from index order and sorting stably ranks tied members by their slot, lower first.
    // This decides which member counts as best when several are equal.
    std::iota(ranked.begin(), ranked.end(), std::size_t{0});
    std::stable_sort(ranked.begin(), ranked.end(), [&](std::size_t a, std::size_t b) {
        return before(pop[a].fitness, pop[b].fitness, de.minimize());
    });
    const double nd = static_cast<double>(n);
    // Reads population and archive as one list. With 9 members, index 8 is the last member and
    // index 10 is the second archived genome.
    auto all = [&](std::size_t r) -> const Genome& { return r < n ? pop[r].genome : archive[r - n]; };

    ModelTrials out;
    // The draws of a slot come in a fixed order: control parameters, parents, the forced gene,
    // then one for each remaining gene. Moving any of them shifts all later values of the stream.
    for (std::size_t i = 0; i < n; ++i) {
        StreamRng& rng = rng_for(i);
        double f = 0, cr = 0;
        const Control& control = de.control();
        if (const auto* c = std::get_if<Fixed>(&control)) {
            f = c->f;
            cr = c->cr;
        } else if (const auto* c = std::get_if<Dither>(&control)) {
            // The arithmetic is written in this form because the genomes are compared bit for bit,
            // and an equivalent formula could round differently.
            f = rng.next_f64() * (c->max_f - c->min_f) + c->min_f;
            cr = c->cr;
        } else if (std::holds_alternative<Jade>(control)) {
            f = model_scale(de.means().f, rng);
            cr = model_crossover(de.means().cr, rng);
        } else {
            // A single draw selects the slot for both parameters, so scale and crossover rate come
            // from the same memory entry.
            const MemorySlot slot = de.memory()[rng.below(de.memory().size())];
            f = model_scale(slot.f, rng);
            // NaN marks a slot whose crossover rate is fixed at zero. No normal is drawn for it,
            // so the stream stays one draw shorter than with an ordinary slot.
            cr = std::isnan(slot.cr) ? 0.0 : model_crossover(slot.cr, rng);
        }

        const Strategy& strategy = de.strategy();
        bool pbest_form = false;
        std::size_t base = 0, pbest = 0, d1 = 0, d2 = 0;
        if (std::holds_alternative<Rand1>(strategy)) {
            // A rejected index costs a draw, so the loops must refuse exactly the same indices as
            // the instance. Three distinct members besides the target are needed, which the
            // minimum population of 4 provides; with fewer the loops would not end.
            std::size_t r1, r2, r3;
            do r1 = rng.below(n);
            while (r1 == i);
            do r2 = rng.below(n);
            while (r2 == i || r2 == r1);
            do r3 = rng.below(n);
            while (r3 == r2 || r3 == i || r3 == r1);
            base = r1, d1 = r2, d2 = r3;
        } else if (std::holds_alternative<Best1>(strategy)) {
            // The target may itself be the best. Otherwise two indices are excluded, and a
            // population of 4 still leaves the two that are needed.
            const std::size_t b = ranked[0];
            std::size_t r1, r2;
            do r1 = rng.below(n);
            while (r1 == i || r1 == b);
            do r2 = rng.below(n);
            while (r2 == r1 || r2 == i || r2 == b);
            base = b, d1 = r1, d2 = r2;
        } else {
            pbest_form = true;
            double p;
            if (const auto* s = std::get_if<CurrentToPBest>(&strategy)) {
                p = s->p;
            } else {
                const double max_p = std::get<CurrentToPBestRandomP>(strategy).max_p;
                // p is uniform between 2/n and `max_p`. With n = 9 and `max_p` = 0.1 the lower end
                // is about 0.22, so the width is held at 0 and p is 2/9. The draw is made even
                // then.
                p = rng.next_f64() * std::max(max_p - 2 / nd, 0.0) + 2 / nd;
            }
            // For 9 members, p = 0.3 gives 2.7, rounded to 3, while p = 0.05 gives 0.45, rounded
            // to 0 and raised to 1. The lower limit matters because the next line draws below k.
            const auto k = std::clamp<std::uint64_t>(static_cast<std::uint64_t>(std::round(p * nd)), 1, n);
            // There is no retry here: the chosen member may be the target, or may turn up again as
            // a parent of the difference.
            pbest = ranked[rng.below(k)];
            std::size_t r1, r2;
            do r1 = rng.below(n);
            while (r1 == i);
            // Only the second parent can come from the archive. Indices from n upwards never equal
            // the target or the first parent, so archived genomes are accepted at once.
            do r2 = rng.below(n + archive.size());
            while (r2 == i || r2 == r1);
            d1 = r1, d2 = r2;
        }

        const auto& free = de.representation().free_genes();
        // The forced gene is picked among those that can vary, so the choice is not wasted on a
        // fixed one. When all are fixed no draw is made, and SIZE_MAX matches no gene index.
        const std::size_t forced = free.empty() ? SIZE_MAX : free[rng.below(free.size())];
        const Genome& x = pop[i].genome;
        Genome trial(x.size());
        for (std::size_t j = 0; j < x.size(); ++j) {
            bool take = true;
            // The forced gene skips its draw altogether; the other genes, fixed ones included, use
            // one each. The strict comparison means that a rate of 0 takes nothing beyond the
            // forced gene.
            if (j != forced) take = cr > rng.next_f64();
            const Bound bound = de.representation().bounds()[j];
            // The two forms group their terms differently on purpose of exact comparison:
            // floating-point sums depend on the grouping, and a reordered expression could differ
            // in the last bit.
            double v = pbest_form ? (all(d1)[j] - all(d2)[j]) * f + ((all(pbest)[j] - x[j]) * f + x[j])
                                  : all(base)[j] + (all(d1)[j] - all(d2)[j]) * f;
            // A mutant outside the bounds is placed halfway between the target's gene and the
            // bound it crossed. With bounds 0 to 10 and a target gene of 8, a mutant of 13 becomes
            // 9. NaN fails both comparisons and reaches the last branch, which keeps the target's
            // gene.
            if (v < bound.low) v = (x[j] + bound.low) * 0.5;
            else if (v > bound.high) v = (x[j] + bound.high) * 0.5;
            else if (std::isnan(v)) v = x[j];
            // A fixed gene keeps the target's value here, after its crossover draw has already
            // been spent, so fixed genes do not shift the draws of their neighbours.
            trial[j] = take && bound.low != bound.high ? v : x[j];
        }
        out.genomes.push_back(std::move(trial));
        out.parameters.push_back({f, cr});
    }
    return out;
}

// Comparing bits tells 0 from -0 and lets a NaN match an identical NaN, neither of which `==`
// does.
bool same_bits(const Genome& a, const Genome& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t j = 0; j < a.size(); ++j)
        if (std::bit_cast<std::uint64_t>(a[j]) != std::bit_cast<std::uint64_t>(b[j])) return false;
    return true;
}

// A constrained objective with invalid spots: violation when x0 > 2, NaN when x1 > 4.
Fitness awkward(std::span<const double> x) {
    // The invalid region is tested first, so a point with x0 > 2 and x1 > 4 is invalid rather than
    // merely in violation. At least two genes are required.
    if (x[1] > 4) return Fitness::invalid();
    double s = 0;
    for (double v : x) s += (v - 1) * (v - 1);
    return Fitness{s, x[0] > 2 ? x[0] - 2 : 0};
}

// ---------------------------------------------------------------------------------

TEST(DeAsk, FirstAskHandsOutThePopulationAndRepeats) {
    De de = make(plain(5, Rand1{}, Fixed{0.5, 0.9}));
    const StreamRng before_ask = de.rng();
    const auto first = de.ask();
    ASSERT_EQ(first.size(), 5u);
    // Comparing addresses shows that the first request exposes the population itself and not a
    // copy.
    EXPECT_EQ(first.individuals.data(), de.population().data());
    for (std::size_t j = 0; j < 5; ++j) EXPECT_EQ(first.positions[j], j);
    const auto again = de.ask();
    EXPECT_EQ(again.individuals.data(), first.individuals.data());
    EXPECT_EQ(std::vector<std::uint64_t>(again.positions.begin(), again.positions.end()),
              std::vector<std::uint64_t>(first.positions.begin(), first.positions.end()));
    // Neither the first request nor its repetition may use the random stream, since there is
    // nothing to breed yet.
    EXPECT_EQ(de.rng(), before_ask);
    EXPECT_TRUE(de.trials().empty());

    // A wrong count leaves the request open; the right one is then taken.
    const std::vector<Fitness> four(4, value(1));
    const Status short_tell = de.tell(four);
    ASSERT_FALSE(short_tell);
    EXPECT_EQ(short_tell.error().message(), "expected 5 fitness values, got 4");
    EXPECT_TRUE(de.ask_pending());
    EXPECT_EQ(de.evaluation_count(), 0u);
    // Slots 1 and 3 tie for the lowest value. Scoring the initial population adds 5 evaluations
    // but does not count as a generation.
    answer(de, {value(3), value(1), value(4), value(1), value(5)});
    EXPECT_EQ(de.generation(), 0u);
    EXPECT_EQ(de.evaluation_count(), 5u);
    ASSERT_TRUE(de.best());
    EXPECT_EQ(de.best()->fitness->value, 1);
    EXPECT_EQ(de.best()->genome, de.population()[1].genome);  // the first of two equals

    // Four values would be the wrong count as well, so this message also shows that the missing
    // request is noticed before the count is checked.
    const Status again_tell = de.tell(four);
    ASSERT_FALSE(again_tell);
    EXPECT_EQ(again_tell.error().message(), "`tell` was called without a preceding `ask`");

    // Then one trial per slot, no fitness, age 0.
    const auto trials = de.ask();
    // The population has its fitness now, so the request points at the trials instead.
    EXPECT_EQ(trials.individuals.data(), de.trials().data());
    ASSERT_EQ(trials.size(), 5u);
    ASSERT_EQ(de.trial_parameters().size(), 5u);
    for (const auto& trial : de.trials()) {
        EXPECT_FALSE(trial.fitness);
        EXPECT_EQ(trial.age, 0u);
    }
}

// Runs every pairing in the table with serial and parallel breeding for six generations, so the
// model is also compared after memory, means, archive and ranking have moved away from their
// starting state.
TEST(DeTrials, MatchAModelOfEveryDraw) {
    struct Case {
        Strategy strategy;
        Control control;
        bool minimize;
    };
    const Case cases[] = {
        {Rand1{}, Fixed{0.7, 0.3}, true},
        {Best1{}, Dither{0.3, 0.9, 0.5}, true},
        {Best1{}, Jade{0.2}, false},
        {CurrentToPBest{0.3, 1.5}, Shade{3}, true},
        {CurrentToPBest{0.05, 0}, Jade{0.5}, false},
        {CurrentToPBestRandomP{0.5, 1}, Shade{2}, true},
        {CurrentToPBestRandomP{0.1, 2}, Fixed{1.9, 1}, false},
    };
    for (bool parallel : {false, true}) {
        for (const Case& c : cases) {
            DeSettings s = plain(9, c.strategy, c.control, 4);
            // One fixed gene: never changed, but still given its crossover draw.
            s.representation = *Real::create(std::vector<Bound>{{-5, 5}, {-5, 5}, {3, 3}, {0, 8}});
            s.minimize = c.minimize;
            s.parallel_breeding = parallel;
            De de = make(s);
            // Scores the initial population, without which the next `ask` would return it again
            // and breed no trials. The objective brings invalid and violating members into the
            // ranking.
            step(de, awkward);
            for (int g = 0; g < 6; ++g) {
                ModelTrials model;
                // The model draws from this copy, leaving the instance's own stream where `ask`
                // expects it.
                StreamRng serial = de.rng();
                std::vector<StreamRng> slots;
                if (parallel) {
                    // Each slot's stream is derived from the main stream, the generation number
                    // and the slot index, so its draws do not depend on which slot is bred first.
                    // The generation has to be read before `ask`.
                    const StreamRng generation = de.rng().child_stream(1).child_stream(de.generation());
                    for (std::size_t i = 0; i < 9; ++i) slots.push_back(generation.child_stream(i));
                    // All streams are in the vector before references to its elements are handed
                    // out, so no reallocation can invalidate them.
                    model = model_trials(de, [&](std::size_t i) -> StreamRng& { return slots[i]; });
                } else {
                    model = model_trials(de, [&](std::size_t) -> StreamRng& { return serial; });
                }
                const StreamRng before_ask = de.rng();
                de.ask();
                ASSERT_EQ(de.trials().size(), 9u);
                for (std::size_t i = 0; i < 9; ++i) {
                    EXPECT_TRUE(same_bits(de.trials()[i].genome, model.genomes[i]))
                        << "case " << (&c - cases) << " parallel " << parallel << " generation " << g << " slot " << i;
                    EXPECT_EQ(de.trial_parameters()[i], model.parameters[i]);
                }
                // Parallel breeding leaves the main stream alone.
                EXPECT_EQ(de.rng(), parallel ? before_ask : serial);
                // The trials are answered with the same objective, which lets the accepted ones
                // change the state that the next round's model reads.
                std::vector<Fitness> values;
                for (const auto& trial : de.trials()) values.push_back(awkward(trial.genome));
                ASSERT_TRUE(de.tell(values));
            }
        }
    }
}

// The memory has a single slot, so once it is terminal every trial must read it.
TEST(DeTrials, ATerminalMemorySlotGivesCrossoverRateZeroWithoutADraw) {
    De de = make(plain(20, Rand1{}, Shade{1}, 3, 5));
    step(de, sphere);
    drive_slot_zero_terminal(de);
    StreamRng serial = de.rng();
    const ModelTrials model = model_trials(de, [&](std::size_t) -> StreamRng& { return serial; });
    de.ask();
    for (std::size_t i = 0; i < 20; ++i) {
        EXPECT_EQ(de.trial_parameters()[i].cr, 0);
        EXPECT_EQ(de.trial_parameters()[i], model.parameters[i]);
        EXPECT_TRUE(same_bits(de.trials()[i].genome, model.genomes[i]));
    }
    // One normal drawn for a terminal slot would put the instance's stream ahead of the model's,
    // even though the rate would still come out as 0.
    EXPECT_EQ(de.rng(), serial);
}

// Collects every genome of eight steps under a given thread limit. The run with one thread is the
// reference for the others.
TEST(DeTrials, ParallelBreedingDependsOnTheSeedAlone) {
    auto run = [](bool parallel, std::size_t threads) {
        // Declared before the instance, so it is destroyed after it and spans the whole run.
        pool::ThreadLimit limit(threads);
        DeSettings s = plain(40, CurrentToPBestRandomP{0.2, 1}, Shade{5}, 6);
        s.parallel_breeding = parallel;
        De de = make(s);
        std::vector<Genome> seen;
        for (int g = 0; g < 8; ++g) {
            step(de, sphere);
            for (const auto& member : de.population()) seen.push_back(member.genome);
        }
        return seen;
    };
    const std::vector<Genome> one = run(true, 1);
    for (std::size_t threads : {2u, 4u, 16u}) {
        const std::vector<Genome> many = run(true, threads);
        ASSERT_EQ(many.size(), one.size());
        for (std::size_t k = 0; k < one.size(); ++k) ASSERT_TRUE(same_bits(many[k], one[k])) << threads;
    }
    // Serial breeding draws from the main stream instead: another run, as reproducible.
    const std::vector<Genome> serial = run(false, 4);
    // One differing genome from the last step is enough to show that serial and parallel breeding
    // follow different streams.
    EXPECT_FALSE(same_bits(serial.back(), one.back()));
    const std::vector<Genome> serial_again = run(false, 1);
    for (std::size_t k = 0; k < serial.size(); ++k) ASSERT_TRUE(same_bits(serial[k], serial_again[k]));
}

// Members with one gene each, holding powers of `base`: a sum of members with small
// coefficients tells which members were used.
De with_genes(Strategy strategy, std::vector<double> genes, std::uint64_t seed) {
    // With scale and crossover rate both 1, a trial is the plain sum of its parents' genes. The
    // population size equals the number of given genes, so every slot holds a known value.
    DeSettings s = plain(genes.size(), strategy, Fixed{1, 1}, 1, seed);
    // The bounds are far beyond any sum of the genes used here, so no trial is repaired and the
    // sums stay readable.
    s.representation = box(1, -1e6, 1e6);
    for (double g : genes) s.initial_genomes.push_back({g});
    return make(s);
}

// Keeps the population as it is: every trial loses to its target.
void reject_all(De& de) {
    // The number of values follows the request, because `tell` refuses any other count. 1e9 is
    // worse than the fitness of the targets in these minimizing tests.
    const auto ask = de.ask();
    ASSERT_TRUE(de.tell(std::vector<Fitness>(ask.size(), value(1e9))));
}

// Checks from the outside which slots are combined: every value that legal parents can give is
// listed, and each trial has to be one of them. Many seeds and generations make a forbidden choice
// likely to appear.
TEST(DeTrials, DifferenceVectorsUseOtherSlots) {
    // Powers of ten make each sum readable: 109 can only be 10 + 100 - 1.
    const std::vector<double> genes{1, 10, 100, 1000};
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        // Rand1: base and difference from the three other slots, all distinct.
        De rand1 = with_genes(Rand1{}, genes, seed);
        answer(rand1, {value(4), value(3), value(2), value(1)});
        for (int g = 0; g < 10; ++g) {
            rand1.ask();
            for (std::size_t i = 0; i < 4; ++i) {
                std::set<double> allowed;
                for (std::size_t a = 0; a < 4; ++a)
                    for (std::size_t b = 0; b < 4; ++b)
                        for (std::size_t c = 0; c < 4; ++c)
                            if (a != i && b != i && c != i && a != b && b != c && a != c)
                                allowed.insert(genes[a] + genes[b] - genes[c]);
                EXPECT_TRUE(allowed.count(rand1.trials()[i].genome[0])) << rand1.trials()[i].genome[0];
            }
            reject_all(rand1);
        }
        // Best1 (slot 2 is best): the base is the best, the difference from two slots
        // that are neither the target nor the best, also when the target is the best.
        De best1 = with_genes(Best1{}, genes, seed);
        // The lowest value, 1, goes to slot 2, which makes gene 100 the base. For slot 0 only 100
        // + 10 - 1000 = -890 and 100 + 1000 - 10 = 1090 remain possible.
        answer(best1, {value(4), value(3), value(1), value(2)});
        for (int g = 0; g < 10; ++g) {
            best1.ask();
            for (std::size_t i = 0; i < 4; ++i) {
                std::set<double> allowed;
                for (std::size_t b = 0; b < 4; ++b)
                    for (std::size_t c = 0; c < 4; ++c)
                        if (b != i && c != i && b != 2 && c != 2 && b != c)
                            allowed.insert(genes[2] + genes[b] - genes[c]);
                EXPECT_TRUE(allowed.count(best1.trials()[i].genome[0])) << best1.trials()[i].genome[0];
            }
            reject_all(best1);
        }
    }
    // Current-to-pbest with a pool of one (round(0.05 × 8) = 0, raised to 1): the
    // p-best is always the best slot; r1 and r2 avoid the target and each other.
    std::vector<double> powers;
    for (int k = 0; k < 8; ++k) powers.push_back(std::ldexp(1.0, 2 * k));  // base 4
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        De de = with_genes(CurrentToPBest{0.05, 0}, powers, seed);
        // Slot 3 gets the lowest value, 0, so its gene of 64 is the one expected in every trial.
        answer(de, {value(5), value(6), value(7), value(0), value(8), value(9), value(10), value(11)});
        for (int g = 0; g < 5; ++g) {
            de.ask();
            for (std::size_t i = 0; i < 8; ++i) {
                std::set<double> allowed;
                // With a scale of 1 the target cancels out: x + (best - x) + (a - c) is best + a -
                // c. These are whole numbers small enough for exact doubles, so looking them up in
                // the set is reliable. The archive has size 0 and adds no parents.
                for (std::size_t a = 0; a < 8; ++a)
                    for (std::size_t c = 0; c < 8; ++c)
                        if (a != i && c != i && a != c) allowed.insert(powers[3] + powers[a] - powers[c]);
                EXPECT_TRUE(allowed.count(de.trials()[i].genome[0])) << de.trials()[i].genome[0];
            }
            reject_all(de);
        }
    }
}

TEST(DeTrials, PoolSizes) {
    struct Case {
        Strategy strategy;
        std::uint64_t n;
        std::uint64_t expected;
    };
    // A fixed share gives round(p × n), held between 1 and n. A random share uses the larger of
    // `max_p` and 2/n and adds one before the cap: 0.01 with 100 members becomes 2, then 3, while
    // a share of 1 with 9 members would be 10 and is held at 9.
    const Case cases[] = {
        {Rand1{}, 10, 0},
        {Best1{}, 10, 1},
        {CurrentToPBest{0.11, 1}, 100, 11},
        {CurrentToPBest{0.125, 1}, 4, 1},  // 0.5 rounds away from zero
        {CurrentToPBest{0.1, 1}, 4, 1},    // 0.4 rounds to 0, raised to 1
        {CurrentToPBest{1, 1}, 7, 7},
        {CurrentToPBestRandomP{0.2, 1}, 100, 21},  // round(20) + 1
        {CurrentToPBestRandomP{0.02, 1}, 100, 3},  // max_p × n at most 2: every p is 2/n
        {CurrentToPBestRandomP{0.01, 1}, 100, 3},
        {CurrentToPBestRandomP{1, 1}, 9, 9},  // never above n
        {CurrentToPBestRandomP{0.5, 1}, 5, 4},  // round(2.5) = 3, plus 1
    };
    for (const Case& c : cases) EXPECT_EQ(De::pool_size(c.strategy, c.n), c.expected) << c.n;
}

TEST(DeTrials, CrossoverAndBoundRepair) {
    // Mutants beyond [0, 10] land halfway between the target's gene and the bound.
    const std::vector<double> genes{1, 2, 4, 8};
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        DeSettings s = plain(4, Rand1{}, Fixed{1, 1}, 1, seed);
        s.representation = box(1, 0, 10);
        for (double g : genes) s.initial_genomes.push_back({g});
        De de = make(s);
        answer(de, {value(1), value(2), value(3), value(4)});
        for (int g = 0; g < 5; ++g) {
            de.ask();
            for (std::size_t i = 0; i < 4; ++i) {
                std::set<double> allowed;
                for (std::size_t a = 0; a < 4; ++a)
                    for (std::size_t b = 0; b < 4; ++b)
                        for (std::size_t c = 0; c < 4; ++c) {
                            // The parents must differ from the target and from each other, as
                            // Rand1 requires.
                            if (a == i || b == i || c == i || a == b || b == c || a == c) continue;
                            const double v = genes[a] + genes[b] - genes[c];
                            // The repair for this slot in numbers: for the target gene 2, the
                            // mutant 4 + 8 - 1 = 11 becomes (2 + 10) / 2 = 6. For the target gene
                            // 1, 2 + 4 - 8 = -2 becomes 0.5, while 4 + 8 - 2 = 10 lies on the
                            // bound and stays.
                            allowed.insert(v < 0 ? genes[i] / 2 : v > 10 ? (genes[i] + 10) / 2 : v);
                        }
                EXPECT_TRUE(allowed.count(de.trials()[i].genome[0])) << de.trials()[i].genome[0];
            }
            reject_all(de);
        }
    }

    // CR 0: exactly the forced gene changes, always one that can vary; every such
    // gene gets its turn. The fixed gene never changes.
    {
        DeSettings s = plain(12, Rand1{}, Fixed{0.5, 0}, 5);
        s.representation = *Real::create(std::vector<Bound>{{-5, 5}, {-5, 5}, {2, 2}, {-5, 5}, {-5, 5}});
        De de = make(s);
        // Scores the initial population so that the following requests return trials.
        step(de, sphere);
        std::set<std::size_t> changed_genes;
        for (int g = 0; g < 10; ++g) {
            de.ask();
            for (std::size_t i = 0; i < 12; ++i) {
                const Genome& trial = de.trials()[i].genome;
                const Genome& target = de.population()[i].genome;
                std::size_t changed = 0;
                for (std::size_t j = 0; j < 5; ++j)
                    if (trial[j] != target[j]) {
                        ++changed;
                        changed_genes.insert(j);
                    }
                // At most one rather than exactly one, since the forced gene may receive the value
                // it already had.
                EXPECT_LE(changed, 1u);
                EXPECT_EQ(trial[2], 2);
            }
            // Rejecting the trials keeps the targets unchanged, so all 10 × 12 = 120 trials are
            // compared with the same members.
            reject_all(de);
        }
        EXPECT_EQ(changed_genes, (std::set<std::size_t>{0, 1, 3, 4}));
    }
}

// The scale is sampled at locations 0 to 2 and the crossover rate at -0.5 to 1.5, so both the
// redraws and the clamping at either end take place.
TEST(DeTrials, SamplersStayInRange) {
    StreamRng rng = StreamRng::seed_from_u64(11);
    for (double location : {0.0, 0.5, 1.0, 2.0}) {
        for (int k = 0; k < 2000; ++k) {
            const double f = De::sample_scale(location, rng);
            EXPECT_GT(f, 0);
            EXPECT_LE(f, 1);
            const double cr = De::sample_crossover(location - 0.5, rng);
            EXPECT_GE(cr, 0);
            EXPECT_LE(cr, 1);
        }
    }
    // A location far above 1 always gives 1; far below 0 always 0.
    EXPECT_EQ(De::sample_crossover(5, rng), 1);
    // The normal draw is multiplied by 0.1, so it would have to exceed 50 to lift this result
    // above 0. The case at 5 would need a draw below -40.
    EXPECT_EQ(De::sample_crossover(-5, rng), 0);
}

}  // namespace
}  // namespace quorlane::algorithm::de
