// Bayesian optimisation driven through ask and tell: the initial design, batches,
// re-evaluation, random batches, exclusion of known points, constraints, refusals.

#include "algorithm/bo/bo.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

#include "pool.hpp"

namespace quorlane::algorithm::bo::bo_test {
namespace {

using Genome = std::vector<double>;

// The result is dereferenced unchecked, so callers must pass bounds that `Real::create` accepts.
Real real(Bounds bounds) { return *Real::create(bounds); }

// Base settings with a fixed seed and small search counts. Tests change single fields on the
// returned copy before creating the optimiser.
BoSettings<Real> settings(Bounds bounds) {
    BoSettings<Real> s{.seed = 11, .representation = real(std::move(bounds))};
    s.raw_samples = 64;
    s.acquisition_starts = 3;
    s.hyperparameter_starts = 2;
    return s;
}

double sphere(const Genome& x) {
    double sum = 0;
    for (double v : x) sum += (v - 0.3) * (v - 0.3);
    return sum;
}

// Gives one fitness per asked individual, in the order asked, as `tell` matches them by position.
// The violation is 0 throughout, so constrained tests build their own batch.
std::vector<Fitness> evaluate(const core::Ask<Bo<Real>::Individual>& asked, double (*f)(const Genome&) = sphere) {
    std::vector<Fitness> out;
    for (std::size_t j = 0; j < asked.size(); ++j) out.push_back(*Fitness::create(f(asked.at(j).genome), 0.0));
    return out;
}

// The raw bytes serve as a set key that compares exactly: two genes differing in their last bit
// count as distinct, and so do 0.0 and -0.0.
std::string bits(const Genome& g) {
    std::string s(g.size() * sizeof(double), '\0');
    // An empty vector may give a null pointer, which `memcpy` must not receive even for 0 bytes.
    if (!g.empty()) std::memcpy(s.data(), g.data(), s.size());
    return s;
}

TEST(Bo, TheDesignHasTwoPointsPerSearchedGenePlusTwo) {
    auto bo = Bo<Real>::create(settings({{0, 1}, {5, 5}, {-1, 1}, {0, 2}}));
    ASSERT_TRUE(bo);
    const auto asked = bo->ask();
    // The gene {5, 5} has a single value and is not searched, so the three others give 2 × 3 + 2 =
    // 8 points.
    EXPECT_EQ(asked.size(), 8u);
    for (std::size_t j = 0; j < asked.size(); ++j) EXPECT_EQ(asked.at(j).genome[1], 5.0);
}

TEST(Bo, BatchesAfterTheDesignAndCounters) {
    BoSettings<Real> s = settings({{-1, 1}, {-1, 1}});
    s.initial_points = 10;
    s.batch = 3;
    auto bo = Bo<Real>::create(s);
    ASSERT_TRUE(bo);
    // No ask is open yet, so even an empty tell is refused.
    EXPECT_EQ(bo->tell({}).error().kind(), Error::Kind::TellWithoutAsk);
    auto asked = bo->ask();
    ASSERT_EQ(asked.size(), 10u);
    std::vector<Fitness> values = evaluate(asked);
    // Nine values for ten points are refused, and the ask stays open: the full set is accepted on
    // the next line.
    EXPECT_EQ(bo->tell(std::span<const Fitness>(values).first(9)).error().kind(), Error::Kind::FitnessCount);
    ASSERT_TRUE(bo->tell(values));
    // Telling the design leaves the generation at 0; the first batch after it makes it 1.
    EXPECT_EQ(bo->generation(), 0u);
    std::set<std::string> seen;
    // Starting the set with the design's points makes the inserts below fail on a repeat of a
    // design point as well as of an earlier batch.
    for (const auto& e : bo->population()) seen.insert(bits(e.genome));
    for (std::uint64_t g = 1; g <= 3; ++g) {
        asked = bo->ask();
        ASSERT_EQ(asked.size(), 3u);
        const auto again = bo->ask();
        // Asking again before a tell returns the same stored individuals rather than drawing new
        // ones.
        EXPECT_EQ(again.individuals.data(), asked.individuals.data());
        for (std::size_t j = 0; j < asked.size(); ++j) EXPECT_TRUE(seen.insert(bits(asked.at(j).genome)).second);
        ASSERT_TRUE(bo->tell(evaluate(asked)));
        EXPECT_EQ(bo->generation(), g);
        EXPECT_TRUE(bo->surrogate().has_value());
    }
    // 10 design points and 3 batches of 3.
    EXPECT_EQ(bo->evaluations(), 19u);
    // A re-evaluation asks every point, counts the evaluations and no generation.
    ASSERT_TRUE(bo->request_reevaluation());
    asked = bo->ask();
    ASSERT_EQ(asked.size(), 19u);
    // The re-evaluation is already asked and waits for its values, so a second request is out of
    // turn.
    EXPECT_EQ(bo->request_reevaluation().error().kind(), Error::Kind::ReevaluationOutOfTurn);
    ASSERT_TRUE(bo->tell(evaluate(asked)));
    EXPECT_EQ(bo->generation(), 3u);
    // The 19 repeated evaluations are added to the first 19, while the generation stays at 3.
    EXPECT_EQ(bo->evaluations(), 38u);
}

// Every fantasy keeps a batch's points apart: four new, distinct points per ask.
TEST(Bo, EveryFantasyGivesDistinctBatchPoints) {
    // The empty optional is the case with no `Liar` chosen; the other three name one each.
    for (std::optional<Liar> fantasy : {std::optional<Liar>{}, std::optional<Liar>{Liar::Min},
                                        std::optional<Liar>{Liar::Mean}, std::optional<Liar>{Liar::Max}}) {
        BoSettings<Real> s = settings({{-1, 1}, {-1, 1}});
        s.batch = 4;
        s.fantasy = fantasy;
        auto bo = Bo<Real>::create(s);
        ASSERT_TRUE(bo);
        // The tell closes the design, here 2 × 2 + 2 = 6 points, so the asks in the loop below are
        // batches of 4.
        ASSERT_TRUE(bo->tell(evaluate(bo->ask())));
        std::set<std::string> seen;
        for (const auto& e : bo->population()) seen.insert(bits(e.genome));
        for (int g = 0; g < 2; ++g) {
            const auto asked = bo->ask();
            ASSERT_EQ(asked.size(), 4u);
            // The set is shared by both rounds, so a point repeated within a batch, from the
            // design or from the previous batch fails here.
            for (std::size_t j = 0; j < asked.size(); ++j) EXPECT_TRUE(seen.insert(bits(asked.at(j).genome)).second);
            ASSERT_TRUE(bo->tell(evaluate(asked)));
        }
    }
}

TEST(Bo, AnAllNanDesignGivesRandomPointsAndNoModel) {
    auto bo = Bo<Real>::create(settings({{0, 1}, {0, 1}}));
    ASSERT_TRUE(bo);
    auto asked = bo->ask();
    // An invalid fitness for each design point leaves no finite value to fit, so the next ask has
    // to do without a model.
    ASSERT_TRUE(bo->tell(std::vector<Fitness>(asked.size(), Fitness::invalid())));
    asked = bo->ask();
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_FALSE(bo->surrogate().has_value());
    // With no surrogate there is nothing to evaluate, and the acquisition is refused rather than
    // given as a number.
    EXPECT_FALSE(bo->acquisition_at(std::vector<double>{0.5, 0.5}));
    // A number replaces a NaN best.
    ASSERT_TRUE(bo->tell(evaluate(asked)));
    EXPECT_TRUE(std::isfinite(bo->best()->fitness->value));
}

TEST(Bo, SameSeedSameRunWithOneAndManyThreads) {
    // Runs the same settings under a given thread limit and returns the asked genomes as bit
    // strings. The limit is a local object, so it lasts for this one run.
    auto trace = [](std::size_t threads) {
        pool::ThreadLimit limit(threads);
        BoSettings<Real> s = settings({{-2, 2}, {-2, 2}, {0, 1}});
        s.batch = 2;
        auto bo = Bo<Real>::create(s);
        std::vector<std::string> out;
        // The first round is the design of 2 × 3 + 2 = 8 points and the next three are batches of
        // 2, so 14 genomes are compared.
        for (int g = 0; g < 4; ++g) {
            const auto asked = bo->ask();
            for (std::size_t j = 0; j < asked.size(); ++j) out.push_back(bits(asked.at(j).genome));
            EXPECT_TRUE(bo->tell(evaluate(asked)));
        }
        return out;
    };
    // Bit strings are compared in order, so a sum rounded differently by another split of the work
    // would fail this.
    EXPECT_EQ(trace(1), trace(4));
}

TEST(Bo, AFeasibleBestWithConstraints) {
    BoSettings<Real> s = settings({{0, 1}, {0, 1}});
    auto bo = Bo<Real>::create(s);
    ASSERT_TRUE(bo);
    // The number of constraints is declared before the first ask; once evaluations exist it cannot
    // change, as the end of this test shows.
    ASSERT_TRUE(bo->set_provides({.constraints = 1}));
    EXPECT_TRUE(bo->wanted_extras().constraint_values);
    for (int g = 0; g < 8; ++g) {
        const auto asked = bo->ask();
        Evaluations batch;
        // `m` is the number of constraints per point, so `constraints` holds one value for each
        // fitness, in the same order.
        batch.extras.m = 1;
        batch.extras.constraints.emplace();
        for (std::size_t j = 0; j < asked.size(); ++j) {
            const Genome& x = asked.at(j).genome;
            const double c = 0.6 - x[0] - x[1];  // feasible when x0 + x1 >= 0.6
            batch.extras.constraints->push_back(c);
            // The violation is the positive part of the constraint: for x = (0.1, 0.2), c = 0.3
            // and the violation is 0.3; for (0.5, 0.5), c = -0.4 and it is 0.
            batch.fitness.push_back(*Fitness::create(x[0] * x[0] + x[1] * x[1], std::max(c, 0.0)));
        }
        // A plain tell lacks the constraint values and is refused without closing the ask, so the
        // same batch goes through `tell_evaluations` below.
        if (g == 0) {
            const auto refused = bo->tell(batch.fitness);
            ASSERT_FALSE(refused);
            EXPECT_EQ(refused.error().text(),
                      "Bayesian optimization with 1 constraints needs their values with each fitness: tell them with "
                      "`tell_evaluations` (as the engines do), from a fitness function that provides them");
        }
        ASSERT_TRUE(bo->tell_evaluations(batch));
    }
    EXPECT_EQ(bo->best()->fitness->violation, 0.0);
    // The constrained optimum is x0 = x1 = 0.3 with value 0.18, so 0.25 leaves some room for a
    // short run.
    EXPECT_LT(bo->best()->fitness->value, 0.25);
    EXPECT_EQ(bo->set_provides({.constraints = 0}).error().text(),
              "the fitness function gives 0 constraints, and the evaluations so far have 1");
}

TEST(Bo, TheUpperConfidenceBoundCannotBeWeighedByConstraints) {
    BoSettings<Real> s = settings({{0, 1}});
    s.acquisition = {Acquisition::Kind::UpperConfidenceBound, 1.0};
    auto bo = Bo<Real>::create(s);
    ASSERT_TRUE(bo);
    // The pairing is refused only here, once constraints are announced; creating the optimiser
    // with this acquisition succeeded.
    const auto refused = bo->set_provides({.constraints = 2});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().setting(), std::string("acquisition"));
    // The refused call leaves the optimiser usable, and a count of 0 fits this acquisition.
    EXPECT_TRUE(bo->set_provides({.constraints = 0}));
}

TEST(Bo, ASpaceOfTwoPointsEndsConverged) {
    // 0x1p-52 is the gap between 1.0 and the next double, so the interval holds exactly two
    // values.
    BoSettings<Real> s = settings({{1.0, 1.0 + 0x1p-52}});
    s.initial_points = 4;
    // Four distinct initial points can't be drawn from two, so the setting is refused at
    // construction.
    const auto refused = Bo<Real>::create(s);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().setting(), std::string("initial_points"));
    s.initial_points = 2;
    auto bo = Bo<Real>::create(s);
    ASSERT_TRUE(bo);
    ASSERT_TRUE(bo->tell(evaluate(bo->ask())));
    EXPECT_FALSE(bo->converged());
    // Both points are already known and known points are not asked again, so the ask comes back
    // empty.
    EXPECT_EQ(bo->ask().size(), 0u);
    // Convergence shows only after the empty ask is answered with an empty tell.
    ASSERT_TRUE(bo->tell({}));
    EXPECT_TRUE(bo->converged());
}

TEST(Bo, ConstructionRefusals) {
    // Each row changes otherwise valid settings on two genes in [0, 1], then names the setting
    // blamed and the exact text. A row must break one rule only, or the order of the checks would
    // decide which refusal appears.
    const struct {
        const char* name;
        void (*change)(BoSettings<Real>&);
        const char* setting;
        const char* text;
    } cases[] = {
        {"no searched gene", [](BoSettings<Real>& s) { s.representation = real({{1, 1}, {2, 2}}); }, "representation",
         "Bayesian optimization needs a gene with more than one value"},
        {"no initial points", [](BoSettings<Real>& s) { s.initial_points = 0; }, "initial_points",
         "must be at least 1, got 0"},
        {"too many initial points", [](BoSettings<Real>& s) { s.initial_points = 16777217; }, "initial_points",
         "must be at most 16777216 (2^24), got 16777217"},
        {"more genomes than points",
         [](BoSettings<Real>& s) {
             s.initial_points = 1;
             s.initial_genomes = {{0.0, 0.0}, {0.5, 0.5}};
         },
         "initial_genomes", "at most the initial points, 1, got 2"},
        {"a genome twice", [](BoSettings<Real>& s) { s.initial_genomes = {{0.5, 0.25}, {0.0, 0.0}, {0.5, 0.25}}; },
         "initial_genomes", "genome 2 is given twice: Reals { genes: [0.5, 0.25] }"},
        {"xi", [](BoSettings<Real>& s) { s.acquisition = {Acquisition::Kind::ProbabilityOfImprovement, -1.0}; },
         "acquisition", "xi must be finite and at least 0, got -1"},
        {"noise", [](BoSettings<Real>& s) { s.noise = model::NoiseConfig::learned(1.0); }, "noise",
         "a learned noise's least variance must be between 0 and 1 (exclusive), and a fixed one finite and at least "
         "0; got Learned { min: 1.0 }"},
        {"raw samples", [](BoSettings<Real>& s) { s.raw_samples = 0; }, "raw_samples", "must be at least 1, got 0"},
        {"starts above raw samples",
         [](BoSettings<Real>& s) {
             // One start more than the raw samples is refused; equal numbers are accepted, as the
             // check after the loop shows.
             s.raw_samples = 1000;
             s.acquisition_starts = 1001;
         },
         "acquisition_starts", "must be at least 1 and at most the raw samples, 1000, got 1001"},
        {"hyperparameter starts", [](BoSettings<Real>& s) { s.hyperparameter_starts = 0; }, "hyperparameter_starts",
         "must be at least 1, got 0"},
        {"batch", [](BoSettings<Real>& s) { s.batch = 16777217; }, "batch", "must be at most 16777216 (2^24), got 16777217"},
    };
    for (const auto& c : cases) {
        // The settings are built afresh for each row, so no change carries over to the next.
        BoSettings<Real> s = settings({{0, 1}, {0, 1}});
        c.change(s);
        const auto made = Bo<Real>::create(s);
        ASSERT_FALSE(made) << c.name;
        EXPECT_EQ(made.error().setting(), std::string(c.setting)) << c.name;
        EXPECT_EQ(made.error().text(), c.text) << c.name;
    }
    BoSettings<Real> fits = settings({{0, 1}, {0, 1}});
    fits.raw_samples = fits.acquisition_starts = 1000;
    EXPECT_TRUE(Bo<Real>::create(fits));
    BoSettings<Real> outside = settings({{0, 1}, {0, 1}});
    // The second gene, 2.0, lies outside [0, 1]. That is reported as an invalid genome, unlike a
    // repeated genome, which is blamed on the setting `initial_genomes`.
    outside.initial_genomes = {{0.5, 2.0}};
    EXPECT_EQ(Bo<Real>::create(outside).error().kind(), Error::Kind::InvalidGenome);
}

}  // namespace
}  // namespace quorlane::algorithm::bo
