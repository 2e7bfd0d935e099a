// The first-order methods: the refusals NaN and infinity reach, the size of a round,
// the gradient source settled by what the fitness provides, the steps of a plain
// gradient on x², a stencil point that becomes the best without becoming the
// accepted point, halving after a NaN, and a run that never sees a number.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "algorithm/first_order/first_order.hpp"

namespace quorlane::algorithm::first_order::first_order_test {
namespace {

using Vec = std::vector<double>;
// As a constant at namespace scope it can be used in the lambdas below without a capture, which
// they cannot have as plain function pointers.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

Real box(std::vector<Bound> bounds) { return Real::create(bounds).value(); }

// The seed is set so that random starts and restarts repeat. An empty start leaves initial_genome
// unset, which asks for a random starting point.
FirstOrderSettings settings(Real real, Vec start, Gradients gradients, FirstOrderStep step) {
    FirstOrderSettings s{.gradients = gradients, .step = step, .real = std::move(real)};
    s.seed = 3;
    if (!start.empty()) s.initial_genome = std::move(start);
    return s;
}

FirstOrderStep gradient_step(double rate) { return {.kind = FirstOrderStep::Kind::Gradient, .learning_rate = rate}; }

Evaluations with_gradient(double value, Vec gradient) {
    Evaluations e;
    // NaN is the one value that differs from itself, so it becomes an invalid fitness. An infinite
    // gradient does not change the fitness here; judging it is left to the method.
    e.fitness = {value != value ? Fitness::invalid() : Fitness{value, 0.0}};
    // The size has to be read before the gradient is moved away on the next line.
    e.extras.n = gradient.size();
    e.extras.gradient = std::move(gradient);
    return e;
}

Vec first_asked(FirstOrder& fo) { return fo.ask().at(0).genome; }

TEST(FirstOrder, RefusalsOfValuesJsonCannotCarry) {
    struct Row {
        const char* name;
        void (*change)(FirstOrderSettings&);
        std::string message;
    } rows[] = {
        {"rate NaN", [](FirstOrderSettings& s) { s.step.learning_rate = nan; },
         "invalid setting `step`: the learning rate must be greater than 0 and finite, got NaN"},
        {"rate inf", [](FirstOrderSettings& s) { s.step.learning_rate = HUGE_VAL; },
         "invalid setting `step`: the learning rate must be greater than 0 and finite, got inf"},
        {"epsilon inf",
         [](FirstOrderSettings& s) {
             // The base settings use a plain gradient step, so the row first selects a kind of
             // step that has an epsilon.
             s.step.kind = FirstOrderStep::Kind::Adam;
             s.step.epsilon = HUGE_VAL;
         },
         "invalid setting `step`: epsilon must be greater than 0 and finite, got inf"},
        {"weight decay inf",
         [](FirstOrderSettings& s) {
             s.step.kind = FirstOrderStep::Kind::Adamw;
             s.step.weight_decay = HUGE_VAL;
         },
         "invalid setting `step`: the weight decay must be 0 or more and finite, got inf"},
        {"forward step NaN", [](FirstOrderSettings& s) { s.gradients = Gradients::Forward{nan}; },
         "invalid setting `gradients`: a finite-difference step must be finite and above 0, got NaN"},
        {"gradient tolerance inf", [](FirstOrderSettings& s) { s.gradient_tolerance = HUGE_VAL; },
         "invalid setting `gradient_tolerance`: must be 0 or more and finite, got inf"},
        {"step tolerance NaN", [](FirstOrderSettings& s) { s.step_tolerance = nan; },
         "invalid setting `step_tolerance`: must be 0 or more and finite, got NaN"},
    };
    for (const Row& row : rows) {
        // The base is valid on its own and rebuilt for each row, so the refusal comes from the one
        // change the row makes.
        FirstOrderSettings s = settings(box({{-1, 1}}), {0}, Gradients::Supplied{}, gradient_step(0.1));
        row.change(s);
        auto made = FirstOrder::create(std::move(s));
        ASSERT_FALSE(made.has_value()) << row.name;
        EXPECT_EQ(made.error().message(), row.message) << row.name;
    }
    // Zero tolerances, a momentum of 0, a weight decay of -0 are accepted.
    FirstOrderSettings s = settings(box({{-1, 1}}), {0}, Gradients::Supplied{}, gradient_step(0.1));
    // The limits are inclusive: 0 switches no check into a refusal, and −0 compares equal to 0.
    s.gradient_tolerance = s.step_tolerance = 0.0;
    s.step = {.kind = FirstOrderStep::Kind::Adamw, .learning_rate = 0.1, .weight_decay = -0.0};
    EXPECT_TRUE(FirstOrder::create(std::move(s)).has_value());
}

TEST(FirstOrder, PointsPerRound) {
    struct Row {
        const char* name;
        std::vector<Bound> bounds;
        // A central stencil asks two points per free gene and the centre: 2·3 + 1 = 7, with the
        // gene bounded by 2 and 2 left out. A forward stencil asks 2 + 1 = 3, which Auto also does
        // until it knows of a supplied gradient. Without free genes the centre alone remains.
        Gradients gradients;
        std::size_t count;
    } rows[] = {
        {"supplied", {{-1, 1}, {-1, 1}, {-1, 1}}, Gradients::Supplied{}, 1},
        {"central over 3 free genes", {{-1, 1}, {-1, 1}, {-1, 1}, {2, 2}}, Gradients::Central{}, 7},
        {"forward", {{-1, 1}, {-1, 1}}, Gradients::Forward{}, 3},
        {"auto until told", {{-1, 1}, {-1, 1}}, Gradients::Auto{}, 3},
        {"all genes fixed", {{1, 1}, {2, 2}}, Gradients::Central{}, 1},
    };
    for (const Row& row : rows) {
        auto fo = FirstOrder::create(settings(box(row.bounds), {}, row.gradients, gradient_step(0.1)));
        // no start given: a random one
        ASSERT_TRUE(fo.has_value()) << row.name;
        // The three counts must agree, since a tell has to match the points asked.
        EXPECT_EQ(fo->count(), row.count) << row.name;
        EXPECT_EQ(fo->asked_indices().size(), row.count) << row.name;
        EXPECT_EQ(fo->ask().size(), row.count) << row.name;
    }
}

TEST(FirstOrder, RoundsAboveTwoToThe28ValuesAreRefused) {
    // 8192 genes: central differences ask 16385 genomes, 134225920 values, accepted;
    // 11586 genes ask 23173, 268482378 values, refused.
    auto accepted = FirstOrder::create(settings(Real::create(Bound{-1, 1}, 8192).value(), {}, Gradients::Central{},
                                                gradient_step(0.1)));
    EXPECT_TRUE(accepted.has_value());
    // 2·11586 + 1 = 23173 genomes of 11586 values exceed 2²⁸ = 268435456 by 46922. The refusal
    // comes from create, before a round of that size is asked for.
    auto refused = FirstOrder::create(settings(Real::create(Bound{-1, 1}, 11586).value(), {}, Gradients::Central{},
                                               gradient_step(0.1)));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(),
              "invalid setting `gradients`: finite differences in 11586 genes would ask 23173 genomes of 11586 genes "
              "each round, 268482378 values, above the 268435456 allowed: supply the gradient (`Differentiable`, or "
              "`FitnessFunction::provides` and `evaluate_with`)");
}

TEST(FirstOrder, AutoBecomesSuppliedWhenTheFitnessProvides) {
    auto fo = FirstOrder::create(settings(box({{-1, 1}, {-1, 1}}), {0, 0}, Gradients::Auto{}, gradient_step(0.1)))
                  .value();
    // Auto starts with finite differences, 3 points for 2 genes. Once the fitness offers a
    // gradient the stencil goes and a round shrinks to 1 point.
    EXPECT_TRUE(fo.has_stencil());
    ASSERT_TRUE(fo.set_provides(Provides{.gradient = true}).has_value());
    EXPECT_FALSE(fo.has_stencil());
    EXPECT_EQ(fo.count(), 1u);
    EXPECT_TRUE(fo.wanted_extras().gradient);
    // Giving the same answer again is accepted and leaves the round as it was.
    ASSERT_TRUE(fo.set_provides(Provides{.gradient = true}).has_value());
    EXPECT_EQ(fo.count(), 1u);
    // Supplied without a supplying fitness is refused and changes nothing.
    auto supplied =
        FirstOrder::create(settings(box({{-1, 1}}), {0}, Gradients::Supplied{}, gradient_step(0.1))).value();
    EXPECT_FALSE(supplied.set_provides(Provides{}).has_value());
    // The plain tell is refused while gradients are supplied.
    supplied.ask();
    // The span refers to this variable, so it has to live through the call to tell.
    const Fitness one{1.0, 0.0};
    auto told = supplied.tell(std::span<const Fitness>(&one, 1));
    ASSERT_FALSE(told.has_value());
    EXPECT_EQ(told.error().text(),
              "the method uses supplied gradients and needs one of 1 values with the fitness: tell it with "
              "`tell_evaluations`, or use finite differences (`Gradients::Forward`)");
    // The refused tell counts no evaluation.
    EXPECT_EQ(supplied.evaluations(), 0u);
}

TEST(FirstOrder, GradientStepsOnXSquared) {
    // Each step is x − 0.25·2x = x / 2. The values are powers of two, so the comparisons below can
    // be exact.
    auto fo =
        FirstOrder::create(settings(box({{-2, 2}}), {1.0}, Gradients::Supplied{}, gradient_step(0.25))).value();
    Vec asked;
    for (int g = 0; g < 3; ++g) {
        const double x = first_asked(fo)[0];
        asked.push_back(x);
        ASSERT_TRUE(fo.tell_evaluations(with_gradient(x * x, {2 * x})).has_value());
    }
    EXPECT_EQ(asked, (Vec{1.0, 0.5, 0.25}));
    // Three rounds make two generations, because the first tell evaluates the starting point.
    EXPECT_EQ(fo.generation(), 2u);
    EXPECT_EQ(fo.evaluations(), 3u);
    EXPECT_EQ(fo.best()->genome, (Vec{0.25}));
}

TEST(FirstOrder, HalvingAfterNanThenStop) {
    FirstOrderSettings s = settings(box({{-10, 10}}), {1.0}, Gradients::Supplied{},
                                    {.kind = FirstOrderStep::Kind::Momentum, .learning_rate = 1.0, .momentum = 0.5});
    s.step_tolerance = 0.1;
    auto fo = FirstOrder::create(std::move(s)).value();
    EXPECT_EQ(first_asked(fo), (Vec{1.0}));
    // The gradient −4 with rate 1 gives a velocity of +4, so the step goes up from 1 to 5.
    ASSERT_TRUE(fo.tell_evaluations(with_gradient(1.0, {-4.0})).has_value());  // v = 4, next x = 5
    EXPECT_EQ(first_asked(fo), (Vec{5.0}));
    // An invalid point is not accepted. The search returns to the last accepted point, 1, and
    // tries the middle between it and the failed one: (1 + 5) / 2 = 3.
    ASSERT_TRUE(fo.tell_evaluations(with_gradient(nan, {0.0})).has_value());
    EXPECT_FALSE(fo.stopped_by().has_value());
    EXPECT_EQ(fo.accepted().genome, (Vec{1.0}));
    EXPECT_EQ(first_asked(fo), (Vec{3.0}));  // halfway back to 1
    ASSERT_TRUE(fo.tell_evaluations(with_gradient(2.0, {HUGE_VAL})).has_value());  // not finite: invalid
    // The value 2 was a number, but its infinite gradient makes the point unusable, so the
    // distance is halved again: (1 + 3) / 2 = 2. The distances 4, 2 and 1 stay above the step
    // tolerance 0.1, so the halving does not end the run.
    EXPECT_EQ(first_asked(fo), (Vec{2.0}));
    ASSERT_TRUE(fo.tell_evaluations(with_gradient(0.5, {0.0})).has_value());
    EXPECT_EQ(fo.accepted().genome, (Vec{2.0}));
    // The reason is the gradient, not the step, so the run counts as converged and not as stalled.
    EXPECT_EQ(fo.stopped_by(), FirstOrderStop::Gradient);  // a zero gradient
    EXPECT_EQ(fo.best()->genome, (Vec{2.0}));
    EXPECT_TRUE(fo.converged());
    EXPECT_FALSE(fo.stalled());
}

TEST(FirstOrder, BetterStencilPointBecomesBestNotAccepted) {
    // Central differences with step 0.5 around (0, 0) of f = x0 + 2·x1: the stencil
    // points (−0.5, 0) and (0, −0.5) are better than the centre.
    auto fo = FirstOrder::create(settings(box({{-1, 1}, {-1, 1}}), {0, 0}, Gradients::Central{0.5},
                                          gradient_step(0.01)))
                  .value();
    const auto ask = fo.ask();
    ASSERT_EQ(ask.size(), 5u);
    std::vector<Fitness> values;
    // Values are told in the order the points were asked. Here f depends on the point itself, so
    // the loop needs no knowledge of the stencil's order.
    for (std::size_t j = 0; j < ask.size(); ++j) {
        const Vec& x = ask.at(j).genome;
        values.push_back({x[0] + 2 * x[1], 0.0});
    }
    ASSERT_TRUE(fo.tell(values).has_value());
    // The centre stays accepted because the gradient was measured there and the next step starts
    // from it. The best point is tracked apart and may be a stencil point, here with f = −1
    // against 0 at the centre.
    EXPECT_EQ(fo.accepted().genome, (Vec{0, 0}));
    EXPECT_EQ(fo.best_location(), 2);
    EXPECT_EQ(fo.best()->genome, (Vec{0, -0.5}));
    EXPECT_EQ(fo.best()->fitness->value, -1.0);
    // The slopes are (0.5 − (−0.5)) / 1 = 1 and (1 − (−1)) / 1 = 2, exact because f is linear and
    // the step is a power of two.
    EXPECT_EQ(fo.gradient()[0], 1.0);
    EXPECT_EQ(fo.gradient()[1], 2.0);
    EXPECT_EQ(fo.second_list().size(), 1u);
}

TEST(FirstOrder, NeverValidEndsStalledNotConverged) {
    auto fo = FirstOrder::create(settings(box({{-1, 1}}), {0.5}, Gradients::Supplied{}, gradient_step(0.1))).value();
    fo.ask();
    // With the first point invalid there is no accepted point to halve back towards, so the run
    // stops at once.
    ASSERT_TRUE(fo.tell_evaluations(with_gradient(nan, {1.0})).has_value());
    EXPECT_EQ(fo.stopped_by(), FirstOrderStop::Invalid);
    EXPECT_FALSE(fo.converged());
    EXPECT_TRUE(fo.stalled());
    // A best individual exists even though no valid fitness was told, so callers get a genome
    // back.
    ASSERT_NE(fo.best(), nullptr);
}

TEST(FirstOrder, RestartStartsAdamAgain) {
    FirstOrderSettings s = settings(box({{-4, 4}}), {1.0}, Gradients::Supplied{},
                                    {.kind = FirstOrderStep::Kind::Adam, .learning_rate = 0.5});
    s.restarts = 1;
    // The tolerance is between the gradients told below: 2 lets the run go on, 0.1 ends it and
    // makes the restart due.
    s.gradient_tolerance = 0.5;
    auto fo = FirstOrder::create(std::move(s)).value();
    fo.ask();
    ASSERT_TRUE(fo.tell_evaluations(with_gradient(1.0, {2.0})).has_value());
    // One Adam step of bias-corrected moments moves by the learning rate (less ε).
    EXPECT_NEAR(first_asked(fo)[0], 0.5, 1e-8);
    EXPECT_EQ(fo.steps(), 1u);
    ASSERT_TRUE(fo.tell_evaluations(with_gradient(0.25, {0.1})).has_value());  // below the tolerance
    EXPECT_EQ(fo.stopped_by(), FirstOrderStop::Gradient);
    EXPECT_FALSE(fo.converged());  // a restart is left
    // The restart count is read after this ask, which hands out the new starting point. Steps are
    // back at 0, so the bias correction also begins anew.
    const double restart = first_asked(fo)[0];
    EXPECT_EQ(fo.restart_count(), 1u);
    EXPECT_EQ(fo.steps(), 0u);
    // The gradient −3 is made up: its sign fixes the direction, and its size should not matter in
    // a first Adam step. Moments left from before the restart would mix in 2 and 0.1 and change
    // the length of the move.
    ASSERT_TRUE(fo.tell_evaluations(with_gradient(restart * restart, {-3.0})).has_value());
    // The first step after the restart is again a step of the whole learning rate.
    const double next = first_asked(fo)[0];
    EXPECT_EQ(fo.steps(), 1u);
    // A start within 0.5 of the upper bound is cut off at 4, hence the minimum.
    EXPECT_NEAR(next, std::min(4.0, restart + 0.5), 1e-8);
}

}  // namespace
}  // namespace quorlane::algorithm::first_order
