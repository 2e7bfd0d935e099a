// The L-BFGS-B algorithm: construction refusals, the ask–tell cycle with each gradient
// source, restarts, the sense of the objective and direct driving.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "algorithm/lbfgsb/lbfgsb.hpp"

namespace quorlane::algorithm::lbfgsb::lbfgsb_test {
namespace {

using Vec = std::vector<double>;

Real box(std::vector<Bound> bounds) { return Real::create(bounds).value(); }

LbfgsbSettings settings(Real real) {
    LbfgsbSettings s{.real = std::move(real)};
    s.seed = 5;
    return s;
}

// Returns the value and writes the gradient into `g`, which must have room for two numbers. The
// minimum is 0 at (1, 1). At the start used below, (-1.2, 1), a = -0.44 and b = 2.2, so the value
// is 19.36 + 4.84 = 24.2 and the gradient is (-215.6, -88).
double rosenbrock(std::span<const double> x, std::span<double> g) {
    const double a = x[1] - x[0] * x[0], b = 1 - x[0];
    g[0] = -400 * x[0] * a - 2 * b;
    g[1] = 200 * a;
    return 100 * a * a + b * b;
}

TEST(Lbfgsb, Refusals) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each row makes one change to settings that are otherwise valid, so the message can only come
    // from that change. The lambdas capture nothing, which lets them be stored as plain function
    // pointers.
    struct Row {
        const char* name;
        void (*change)(LbfgsbSettings&);
        std::string message;
    } rows[] = {
        {"all fixed", [](LbfgsbSettings& s) { s.real = box({{1, 1}, {2, 2}}); },
         "invalid setting `real`: L-BFGS-B needs a gene with more than one value"},
        {"all fixed with a start",
         [](LbfgsbSettings& s) {
             // The start lies inside the bounds, so having a valid start doesn't get round the
             // need for a free gene.
             s.real = box({{1, 1}});
             s.initial_genome = Vec{1};
         },
         "invalid setting `real`: L-BFGS-B needs a gene with more than one value"},
        {"memory 0", [](LbfgsbSettings& s) { s.memory = 0; },
         "invalid setting `memory`: must be at least 1 correction pair, got 0"},
        {"memory beyond the address space", [](LbfgsbSettings& s) { s.memory = std::uint64_t{1} << 32; },
         "invalid setting `memory`: 4294967296 correction pairs of 2 genes don't fit in memory"},
        {"step 0", [](LbfgsbSettings& s) { s.gradients = Gradients::Forward{0.0}; },
         "invalid setting `gradients`: a finite-difference step must be finite and above 0, got 0"},
        {"step NaN", [](LbfgsbSettings& s) { s.gradients = Gradients::Central{std::nan("")}; },
         "invalid setting `gradients`: a finite-difference step must be finite and above 0, got NaN"},
        {"gradient tolerance", [](LbfgsbSettings& s) { s.gradient_tolerance = -1e-300; },
         "invalid setting `gradient_tolerance`: must be finite and at least 0, got -0." + std::string(299, '0') + "1"},
        {"gradient tolerance inf", [](LbfgsbSettings& s) { s.gradient_tolerance = HUGE_VAL; },
         "invalid setting `gradient_tolerance`: must be finite and at least 0, got inf"},
        {"function tolerance", [](LbfgsbSettings& s) { s.function_tolerance = std::nan(""); },
         "invalid setting `function_tolerance`: must be finite and at least 0, got NaN"},
        {"line search", [](LbfgsbSettings& s) { s.max_line_search = 0; },
         "invalid setting `max_line_search`: must be at least 1 trial, got 0"},
        {"restarts", [](LbfgsbSettings& s) { s.restarts = 0; },
         "invalid setting `restarts`: times must be at least 1 (`Restarts::Never` for none)"},
        {"initial genome", [](LbfgsbSettings& s) { s.initial_genome = Vec{0.5, 9}; },
         "invalid genome: gene 1 is 9, outside -2.0..=2.0"},
    };
    (void)nan;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Built anew for each row, so that one row's change doesn't reach the next.
        LbfgsbSettings s = settings(box({{-2, 2}, {-2, 2}}));
        row.change(s);
        auto made = Lbfgsb::create(std::move(s));
        ASSERT_FALSE(made.has_value());
        EXPECT_EQ(made.error().message(), row.message);
    }
    LbfgsbSettings s = settings(box({{-2, 2}}));
    // Negative zero compares equal to 0 and is accepted, whereas -1e-300 in the table above is
    // refused however small it is.
    s.gradient_tolerance = -0.0;
    EXPECT_TRUE(Lbfgsb::create(std::move(s)).has_value());
}

TEST(Lbfgsb, DrivenDirectlyToTheMinimum) {
    LbfgsbSettings s = settings(box({{-5, 5}, {-5, 5}}));
    // `rosenbrock` writes its own gradient, so each evaluation is one point and the limit of 60
    // below counts calls of the function.
    s.gradients = Gradients::Supplied{};
    s.initial_genome = Vec{-1.2, 1.0};
    Lbfgsb optimizer = Lbfgsb::create(std::move(s)).value();
    const auto best = minimize_directly(optimizer, rosenbrock);
    ASSERT_TRUE(best.has_value());
    EXPECT_NEAR(best->genome[0], 1.0, 1e-5);
    EXPECT_NEAR(best->genome[1], 1.0, 1e-5);
    EXPECT_TRUE(optimizer.is_converged());
    EXPECT_LE(optimizer.evaluations(), 60u);
    // a budget of 5 stops after 5 evaluations
    LbfgsbSettings t = settings(box({{-5, 5}, {-5, 5}}));
    t.gradients = Gradients::Supplied{};
    t.initial_genome = Vec{-1.2, 1.0};
    Lbfgsb short_run = Lbfgsb::create(std::move(t)).value();
    ASSERT_TRUE(minimize_directly(short_run, rosenbrock, 5).has_value());
    // Exactly 5: the budget is neither overrun nor left partly unused. The search still returns
    // its best point although it hasn't converged.
    EXPECT_EQ(short_run.evaluations(), 5u);
}

// Points per ask for each gradient source: 1, 1 + free genes, 1 + 2·free genes.
TEST(Lbfgsb, PointsPerAsk) {
    // Forward differences are used even when a gradient is offered. Only `Auto` lets the offer
    // decide, which is why it appears twice.
    struct Row {
        Gradients gradients;
        Provides provides;
        std::size_t points;
    } rows[] = {
        {Gradients::Supplied{}, {.gradient = true}, 1},
        {Gradients::Auto{}, {.gradient = true}, 1},
        {Gradients::Auto{}, {}, 3},
        {Gradients::Forward{}, {.gradient = true}, 3},
        {Gradients::Central{}, {}, 5},
    };
    for (const Row& row : rows) {
        // The middle gene is fixed and gets no shifted point. With two free genes, forward
        // differences ask for 1 + 2 = 3 points and central ones for 1 + 4 = 5.
        LbfgsbSettings s = settings(box({{-2, 2}, {0.5, 0.5}, {-2, 2}}));
        s.gradients = row.gradients;
        Lbfgsb a = Lbfgsb::create(std::move(s)).value();
        ASSERT_TRUE(a.set_provides(row.provides).has_value());
        EXPECT_EQ(a.ask().size(), row.points);
        EXPECT_EQ(a.ask().size(), row.points);  // asked again: the same points
    }
    LbfgsbSettings s = settings(box({{-2, 2}}));
    s.gradients = Gradients::Supplied{};
    Lbfgsb a = Lbfgsb::create(std::move(s)).value();
    // Supplied gradients need someone to supply them. The mismatch is refused when the policy is
    // settled, before a point is asked for.
    auto refused = a.set_provides({});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().setting(), std::string("gradients"));
}

// What the control reads of the method is checked beside the other getters
// (tests/cpp/run/control_local_test.cpp).
TEST(Lbfgsb, MemoryChanges) {
    LbfgsbSettings s = settings(box({{-2, 2}, {-2, 2}}));
    s.memory = 4;
    Lbfgsb a = Lbfgsb::create(std::move(s)).value();
    EXPECT_EQ(a.model().memory(), 4u);
    EXPECT_FALSE(a.projected_gradient().has_value());  // nothing evaluated yet
    EXPECT_EQ(a.set_memory(0).error().message(), "invalid setting `memory`: must be at least 1 correction pair, got 0");
    // The capacity can be changed after construction, with the same lower limit of 1 as the
    // setting.
    ASSERT_TRUE(a.set_memory(7).has_value());
    EXPECT_EQ(a.model().memory(), 7u);
}

TEST(Lbfgsb, TellRules) {
    LbfgsbSettings s = settings(box({{-2, 2}, {-2, 2}}));
    s.gradients = Gradients::Supplied{};
    Lbfgsb a = Lbfgsb::create(std::move(s)).value();
    const Fitness one{1.0, 0.0};
    // Before an ask, both ways of telling are refused for that reason, even the empty batch, whose
    // count would also be wrong.
    EXPECT_EQ(a.advance({&one, 1}, std::nullopt).error().kind(), Error::Kind::TellWithoutAsk);
    EXPECT_EQ(a.tell_evaluations(Evaluations{}).error().kind(), Error::Kind::TellWithoutAsk);
    a.ask();
    // The count is checked before the gradient: one point was asked for and the batch is empty.
    // The plain `tell` below follows the same order.
    EXPECT_EQ(a.tell_evaluations(Evaluations{}).error().kind(), Error::Kind::FitnessCount);
    EXPECT_EQ(a.tell({&one, 1}).error().message(),
              "invalid setting `gradients`: the gradients are supplied: tell them with `tell_evaluations`");
    EXPECT_EQ(a.tell({}).error().kind(), Error::Kind::FitnessCount);
    Evaluations batch;
    batch.fitness = {one};
    EXPECT_EQ(a.tell_evaluations(batch).error().message(),
              "invalid setting `gradients`: the gradients are supplied, but the evaluations have no gradient of 2 "
              "values");
    // `n` is the number of genes and the gradient has one value for each. The batch is otherwise
    // the one just refused.
    batch.extras.n = 2;
    batch.extras.gradient = Vec{0.5, -0.5};
    // The refusals above left the ask standing, so the corrected batch is accepted without asking
    // again.
    EXPECT_TRUE(a.tell_evaluations(batch).has_value());
    EXPECT_EQ(a.generation(), 0u);  // the first tell opens no generation
    EXPECT_EQ(a.iterate_gradient()[0], 0.5);
}

// Settling the same policy again changes nothing; another policy forgets the asked points.
TEST(Lbfgsb, SetProvidesOnlyReplacesAnotherPolicy) {
    LbfgsbSettings s = settings(box({{-2, 2}, {-2, 2}}));
    Lbfgsb a = Lbfgsb::create(std::move(s)).value();
    ASSERT_TRUE(a.set_provides({}).has_value());  // Auto without a gradient: forward, as built
    ASSERT_EQ(a.ask().size(), 3u);
    ASSERT_TRUE(a.set_provides({}).has_value());
    const std::vector<Fitness> three(3, Fitness{1.0, 0.0});
    ASSERT_TRUE(a.tell(three).has_value());  // the ask still stands
    // No policy is settled for this one before its first ask, and it gets the 3 points of forward
    // differences: the point and one for each of two genes.
    Lbfgsb b = Lbfgsb::create(settings(box({{-2, 2}, {-2, 2}}))).value();
    ASSERT_EQ(b.ask().size(), 3u);
    ASSERT_TRUE(b.set_provides({.gradient = true}).has_value());
    // The three values belonged to points of the old policy, so they can't be told any more. The
    // next ask has one point, as the gradient is now supplied.
    EXPECT_EQ(b.tell(three).error().kind(), Error::Kind::TellWithoutAsk);
    EXPECT_EQ(b.ask().size(), 1u);
}

// A NaN start without restarts stops "not_finite" and is not convergence.
TEST(Lbfgsb, NotFiniteStart) {
    LbfgsbSettings s = settings(box({{-2, 2}}));
    s.gradients = Gradients::Supplied{};
    Lbfgsb a = Lbfgsb::create(std::move(s)).value();
    a.ask();
    const Fitness bad = Fitness::invalid();
    const Vec g{1.0};
    // The gradient is finite, so the invalid fitness alone must cause the stop.
    ASSERT_TRUE(a.advance({&bad, 1}, std::span<const double>(g)).has_value());
    EXPECT_EQ(a.stopped_by(), LbfgsbStop::NotFinite);
    // `is_converged` says that the method has stopped, whatever the reason. `converged` is the
    // narrower question and is false here, so a caller who wants to know about success must not
    // rely on the first.
    EXPECT_TRUE(a.is_converged());
    EXPECT_FALSE(a.converged());
    EXPECT_TRUE(a.stalled());
    // A stopped method asks for no more points.
    EXPECT_EQ(a.ask().size(), 0u);
}

// Restarts 2: the third stop ends the search; the best survives the restarts.
TEST(Lbfgsb, RestartsKeepTheBest) {
    LbfgsbSettings s = settings(box({{-3, 3}, {-3, 3}}));
    s.gradients = Gradients::Supplied{};
    // Two restarts allow three searches. The third stop finds no restart left and leads to
    // `Finished`.
    s.restarts = 2;
    Lbfgsb a = Lbfgsb::create(std::move(s)).value();
    const auto sphere = [](std::span<const double> x, std::span<double> g) {
        // The minimum is 0 at (1, 0), well inside the box, so the bounds don't shape the result.
        g[0] = 2 * (x[0] - 1);
        g[1] = 2 * x[1];
        return (x[0] - 1) * (x[0] - 1) + x[1] * x[1];
    };
    const auto best = minimize_directly(a, sphere, 1000);
    ASSERT_TRUE(best.has_value());
    EXPECT_EQ(a.restart_count(), 2u);
    EXPECT_EQ(a.phase(), LbfgsbPhase::Finished);
    // The best point is kept apart from the current search. Otherwise a later start could replace
    // it with something worse.
    EXPECT_NEAR(best->genome[0], 1.0, 1e-6);
    EXPECT_LE(best->fitness->value, 1e-10);
}

// Maximising −f takes the same steps as minimising f; the told values are kept.
TEST(Lbfgsb, MaximisingMirrorsMinimising) {
    // Indexed by `sense`: 0 minimises f, 1 maximises -f.
    std::vector<Vec> paths[2];
    std::vector<double> values[2];
    for (int sense = 0; sense < 2; ++sense) {
        LbfgsbSettings s = settings(box({{-5, 5}, {-5, 5}}));
        s.gradients = Gradients::Supplied{};
        s.initial_genome = Vec{-1.2, 1.0};
        s.minimize = sense == 0;
        Lbfgsb a = Lbfgsb::create(std::move(s)).value();
        const double sign = sense == 0 ? 1.0 : -1.0;
        minimize_directly(a, [&](std::span<const double> x, std::span<double> g) {
            paths[sense].emplace_back(x.begin(), x.end());
            const double v = rosenbrock(x, g);
            // The gradient has to change sign together with the value. With only one of them
            // flipped, the search would be given a slope that contradicts its values.
            for (double& gi : g) gi *= sign;
            values[sense].push_back(sign * v);
            return sign * v;
        });
        if (sense == 1) {
            // f is at least 0, so the told -f is at most 0. A positive best would mean that the
            // method had handed back its internally flipped value.
            EXPECT_LE(a.best()->fitness->value, 0.0);
        }
    }
    // Exact equality is possible because changing the sign of a floating-point number loses
    // nothing, so both runs compute with the same magnitudes.
    EXPECT_EQ(paths[0], paths[1]);
    ASSERT_EQ(values[0].size(), values[1].size());
    for (std::size_t i = 0; i < values[0].size(); ++i) EXPECT_EQ(values[0][i], -values[1][i]);
}

// Forward differences reach the same minimum as the supplied gradient.
TEST(Lbfgsb, FiniteDifferences) {
    for (Gradients gradients : {Gradients(Gradients::Forward{}), Gradients(Gradients::Central{})}) {
        LbfgsbSettings s = settings(box({{-5, 5}, {-5, 5}}));
        s.gradients = gradients;
        s.initial_genome = Vec{-1.2, 1.0};
        Lbfgsb a = Lbfgsb::create(std::move(s)).value();
        // Scratch space: `rosenbrock` insists on writing a gradient, but only its value is told
        // here.
        Vec g(2);
        // The cap keeps a search that never stops from hanging the test. The assertion after the
        // loop tells the two ways out apart.
        for (int step = 0; step < 500 && !a.is_converged(); ++step) {
            const core::Ask<LbfgsbIndividual> asked = a.ask();
            std::vector<Fitness> told;
            // Values must be told in the order of the asked points, since their place is all that
            // links a value to its shifted point.
            for (std::size_t j = 0; j < asked.size(); ++j) told.push_back({rosenbrock(asked.at(j).genome, g), 0.0});
            ASSERT_TRUE(a.tell(told).has_value());
        }
        ASSERT_TRUE(a.is_converged());
        // A wider margin than the 1e-5 used with the exact gradient, because differences only
        // approximate it.
        EXPECT_NEAR(a.best()->genome[0], 1.0, 1e-3);
        // The stencil counts only the shifted points, not the point itself: for two genes, 2 per
        // gradient with forward differences and 4 with central ones.
        EXPECT_EQ(a.stencil_evaluations(), a.gradient_evaluations() * (gradients.name() == "Central" ? 4 : 2));
    }
}

}  // namespace
}  // namespace quorlane::algorithm::lbfgsb
