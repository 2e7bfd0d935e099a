/*
 * Checks OpenEs, an ask/tell minimiser that samples mirrored pairs around a mean and moves that
 * mean by an optimizer step on the ranked values. The step tests copy the noise and the mean out
 * of the state, tell hand-picked values and recompute the new mean with the same order of
 * floating-point operations, because they compare with exact equality. A population has to be
 * asked for before values are told, and the first tell counts no generation. Other tests cover the
 * setting checks, re-evaluation, progress on the sphere and parallel noise.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "algorithm/open_es.hpp"
#include "es/support.hpp"
#include "pool.hpp"

namespace quorlane::algorithm::open_es::open_es_test {
namespace {

using namespace algorithm::testing;

// The default seed 3 is repeated in MirroredSamplesAroundTheMean, which builds its own generator
// from it, so the two have to change together. Settings not named here keep their defaults, and
// some tests rely on those, such as sigma 0.02.
OpenEsSettings settings(std::uint64_t size, Real genome, std::uint64_t seed = 3) {
    return OpenEsSettings{.population_size = size, .seed = seed, .genome = std::move(genome)};
}

TEST(OpenEs, ConstructionChecksInOrder) {
    struct Case {
        std::function<void(OpenEsSettings&)> change;
        std::string message;  // empty: accepted
    };
    const std::string optimizer = "invalid setting `optimizer`: ";
    // Two cases break two settings at once to fix the order of the checks: size 3 with sigma 0
    // must report the size, and sigma 0 with weight decay -1 must report sigma. 16777218 is even,
    // so it passes the pair rule and reaches the upper limit. 16777216 is allowed by itself, but
    // with 9 genes it needs 16777216 × 9 = 150994944 values, more than 134217728.
    const Case cases[] = {
        {[](OpenEsSettings&) {}, ""},
        {[](OpenEsSettings& s) { s.population_size.reset(); }, "missing setting `population_size`"},
        {[](OpenEsSettings& s) { s.population_size = 0; },
         "invalid setting `population_size`: must be even and at least 2 (mirrored pairs), got 0"},
        {[](OpenEsSettings& s) { s.population_size = 1; },
         "invalid setting `population_size`: must be even and at least 2 (mirrored pairs), got 1"},
        {[](OpenEsSettings& s) { s.population_size = 3; s.sigma = 0; },
         "invalid setting `population_size`: must be even and at least 2 (mirrored pairs), got 3"},
        {[](OpenEsSettings& s) { s.population_size = 2; }, ""},
        {[](OpenEsSettings& s) { s.population_size = 16777218; },
         "invalid setting `population_size`: must be at most 16777216 (2^24), got 16777218"},
        {[](OpenEsSettings& s) { s.population_size = 16777216; s.genome = box(9, 0, 1); },
         "invalid setting `population_size`: 16777216 samples of 9 genes need 150994944 values, above the limit of "
         "134217728"},
        {[](OpenEsSettings& s) { s.sigma = 0; s.weight_decay = -1; },
         "invalid setting `sigma`: must be greater than 0 and finite, got 0"},
        {[](OpenEsSettings& s) { s.sigma = inf; },
         "invalid setting `sigma`: must be greater than 0 and finite, got inf"},
        {[](OpenEsSettings& s) { s.sigma = nan; },
         "invalid setting `sigma`: must be greater than 0 and finite, got NaN"},
        {[](OpenEsSettings& s) { s.optimizer = Adam{0, 0.9, 0.999}; },
         optimizer + "the learning rate must be greater than 0 and finite, got 0"},
        {[](OpenEsSettings& s) { s.optimizer = Sgd{inf, 0.5}; },
         optimizer + "the learning rate must be greater than 0 and finite, got inf"},
        {[](OpenEsSettings& s) { s.optimizer = Adam{0.1, 1, 2}; }, optimizer + "beta1 must be in 0..1, got 1"},
        {[](OpenEsSettings& s) { s.optimizer = Adam{0.1, -0.5, 0.9}; }, optimizer + "beta1 must be in 0..1, got -0.5"},
        {[](OpenEsSettings& s) { s.optimizer = Adam{0.1, 0.9, nan}; }, optimizer + "beta2 must be in 0..1, got NaN"},
        {[](OpenEsSettings& s) { s.optimizer = Adam{0.1, 0.9, 0}; }, ""},
        {[](OpenEsSettings& s) { s.optimizer = Sgd{0.1, 1}; }, optimizer + "momentum must be in 0..1, got 1"},
        {[](OpenEsSettings& s) { s.optimizer = Sgd{0.1, 0}; }, ""},
        {[](OpenEsSettings& s) { s.weight_decay = -1; },
         "invalid setting `weight_decay`: must be 0 or more and finite, got -1"},
        {[](OpenEsSettings& s) { s.weight_decay = inf; },
         "invalid setting `weight_decay`: must be 0 or more and finite, got inf"},
        {[](OpenEsSettings& s) { s.weight_decay = -0.0; }, ""},
        {[](OpenEsSettings& s) { s.initial_mean = std::vector<double>{0.5}; },
         "invalid genome: expected 2 genes, got 1"},
        {[](OpenEsSettings& s) { s.initial_mean = std::vector<double>{0.5, -1}; },
         "invalid genome: gene 1 is -1, outside 0.0..=1.0"},
    };
    for (const Case& c : cases) {
        // Every case starts from fresh settings, so no change carries over. The genome messages
        // depend on this base of 2 genes in 0..1.
        OpenEsSettings s = settings(4, box(2, 0, 1));
        c.change(s);
        EXPECT_EQ(failure(OpenEs::create(s)), c.message);
    }
}

TEST(OpenEs, MirroredSamplesAroundTheMean) {
    // Gene 1 is a single point; sigma 5 throws many samples out of the range.
    OpenEsSettings s = settings(10, bounds({{0, 1}, {3, 3}, {-2, 2}}));
    s.initial_mean = std::vector<double>{0.5, 3, 1};
    // Sigma is scaled by the width of the gene's range. In gene 2, of width 4, a noise of 0.1
    // moves the plus sample by 4 × 5 × 0.1 = 2, from 1 to 3, which is cut to 2, while its mirror
    // lands on -1.
    s.sigma = 5;
    const OpenEs es = OpenEs::create(s).value();
    const OpenEsState& state = es.state();
    // Ten samples need five noise rows, one per mirrored pair; pair j sits in slots 2j and 2j + 1.
    ASSERT_EQ(state.noise.size(), 5u);
    ASSERT_EQ(es.population().size(), 10u);
    // A second generator with the same seed replays the draws, pair by pair and gene by gene. Gene
    // 1 takes its draw too although its width is 0; skipping it would shift the numbers that
    // follow.
    StreamRng rng = StreamRng::seed_from_u64(3);
    bool clamped = false;
    for (std::size_t j = 0; j < 5; ++j) {
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(state.noise[j][i], rng.standard_normal()) << "serial noise";
        const Genome& plus = es.population()[2 * j].genome;
        const Genome& minus = es.population()[2 * j + 1].genome;
        EXPECT_EQ(plus[1], 3);
        EXPECT_EQ(minus[1], 3);
        for (std::size_t i : {0u, 2u}) {
            const Bound b = state.genome.bounds()[i];
            const double width = b.high - b.low;
            // Width times sigma comes first, then the noise, then the mean. Another grouping may
            // round differently and fail the exact comparison.
            const double up = width * 5 * state.noise[j][i] + state.mean[i];
            const double down = width * -5 * state.noise[j][i] + state.mean[i];
            EXPECT_EQ(plus[i], std::min(b.high, std::max(b.low, up)));
            EXPECT_EQ(minus[i], std::min(b.high, std::max(b.low, down)));
            clamped |= up > b.high || up < b.low;
        }
    }
    EXPECT_TRUE(clamped) << "the noise keeps values that the samples had to clamp";
}

// One pair told (plus value, minus value); returns the mean before and after the step.
std::pair<std::vector<double>, std::vector<double>> one_pair_step(OpenEs& es, double plus, double minus) {
    // The mean is copied first because the tell moves it. The caller needs a population of exactly
    // 2 with no evaluated mean, since two values are told.
    const std::vector<double> before = es.state().mean;
    es.ask();
    EXPECT_TRUE(es.tell(std::vector<Fitness>{{plus, 0}, {minus, 0}}));
    return {before, es.state().mean};
}

TEST(OpenEs, OnePairGradientWithPlainSgd) {
    // Utilities 0.5 and -0.5: the gradient is ±noise / (2σ), and SGD without momentum
    // moves the mean by the learning rate times it, in units of each gene's range.
    struct Case {
        double plus, minus, direction;
    };
    // Lower values are better: with 1 for plus and 2 for minus the mean moves along the noise, and
    // with the values swapped it moves against it.
    for (const Case& c : {Case{1, 2, 1}, Case{2, 1, -1}}) {
        OpenEsSettings s = settings(2, bounds({{-10, 10}, {0, 4}}));
        s.initial_mean = std::vector<double>{1, 2};
        s.optimizer = Sgd{0.05, 0};
        s.sigma = 0.1;
        OpenEs es = OpenEs::create(s).value();
        const std::vector<double> noise = es.state().noise[0];
        const auto [before, after] = one_pair_step(es, c.plus, c.minus);
        const double widths[] = {20, 4};
        for (std::size_t i = 0; i < 2; ++i) {
            // 1 / (2 × 0.1) is 5, so with direction 1 the gene of width 20 moves by 20 × 5 × 0.05
            // = 5 times its noise, and the gene of width 4 by 1 times its noise. The factor 1.0 -
            // 0.0 below is one minus the momentum.
            const double g = (noise[i] * c.direction) * (1.0 / (2.0 * 0.1));
            EXPECT_EQ(after[i], widths[i] * ((g * (1.0 - 0.0)) * 0.05) + before[i]) << i;
        }
        EXPECT_EQ(es.generation(), 0u) << "the first step counts no generation";
    }
}

TEST(OpenEs, WeightDecayPullsTowardsZero) {
    OpenEsSettings s = settings(2, bounds({{-10, 10}, {5, 5}, {0, 4}}));
    s.initial_mean = std::vector<double>{6, 5, 2};
    s.optimizer = Sgd{0.5, 0};
    s.weight_decay = 0.1;
    s.sigma = 0.25;
    OpenEs es = OpenEs::create(s).value();
    const std::vector<double> noise = es.state().noise[0];
    // A tie ranks the plus sample first: δ = 1.
    const auto [before, after] = one_pair_step(es, 1, 1);
    // c is 2, the gradient per unit of noise. The decay is divided by the width to bring it to the
    // gradient's units: 6 × 0.1 / 20 = 0.03 for gene 0, which lowers its new mean by 20 × 0.03 ×
    // 0.5 = 0.3.
    const double c = 1.0 / (2.0 * 0.25);
    EXPECT_EQ(after[0], 20 * ((noise[0] * c - (6 * 0.1) / 20) * 0.5) + 6);
    // The width is 0 here, so the formula of the other two genes, which divides by the width,
    // cannot supply the expected value.
    EXPECT_EQ(after[1], 5) << "a single-point gene never moves";
    EXPECT_EQ(after[2], 4 * ((noise[2] * c - (2 * 0.1) / 4) * 0.5) + 2);
    EXPECT_LT(after[0], 20 * ((noise[0] * c) * 0.5) + 6) << "the decay pulls a positive mean down";
}

TEST(OpenEs, FirstAdamStepUsesTheRaisedPowers) {
    OpenEsSettings s = settings(2, box(2, -1, 1));
    s.initial_mean = std::vector<double>{0, 0};
    s.optimizer = Adam{0.01, 0.8, 0.9};
    s.sigma = 0.5;
    OpenEs es = OpenEs::create(s).value();
    const std::vector<double> noise = es.state().noise[0];
    const auto [before, after] = one_pair_step(es, 1, 2);
    // After one step the powers equal the betas themselves, so they are raised before the bias
    // correction uses them. With powers still at 1 the correction would divide by 1 - 1 = 0.
    EXPECT_EQ(es.state().beta1_power, 0.8);
    EXPECT_EQ(es.state().beta2_power, 0.9);
    const double a = 0.01 * std::sqrt(1.0 - 0.9) / (1.0 - 0.8);
    for (std::size_t i = 0; i < 2; ++i) {
        const double g = noise[i] * (1.0 / (2.0 * 0.5));
        // Both moments start at 0, so m is 0.2g and v is 0.1g². Then a × m / sqrt(v) reduces to
        // 0.01 times the sign of g, and the range width 2 makes the move 0.02. The 1e-8 in the
        // divisor changes this by about 6e-10 / |g|, inside the tolerance below unless the noise
        // is almost 0.
        const double m = (1.0 - 0.8) * g + 0.8 * 0.0;
        const double v = (1.0 - 0.9) * g * g + 0.9 * 0.0;
        EXPECT_EQ(after[i], 2 * ((a * m) / (std::sqrt(v) + 1e-8)) + before[i]);
        // The first bias-corrected step is about the learning rate along the gradient's sign.
        EXPECT_NEAR(after[i] - before[i], 2 * 0.01 * (g > 0 ? 1 : -1), 1e-6);
    }
}

TEST(OpenEs, EvaluatedMeanCanBeBestButNeverRanks) {
    auto make = [](bool evaluate_mean) {
        OpenEsSettings s = settings(4, box(3, -1, 1), 21);
        s.evaluate_mean = evaluate_mean;
        return OpenEs::create(s).value();
    };
    // Both runs use seed 21 and so sample the same pairs, which lets their means be compared
    // exactly after the tell.
    OpenEs with = make(true), without = make(false);
    ASSERT_EQ(with.ask().size(), 5u);
    // The evaluated mean is the last individual handed out. This is checked before the tell,
    // because the tell moves the mean.
    EXPECT_EQ(with.population().back().genome, with.state().mean);
    without.ask();
    // The mean's -100 beats the four samples. Were it ranked among them, the utilities and the
    // step would differ from those of the other run.
    ASSERT_TRUE(with.tell(std::vector<Fitness>{{4, 0}, {3, 0}, {2, 0}, {1, 0}, {-100, 0}}));
    ASSERT_TRUE(without.tell(std::vector<Fitness>{{4, 0}, {3, 0}, {2, 0}, {1, 0}}));
    EXPECT_EQ(with.best()->fitness->value, -100);
    EXPECT_EQ(with.state().mean, without.state().mean) << "the mean takes no part in the utilities";
}

TEST(OpenEs, AskTellAndReevaluation) {
    OpenEs es = OpenEs::create(settings(4, box(2, 0, 1))).value();
    EXPECT_EQ(es.tell(std::vector<Fitness>(4, Fitness{1, 0})).error().kind(), Error::Kind::TellWithoutAsk);
    auto first = es.ask();
    const std::vector<Genome> sampled = {first.at(0).genome, first.at(3).genome};
    // A second ask with no tell in between hands out the same sample instead of drawing a new one.
    EXPECT_EQ(es.ask().at(3).genome, sampled[1]);
    // A tell of the wrong length is refused but leaves the ask open: the next tell succeeds
    // without another ask.
    EXPECT_EQ(es.tell(std::vector<Fitness>(5, Fitness{1, 0})).error().message(), "expected 4 fitness values, got 5");
    // The NaN in slot 0 loses to the numbers, so the best value is 2.
    ASSERT_TRUE(es.tell(std::vector<Fitness>{{nan, 0}, {3, 0}, {2, 0}, {5, 0}}));
    EXPECT_EQ(es.best()->fitness->value, 2);
    es.ask();
    ASSERT_TRUE(es.tell(std::vector<Fitness>{{1, 0}, {3, 0}, {2, 0}, {5, 0}}));
    EXPECT_EQ(es.generation(), 1u);
    EXPECT_EQ(es.best()->fitness->value, 1);

    const std::vector<double> mean = es.state().mean;
    ASSERT_TRUE(es.reevaluate());
    const Genome listed = es.ask().at(0).genome;
    EXPECT_EQ(listed, es.population()[0].genome) << "the same population, not sampled anew";
    // The population to re-score has been handed out and waits for its values, so a second request
    // is out of turn until the tell.
    EXPECT_EQ(es.reevaluate().error().kind(), Error::Kind::ReevaluationOutOfTurn);
    ASSERT_TRUE(es.tell(std::vector<Fitness>{{7, 0}, {6, 0}, {9, 0}, {8, 0}}));
    // The best is rebuilt from the new values: 6 replaces the earlier 1 although it is worse, and
    // the genome is the one in slot 1, for which 6 was told.
    EXPECT_EQ(es.best()->fitness->value, 6);
    EXPECT_EQ(es.best()->genome, es.population()[1].genome);
    EXPECT_EQ(es.generation(), 1u);
    EXPECT_EQ(es.state().mean, mean) << "re-scoring makes no step";
    // Three accepted tells of four values make 12. Re-scoring counts as evaluations, and the
    // refused tells add nothing.
    EXPECT_EQ(es.evaluations(), 12u);
}

TEST(OpenEs, RunningChangesAreChecked) {
    OpenEs es = OpenEs::create(settings(4, box(2, 0, 1))).value();
    EXPECT_EQ(es.set_sigma(-1).error().message(), "invalid setting `sigma`: must be greater than 0 and finite, got -1");
    // A refused change leaves the old value in place, here the default.
    EXPECT_EQ(es.state().sigma, 0.02);
    ASSERT_TRUE(es.set_sigma(0.5));
    EXPECT_EQ(es.state().sigma, 0.5);
    EXPECT_EQ(es.set_learning_rate(nan).error().message(),
              "invalid setting `optimizer`: the learning rate must be greater than 0 and finite, got NaN");
    ASSERT_TRUE(es.set_learning_rate(0.2));
    // The betas keep their defaults when the learning rate changes. std::get throws if the variant
    // holds another optimizer, so this also relies on Adam being the default.
    EXPECT_EQ(std::get<Adam>(es.state().optimizer), (Adam{0.2, 0.9, 0.999}));
}

TEST(OpenEs, ImprovesTheSphereInThirtyDimensions) {
    // The evaluated mean shows the search's progress; its median over seeds falls at
    // every checkpoint.
    const Objective sphere = problem_objective("sphere", 30);
    for (const Optimizer& optimizer : {Optimizer{Adam{}}, Optimizer{Sgd{0.002, 0.9}}}) {
        std::vector<std::vector<double>> traces;
        for (std::uint64_t seed = 1; seed <= 9; ++seed) {
            OpenEsSettings s = settings(50, problem_bounds("sphere", 30), seed);
            // This makes the mean the last individual, so that back() below reads the mean's value
            // rather than that of a mirrored sample.
            s.evaluate_mean = true;
            s.optimizer = optimizer;
            OpenEs es = OpenEs::create(s).value();
            std::vector<double> trace;
            for (int g = 0; g <= 40; ++g) {
                step(es, sphere);
                // Steps 0, 8, 16, 24, 32 and 40 give six points per seed. The value read at step g
                // belongs to the mean as it was before that step's update.
                if (g % 8 == 0) trace.push_back(es.population().back().fitness->value);
            }
            traces.push_back(trace);
        }
        std::vector<double> medians;
        // Taking the median over nine seeds at each checkpoint keeps one unlucky run from breaking
        // the strict decrease required below.
        for (std::size_t t = 0; t < traces[0].size(); ++t) {
            std::vector<double> at;
            for (const auto& trace : traces) at.push_back(trace[t]);
            medians.push_back(median(at));
        }
        for (std::size_t t = 1; t < medians.size(); ++t) EXPECT_LT(medians[t], medians[t - 1]) << t;
        EXPECT_LT(medians.back(), medians.front() * 0.2);
    }
}

TEST(OpenEs, ParallelNoiseDoesNotDependOnTheThreadCount) {
    const Objective sphere = problem_objective("sphere", 6);
    auto run = [&](bool parallel, std::size_t threads) {
        // The limit object lives until the lambda returns, so it spans construction, which samples
        // the first population, as well as the five steps.
        pool::ThreadLimit limit(threads);
        OpenEsSettings s = settings(40, problem_bounds("sphere", 6), 8);
        s.parallel_breeding = parallel;
        OpenEs es = OpenEs::create(s).value();
        for (int g = 0; g < 5; ++g) step(es, sphere);
        return es;
    };
    const OpenEs one = run(true, 1), many = run(true, 8), serial = run(false, 8);
    EXPECT_EQ(one.state().mean, many.state().mean);
    EXPECT_EQ(one.state().noise, many.state().noise);
    EXPECT_TRUE(same_individuals<OpenEsIndividual>(one.population(), many.population()));
    // The serial run has the same seed but different noise, since it draws from the main stream in
    // turn instead of from one stream per pair.
    EXPECT_NE(one.state().noise, serial.state().noise);

    // Pair j of a population sampled after k steps (4 here) comes from stream j of stream k of
    // stream 3 of the main stream, which itself is not read.
    OpenEsSettings fresh = settings(40, problem_bounds("sphere", 6), 8);
    fresh.parallel_breeding = true;
    // A fresh instance has taken no step, so equal generators show that the five steps left the
    // main stream where it was.
    EXPECT_EQ(one.state().rng, OpenEs::create(fresh).value().state().rng);
    // Construction samples the first population and the five steps sample four more, the last of
    // them after step 4.
    const StreamRng samples = one.state().rng.child_stream(3).child_stream(4);
    // Pairs 0 and 19 are the first and the last of the 20 pairs in a population of 40.
    for (std::size_t j : {0u, 19u}) {
        StreamRng rng = samples.child_stream(j);
        for (double e : one.state().noise[j]) EXPECT_EQ(e, rng.standard_normal());
    }
}

}  // namespace
}  // namespace quorlane::algorithm::open_es
