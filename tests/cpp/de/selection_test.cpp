#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <vector>

#include "algorithm/de.hpp"
#include "de/de_fixtures.hpp"

namespace quorlane::algorithm::de::selection_test {
namespace {

using namespace de_test;
using Genome = std::vector<double>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
const Fitness invalid = Fitness::invalid();

// Members {0}, {1}, ... over one gene in [-100, 100], told `targets`.
De hand_made(Strategy strategy, Control control, const std::vector<Fitness>& targets) {
    DeSettings s = plain(targets.size(), strategy, control, 1);
    s.representation = box(1, -100, 100);
    for (std::size_t i = 0; i < targets.size(); ++i) s.initial_genomes.push_back({static_cast<double>(i)});
    De de = make(s);
    answer(de, targets);
    return de;
}

// The nine selection cases: target, trial, and the improvement weight of a success.
struct Duel {
    Fitness target;
    Fitness trial;
    std::optional<double> weight;  // none: no success
    bool replaces;
};
const std::vector<Duel> nine_duels = {
    {invalid, value(5), 1.0, true},               // an invalid target falls to a valid trial
    {invalid, invalid, std::nullopt, true},       // and to an invalid one, without success
    {value(1), invalid, std::nullopt, false},     // a valid target beats an invalid trial
    {value(1), value(2), std::nullopt, false},    // and a worse one
    {value(3), value(3), std::nullopt, true},     // a tie goes to the trial, without success
    {value(10), value(0.5), 9.5, true},           // feasible: the value gained
    {value(1, 3), value(9, 1), 2.0, true},        // both infeasible: the violation gained
    {value(1, 2), value(7, 0), 1.0, true},        // infeasible to feasible: 1
    {value(2, 1), value(1, 1), 0.0, true},        // equal violations: nothing gained
};

std::vector<Fitness> targets_of(const std::vector<Duel>& duels) {
    std::vector<Fitness> out;
    for (const Duel& d : duels) out.push_back(d.target);
    return out;
}
std::vector<Fitness> trials_of(const std::vector<Duel>& duels) {
    std::vector<Fitness> out;
    for (const Duel& d : duels) out.push_back(d.trial);
    return out;
}

TEST(DeSelection, OneToOneAgainstTheTarget) {
    De de = hand_made(CurrentToPBest{0.5, 1.0}, Fixed{0.5, 0.9}, targets_of(nine_duels));
    ASSERT_TRUE(de.best());
    EXPECT_EQ(de.best()->genome, Genome{2});  // the first valid of the best value
    const std::vector<Individual<Genome>> before(de.population().begin(), de.population().end());
    de.ask();
    const std::vector<Individual<Genome>> trials(de.trials().begin(), de.trials().end());
    ASSERT_TRUE(de.tell(trials_of(nine_duels)));

    std::vector<Genome> archived, rejected;
    for (std::size_t i = 0; i < nine_duels.size(); ++i) {
        const auto& member = de.population()[i];
        if (nine_duels[i].replaces) {
            EXPECT_EQ(member.genome, trials[i].genome) << i;
            EXPECT_EQ(member.age, 0u);
            archived.push_back(before[i].genome);
        } else {
            EXPECT_EQ(member.genome, before[i].genome) << i;
            EXPECT_EQ(member.age, 1u);
            rejected.push_back(trials[i].genome);
        }
        EXPECT_EQ(member.fitness.has_value(), true);
    }
    // Beaten targets enter the archive in slot order; losing trials are rejected.
    EXPECT_EQ(std::vector<Genome>(de.archive().begin(), de.archive().end()), archived);
    ASSERT_EQ(de.rejected().size(), rejected.size());
    for (std::size_t k = 0; k < rejected.size(); ++k) {
        EXPECT_EQ(de.rejected()[k].genome, rejected[k]);
        EXPECT_EQ(de.rejected()[k].age, 0u);
    }
    EXPECT_TRUE(de.trials().empty());
    EXPECT_EQ(de.generation(), 1u);
    EXPECT_EQ(de.evaluation_count(), 18u);
    // The trial of slot 5 is the new best.
    EXPECT_EQ(de.best()->genome, trials[5].genome);
    EXPECT_EQ(de.best()->fitness->value, 0.5);
    EXPECT_EQ(de.last_improvement(), 1u);
}

TEST(DeSelection, AllTrialsLosingChangesNoParameters) {
    for (Control control : {Control(Jade{0.5}), Control(Shade{2})}) {
        De de = make(plain(6, CurrentToPBest{0.3, 1}, control));
        step(de, sphere);
        for (int g = 0; g < 3; ++g) answer_trials(de, [](std::size_t i) { return i % 2 == 0; });
        const Means means = de.means();
        const std::vector<MemorySlot> memory(de.memory().begin(), de.memory().end());
        const std::uint64_t index = de.memory_index();
        const std::vector<Individual<Genome>> before(de.population().begin(), de.population().end());
        de.ask();
        const std::vector<Individual<Genome>> trials(de.trials().begin(), de.trials().end());
        std::vector<Fitness> losing;
        for (const auto& member : before) losing.push_back(value(member.fitness->value + 1));
        ASSERT_TRUE(de.tell(losing));
        EXPECT_EQ(de.means().f, means.f);
        EXPECT_EQ(de.means().cr, means.cr);
        EXPECT_EQ(de.memory_index(), index);
        for (std::size_t k = 0; k < memory.size(); ++k) {
            EXPECT_EQ(de.memory()[k].f, memory[k].f);
            EXPECT_EQ(de.memory()[k].cr, memory[k].cr);
        }
        ASSERT_EQ(de.rejected().size(), 6u);
        for (std::size_t i = 0; i < 6; ++i) {
            EXPECT_EQ(de.population()[i].genome, before[i].genome);
            EXPECT_EQ(de.population()[i].age, before[i].age + 1);
            EXPECT_EQ(de.rejected()[i].genome, trials[i].genome);
        }
    }
}

// SHADE's new memory slot from the success records, weights as given.
MemorySlot shade_slot(const std::vector<TrialParameters>& used, const std::vector<double>& weights, double old_cr) {
    double numerator = 0, denominator = 0, cr_sum = 0, w_sum = 0;
    bool all_zero = true;
    for (std::size_t s = 0; s < used.size(); ++s) {
        numerator += (weights[s] * used[s].f) * used[s].f;
        denominator += used[s].f * weights[s];
        cr_sum += used[s].cr * weights[s];
        w_sum += weights[s];
        all_zero = all_zero && used[s].cr == 0;
    }
    return {denominator > 0 ? numerator / denominator : 0.0, std::isnan(old_cr) || all_zero ? nan : cr_sum / w_sum};
}

TEST(DeAdaptation, ShadeWeightsTheSuccessesByTheirImprovement) {
    struct Case {
        const char* why;
        std::vector<Duel> duels;
        bool unit_weights;  // the weights fall back to 1
    };
    const Case cases[] = {
        {"every selection rule", nine_duels, false},
        {"no improvement at all: weights of 1",
         {{value(2, 1), value(1, 1), 0.0, true},
          {value(3, 1), value(1, 1), 0.0, true},
          {value(1), value(2), std::nullopt, false},
          {value(1), value(2), std::nullopt, false}},
         true},
        {"an infinite improvement counts as 1",
         {{value(1e308), value(-1e308), 1.0, true},
          {value(5), value(2), 3.0, true},
          {value(1), value(2), std::nullopt, false},
          {value(1), value(2), std::nullopt, false}},
         false},
        {"improvements that sum to infinity: weights of 1",
         {{value(1e308), value(-5e307), 1.5e308, true},
          {value(1e308), value(-5e307), 1.5e308, true},
          {value(1), value(2), std::nullopt, false},
          {value(1), value(2), std::nullopt, false},
          {value(1), value(2), std::nullopt, false}},
         true},
    };
    for (const Case& c : cases) {
        De de = hand_made(CurrentToPBest{0.5, 1.0}, Shade{1}, targets_of(c.duels));
        de.ask();
        const std::vector<TrialParameters> params(de.trial_parameters().begin(), de.trial_parameters().end());
        ASSERT_TRUE(de.tell(trials_of(c.duels)));
        std::vector<TrialParameters> used;
        std::vector<double> weights;
        for (std::size_t i = 0; i < c.duels.size(); ++i)
            if (c.duels[i].weight) {
                used.push_back(params[i]);
                weights.push_back(c.unit_weights ? 1.0 : *c.duels[i].weight);
            }
        const MemorySlot expected = shade_slot(used, weights, 0.5);
        EXPECT_EQ(de.memory()[0].f, expected.f) << c.why;
        EXPECT_EQ(de.memory()[0].cr, expected.cr) << c.why;
        EXPECT_EQ(de.memory_index(), 0u);
    }
}

TEST(DeAdaptation, JadeMeans) {
    for (double c : {0.3, 1.0}) {
        De de = hand_made(CurrentToPBest{0.5, 1.0}, Jade{c}, targets_of(nine_duels));
        de.ask();
        const std::vector<TrialParameters> params(de.trial_parameters().begin(), de.trial_parameters().end());
        ASSERT_TRUE(de.tell(trials_of(nine_duels)));
        double sum_f2 = 0, sum_f = 0, sum_cr = 0;
        double count = 0;
        for (std::size_t i = 0; i < nine_duels.size(); ++i)
            if (nine_duels[i].weight) {
                sum_f2 += params[i].f * params[i].f;
                sum_f += params[i].f;
                sum_cr += params[i].cr;
                ++count;
            }
        ASSERT_EQ(count, 5);
        if (c == 1.0) {
            // The means become exactly the Lehmer mean of F and the mean of CR.
            EXPECT_EQ(de.means().f, sum_f2 / sum_f);
            EXPECT_EQ(de.means().cr, sum_cr / count);
        } else {
            EXPECT_EQ(de.means().f, (1 - c) * 0.5 + sum_f2 / sum_f * c);
            EXPECT_EQ(de.means().cr, (1 - c) * 0.5 + sum_cr * c / count);
        }
    }
}

TEST(DeAdaptation, ShadeSlotsInTurn) {
    De de = make(plain(6, Rand1{}, Shade{3}));
    step(de, sphere);
    for (std::uint64_t g = 0; g < 5; ++g) {
        const std::uint64_t index = de.memory_index();
        EXPECT_EQ(index, g % 3);
        de.ask();
        const TrialParameters winner = de.trial_parameters()[2];
        // One success that gains exactly 1: the slot takes its F and CR.
        answer_trials(de, [](std::size_t i) { return i == 2; });
        EXPECT_EQ(de.memory()[index].f, (winner.f * winner.f) / winner.f);
        EXPECT_EQ(de.memory()[index].cr, winner.cr);
    }
}

TEST(DeAdaptation, ShadeTerminalCrossoverRate) {
    De de = make(plain(20, Rand1{}, Shade{2}, 3, 5));
    step(de, sphere);
    drive_slot_zero_terminal(de);
    ASSERT_EQ(de.memory_index(), 1u);
    ASSERT_FALSE(std::isnan(de.memory()[1].cr));
    // A slot once terminal stays so, even when its successes used CR above 0.
    answer_trials(de, [](std::size_t) { return false; });
    de.ask();
    const auto params = de.trial_parameters();
    std::size_t positive = 0;
    while (positive < params.size() && params[positive].cr == 0) ++positive;
    ASSERT_LT(positive, params.size());
    answer_trials(de, [&](std::size_t i) { return i == positive; });
    EXPECT_TRUE(std::isnan(de.memory()[0].cr));
    // A new control of the same size keeps it; a restart or another size resets it.
    ASSERT_TRUE(de.set_control(Shade{2}));
    EXPECT_TRUE(std::isnan(de.memory()[0].cr));
    ASSERT_TRUE(de.set_control(Shade{3}));
    EXPECT_EQ(de.memory()[0].cr, 0.5);
}

TEST(DeArchive, CapacityAndRandomRemoval) {
    // Capacity round(5 × 0.5) = 3, half away from zero. All five trials win: three
    // beaten targets are appended, then each further one first removes a uniformly
    // drawn member, the last member taking its place.
    De de = hand_made(CurrentToPBest{0.4, 0.5}, Fixed{0.5, 0.9}, {value(5), value(6), value(7), value(8), value(9)});
    const std::vector<Individual<Genome>> before(de.population().begin(), de.population().end());
    de.ask();
    StreamRng rng = de.rng();
    std::vector<Genome> expected;
    for (std::size_t i = 0; i < 5; ++i) {
        if (expected.size() == 3) {
            const auto at = static_cast<std::size_t>(rng.below(3));
            expected[at] = expected.back();
            expected.pop_back();
        }
        expected.push_back(before[i].genome);
    }
    ASSERT_TRUE(de.tell(std::vector<Fitness>{value(1), value(2), value(3), value(4), value(5)}));
    EXPECT_EQ(std::vector<Genome>(de.archive().begin(), de.archive().end()), expected);
    EXPECT_EQ(de.rng(), rng);

    // Strategies without archive (and an archive rate of 0) keep nothing.
    for (Strategy strategy : {Strategy(Rand1{}), Strategy(Best1{}), Strategy(CurrentToPBest{0.4, 0})}) {
        De none = hand_made(strategy, Fixed{0.5, 0.9}, {value(5), value(6), value(7), value(8), value(9)});
        none.ask();
        const StreamRng untouched = none.rng();
        ASSERT_TRUE(none.tell(std::vector<Fitness>{value(1), value(2), value(3), value(4), value(5)}));
        EXPECT_TRUE(none.archive().empty());
        EXPECT_EQ(none.rng(), untouched);
    }
}

TEST(DeReduction, LinearToTheMinimumSize) {
    DeSettings s = plain(8, CurrentToPBest{0.25, 0.5}, Fixed{0.5, 0.9}, 1);
    s.representation = box(1, -100, 100);
    for (int i = 0; i < 8; ++i) s.initial_genomes.push_back({static_cast<double>(i)});
    s.linear_reduction = LinearReduction{4, 32};
    De de = make(s);
    answer(de, {value(8), value(7), value(6), value(5), value(4), value(3), value(2), value(1)});
    EXPECT_EQ(de.population().size(), 8u);  // the first evaluation does not reduce

    // After 16 evaluations: round(16/32 × (4 - 8) + 8) = 6 members. Slots 0, 2, 4, 6
    // take their trials (6, 2.5, 3, 0.5); the others keep 7, 5, 3, 1.
    de.ask();
    const std::vector<Individual<Genome>> trials(de.trials().begin(), de.trials().end());
    const std::vector<Individual<Genome>> before(de.population().begin(), de.population().end());
    StreamRng rng = de.rng();
    ASSERT_TRUE(de.tell(
        std::vector<Fitness>{value(6), value(8), value(2.5), value(6), value(3), value(4), value(0.5), value(2)}));
    // Rank order, earlier slots first among equals: 0.5 (6), 1 (7), 2.5 (2), 3 (4),
    // 3 (5), 5 (3) survive; 6 (0, a new trial) and 7 (1) fall out.
    const std::vector<Genome> survivors{trials[6].genome, before[7].genome, trials[2].genome,
                                        trials[4].genome, before[5].genome, before[3].genome};
    ASSERT_EQ(de.population().size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(de.population()[k].genome, survivors[k]) << k;
    // Rejected: the losing trials of slots 1, 3, 5, 7, then the new member cut off.
    ASSERT_EQ(de.rejected().size(), 5u);
    EXPECT_EQ(de.rejected()[4].genome, trials[0].genome);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(de.rejected()[k].genome, trials[2 * k + 1].genome);
    // The archive (capacity round(8 × 0.5) = 4, holding the four beaten targets) is
    // cut to round(6 × 0.5) = 3 by one uniform removal.
    std::vector<Genome> archive{before[0].genome, before[2].genome, before[4].genome, before[6].genome};
    const auto at = static_cast<std::size_t>(rng.below(4));
    archive[at] = archive.back();
    archive.pop_back();
    EXPECT_EQ(std::vector<Genome>(de.archive().begin(), de.archive().end()), archive);

    // Then down to 4, where it stays once the budget is spent.
    for (int g = 0; g < 6; ++g) {
        const std::uint64_t evaluations = de.evaluation_count() + de.population().size();
        step(de, sphere);
        const double target = std::round(std::min<double>(evaluations, 32) / 32 * -4 + 8);
        EXPECT_EQ(de.population().size(), static_cast<std::size_t>(std::max(target, 4.0)));
        EXPECT_LE(de.archive().size(), static_cast<std::size_t>(std::round(de.population().size() * 0.5)));
    }
    EXPECT_EQ(de.population().size(), 4u);
}

TEST(DeRestarts, IdenticalMembersRestartAroundTheBest) {
    DeSettings s = plain(5, CurrentToPBest{0.4, 1}, Shade{2}, 2);
    s.initial_genomes.assign(5, {1.0, -1.0});
    s.restarts = OnStagnation{0, 1000};
    De de = make(s);
    step(de, sphere);
    EXPECT_FALSE(de.restart_pending());  // the first evaluation only notes the best
    ASSERT_TRUE(de.restart_best());
    EXPECT_EQ(de.restart_best()->value, 2);
    // Trials of identical members are the members themselves: a tie, and no spread.
    step(de, sphere);
    ASSERT_TRUE(de.restart_pending());
    EXPECT_EQ(de.restart_count(), 0u);

    // Two migrants arrive; they and the best slot (slot 0 among equals) survive.
    std::vector<Individual<Genome>> migrants{{Genome{3, 3}, value(18)}, {Genome{2, 2}, value(8)}};
    migrants[0].age = 7;
    ASSERT_TRUE(de.receive_migrants(migrants));
    // Worst first, higher slots first among equals: the migrants take slots 4 and 3.
    EXPECT_EQ(std::vector<std::uint64_t>(de.migrant_slots().begin(), de.migrant_slots().end()),
              (std::vector<std::uint64_t>{4, 3}));
    StreamRng rng = de.rng();
    const auto ask = de.ask();
    EXPECT_EQ(de.restart_count(), 1u);
    EXPECT_FALSE(de.restart_pending());
    EXPECT_FALSE(de.restart_best());
    EXPECT_EQ(de.restart_improvement(), de.generation());
    ASSERT_EQ(ask.individuals.data(), de.population().data());
    EXPECT_EQ(std::vector<std::uint64_t>(ask.positions.begin(), ask.positions.end()),
              (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(de.population()[0].genome, (Genome{1, -1}));
    EXPECT_EQ(de.population()[4].genome, (Genome{3, 3}));
    EXPECT_EQ(de.population()[4].age, 7u);
    EXPECT_EQ(de.population()[3].genome, (Genome{2, 2}));
    for (std::size_t i : {1u, 2u}) {
        const Genome expected{rng.uniform_in(-5, 5), rng.uniform_in(-5, 5)};
        EXPECT_EQ(de.population()[i].genome, expected);
        EXPECT_FALSE(de.population()[i].fitness);
        EXPECT_EQ(de.population()[i].age, 0u);
    }
    EXPECT_EQ(de.rng(), rng);
    EXPECT_TRUE(de.archive().empty());

    // The refilled slots are valued in population mode, and then trials resume.
    const std::uint64_t generation = de.generation();
    step(de, sphere);
    EXPECT_EQ(de.generation(), generation + 1);
    EXPECT_TRUE(de.reinitialized().empty());
    EXPECT_TRUE(de.population()[1].fitness);
    const auto trials = de.ask();
    EXPECT_EQ(trials.individuals.data(), de.trials().data());
}

TEST(DeRestarts, PatienceAndResetOfTheLearnedParameters) {
    DeSettings s = plain(8, CurrentToPBest{0.3, 1}, Shade{3}, 2);
    s.restarts = OnStagnation{0, 1};
    De de = make(s);
    step(de, sphere);
    for (int g = 0; g < 30 && !de.restart_pending(); ++g) {
        const std::optional<RestartBest> noted = de.restart_best();
        step(de, sphere);
        // With patience 1, a generation that does not improve the noted best restarts.
        const bool improved = de.restart_best()->value < noted->value;
        EXPECT_EQ(de.restart_pending(), !improved);
        EXPECT_EQ(de.restart_improvement() == de.generation(), improved);
    }
    ASSERT_TRUE(de.restart_pending());
    ASSERT_FALSE(de.archive().empty());
    de.ask();
    EXPECT_TRUE(de.archive().empty());
    EXPECT_EQ(de.memory_index(), 0u);
    for (const MemorySlot& slot : de.memory()) EXPECT_TRUE(slot.f == 0.5 && slot.cr == 0.5);
    EXPECT_EQ(de.reinitialized().size(), 7u);
    // The overall best is kept as it was.
    const auto* best = de.best();
    ASSERT_TRUE(best);
}

TEST(DeRestarts, ConvergenceTest) {
    // Members of two genes in [0, 10] whose trials all lose, so that the test sees
    // them as given. Patience is out of reach.
    struct Case {
        const char* why;
        std::vector<Genome> genomes;
        std::vector<Fitness> values;
        double tolerance;
        bool minimize;
        bool converged;
    };
    const Genome a{1, 2};
    const Case cases[] = {
        {"identical", {a, a, a, a}, {value(3), value(3), value(3), value(3)}, 0, true, true},
        {"values within (|best| + 1) × tolerance", {a, a, a, a},
         {value(-3), value(-3.35), value(-3), value(-3.2)}, 0.1, true, true},
        {"values spread further", {a, a, a, a}, {value(-3), value(-3.5), value(-3), value(-3.2)}, 0.1, true, false},
        {"maximising judges by the largest value", {a, a, a, a},
         {value(10), value(9), value(10), value(10)}, 0.1, false, true},
        {"violations within (smallest + 1) × tolerance", {a, a, a, a},
         {value(1, 2), value(1, 2.3), value(1, 2), value(1, 2)}, 0.1, true, true},
        {"violations spread further", {a, a, a, a}, {value(1, 2), value(1, 2.4), value(1, 2), value(1, 2)}, 0.1,
         true, false},
        {"genes within range × tolerance", {a, {1, 2.5}, {1.5, 2}, a}, {value(3), value(3), value(3), value(3)}, 0.05,
         true, true},
        {"one gene spread further", {a, {1, 2.6}, a, a}, {value(3), value(3), value(3), value(3)}, 0.05, true, false},
        {"an invalid member", {a, a, a, a}, {value(3), invalid, value(3), value(3)}, 1, true, false},
    };
    for (const Case& c : cases) {
        DeSettings s = plain(4, Rand1{}, Fixed{0.5, 0.9}, 2);
        s.representation = box(2, 0, 10);
        s.initial_genomes = c.genomes;
        s.restarts = OnStagnation{c.tolerance, 1000};
        s.minimize = c.minimize;
        De de = make(s);
        answer(de, c.values);
        de.ask();
        std::vector<Fitness> losing;
        for (const Fitness& v : c.values)
            losing.push_back(v.is_invalid() ? invalid : value(c.minimize ? 1e9 : -1e9, v.violation));
        ASSERT_TRUE(de.tell(losing));
        EXPECT_EQ(de.restart_pending(), c.converged) << c.why;
    }
}

TEST(DeMigrants, ReplaceTheWorstMembers) {
    De de = hand_made(Rand1{}, Fixed{0.5, 0.9}, {value(3), value(1), value(4), value(2)});
    const std::vector<Individual<Genome>> migrants{{Genome{50}, value(0.5)}, {Genome{60}, value(7)},
                                                   {Genome{70}, invalid}};
    ASSERT_TRUE(de.receive_migrants(migrants));
    // Worst first: slot 2 (4), slot 0 (3), slot 3 (2); the best member stays.
    EXPECT_EQ(de.population()[2].genome, Genome{50});
    EXPECT_EQ(de.population()[0].genome, Genome{60});
    EXPECT_EQ(de.population()[3].genome, Genome{70});
    EXPECT_EQ(de.population()[1].genome, Genome{1});
    EXPECT_EQ(de.population()[0].fitness->value, 7);
    EXPECT_TRUE(de.population()[3].fitness->is_invalid());
    EXPECT_EQ(std::vector<std::uint64_t>(de.migrant_slots().begin(), de.migrant_slots().end()),
              (std::vector<std::uint64_t>{2, 0, 3}));
    EXPECT_EQ(de.best()->genome, Genome{50});

    // Among equals the higher slot goes first; more migrants than slots: the first n.
    De ties = hand_made(Rand1{}, Fixed{0.5, 0.9}, {value(2), value(1), value(2), value(2)});
    std::vector<Individual<Genome>> many;
    for (int k = 0; k < 6; ++k) many.push_back({Genome{10.0 + k}, value(5)});
    ASSERT_TRUE(ties.receive_migrants(many));
    EXPECT_EQ(ties.population()[3].genome, Genome{10});
    EXPECT_EQ(ties.population()[2].genome, Genome{11});
    EXPECT_EQ(ties.population()[0].genome, Genome{12});
    EXPECT_EQ(ties.population()[1].genome, Genome{13});
    EXPECT_EQ(ties.best()->genome, Genome{1});  // no migrant is better
}

TEST(DeMigrants, RefusedOutOfTurnOrMisfit) {
    De de = make(plain(4, Rand1{}, Fixed{0.5, 0.9}));
    const std::vector<Individual<Genome>> fit{{Genome{0, 0, 0}, value(1)}};
    const Status early = de.receive_migrants(fit);
    ASSERT_FALSE(early);
    EXPECT_EQ(early.error().message(), "migrants can only arrive after a `tell` and before the next `ask`");
    step(de, sphere);
    de.ask();
    const Status asked = de.receive_migrants(fit);
    ASSERT_FALSE(asked);
    EXPECT_EQ(asked.error().kind(), Error::Kind::MigrationOutOfTurn);
    answer_trials(de, [](std::size_t) { return false; });

    const std::vector<Individual<Genome>> before(de.population().begin(), de.population().end());
    const std::vector<Individual<Genome>> misfit{{Genome{0, 0, 0}, value(0)}, {Genome{0, 9, 0}, value(0)}};
    const Status refused = de.receive_migrants(misfit);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), "invalid genome: gene 1 is 9, outside -5.0..=5.0");
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(de.population()[i].genome, before[i].genome);
    EXPECT_TRUE(de.migrant_slots().empty());
}

TEST(DeBest, TrackingAndReevaluation) {
    // The first member is taken whatever it is; a valid one then replaces a NaN.
    De de = hand_made(Rand1{}, Fixed{0.5, 0.9}, {invalid, invalid, value(4), value(2)});
    EXPECT_EQ(de.best()->genome, Genome{3});
    EXPECT_EQ(de.last_improvement(), 0u);
    De all_invalid = hand_made(Rand1{}, Fixed{0.5, 0.9}, {invalid, invalid, invalid, invalid});
    EXPECT_EQ(all_invalid.best()->genome, Genome{0});
    ASSERT_TRUE(all_invalid.restart_best());
    EXPECT_TRUE(std::isnan(all_invalid.restart_best()->value));

    // After a re-evaluation the whole population is asked again, the old best is
    // dropped even when the new values are worse, and no generation is counted.
    for (int g = 0; g < 3; ++g) answer_trials(de, [](std::size_t i) { return i == 1; });
    const std::uint64_t generation = de.generation();
    const std::uint64_t evaluations = de.evaluation_count();
    ASSERT_TRUE(de.reevaluate());
    const auto ask = de.ask();
    ASSERT_EQ(ask.individuals.data(), de.population().data());
    ASSERT_EQ(ask.size(), 4u);
    ASSERT_TRUE(de.tell(std::vector<Fitness>{value(40), value(30), value(20), value(50)}));
    EXPECT_EQ(de.generation(), generation);
    EXPECT_EQ(de.evaluation_count(), evaluations + 4);
    EXPECT_EQ(de.best()->fitness->value, 20);
    EXPECT_EQ(de.best()->genome, de.population()[2].genome);
    EXPECT_EQ(de.restart_best()->value, 20);
    EXPECT_EQ(de.ask().individuals.data(), de.trials().data());
}

}  // namespace
}  // namespace quorlane::algorithm::de
