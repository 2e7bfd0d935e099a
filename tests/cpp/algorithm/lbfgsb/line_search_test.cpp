// The line search on the six test functions of Moré and Thuente (1994), its edge
// cases and its refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>

#include "algorithm/lbfgsb/line_search.hpp"

namespace quorlane::algorithm::lbfgsb::line_search_test {
namespace {

using Phi = std::function<std::pair<double, double>(double)>;  // value and slope

// φ(α) = −α / (α² + 2) starts with slope −0.5 and has its minimum at √2. Beyond that it rises
// slowly and flattens: at α = 1000 the slope is about 1e−6, which meets the curvature bound 0.05,
// but the value −0.001 misses the decrease line at −0.5, so the search must come back.
Phi function1() {
    const double b = 2.0;
    return [b](double a) {
        return std::pair{-a / (a * a + b), (a * a - b) / ((a * a + b) * (a * a + b))};
    };
}

// The slope is zero where 5t = 8, so the minimum lies at α = 1.596. At 0 the slope is only about
// −5.1e−7, which puts the curvature bound near 5.1e−8 and forces the search to land very close to
// the minimum.
Phi function2() {
    const double b = 0.004;
    return [b](double a) {
        const double t = a + b;
        return std::pair{std::pow(t, 5) - 2 * std::pow(t, 4), 5 * std::pow(t, 4) - 8 * std::pow(t, 3)};
    };
}

Phi function3() {
    const double b = 0.01, l = 39.0, pi = 3.14159265358979323846;
    return [=](double a) {
        double f0, g0;
        // The two lines of |1 − α| are joined by a parabola over 1 ± b. At α = 1 − b it gives b/2
        // + b/2 = b with slope −1, the same as the line, so value and slope have no jump.
        if (a <= 1 - b) f0 = 1 - a, g0 = -1;
        else if (a >= 1 + b) f0 = a - 1, g0 = 1;
        else f0 = (a - 1) * (a - 1) / (2 * b) + b / 2, g0 = (a - 1) / b;
        const double f = f0 + 2 * (1 - b) / (l * pi) * std::sin(l * pi * a / 2);
        // The cosine is the exact derivative of the sine term above. At 0 the slope is −1 + 0.99 =
        // −0.01, and outside the parabola the wave can flatten the slope to 0.01 in size but not
        // change its sign.
        const double g = g0 + (1 - b) * std::cos(l * pi * a / 2);
        return std::pair{f, g};
    };
}

// The first term falls and the second rises as α goes from 0 to 1. b1 and b2 must not be 0: they
// keep the roots, which the slope divides by, above 0 at α = 0 and α = 1.
Phi yanai(double b1, double b2) {
    const auto gamma = [](double b) { return std::sqrt(1 + b * b) - b; };
    const double g1 = gamma(b1), g2 = gamma(b2);
    return [=](double a) {
        const double r1 = std::sqrt((1 - a) * (1 - a) + b2 * b2), r2 = std::sqrt(a * a + b1 * b1);
        return std::pair{g1 * r1 + g2 * r2, -g1 * (1 - a) / r1 + g2 * a / r2};
    };
}

struct Problem {
    const char* name;
    Phi phi;
    double ftol, gtol;
};

TEST(LineSearch, StrongWolfeOnMoreThuenteFunctions) {
    const Problem problems[] = {
        {"1", function1(), 1e-3, 0.1},         {"2", function2(), 0.1, 0.1},
        {"3", function3(), 0.1, 0.1},          {"4", yanai(0.001, 0.001), 1e-3, 1e-3},
        {"5", yanai(0.01, 0.001), 1e-3, 1e-3}, {"6", yanai(0.001, 0.01), 1e-3, 1e-3},
    };
    for (const Problem& p : problems)
        for (double a0 : {1e-3, 0.1, 1.0, 10.0, 1000.0}) {
            SCOPED_TRACE(std::string("function ") + p.name + " from " + std::to_string(a0));
            const auto [f0, g0] = p.phi(0.0);
            // The limits are wide and xtol is tiny, so that a search ends on the two Wolfe
            // conditions and not on a step bound or a narrow bracket.
            LineSearchSettings s{.ftol = p.ftol, .gtol = p.gtol, .xtol = 1e-10, .min_step = 0, .max_step = 1e10,
                                 .max_trials = 100};
            LineSearch search = LineSearch::create(s, f0, g0, a0).value();
            double step = a0;
            LineSearchOutcome outcome;
            for (int trial = 0; trial < 100; ++trial) {
                // Each observation belongs to the step proposed last: a0 first, then the step of
                // the previous outcome. Feeding values from another step would corrupt the
                // bracket.
                const auto [f, g] = p.phi(step);
                outcome = search.observe(f, g);
                if (outcome.is_final()) break;
                step = outcome.step;
            }
            // This also fails when the loop runs out, because the outcome is then still a
            // Continue.
            ASSERT_EQ(outcome.kind, LineSearchOutcome::Kind::Converged);
            // φ is evaluated afresh at the returned step, so the conditions are checked
            // independently of what the search has stored.
            const auto [f, g] = p.phi(outcome.step);
            EXPECT_LE(f, f0 + p.ftol * outcome.step * g0);
            EXPECT_LE(std::fabs(g), p.gtol * std::fabs(g0));
            EXPECT_LE(search.trials(), 30u);
        }
}

// φ(α) = (α − 1)², slope −2 at 0.
std::pair<double, double> bowl(double a) { return {(a - 1) * (a - 1), 2 * (a - 1)}; }

// The value 1 and slope −2 are those of bowl at 0; change them together with bowl.
LineSearch bowl_search(double a0, double max_step = 100, std::uint64_t trials = 20) {
    return LineSearch::create({.max_step = max_step, .max_trials = trials}, 1.0, -2.0, a0).value();
}

TEST(LineSearch, EdgeCases) {
    using K = LineSearchOutcome::Kind;
    {  // both conditions at α₀: converged after one trial
        LineSearch s = bowl_search(1.0);
        const auto [f, g] = bowl(1.0);
        EXPECT_EQ(s.observe(f, g), (LineSearchOutcome{K::Converged, 1.0}));
        EXPECT_EQ(s.trials(), 1u);
        // observing again returns the stored outcome without counting a trial
        EXPECT_EQ(s.observe(5, 5), (LineSearchOutcome{K::Converged, 1.0}));
        EXPECT_EQ(s.trials(), 1u);
    }
    {  // one trial: stx is α₀ with sufficient decrease, else 0
        LineSearch s = bowl_search(0.05, 100, 1);
        // At 0.05 the value 0.9025 is below 1, but the slope −1.9 is still nearly as steep as −2,
        // so one trial cannot converge. At 3 the value is 4, above φ(0), and the best step stays
        // 0.
        const auto [f, g] = bowl(0.05);
        EXPECT_EQ(s.observe(f, g), (LineSearchOutcome{K::Stopped, 0.05, LineSearchEnd::TrialLimit}));
        LineSearch t = bowl_search(3.0, 100, 1);
        const auto [f3, g3] = bowl(3.0);
        EXPECT_EQ(t.observe(f3, g3), (LineSearchOutcome{K::Stopped, 0.0, LineSearchEnd::TrialLimit}));
    }
    {  // NaN at α₀ halves towards stx, repeatedly
        LineSearch s = bowl_search(8.0);
        EXPECT_EQ(s.observe(std::nan(""), 0), (LineSearchOutcome{K::Continue, 4.0}));
        EXPECT_EQ(s.observe(HUGE_VAL, 0), (LineSearchOutcome{K::Continue, 2.0}));
        // After 8 → 4 → 2 with stx still 0, the value at 2 equals φ(0) = 1 and the slope is +2.
        // There is no decrease and the minimum lies to the left, so the next step must be shorter.
        const auto [f, g] = bowl(2.0);
        const LineSearchOutcome next = s.observe(f, g);
        EXPECT_EQ(next.kind, K::Continue);
        EXPECT_LT(next.step, 2.0);  // never at or beyond the upper limit
    }
    {  // sufficient decrease at max_step with a slope still of descent
        LineSearch s = LineSearch::create({.max_step = 0.25}, 0.0, -1.0, 0.25).value();
        // The value lies on the line of slope −1, so decrease holds, while the unchanged slope
        // asks for a longer step that max_step forbids.
        EXPECT_EQ(s.observe(-0.25, -1.0), (LineSearchOutcome{K::Stopped, 0.25, LineSearchEnd::MaxStep}));
    }
    {  // the first extrapolation goes to 5·α₀, clamped to max_step
        // φ(α) = −α: decrease everywhere, slope as steep as at 0.
        LineSearch s = LineSearch::create({.max_step = 100, .max_trials = 20}, 0.0, -1.0, 0.5).value();
        EXPECT_EQ(s.observe(-0.5, -1.0), (LineSearchOutcome{K::Continue, 2.5}));
        LineSearch t = LineSearch::create({.max_step = 2, .max_trials = 20}, 0.0, -1.0, 0.5).value();
        EXPECT_EQ(t.observe(-0.5, -1.0), (LineSearchOutcome{K::Continue, 2.0}));
    }
    {  // a non-finite value below the best step sets the lower limit
        LineSearch s = LineSearch::create({.max_step = 100, .max_trials = 20}, 0.0, -1.0, 0.5).value();
        ASSERT_EQ(s.observe(-0.5, -1.0).step, 2.5);
        const LineSearchOutcome back = s.observe(10.0, 5.0);  // worse: bracket [0.5, 2.5]
        ASSERT_EQ(back.kind, K::Continue);
        EXPECT_GT(back.step, 0.5);
        EXPECT_LT(back.step, 2.5);
    }
}

TEST(LineSearch, Refusals) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Value 0, slope −1 and step 0.5 are valid with the default range 0 to 1, so a row normally
    // breaks one rule. With min_step 2 the step 0.5 is out of range as well, and the expected
    // message shows that the settings are checked first.
    struct Row {
        LineSearchSettings settings;
        double value, derivative, step;
        const char* message;
    } rows[] = {
        {{.ftol = 0}, 0, -1, 0.5, "invalid setting `ftol`: must be between 0 and 1 (exclusive), got 0"},
        {{.gtol = 1}, 0, -1, 0.5, "invalid setting `gtol`: must be between 0 and 1 (exclusive), got 1"},
        {{.xtol = -1}, 0, -1, 0.5, "invalid setting `xtol`: must be finite and at least 0, got -1"},
        {{.min_step = nan}, 0, -1, 0.5, "invalid setting `min_step`: must be finite and at least 0, got NaN"},
        {{.min_step = 2, .max_step = 1}, 0, -1, 0.5,
         "invalid setting `max_step`: must be finite and at least min_step (2), got 1"},
        {{.max_trials = 0}, 0, -1, 0.5, "invalid setting `max_trials`: must be at least 1, got 0"},
        {{}, nan, -1, 0.5, "invalid setting `value`: φ(0) must be finite, got NaN"},
        {{}, 0, 0, 0.5,
         "invalid setting `derivative`: φ′(0) must be finite and negative (a descent direction), got 0"},
        {{}, 0, -1, 0, "invalid setting `initial_step`: must be positive and between min_step (0) and max_step (1), got 0"},
        {{}, 0, -1, 1.5,
         "invalid setting `initial_step`: must be positive and between min_step (0) and max_step (1), got 1.5"},
    };
    for (const Row& row : rows) {
        auto made = LineSearch::create(row.settings, row.value, row.derivative, row.step);
        ASSERT_FALSE(made.has_value()) << row.message;
        EXPECT_EQ(made.error().message(), row.message);
    }
    // Negative zero compares equal to 0, so it passes the "at least 0" rule.
    EXPECT_TRUE(LineSearch::create({.xtol = -0.0}, 0, -1, 0.5).has_value());
}

}  // namespace
}  // namespace quorlane::algorithm::lbfgsb
