// The pole-balancing physics and measures against published start values, the failing
// steps of a constant push, and scripted policies.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "problems/control/measures.hpp"
#include "problems/control/read.hpp"
#include "problems/control/task.hpp"

namespace quorlane::control::task_test {
namespace {

using namespace quorlane::problems::control;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// A constant action; counts its calls and resets, and keeps the first observation of
// every episode.
class Constant final : public nn::Policy {
public:
    explicit Constant(double value) : value_(value) {}
    void act(std::span<const double> observation, std::span<double> action) override {
        // The observation is copied, since the span may refer to a buffer that is reused on the
        // next step. Without a reset beforehand nothing is recorded, as fresh_ starts out false.
        if (fresh_) firsts.emplace_back(observation.begin(), observation.end());
        fresh_ = false;
        ++calls;
        action[0] = value_;
    }
    void reset() override {
        ++resets;
        fresh_ = true;
    }
    // Never cleared, so the counts add up over all episodes run with the same object. Tests that
    // need counts from 0 make a new one.
    int calls = 0, resets = 0;
    std::vector<std::vector<double>> firsts;

private:
    double value_;
    bool fresh_ = false;
};

// The force is ten times the action, held within 10 in size and kept from falling below 10 / 256 =
// 0.0390625. That smallest force is exact in binary, so the comparisons can be exact too.
TEST(ControlTask, ForceOfAction) {
    struct Case {
        double action, force;
    } cases[] = {
        {0.0, 0.0390625},     // no push is the smallest push to the right
        {-0.0, 0.0390625},    // negative zero is not below zero
        {-0.001, -0.0390625}, // -0.01 N is below the smallest force
        {0.001, 0.0390625},
        {0.5, 5.0},
        {5.0, 10.0},          // clamped
        {-1e300, -10.0},
    };
    for (const Case& c : cases) EXPECT_EQ(force_of(c.action), c.force) << c.action;
    EXPECT_TRUE(std::isnan(force_of(nan)));
}

TEST(ControlTask, StartDerivativesAndOneStep) {
    CartPole cart;
    double sign = 1.0;
    // The force given here is what action 0 turns into, so these derivatives belong to the same
    // push as the step below.
    const auto d = cart.derivatives(cart.start, 0.0390625, sign);
    EXPECT_NEAR(d.rate[1], -0.0117847, 5e-7);
    EXPECT_NEAR(d.rate[3], 1.043054, 5e-6);
    EXPECT_EQ(sign, 1.0);
    EXPECT_TRUE(cart.step(0.0));
    EXPECT_NEAR(cart.state[0], -1.48598e-6, 5e-11);
    EXPECT_NEAR(cart.state[1], -1.40326e-4, 5e-10);
    EXPECT_NEAR(cart.state[2], 0.0700205791, 5e-11);
    EXPECT_NEAR(cart.state[3], 0.0207386502, 5e-11);
    EXPECT_EQ(cart.normal_sign, 1.0);

    DoublePole pole;
    // The double pole orders its state differently: the cart's acceleration is in rate[5], and
    // those of the poles in rate[2] and rate[3]. The first two figures lie close to the single
    // pole's -0.01178 and 1.04305.
    const auto e = pole.derivatives(pole.start, 0.0390625, sign);
    EXPECT_NEAR(e.rate[5], -0.0117560, 5e-8);
    EXPECT_NEAR(e.rate[2], 1.043011, 5e-7);
    EXPECT_NEAR(e.rate[3], 0.176341, 5e-7);
}

TEST(ControlTask, NoCartFrictionAtRest) {
    CartPole cart;
    CartPole frictionless = cart;
    frictionless.cart_friction = 0.0;
    std::array<double, 4> y{0.1, 0.0, 0.05, -0.2};
    // A separate sign variable for each call keeps one call from influencing another. With the
    // cart at rest, opposite signs must give the same rates as no friction at all.
    double up = 1.0, down = -1.0, none = 1.0;
    const auto a = cart.derivatives(y, 3.0, up), b = cart.derivatives(y, 3.0, down),
               c = frictionless.derivatives(y, 3.0, none);
    EXPECT_EQ(a.rate, c.rate);
    EXPECT_EQ(b.rate, c.rate);
    y[1] = 0.5;  // moving: friction acts
    EXPECT_NE(cart.derivatives(y, 3.0, up).rate[1], frictionless.derivatives(y, 3.0, none).rate[1]);
}

TEST(ControlTask, LimitsAndNaN) {
    CartPole cart;
    cart.state[0] = 2.4;
    EXPECT_TRUE(cart.within_limits());
    cart.state[0] = -2.4;
    EXPECT_TRUE(cart.within_limits());
    // The smallest double above 2.4, which shows that the limit itself still counts as inside and
    // nothing beyond it does.
    cart.state[0] = std::nextafter(2.4, 3.0);
    EXPECT_FALSE(cart.within_limits());
    CartPole stepped;
    EXPECT_FALSE(stepped.step(nan));
    // A NaN action must spoil the whole state, so that later steps cannot look valid again.
    for (double v : stepped.state) EXPECT_TRUE(std::isnan(v));
    DoublePole pole;
    pole.state[1] = nan;
    EXPECT_FALSE(pole.within_limits());
}

TEST(ControlTask, ConstantSmallPushFailsOnKnownSteps) {
    // Takes the task by value, so stepping leaves the caller's object alone. Steps count from 1,
    // and 0 means no failure within 1000.
    auto first_failure = [](auto task) {
        for (int i = 1; i <= 1000; ++i)
            if (!task.step(0.0)) return i;
        return 0;
    };
    EXPECT_EQ(first_failure(CartPole{}), 23);
    EXPECT_EQ(first_failure(DoublePole{}), 29);
    Constant zero(0.0);
    // The failing step is not counted: failure on step 23 gives 22 steps, and on step 29 gives 28.
    // A limit of 10 is reached before any failure, so the count stops there.
    EXPECT_EQ(episode_steps(CartPole{}, zero, 1000), 22u);
    EXPECT_EQ(episode_steps(DoublePole{}, zero, 1000), 28u);
    EXPECT_EQ(episode_steps(DoublePole{}, zero, 10), 10u);
    // The recording keeps the failing step's state, beyond the limit.
    const std::vector<double> rows = record_episode(CartPole{}, zero, 1000);
    ASSERT_EQ(rows.size(), 23u * 4);
    // Row 22, counted from 0, is the 23rd and last, and column 2 holds the pole's angle.
    EXPECT_GT(std::fabs(rows[22 * 4 + 2]), CartPole{}.failure_angle);
}

TEST(ControlTask, EmptyAndNaNEpisodes) {
    for (const ControlTask& task : {ControlTask(CartPole{}), ControlTask(DoublePole{})}) {
        Constant zero(0.0);
        EXPECT_EQ(episode_steps(task, zero, 0), 0u);
        EXPECT_TRUE(record_episode(task, zero, 0).empty());
        EXPECT_EQ(zero.calls, 0);
        // Both measures reset the policy once, even when no step is run and it is never asked to
        // act.
        EXPECT_EQ(zero.resets, 2);
        Constant broken(nan);
        EXPECT_EQ(episode_steps(task, broken, 100), 0u);
        const std::vector<double> rows = record_episode(task, broken, 100);
        // The first step already fails, so no step counts, but its state is recorded as a single
        // row.
        ASSERT_EQ(rows.size(), row_width_of(task));
        for (double v : rows) EXPECT_TRUE(std::isnan(v));
        Constant again(nan);
        EXPECT_FALSE(solved(task, again));
    }
}

TEST(ControlTask, GeneralizationStartsFromTheGrid) {
    DoublePole pole;
    pole.velocities = true;
    Constant zero(0.0);
    EXPECT_EQ(generalization(pole, zero), 0u);
    // Four start values with five levels each make 5^4 = 625 starts, one episode per start.
    EXPECT_EQ(zero.resets, 625);
    ASSERT_EQ(zero.firsts.size(), 625u);
    // Observed: x / 2.4, x' / 2, th1 / failure angle, th1' / 2, th2 / .., th2' / 2.
    const double fractions[] = {0.05, 0.25, 0.5, 0.75, 0.95};
    // Observations are scaled, so the levels are matched to within rounding.
    auto level = [&](double v, double range) {
        // The fractions spread over -range to +range: with range 2.16, 0.05 gives 0.216 - 2.16 =
        // -1.944, and 0.5 gives 0.
        for (double f : fractions)
            if (std::fabs(v - ((2.0 * f) * range - range)) <= 1e-12) return true;
        return false;
    };
    std::set<std::vector<double>> distinct;
    for (const auto& o : zero.firsts) {
        EXPECT_TRUE(level(o[0] * 2.4, 2.16)) << o[0];
        EXPECT_TRUE(level(o[1] / 0.5, 1.35)) << o[1];
        EXPECT_TRUE(level(o[2] * pole.failure_angle, 0.06283185307179587)) << o[2];
        EXPECT_TRUE(level(o[3] / 0.5, 0.15009831567151233)) << o[3];
        // The second pole is not part of the grid and starts upright and at rest.
        EXPECT_EQ(o[4], 0.0);
        EXPECT_EQ(o[5], 0.0);
        distinct.insert(o);
    }
    // Four coordinates on five levels allow 625 combinations, so as many distinct starts means
    // that the whole grid was covered.
    EXPECT_EQ(distinct.size(), 625u);
    // The task held by the caller never moves.
    EXPECT_EQ(pole.state, pole.start);
}

TEST(ControlTask, SolvedWithoutVelocitiesSkipsTheGeneralizationTestOnAShortEpisode) {
    DoublePole pole;
    Constant zero(0.0);
    EXPECT_FALSE(solved(pole, zero));
    // The single reset is the first episode. Had the grid of starts followed, there would be
    // hundreds more.
    EXPECT_EQ(zero.resets, 1);
}

TEST(ControlTask, ReaderMessages) {
    struct Case {
        const char* text;
        const char* message;  // empty: read
        const char* path;  // a tagged record is read as a whole: its faults are the document's
    } cases[] = {
        {R"({"type": "cart_pole"})", "", ""},
        {R"({"velocities": false, "type": "double_pole"})", "", ""},
        {R"({"type": "cart_pole", "velocities": true})", "unknown field `velocities`, there are no fields", "."},
        {R"({"type": "double_pole"})", "missing field `velocities`", "."},
        {R"({"type": "pole"})", "unknown variant `pole`, expected `cart_pole` or `double_pole`", "type"},
        {R"({"velocities": true})", "missing field `type`", "."},
        {R"({"type": "double_pole", "velocities": true, "mass": 1})",
         "unknown field `mass`, expected `velocities`", "."},
        {R"({"type": "double_pole", "velocities": 1})", "invalid type: integer `1`, expected a boolean", "."},
        {R"({"type": "double_pole", "velocities": true, "velocities": true})", "duplicate field `velocities`", "."},
    };
    for (const Case& c : cases) {
        auto read = read_task_config(c.text);
        if (*c.message == '\0') {
            EXPECT_TRUE(read.has_value()) << c.text << ": " << read.error().message;
            // A text that reads well has no error to compare, so the checks below are left out for
            // it.
            continue;
        }
        ASSERT_FALSE(read.has_value()) << c.text;
        EXPECT_EQ(read.error().message, c.message) << c.text;
        EXPECT_EQ(read.error().path.text(), c.path) << c.text;
    }
    // The table checks that good texts are accepted; this checks that the value of the field
    // arrives in the configuration.
    EXPECT_TRUE(std::get<DoublePoleConfig>(*read_task_config(R"({"type":"double_pole","velocities":true})")).velocities);
}

}  // namespace
}  // namespace quorlane::control::task_test
