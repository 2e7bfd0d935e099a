/*
 * Checks how a gradient policy is settled and how finite differences are then carried out.
 * `resolve` turns a policy, the presence of a supplied gradient and the genes into a usable policy
 * or a refusal, while `Stencil` does the differencing for the two explicit policies. A stencil is
 * used in order: `create` for a set of bounds, `points` to place a center, `point(i)` for the
 * positions to evaluate, then `gradient` with the center's fitness and the values in point order.
 * The center is state kept between calls, so `point` and `gradient` are refused before one is
 * placed, and a refused call must not disturb it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "gradient.hpp"
#include "math/portable.hpp"

namespace quorlane::gradient_test {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

Real real(std::vector<Bound> bounds) { return Real::create(bounds).value(); }

// `free` genes in [-1, 1] followed by `fixed` genes in [2, 2].
Real genes(std::size_t free, std::size_t fixed) {
    // Equal bounds make a gene fixed. `resize` fills only the places it adds, so genes(3, 1) gives
    // three bounds of [-1, 1] and then one of [2, 2].
    std::vector<Bound> bounds(free, Bound{-1.0, 1.0});
    bounds.resize(free + fixed, Bound{2.0, 2.0});
    return real(bounds);
}

// Shared by the `resolve` and `Stencil::create` tables, since both refuse a bad step with the same
// text; a case appends the step as it is displayed.
const std::string step_reason = "invalid setting `gradients`: a finite-difference step must be finite and above 0, got ";

// The configuration and the control read the tag, messages show the name: each source
// has its own pair, whatever its step.
TEST(Gradients, TagsAndNames) {
    struct Case {
        Gradients policy;
        std::string_view tag, name;
    };
    const Case cases[] = {
        {Gradients::Auto{}, "auto", "Auto"},
        {Gradients::Supplied{}, "supplied", "Supplied"},
        {Gradients::Forward{0.5}, "forward", "Forward"},
        {Gradients::Central{}, "central", "Central"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.policy.tag(), c.tag);
        EXPECT_EQ(c.policy.name(), c.name);
    }
}

TEST(Gradients, Resolve) {
    const std::string auto_reason =
        "invalid setting `gradients`: the fitness function supplies no gradient, and forward differences would cost "
        "10001 evaluations per gradient, above the 10000 of `Gradients::Auto`: supply the gradient "
        "(`Differentiable`, or `FitnessFunction::provides` and `evaluate_with`), or ask for finite differences "
        "explicitly (`Gradients::Forward` or `Gradients::Central`)";
    const std::string supplied_reason =
        "invalid setting `gradients`: `Gradients::Supplied`, but the fitness function provides no gradient: supply "
        "it (`Differentiable`, or `FitnessFunction::provides` and `evaluate_with`), or use `Gradients::Auto` or "
        "finite differences";
    // A case with `resolved` set must succeed with that policy; an empty one must fail with
    // `message`. `supplied` says whether the fitness function has a gradient of its own.
    struct Case {
        Gradients policy;
        bool supplied;
        std::size_t free, fixed;
        std::optional<Gradients> resolved;  // or the message below
        std::string message;
        const char* why;
    };
    // The `Auto` limit counts one evaluation per free gene and allows equality: 10000 free genes
    // resolve to `Forward`, 10001 are refused, and 10000 free with 3 fixed still pass although
    // there are 10003 genes. A supplied gradient avoids the limit, so 20000 genes are accepted.
    // The step is checked before anything else matters, which is why `Central{-0.0}` fails even
    // with a gradient supplied.
    const Case cases[] = {
        {Gradients::Forward{0.0}, false, 2, 0, {}, step_reason + "0", "zero step"},
        {Gradients::Forward{-1e-8}, false, 2, 0, {}, step_reason + "-0.00000001", "negative step, no exponent"},
        {Gradients::Forward{nan}, false, 2, 0, {}, step_reason + "NaN", "NaN step"},
        {Gradients::Central{inf}, false, 2, 0, {}, step_reason + "inf", "infinite step"},
        {Gradients::Central{-0.0}, true, 2, 0, {}, step_reason + "-0", "checked even with a supplied gradient"},
        {Gradients::Forward{5e-324}, false, 2, 0, Gradients::Forward{5e-324}, "", "subnormal step is valid"},
        {Gradients::Auto{}, false, 10000, 0, Gradients::Forward{}, "", "10000 free genes: forward, default step"},
        {Gradients::Auto{}, false, 10001, 0, {}, auto_reason, "10001 free genes cost too much"},
        {Gradients::Auto{}, false, 10000, 3, Gradients::Forward{}, "", "fixed genes do not count"},
        {Gradients::Auto{}, true, 20000, 0, Gradients::Supplied{}, "", "supplied, whatever the size"},
        {Gradients::Supplied{}, true, 3, 0, Gradients::Supplied{}, "", "supplied and there"},
        {Gradients::Supplied{}, false, 3, 0, {}, supplied_reason, "supplied but missing"},
        {Gradients::Central{}, true, 3, 0, Gradients::Central{}, "", "explicit central stays"},
        {Gradients::Forward{1e-3}, true, 3, 0, Gradients::Forward{1e-3}, "", "explicit forward stays"},
    };
    for (const Case& c : cases) {
        Result<Gradients> r = c.policy.resolve(c.supplied, genes(c.free, c.fixed));
        if (c.resolved) {
            // The streamed text is evaluated only when the assertion fails, so `r.error()` is not
            // touched on a result that holds a value.
            ASSERT_TRUE(r.has_value()) << c.why << ": " << r.error().message();
            EXPECT_EQ(*r, *c.resolved) << c.why;
        } else {
            ASSERT_FALSE(r.has_value()) << c.why;
            EXPECT_EQ(r.error().message(), c.message) << c.why;
        }
    }
}

// `create` does not resolve a policy by itself: `Auto` and `Supplied` are refused by name, so a
// caller has to settle on `Forward` or `Central` first. The step is checked here again, with the
// same message as in `resolve`.
TEST(Stencil, CreationNeedsFiniteDifferencesAndAValidStep) {
    Real r = genes(3, 1);
    struct Case {
        Gradients policy;
        std::string message;  // empty: built
    };
    const std::string needs =
        "invalid setting `gradients`: a stencil needs finite differences, `Gradients::Forward` or "
        "`Gradients::Central`, got ";
    const Case cases[] = {
        {Gradients::Auto{}, needs + "Auto"},
        {Gradients::Supplied{}, needs + "Supplied"},
        {Gradients::Forward{0.0}, step_reason + "0"},
        {Gradients::Central{nan}, step_reason + "NaN"},
        {Gradients::Forward{}, ""},
        {Gradients::Central{0.5}, ""},
    };
    for (const Case& c : cases) {
        Result<Stencil> s = Stencil::create(c.policy, r);
        if (c.message.empty()) {
            ASSERT_TRUE(s.has_value()) << c.policy.name();
        } else {
            ASSERT_FALSE(s.has_value()) << c.policy.name();
            EXPECT_EQ(s.error().message(), c.message);
        }
    }
    // Three of the four genes are free. Forward needs one point for each of them, 3 in all, and
    // central two, 6 in all; the fixed gene adds none. The exact comparisons pin the default
    // steps, so changing a default has to be done here too.
    Stencil forward = Stencil::create(Gradients::Forward{}, r).value();
    EXPECT_EQ(forward.step(), 1.4901161193847656e-08);
    EXPECT_EQ(forward.count(), 3u);
    Stencil central = Stencil::create(Gradients::Central{}, r).value();
    EXPECT_EQ(central.step(), 6.0554544523933395e-06);
    EXPECT_EQ(central.count(), 6u);
}

// The nominal distance is h = step · max(1, |u|): at u = -50 a step of 1e-3 gives 0.05, hence
// -49.95. Bounds and rounding then change it. In [0, 0.2] with u = 0.05 and a step of 0.25,
// central has neither h on both sides nor 2h on one, so it takes the roomier side: 0.15 above,
// halved to 0.075, giving 0.125 and then the bound 0.2. A step that rounding would swallow becomes
// the neighbouring double, so a point never coincides with u in these cases.
TEST(Stencil, PlacesPointsWithinTheBounds) {
    struct Case {
        Gradients policy;
        Bound bound;
        double u;
        double first, second;  // the gene's two point values (equal for forward)
        const char* why;
    };
    const Case cases[] = {
        {Gradients::Forward{1e-3}, {0, 1}, 0.5, 0.501, 0.501, "room above"},
        {Gradients::Forward{1e-3}, {0, 1}, 1.0, 0.999, 0.999, "at the upper bound: below"},
        {Gradients::Forward{1e-3}, {0, 1e-9}, 3e-10, 1e-9, 1e-9, "too narrow: the farther bound"},
        {Gradients::Forward{1e-3}, {0, 1e-9}, 7e-10, 0.0, 0.0, "too narrow, more room below"},
        {Gradients::Forward{1e-17}, {0, 2}, 1.0, 1.0 + 0x1p-52, 1.0 + 0x1p-52, "step lost to rounding: next double"},
        {Gradients::Forward{1e-3}, {-1, 1}, 0.0, 1e-3, 1e-3, "h = step below |u| = 1"},
        {Gradients::Forward{1e-3}, {-100, 100}, -50.0, -49.95, -49.95, "h = |u|·step"},
        {Gradients::Central{0.25}, {0, 1}, 0.5, 0.75, 0.25, "symmetric"},
        {Gradients::Central{0.25}, {0, 1}, 1.0, 0.75, 0.5, "one-sided below the upper bound"},
        {Gradients::Central{0.25}, {0, 1}, 0.1, 0.35, 0.6, "one-sided above the lower bound"},
        {Gradients::Central{0.25}, {0, 0.2}, 0.05, 0.125, 0.2, "half the room, then the bound"},
        {Gradients::Central{1e-17}, {0, 2}, 1.0, 1.0 + 0x1p-52, 1.0 - 0x1p-53, "both lost to rounding"},
    };
    for (const Case& c : cases) {
        Stencil s = Stencil::create(c.policy, real({c.bound})).value();
        ASSERT_TRUE(s.points(std::vector<double>{c.u}).has_value());
        EXPECT_EQ(s.point_values()[0].first, c.first) << c.why;
        EXPECT_EQ(s.point_values()[0].second, c.second) << c.why;
        // Offsets are the distances between the stored doubles, not the nominal h. Dividing by a
        // distance that was never really moved would put the rounding of u + h into the slope.
        EXPECT_EQ(s.offsets()[0].first, c.first - c.u) << c.why;
        EXPECT_EQ(s.offsets()[0].second, c.second - c.u) << c.why;
        std::vector<double> out(1);
        // With one gene, index 0 is its first point and index 1, present only for central, its
        // second. Both must stay inside the bounds, because the fitness function will be called
        // there.
        for (std::size_t i = 0; i < s.count(); ++i) {
            ASSERT_TRUE(s.point(i, out).has_value());
            EXPECT_EQ(out[0], i == 0 ? c.first : c.second) << c.why;
            EXPECT_GE(out[0], c.bound.low);
            EXPECT_LE(out[0], c.bound.high);
        }
    }
}

// f and its gradient: x0² + 3·x0·x1 + exp(x2) + sin(x3), with a fixed gene 4.
double f(const std::vector<double>& x) {
    return x[0] * x[0] + 3.0 * x[0] * x[1] + math::exp(x[2]) + math::sin(x[3]) + x[4];
}

// The true partial derivative for x4 is 1, but that gene is fixed, so the stencil is expected to
// report 0. For the first case below, gene 0 gives 2·0.3 + 3·(-1.2) = -3 and gene 1 gives 0.9.
std::vector<double> analytic(const std::vector<double>& x) {
    return {2.0 * x[0] + 3.0 * x[1], 3.0 * x[0], math::exp(x[2]), math::cos(x[3]), 0.0};
}

TEST(Stencil, GradientsAgreeWithAnalyticOnes) {
    Real r = real({{-2, 2}, {-3, 3}, {-1, 1}, {0, 3}, {5, 5}});
    struct Case {
        std::vector<double> x;
        const char* why;
    };
    const Case cases[] = {
        {{0.3, -1.2, 0.4, 1.0, 5}, "inside"},
        {{2.0, 3.0, -1.0, 0.0, 5}, "every free gene on a bound"},
        {{-1.9999999999, 0.0, 1.0, 3.0, 5}, "next to and on bounds"},
    };
    // Forward differences have an error that shrinks with h, central ones with h², so central is
    // held to a tolerance a thousand times tighter. This must hold on the bounds too, where
    // central falls back to its one-sided formula.
    struct Method {
        Gradients policy;
        double tolerance;
    };
    for (Method m : {Method{Gradients::Forward{}, 1e-6}, Method{Gradients::Central{}, 1e-9}}) {
        Stencil s = Stencil::create(m.policy, r).value();
        for (const Case& c : cases) {
            ASSERT_TRUE(s.points(c.x).has_value());
            std::vector<double> values, point(5);
            // Values are collected in index order because `gradient` matches them to points by
            // position alone; a reordered list of the right length could not be detected.
            for (std::size_t i = 0; i < s.count(); ++i) {
                ASSERT_TRUE(s.point(i, point).has_value());
                EXPECT_EQ(point[4], 5.0) << "a fixed gene never moves";
                values.push_back(f(point));
            }
            // Filled with NaN so that an entry `gradient` failed to write cannot pass: a
            // comparison with NaN is false.
            std::vector<double> g(5, nan);
            ASSERT_TRUE(s.gradient(f(c.x), values, g).has_value());
            std::vector<double> want = analytic(c.x);
            // The tolerance is absolute for small slopes and relative for large ones. At x0 = 2,
            // x1 = 3 the slope of gene 0 is 13, so forward may be off by 1e-6 · 14 = 1.4e-5.
            for (std::size_t j = 0; j < 5; ++j)
                EXPECT_NEAR(g[j], want[j], m.tolerance * (1.0 + std::fabs(want[j])))
                    << m.policy.name() << ", " << c.why << ", gene " << j;
            EXPECT_EQ(g[4], 0.0);
        }
    }
}

TEST(Stencil, CentralFormulas) {
    // One-sided at the upper bound: (3·f0 − 4·v0 + v1)/(2I) gives exactly 2 for x².
    Stencil s = Stencil::create(Gradients::Central{0.25}, real({{0, 1}})).value();
    // The points are 0.75 and 0.5, whose squares are the two values passed in. With I = 0.25 the
    // formula gives (3 - 2.25 + 0.25) / 0.5 = 2; these numbers are exact in binary, so equality
    // can be demanded.
    ASSERT_TRUE(s.points(std::vector<double>{1.0}).has_value());
    std::vector<double> g(1);
    ASSERT_TRUE(s.gradient(1.0, std::vector<double>{0.5625, 0.25}, g).has_value());
    EXPECT_EQ(g[0], 2.0);
    // Symmetric offsets ±h do not use f0: a NaN there still gives a finite slope.
    ASSERT_TRUE(s.points(std::vector<double>{0.5}).has_value());
    // The points are 0.75 and 0.25, so the slope is (0.5625 - 0.0625) / 0.5 = 1.
    ASSERT_TRUE(s.gradient(nan, std::vector<double>{0.5625, 0.0625}, g).has_value());
    EXPECT_EQ(g[0], 1.0);
}

// Three free genes under central differences give 6 points, so `values6` and the four-gene buffers
// have the right sizes. The first refusals are therefore due to the missing center, except for
// index 9, which is out of range as well.
TEST(Stencil, RefusalsLeaveTheStencilAsItWas) {
    Real r = genes(3, 1);
    Stencil s = Stencil::create(Gradients::Central{}, r).value();
    std::vector<double> out4(4), g4(4), values6(6, 1.0);
    // Before any placement.
    EXPECT_EQ(s.gradient(0.0, values6, g4).error().message(),
              "invalid genome: the gradient needs a value per gene, 4, got 4, and the stencil has no center");
    EXPECT_EQ(s.point(0, out4).error().message(), "invalid genome: no point 0 of a stencil with 6 points and no center");
    EXPECT_EQ(s.point(9, out4).error().message(), "invalid genome: no point 9 of a stencil with 6 points and no center");
    EXPECT_EQ(s.points(std::vector<double>{0.0, 0.0}).error().message(),
              "invalid genome: the stencil is for 4 genes, the center has 2");
    EXPECT_FALSE(s.has_center());

    ASSERT_TRUE(s.points(std::vector<double>{0.1, 0.2, 0.3, 2.0}).has_value());
    // Copied out of the stencil, so the last check compares with the pairs as they were before the
    // refused calls.
    std::vector<Stencil::Pair> placed(s.point_values().begin(), s.point_values().end());
    struct Case {
        Status status;
        std::string message;
    };
    std::vector<double> out3(3), g5(5), values5(5, 1.0);
    // The refused calls all run while this array is being built, one after another on the same
    // stencil; the loop below only reads their results.
    const Case cases[] = {
        {s.point(6, out4), "invalid genome: no point 6 of a stencil with 6 points"},
        {s.point(0, out3), "invalid genome: a point of the stencil has 4 genes, got 3"},
        {s.gradient(0.0, values5, g4), "expected 6 fitness values, got 5"},
        {s.gradient(0.0, values6, g5), "invalid genome: the gradient needs a value per gene, 4, got 5"},
        {s.points(std::vector<double>(5, 0.0)), "invalid genome: the stencil is for 4 genes, the center has 5"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.status.has_value()) << c.message;
        EXPECT_EQ(c.status.error().message(), c.message);
    }
    // Point 1 is the second point of gene 0: only that gene is moved, and gene 1 shows the
    // center's 0.2. A center replaced by the refused one of five zeros would show up here.
    ASSERT_TRUE(s.point(1, out4).has_value());
    EXPECT_EQ(out4[1], 0.2) << "the earlier center is still there";
    EXPECT_EQ(out4[0], placed[0].second);
}

}  // namespace
}  // namespace quorlane
