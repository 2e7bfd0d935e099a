/*
 * Tests CMA-ES from its settings and derived parameters through sampling, updating, termination
 * and restarts up to its speed on known problems. The optimiser works in unit coordinates of the
 * genes that vary; decoding maps these to the real bounds. Creation already samples the first
 * population, `ask` hands it out and `tell` scores it and moves mean, step size and covariance. A
 * run that terminates may be restarted by the next `ask`, depending on the restart setting. Many
 * tests repeat the arithmetic or random draws by hand and compare exactly, so the order of
 * operations and draws is part of what they fix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "algorithm/cmaes.hpp"
#include "es/support.hpp"
#include "math/portable.hpp"

namespace quorlane::algorithm::cmaes::cmaes_test {
namespace {

using namespace algorithm::testing;

// Fields not named here keep their defaults; several tests below rely on the default initial step
// of 0.3.
CmaesSettings settings(Real genome, std::uint64_t seed = 5) {
    return CmaesSettings{.seed = seed, .genome = std::move(genome)};
}

TEST(Cmaes, ConstructionChecksInOrder) {
    struct Case {
        std::function<void(CmaesSettings&)> change;
        std::string message;  // empty: accepted
    };
    // Rows with two faults fix the order of the checks: genes that cannot vary are reported before
    // a population of 1, and that before a step of 0. The table limit is 134217728 values. 9 genes
    // times 16777216 samples exceed it although each number is allowed alone, and 11586 is the
    // first dimension whose square does, as 11585 squared is 134212225. A minimum step equal to
    // the initial one is accepted.
    const Case cases[] = {
        {[](CmaesSettings&) {}, ""},
        {[](CmaesSettings& s) { s.genome = bounds({{1, 1}, {2, 2}}); s.population_size = 1; },
         "invalid setting `real`: CMA-ES needs a gene with more than one value"},
        {[](CmaesSettings& s) { s.population_size = 1; s.initial_step = 0; },
         "invalid setting `population_size`: CMA-ES needs at least 2 samples, got 1"},
        {[](CmaesSettings& s) { s.population_size = 0; },
         "invalid setting `population_size`: CMA-ES needs at least 2 samples, got 0"},
        {[](CmaesSettings& s) { s.population_size = 2; }, ""},
        {[](CmaesSettings& s) { s.population_size = 16777217; },
         "invalid setting `population_size`: must be at most 16777216 (2^24), got 16777217"},
        // Every size fits on its own, the tables would not.
        {[](CmaesSettings& s) { s.population_size = 16777216; s.genome = box(9, 0, 1); },
         "invalid setting `population_size`: 16777216 samples of 9 genes need 150994944 values, above the limit of "
         "134217728"},
        {[](CmaesSettings& s) { s.genome = box(11586, 0, 1); },
         "invalid setting `covariance`: a full covariance over 11586 varying genes needs 134235396 values, above the "
         "limit of 134217728"},
        {[](CmaesSettings& s) { s.initial_step = 0; },
         "invalid setting `initial_step`: must be greater than 0 and at most 1, got 0"},
        {[](CmaesSettings& s) { s.initial_step = 1.5; },
         "invalid setting `initial_step`: must be greater than 0 and at most 1, got 1.5"},
        {[](CmaesSettings& s) { s.initial_step = nan; },
         "invalid setting `initial_step`: must be greater than 0 and at most 1, got NaN"},
        {[](CmaesSettings& s) { s.initial_step = 1; }, ""},
        {[](CmaesSettings& s) { s.min_step = -0.1; },
         "invalid setting `min_step`: must be at least 0 and at most the initial step size 0.3, got -0.1"},
        {[](CmaesSettings& s) { s.min_step = 0.5; s.initial_step = 0.25; },
         "invalid setting `min_step`: must be at least 0 and at most the initial step size 0.25, got 0.5"},
        {[](CmaesSettings& s) { s.min_step = nan; },
         "invalid setting `min_step`: must be at least 0 and at most the initial step size 0.3, got NaN"},
        {[](CmaesSettings& s) { s.min_step = 0.3; }, ""},
        {[](CmaesSettings& s) { s.initial_mean = std::vector<double>{0.5, 0.5}; },
         "invalid genome: expected 3 genes, got 2"},
        {[](CmaesSettings& s) { s.initial_mean = std::vector<double>{0.5, 0.5, 1.5}; },
         "invalid genome: gene 2 is 1.5, outside 0.0..=1.0"},
    };
    for (const Case& c : cases) {
        // Each row starts from fresh valid settings for three genes, so a change cannot leak into
        // the next row.
        CmaesSettings s = settings(box(3, 0, 1));
        c.change(s);
        EXPECT_EQ(failure(Cmaes::create(s)), c.message);
    }
    // The diagonal variant keeps no n × n table, so the same genome is accepted (a
    // small first step keeps the samples inside the box at the first try).
    CmaesSettings wide = settings(box(11586, 0, 1));
    wide.diagonal = true;
    wide.initial_mean = std::vector<double>(11586, 0.5);
    wide.initial_step = 1e-3;
    EXPECT_EQ(failure(Cmaes::create(wide)), "");
}

// The first two rows differ only in the diagonal flag. The weights and step-size constants stay
// the same, while both covariance learning rates grow by (n + 2) / 3, which is 4 for n = 10:
// 0.01528 becomes 0.06114.
TEST(Cmaes, StrategyParameters) {
    struct Case {
        std::uint64_t n, lambda;
        bool diagonal;
        double first_weight, mu_eff, c_sigma, d_sigma, c_c, c1, c_mu, chi_n;
        std::uint64_t eigen_interval, history_length;
    };
    // Values from the textbook formulas, computed independently.
    const Case cases[] = {
        {10, 10, false, 0.45627264690340597, 3.1672992814107017, 0.28442858794636744, 1.2844285879463675,
         0.29499038303562225, 0.015283824524751714, 0.02015428276120837, 3.0847265651690123, 2, 40},
        {10, 10, true, 0.45627264690340597, 3.1672992814107017, 0.28442858794636744, 1.2844285879463675,
         0.29499038303562225, 0.061135298099006856, 0.08061713104483348, 3.0847265651690123, 1, 40},
        {1, 4, false, 0.8041628599327295, 1.4597898888525862, 0.46379186818956736, 1.4637918681895674,
         0.6894039888609658, 0.2963055195692892, 0.02769080088919211, 0.7976190476190477, 2, 18},
        // Two samples: one weight of 1, and no rank-μ update.
        {2, 2, false, 1.0, 1.0, 0.375, 1.375, 0.6428571428571429, 0.16820857863751054, 0.0, 1.254272742818995, 2, 40},
        // A large population lifts the step-size damping above 1 + c_σ.
        {40, 200, false, 0.047392356835424816, 52.60152859296629, 0.5594331295842141, 1.8031567026841884,
         0.11398304746171833, 0.0011374678018271837, 0.05573103253584657, 6.2852150803977604, 1, 16},
    };
    for (const Case& c : cases) {
        const CmaesParams p = CmaesParams::create(c.n, c.lambda, c.diagonal);
        // Only the better half of the samples gets a weight. The loop below also demands that the
        // weights fall strictly with rank and add up to 1.
        EXPECT_EQ(p.weights.size(), c.lambda / 2);
        EXPECT_NEAR(p.weights[0], c.first_weight, 1e-12 * c.first_weight);
        double sum = 0;
        for (std::size_t i = 0; i < p.weights.size(); ++i) {
            sum += p.weights[i];
            if (i > 0) {
                EXPECT_LT(p.weights[i], p.weights[i - 1]);
            }
        }
        EXPECT_NEAR(sum, 1.0, 1e-15);
        EXPECT_NEAR(p.mu_eff, c.mu_eff, 1e-12 * c.mu_eff);
        EXPECT_NEAR(p.c_sigma, c.c_sigma, 1e-12 * c.c_sigma);
        EXPECT_NEAR(p.d_sigma, c.d_sigma, 1e-12 * c.d_sigma);
        EXPECT_NEAR(p.c_c, c.c_c, 1e-12 * c.c_c);
        EXPECT_NEAR(p.c1, c.c1, 1e-12 * c.c1);
        // The tolerance is relative, so it is 0 for the two-sample row, where the result must be
        // exactly 0.
        EXPECT_NEAR(p.c_mu, c.c_mu, 1e-12 * c.c_mu);
        EXPECT_NEAR(p.chi_n, c.chi_n, 1e-12 * c.chi_n);
        EXPECT_EQ(p.eigen_interval, c.eigen_interval) << c.n;
        // The expected lengths agree with 10 + ceil(30·n/λ): one gene and 4 samples give 10 + 8 =
        // 18, 40 genes and 200 samples give 10 + 6 = 16.
        EXPECT_EQ(p.history_length, c.history_length) << c.n;
    }
    struct Count {
        double x;
        std::uint64_t count;
    };
    // Fractions are cut off, negative numbers and NaN become 0, and anything from 2^64 up becomes
    // the largest count. A plain cast of such out-of-range values would be undefined behaviour.
    for (Count c : {Count{3.9, 3}, Count{-1, 0}, Count{nan, 0}, Count{0x1p64, UINT64_MAX}, Count{inf, UINT64_MAX}})
        EXPECT_EQ(saturating_count(c.x), c.count) << c.x;
}

TEST(Cmaes, DefaultPopulationFollowsTheDimension) {
    struct Case {
        std::uint64_t genes, lambda;
    };
    // These sizes agree with 4 + floor(3·ln n): for 10 genes 3·ln 10 is about 6.9, which gives 4 +
    // 6 = 10.
    for (Case c : {Case{1, 4}, Case{2, 6}, Case{10, 10}, Case{100, 17}}) {
        const Cmaes cmaes = Cmaes::create(settings(box(c.genes, -1, 1))).value();
        EXPECT_EQ(cmaes.state().params.lambda, c.lambda) << c.genes;
        // No `ask` has happened yet, so this also shows that creation samples the first
        // population.
        EXPECT_EQ(cmaes.population().size(), c.lambda);
    }
}

TEST(Cmaes, UnitCoordinatesAndFixedGenes) {
    // Gene 1 is fixed; the mean starts at the bounds of the two others.
    CmaesSettings s = settings(bounds({{0, 10}, {3, 3}, {-1, 1}}));
    s.initial_mean = std::vector<double>{0, 3, 1};
    const Cmaes cmaes = Cmaes::create(s).value();
    const CmaesState& state = cmaes.state();
    // The list holds positions in the full genome, while the mean has one entry per varying gene.
    // Gene 2 starts at 1 within [-1, 1], which is (1 + 1) / 2 = 1 in unit coordinates.
    EXPECT_EQ(state.varying_genes, (std::vector<std::uint64_t>{0, 2}));
    EXPECT_EQ(state.mean, (std::vector<double>{0, 1}));
    for (std::size_t k = 0; k < cmaes.population().size(); ++k) {
        const Genome& genome = cmaes.population()[k].genome;
        const std::vector<double>& x = cmaes.candidates()[k];
        EXPECT_EQ(genome[1], 3) << "the fixed gene is reproduced";
        EXPECT_EQ(genome[0], 10 * x[0] + 0);
        EXPECT_EQ(genome[2], 2 * x[1] + -1);
    }
    Genome decoded;
    // Decoding scales each unit coordinate by the width and adds the lower bound: 0.25 gives 2.5
    // in [0, 10], and 1 gives 2·1 - 1 = 1 in [-1, 1]. The fixed 3 is filled in between them, as it
    // has no coordinate of its own.
    decode(state.genome, state.varying_genes, std::vector<double>{0.25, 1}, decoded);
    EXPECT_EQ(decoded, (Genome{2.5, 3, 1}));
}

TEST(Cmaes, FirstSampleByHand) {
    // The mean's uniform coordinates come first, then per candidate n normals; with
    // C = I a candidate is m + σ·z, redrawn while it leaves the box.
    CmaesSettings s = settings(box(3, -1, 1), 12);
    // The step is a fraction of the unit box, not of the genes' range of [-1, 1], so the replay
    // below uses 0.2 as it stands.
    s.initial_step = 0.2;
    const Cmaes cmaes = Cmaes::create(s).value();
    StreamRng rng = StreamRng::seed_from_u64(12);
    std::vector<double> mean(3);
    for (double& m : mean) m = rng.next_f64();
    EXPECT_EQ(cmaes.state().mean, mean);
    for (std::size_t k = 0; k < cmaes.candidates().size(); ++k) {
        std::vector<double> x(3), z(3);
        bool inside = false;
        // One coordinate outside the box rejects the whole vector, and all three normals are drawn
        // again. Redrawing just the bad one would shift every later draw. The loop does not clamp,
        // so it can match only while each candidate gets inside before the sampler gives up.
        while (!inside) {
            for (double& v : z) v = rng.standard_normal();
            inside = true;
            for (std::size_t i = 0; i < 3; ++i) {
                // The grouping matters because the candidates are compared for exact equality:
                // multiplying in another order may round differently.
                x[i] = (1.0 * z[i]) * 0.2 + mean[i];
                inside = inside && x[i] >= 0 && x[i] <= 1;
            }
        }
        EXPECT_EQ(cmaes.candidates()[k], x) << k;
        // With an identity covariance the step equals the raw draw, so both records must match z.
        EXPECT_EQ(cmaes.state().steps[k], z) << k;
        EXPECT_EQ(cmaes.state().draws[k], z) << k;
    }
    // Equal generators prove that nothing was drawn beyond the mean and these normals.
    EXPECT_EQ(cmaes.state().rng, rng);
}

TEST(Cmaes, SamplesStayInsideTheUnitBox) {
    // From a corner of 20 coordinates almost no candidate lands inside in 100 tries:
    // the last try is clamped (its coordinates below the corner become exactly 0) and
    // its step recomputed from the clamped point.
    CmaesSettings s = settings(box(20, 0, 1));
    s.initial_mean = std::vector<double>(20, 0.0);
    // From the corner about half of the steps in each coordinate go below 0, so a try keeps all 20
    // inside with a chance of at most 2^-20, around one in a million.
    s.initial_step = 0.5;
    const Cmaes cmaes = Cmaes::create(s).value();
    const CmaesState& state = cmaes.state();
    std::size_t clamped = 0;
    for (std::size_t k = 0; k < cmaes.candidates().size(); ++k) {
        const auto& x = cmaes.candidates()[k];
        const auto& y = state.steps[k];
        bool on_corner = false;
        for (std::size_t i = 0; i < 20; ++i) {
            ASSERT_TRUE(x[i] >= 0 && x[i] <= 1);
            on_corner = on_corner || x[i] == 0;
        }
        // A coordinate of exactly 0 serves as the sign of a clamped candidate; one that got inside
        // by itself has no stored point on the corner to check.
        if (!on_corner) continue;
        ++clamped;
        // The step must describe the point really evaluated: its distance from the mean of 0
        // divided by σ = 0.5. With the step from before clamping, the update would learn from a
        // point that was not scored.
        for (std::size_t i = 0; i < 20; ++i) EXPECT_EQ(y[i], (x[i] - 0.0) / 0.5);
    }
    // Without this the test would pass if the loop had skipped all candidates.
    EXPECT_GT(clamped, 0u);
}

TEST(Cmaes, TwoSamplesMoveTheMeanToTheBetterOne) {
    CmaesSettings s = settings(box(3, 0, 1));
    s.population_size = 2;
    Cmaes cmaes = Cmaes::create(s).value();
    EXPECT_EQ(cmaes.state().params.weights, std::vector<double>{1.0});
    EXPECT_EQ(cmaes.state().params.mu_eff, 1.0);
    cmaes.ask();
    // Copied before `tell`, so that the comparison does not depend on what happens to the
    // candidates afterwards. Sample 1 is the better one because it gets the lower value, 1 against
    // 2.
    const std::vector<double> better = cmaes.candidates()[1];
    ASSERT_TRUE(cmaes.tell(std::vector<Fitness>{{2, 0}, {1, 0}}));
    EXPECT_EQ(cmaes.state().mean, better) << "m + σ·y of the better sample, which lay in the box";
}

TEST(Cmaes, AskAndTellContract) {
    Cmaes cmaes = Cmaes::create(settings(box(3, 0, 1))).value();
    EXPECT_EQ(cmaes.tell(std::vector<Fitness>(7, Fitness{1, 0})).error().kind(), Error::Kind::TellWithoutAsk);
    auto first = cmaes.ask();
    ASSERT_EQ(first.size(), 7u);
    // The generator is copied here, so the repeated `ask` can be compared with the state before
    // it.
    const StreamRng rng = cmaes.state().rng;
    EXPECT_EQ(cmaes.ask().at(6).genome, first.at(6).genome);
    EXPECT_EQ(cmaes.state().rng, rng) << "a repeated ask draws nothing";
    // Neither this refusal nor the one below closes the ask: the seven values told further down
    // are accepted without asking again.
    EXPECT_EQ(cmaes.tell(std::vector<Fitness>(6, Fitness{1, 0})).error().message(), "expected 7 fitness values, got 6");
    EXPECT_EQ(cmaes.reevaluate().error().kind(), Error::Kind::ReevaluationOutOfTurn);
    std::vector<Fitness> values(7, Fitness::invalid());
    ASSERT_TRUE(cmaes.tell(values));
    EXPECT_TRUE(cmaes.best()->fitness->is_invalid()) << "nothing better exists";
    // The two counters differ by one: `generation` is still 0 after the first scored population,
    // while `run_generation` already counts the update it caused.
    EXPECT_EQ(cmaes.generation(), 0u);
    EXPECT_TRUE(cmaes.state().stepped) << "the first tell already updates";
    EXPECT_EQ(cmaes.state().run_generation, 1u);
    cmaes.ask();
    values[3] = {4, 0};
    ASSERT_TRUE(cmaes.tell(values));
    EXPECT_EQ(cmaes.best()->fitness->value, 4);
    EXPECT_EQ(cmaes.generation(), 1u);
    EXPECT_EQ(cmaes.last_improvement(), 1u);
    // Two accepted tells of 7 make 14, so the refused tell of 6 values was not charged.
    EXPECT_EQ(cmaes.evaluations(), 14u);
}

// Runs until the current run has a termination reason (or `generations` pass).
void run_until_terminated(Cmaes& cmaes, const Objective& f, int generations) {
    // The reason must be looked at before the next step, since under a restarting setting another
    // `ask` would begin a new run and clear it.
    for (int g = 0; g < generations && !cmaes.state().termination; ++g) step(cmaes, f);
}

TEST(Cmaes, EveryTerminationTestCanHold) {
    struct Case {
        const char* what;
        std::function<void(CmaesSettings&)> change;
        Objective objective;
        CmaesTermination expected;
    };
    // Each objective lets one test fire ahead of the others. For TolFun the values differ by at
    // most 1e-13, below the 1e-12 limit yet still distinct, so they are not flat. The factor 1e30
    // makes a distance of 1e-15 cost 1, which keeps value differences large while the steps
    // shrink. In the last row a step of 5e-17 is lost beside 1, where neighbouring doubles lie
    // about 1e-16 apart, but still counts beside 0.01, where they lie about 2e-18 apart.
    const Case cases[] = {
        {"values within 1e-12 for the whole history, without ties", [](CmaesSettings&) {},
         [](std::span<const double> x) { return Fitness{1 + 1e-13 * x[0], 0}; }, CmaesTermination::TolFun},
        {"a constant objective ranks flat every generation", [](CmaesSettings&) {},
         [](std::span<const double>) { return Fitness{7, 0}; }, CmaesTermination::FlatFitness},
        {"a steep bowl keeps the values apart while σ shrinks", [](CmaesSettings&) {},
         [](std::span<const double> x) {
             return Fitness{1e30 * ((x[0] - 0.5) * (x[0] - 0.5) + (x[1] - 0.5) * (x[1] - 0.5)), 0};
         },
         CmaesTermination::TolX},
        {"a slope from a tiny first step lets σ grow",
         [](CmaesSettings& s) {
             s.initial_step = 1e-6;
             s.initial_mean = std::vector<double>{0.5, 0.5};
         },
         [](std::span<const double> x) { return Fitness{x[0] + x[1], 0}; }, CmaesTermination::TolUpSigma},
        {"a step far below the mean's precision along the axes",
         [](CmaesSettings& s) {
             s.initial_step = 1e-17;
             s.initial_mean = std::vector<double>{0.5, 0.5};
         },
         [](std::span<const double> x) { return Fitness{x[0] + x[1], 0}; }, CmaesTermination::NoEffectAxis},
        {"coordinate 0 at 1 cannot move while axis 1 at 0.01 still can",
         [](CmaesSettings& s) {
             s.initial_step = 5e-17;
             s.initial_mean = std::vector<double>{1, 0.01};
         },
         [](std::span<const double> x) { return Fitness{x[1], 0}; }, CmaesTermination::NoEffectCoord},
    };
    for (const Case& c : cases) {
        CmaesSettings s = settings(box(2, 0, 1));
        c.change(s);
        Cmaes cmaes = Cmaes::create(s).value();
        run_until_terminated(cmaes, c.objective, 3000);
        ASSERT_TRUE(cmaes.state().termination) << c.what;
        EXPECT_EQ(*cmaes.state().termination, c.expected) << c.what;
    }
    // The same close values as for TolFun, but infeasible: the history never counts.
    Cmaes infeasible = Cmaes::create(settings(box(2, 0, 1))).value();
    run_until_terminated(infeasible, [](std::span<const double> x) { return Fitness{1 + 1e-13 * x[0], 0.5}; }, 60);
    EXPECT_NE(infeasible.state().termination, CmaesTermination::TolFun);
    // The history is full, so the absence of TolFun is due to the violation of 0.5 and not to too
    // few entries.
    EXPECT_EQ(infeasible.state().best_history.size(), infeasible.state().params.history_length);
}

TEST(Cmaes, BrokenCovarianceIsRepaired) {
    for (bool diagonal : {false, true}) {
        CmaesSettings s = settings(box(2, 0, 1));
        s.diagonal = diagonal;
        CmaesState state = Cmaes::create(s).value().state();
        // C = diag(1, -1), which the update keeps as it is with both learning rates at
        // 0; the next update decomposes.
        state.covariance = diagonal ? std::vector<double>{1, -1} : std::vector<double>{1, 0, 0, -1};
        state.params.c1 = 0;
        state.params.c_mu = 0;
        // The tell below brings the run to generation 6, which is the value expected in
        // `last_eigen` as proof that the decomposition took place there.
        state.run_generation = 5;
        Cmaes cmaes = Cmaes::from_state(state);
        cmaes.ask();
        ASSERT_TRUE(cmaes.tell(std::vector<Fitness>{{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}));
        const CmaesState& after = cmaes.state();
        // The lift leaves eigenvalues of about 2 and 1e-14. Their ratio is near 2e14, so the
        // repaired matrix is usable but still ends the run as badly conditioned.
        EXPECT_EQ(after.termination, CmaesTermination::ConditionCov);
        EXPECT_EQ(after.last_eigen, 6u);
        // Eigenvalues 1 and -1 both rise by e = max(0, 1/1e14 + 1) + the smallest normal.
        const double e = (1 / 1e14 - -1.0) + 2.2250738585072014e-308;
        const std::vector<double> lifted = {1 + e, -1 + e};
        const std::vector<double> full = {1 + e, 0, 0, -1 + e};
        EXPECT_EQ(after.covariance, diagonal ? lifted : full);
        std::vector<double> scales = after.scales;
        // Sorted so that the comparison does not depend on the order in which the eigenvalues come
        // out. The scales are the square roots of the lifted eigenvalues.
        std::sort(scales.begin(), scales.end());
        EXPECT_EQ(scales, (std::vector<double>{std::sqrt(-1 + e), std::sqrt(1 + e)}));
    }
}

TEST(Cmaes, StopAndNeverAfterTermination) {
    const Objective flat = [](std::span<const double>) { return Fitness{7, 0}; };
    for (CmaesRestarts restarts : {CmaesRestarts::Stop, CmaesRestarts::Never}) {
        CmaesSettings s = settings(box(1, 0, 1));
        s.restarts = restarts;
        Cmaes cmaes = Cmaes::create(s).value();
        step(cmaes, flat);
        ASSERT_EQ(cmaes.state().termination, CmaesTermination::FlatFitness) << "one flat generation for n = 1";
        // Both settings record the reason and stay in the finished run, but only Stop reports
        // convergence.
        EXPECT_EQ(cmaes.converged(), restarts == CmaesRestarts::Stop);
        // Carrying on samples from the same run and keeps the first reason.
        step(cmaes, [](std::span<const double> x) { return Fitness{x[0], 0}; });
        EXPECT_EQ(cmaes.state().termination, CmaesTermination::FlatFitness);
        EXPECT_EQ(cmaes.state().restart_count, 0u);
        EXPECT_EQ(cmaes.state().run_generation, 2u);
        ASSERT_TRUE(cmaes.reevaluate());
        EXPECT_FALSE(cmaes.converged()) << "a pending re-evaluation holds the stop";
    }
}

TEST(Cmaes, RescoringClearsOnlyTheValueReasons) {
    struct Case {
        CmaesTermination reason;
        bool kept;
    };
    for (Case c : {Case{CmaesTermination::FlatFitness, false}, Case{CmaesTermination::TolFun, false},
                   Case{CmaesTermination::TolX, true}, Case{CmaesTermination::ConditionCov, true}}) {
        Cmaes fresh = Cmaes::create(settings(box(2, 0, 1))).value();
        step(fresh, sphere_value);
        CmaesState state = fresh.state();
        // The reason is planted in a copied state, so each one can be tested without an objective
        // that leads to it.
        state.termination = c.reason;
        Cmaes cmaes = Cmaes::from_state(state);
        const std::vector<double> mean = state.mean;
        ASSERT_TRUE(cmaes.reevaluate());
        auto again = cmaes.ask();
        EXPECT_EQ(again.at(0).genome, fresh.population()[0].genome) << "the same population, not sampled anew";
        // The lowest value, 5, sits at index 4, and the best must come from these values even if
        // the earlier scoring found a lower one.
        ASSERT_TRUE(cmaes.tell(std::vector<Fitness>{{9, 0}, {8, 0}, {7, 0}, {6, 0}, {5, 0}, {6, 0}}));
        // Flat fitness and TolFun were concluded from values that have just been replaced, so they
        // no longer stand. TolX and ConditionCov describe the distribution, which rescoring does
        // not touch.
        EXPECT_EQ(cmaes.state().termination.has_value(), c.kept);
        EXPECT_EQ(cmaes.best()->fitness->value, 5) << "the best is rebuilt from the fresh values";
        EXPECT_EQ(cmaes.state().mean, mean) << "no update";
        EXPECT_TRUE(cmaes.state().best_history.empty());
        EXPECT_EQ(cmaes.generation(), 0u);
    }
}

TEST(Cmaes, IpopDoublesThePopulationUpToItsCap) {
    // With one coordinate, a constant objective ends every run after one generation.
    const Objective flat = [](std::span<const double>) { return Fitness{7, 0}; };
    CmaesSettings s = settings(box(1, 0, 1));
    s.restarts = CmaesRestarts::Ipop;
    Cmaes cmaes = Cmaes::create(s).value();
    std::uint64_t expected = 4, spent = 0;
    for (int run = 0; run < 14; ++run) {
        // This `ask` triggers the restart, so the state read below already belongs to the new run.
        // The population doubles from 4 and reaches the cap of 4096 at run 10, where it stays.
        ASSERT_EQ(cmaes.ask().size(), expected) << run;
        EXPECT_EQ(cmaes.state().restart_count, static_cast<std::uint64_t>(run));
        EXPECT_EQ(cmaes.state().sigma, 0.3);
        step(cmaes, flat);
        if (run > 0) spent += expected;
        // A run is charged to its budget only when the next one starts, so the current run is
        // taken off. At run 2, 8 + 16 have been spent and 8 are charged. At run 0 nothing has been
        // added to `spent`, and the unsigned subtraction would wrap.
        EXPECT_EQ(cmaes.state().large_evaluations, run > 1 ? spent - expected : 0) << run;
        expected = std::min<std::uint64_t>(expected * 2, 4 * 1024);
    }
    EXPECT_EQ(cmaes.state().small_evaluations, 4u) << "the first run counts as small";
}

TEST(Cmaes, BipopAlternatesLargeAndSmallRuns) {
    const Objective flat = [](std::span<const double>) { return Fitness{7, 0}; };
    CmaesSettings s = settings(box(1, 0, 1), 17);
    s.restarts = CmaesRestarts::Bipop;
    Cmaes cmaes = Cmaes::create(s).value();
    step(cmaes, flat);  // the default run: 4 evaluations charged to the small budget
    for (int restart = 0; restart < 12; ++restart) {
        // A full copy is needed, because the next `ask` restarts and changes budgets, generator
        // and population size at once.
        const CmaesState before = cmaes.state();
        ASSERT_TRUE(before.termination);
        // The finished run is not yet in either total, so its evaluations are added to the side it
        // belongs to before the two are compared.
        const std::uint64_t small = before.small_evaluations + (before.small_run ? before.run_evaluations : 0);
        const std::uint64_t large = before.large_evaluations + (before.small_run ? 0 : before.run_evaluations);
        cmaes.ask();
        const CmaesState& after = cmaes.state();
        // The smaller budget gets the next run, and a tie goes to the large side. The first
        // restart compares 4 with 0 and is therefore a large run.
        if (small < large) {
            StreamRng rng = before.rng;
            const double u1 = rng.next_f64();
            const double ratio = static_cast<double>(before.large_population) * 0.5 / 4.0;
            // The size is 4·ratio^(u1²), and squaring favours small values. With a large
            // population of 16 the ratio is 2, so u1 = 0.5 gives 4·2^0.25, about 4.76, cut to 4.
            std::uint64_t lambda = saturating_count(4.0 * math::exp(math::log(ratio) * (u1 * u1)));
            if (lambda < 3) lambda = 2;
            // This is 0.3·10^(-2u), as 2.302585… is ln 10: u = 0 gives 0.3, u = 0.5 gives 0.03 and
            // u near 1 gives almost 0.003. The draw must follow the one for the population size.
            const double sigma = math::exp(rng.next_f64() * -2.0 * 2.302585092994046) * 0.3;
            EXPECT_TRUE(after.small_run);
            EXPECT_EQ(after.params.lambda, lambda);
            EXPECT_EQ(after.sigma, sigma);
            EXPECT_LE(lambda, before.large_population / 2 + 1);
            EXPECT_TRUE(sigma <= 0.3 && sigma >= 0.003);
        } else {
            EXPECT_FALSE(after.small_run);
            EXPECT_EQ(after.large_population, before.large_population * 2);
            EXPECT_EQ(after.params.lambda, after.large_population);
            EXPECT_EQ(after.sigma, 0.3);
        }
        EXPECT_EQ(after.restart_count, before.restart_count + 1);
        EXPECT_FALSE(after.termination);
        auto ask = cmaes.ask();
        // Equal values end this run after one generation too, which the assertion at the top of
        // the loop depends on.
        std::vector<Fitness> values(ask.size(), Fitness{7, 0});
        ASSERT_TRUE(cmaes.tell(values));
    }
    EXPECT_GT(cmaes.state().small_evaluations, 4u) << "small runs did happen";
}

// Evaluations to reach 1e-8 from a given start on a 10-D problem, over 11 seeds.
std::vector<std::uint64_t> evaluations_to_target(const char* problem, double start, double step) {
    const Objective f = problem_objective(problem, 10);
    const Real genome = problem_bounds(problem, 10);
    const double width = genome.bounds()[0].high - genome.bounds()[0].low;
    std::vector<std::uint64_t> out;
    for (std::uint64_t seed = 1; seed <= 11; ++seed) {
        CmaesSettings s = settings(genome, seed);
        s.initial_mean = std::vector<double>(10, start);
        // The start step is given in the problem's own units and must be divided by the width to
        // become a share of the unit box. The first gene's width is used for all ten.
        s.initial_step = step / width;
        Cmaes cmaes = Cmaes::create(s).value();
        const std::uint64_t used = run_to(cmaes, f, 1e-8, 30000);
        // A seed that misses the target counts as the largest number instead of being dropped, so
        // failures push the median up rather than flatter it.
        out.push_back(cmaes.best()->fitness->value <= 1e-8 ? used : UINT64_MAX);
    }
    return out;
}

// Figures for standard CMA-ES at n = 10 with its default population (λ = 10): the
// update equations and default parameters of N. Hansen, "The CMA Evolution Strategy:
// A Tutorial" (arXiv:1604.00772), run 11 times from the same starts, need a median of
// 1.4e3 evaluations on the sphere from x0 = (1, ..., 1) with σ0 = 1, and 5.9e3 on the
// Rosenbrock function from x0 = 0 with σ0 = 0.1, to reach 1e-8; the latter is the
// roughly 6e3 evaluations usually quoted for CMA-ES on the 10-D Rosenbrock function.
// The bounds of the built-in problems are wide enough not to matter from these starts.
TEST(Cmaes, MatchesPublishedEvaluationCountsOnSphereAndRosenbrock) {
    struct Case {
        const char* problem;
        double start, step, published;
    };
    for (Case c : {Case{"sphere", 1, 1, 1400}, Case{"rosenbrock", 0, 0.1, 5900}}) {
        const std::vector<std::uint64_t> used = evaluations_to_target(c.problem, c.start, c.step);
        std::size_t reached = 0;
        for (std::uint64_t u : used) reached += u != UINT64_MAX ? 1 : 0;
        // Nine of 11 seeds must get there, which also means the median below is a real count and
        // not the marker for a miss.
        EXPECT_GE(reached, 9u) << c.problem;
        const double m = static_cast<double>(median(used));
        // The median may differ by 30 % either way: 980 to 1820 evaluations for the sphere, 4130
        // to 7670 for Rosenbrock. Being much faster than published fails as well, since it too
        // would mean that the method differs from the standard one.
        EXPECT_GT(m, c.published * 0.7) << c.problem;
        EXPECT_LT(m, c.published * 1.3) << c.problem;
    }
}

TEST(Cmaes, IpopSolvesRastrigin) {
    const Objective f = problem_objective("rastrigin", 10);
    std::size_t solved = 0;
    for (std::uint64_t seed = 1; seed <= 11; ++seed) {
        CmaesSettings s = settings(problem_bounds("rastrigin", 10), seed);
        s.restarts = CmaesRestarts::Ipop;
        Cmaes cmaes = Cmaes::create(s).value();
        // The budget of 200000 covers all restarts of a seed together. Rastrigin has many local
        // minima, so a single run with the small default population often ends in one, and the
        // growing populations have to find the way out.
        run_to(cmaes, f, 1e-8, 200000);
        if (cmaes.best()->fitness->value <= 1e-8) ++solved;
    }
    // Three of the 11 seeds may fail, as the search is random and no restart is sure to find the
    // global minimum.
    EXPECT_GE(solved, 8u);
}

}  // namespace
}  // namespace quorlane::algorithm::cmaes
