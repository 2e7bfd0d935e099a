// The regression fitness: the element-wise edge cases of the operations, linear scaling
// against a hand fit, the error measures, absent errors for non-finite outputs, and the
// refusals of samples, datasets, fitnesses and metric names.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gp/regression.hpp"

namespace quorlane::gp::regression_test {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Runs one operation on columns of a single point, so that a scalar case goes through the same
// code as whole samples. Two arguments are passed whatever the code takes; for one-argument
// operations `b` is only a filler.
double apply(MathCode code, double a, double b = 0.0) {
    const std::array<double, 1> ca{a};
    const std::array<double, 1> cb{b};
    const std::array<std::span<const double>, 2> args{std::span<const double>(ca), std::span<const double>(cb)};
    std::array<double, 1> out{};
    regression::apply_primitive(Math::of(code), args, {}, out);
    return out[0];
}

// Any NaN equals any other, whatever its bits. All other values must match bit for bit, because
// `==` would take 0.0 and -0.0 as equal and the sign cases for `Neg` and `Abs` would prove
// nothing.
bool same(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

TEST(ApplyPrimitive, EdgeCases) {
    struct Case {
        MathCode code;
        double a, b, expected;
        const char* why;
    };
    // Protected operations stand beside their plain forms to show where they part: 5 / 0 gives 1
    // when protected, while 1 / 0 gives infinity otherwise. The protection looks at the divisor
    // alone, so even NaN over zero is 1, but a NaN divisor passes through as NaN.
    const Case cases[] = {
        {MathCode::ProtectedDiv, 5, 0.0, 1.0, "division by zero gives one"},
        {MathCode::ProtectedDiv, 5, -0.0, 1.0, "negative zero is zero"},
        {MathCode::ProtectedDiv, 0.0, 0.0, 1.0, "0/0 too"},
        {MathCode::ProtectedDiv, inf, 0.0, 1.0, "infinity over zero"},
        {MathCode::ProtectedDiv, nan, 0.0, 1.0, "NaN over zero"},
        {MathCode::ProtectedDiv, 1, nan, nan, "NaN is not zero"},
        {MathCode::ProtectedDiv, 1, inf, 0.0, "an ordinary division otherwise"},
        {MathCode::Div, 1, 0.0, inf, "unprotected division"},
        {MathCode::ProtectedLog, 0.0, 0, 0.0, "log of zero is zero"},
        {MathCode::ProtectedLog, -0.0, 0, 0.0, "either sign"},
        {MathCode::ProtectedLog, -1, 0, 0.0, "the log of the magnitude"},
        {MathCode::ProtectedLog, nan, 0, nan, "NaN stays NaN"},
        {MathCode::ProtectedLog, -inf, 0, inf, "log of the infinite magnitude"},
        {MathCode::Log, 0.0, 0, -inf, "unprotected log"},
        {MathCode::ProtectedSqrt, -4, 0, 2.0, "root of the magnitude"},
        {MathCode::Sqrt, -4, 0, nan, "unprotected root"},
        {MathCode::Aq, 7, 0, 7.0, "aq(x, 0) is x"},
        {MathCode::Aq, 1, inf, 0.0, "aq(1, inf) is 0"},
        {MathCode::Neg, 0.0, 0, -0.0, "neg flips the sign of zero"},
        {MathCode::Abs, -0.0, 0, 0.0, "abs clears the sign of zero"},
        {MathCode::Cube, -2, 0, -8.0, "cube keeps the sign"},
        {MathCode::Inv, -0.0, 0, -inf, "unprotected inverse"},
        {MathCode::Square, -3, 0, 9.0, "square"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(same(apply(c.code, c.a, c.b), c.expected))
            << c.why << ": got " << apply(c.code, c.a, c.b) << ", expected " << c.expected;
}

// Functions come before variables in a math set, which fixes the indices used by the trees below.
// Changing either list means changing those indices too.
PrimitiveSet<Math> xy_set() {
    const std::vector<Math> fs{Math::of(MathCode::Add), Math::of(MathCode::Div)};
    const std::vector<std::string> vars{"x", "y"};
    return *math_set(fs, vars, *Constants::uniform(0, 1));
}

// Trees over xy_set: add 0, div 1, x 2, y 3.
Tree leaf(std::uint32_t i) { return Tree{{Node::primitive(i)}}; }
// Type 0 is the only type of a math set.
Tree constant(double v) { return Tree{{Node::constant(Type{0}, v)}}; }

TEST(Regression, LinearScalingRecoversAnAffineTarget) {
    const std::vector<double> f{0.5, -1.25, 3.0, 2.0, -0.75};
    std::vector<double> y;
    // For example 0.5 becomes 4 and -1.25 becomes 0.5.
    for (const double v : f) y.push_back(2 * v + 3);
    // The set knows two variables, and a dataset with fewer columns is refused, so `f` is passed
    // twice. Only the first column is read by `leaf(2)`.
    auto fit = *Regression::create(xy_set(), Dataset::training_only(*Sample::create({f, f}, y)));
    const auto scaling = fit.scaling_of(leaf(2));
    ASSERT_TRUE(scaling);
    EXPECT_DOUBLE_EQ(scaling->slope, 2.0);
    EXPECT_DOUBLE_EQ(scaling->intercept, 3.0);
    // The fit is exact, so the error has to vanish under every metric.
    for (const Metric m : {Metric::Rmse, Metric::Mse, Metric::Mae}) {
        fit.set_metric(m);
        const auto error = fit.error_of(leaf(2));
        ASSERT_TRUE(error);
        EXPECT_NEAR(*error, 0.0, 1e-12);
    }
    // The prediction has the scaling applied: the tree itself returns `f`, yet the result is
    // compared with `y`.
    const auto predicted = fit.predict(leaf(2), fit.dataset().training());
    ASSERT_TRUE(predicted);
    for (std::size_t i = 0; i < y.size(); ++i) EXPECT_NEAR((*predicted)[i], y[i], 1e-12);
}

TEST(Regression, ConstantOutputsScoreTheTargetDeviation) {
    const std::vector<double> y{1.0, 2.0, 4.0, 9.0};
    auto fit = *Regression::create(xy_set(), Dataset::training_only(*Sample::create({y, y}, y)));
    // Mean 4, squared deviations 9 + 4 + 0 + 25 = 38 over 4 points.
    const auto scaling = fit.scaling_of(constant(1.0));
    ASSERT_TRUE(scaling);
    // The intercept comes first, then the slope. Outputs that don't vary can't explain the target,
    // so the slope is 0 and the prediction is the mean, 4.
    EXPECT_EQ(*scaling, (Scaling{4.0, 0.0}));
    EXPECT_EQ(fit.error_of(constant(1.0)), std::sqrt(38.0 / 4));
    fit.set_metric(Metric::Mse);
    EXPECT_EQ(fit.error_of(constant(1.0)), 38.0 / 4);
    fit.set_metric(Metric::Mae);
    // The absolute deviations from the mean are 3, 2, 0 and 5, which gives 11 / 4 = 2.75.
    EXPECT_EQ(fit.error_of(constant(1.0)), (3.0 + 2 + 0 + 5) / 4);
    // Without scaling the prediction is the constant itself: residuals 0, 1, 3, 8.
    fit.set_linear_scaling(false);
    // With scaling off the result is the identity, intercept 0 and slope 1, and not an absent
    // value.
    EXPECT_EQ(fit.scaling_of(constant(1.0)), (Scaling{0.0, 1.0}));
    EXPECT_EQ(fit.error_of(constant(1.0)), (0.0 + 1 + 3 + 8) / 4);
    fit.set_metric(Metric::Rmse);
    EXPECT_EQ(fit.error_of(constant(1.0)), std::sqrt((0.0 + 1 + 9 + 64) / 4));
}

TEST(Regression, NonFiniteOutputsMakeResultsAbsent) {
    // y is zero at one training point: x / y is infinite there, 0 / 0 NaN elsewhere.
    const Sample training = *Sample::create({{1.0, 2.0, 3.0}, {1.0, 0.0, 2.0}}, {1.0, 2.0, 3.0});
    const Sample test = *Sample::create({{1.0, 0.0}, {0.0, 0.0}}, {1.0, 2.0});
    // Nodes are in prefix order: the division, then its two arguments `x` and `y`.
    const Tree x_over_y{{Node::primitive(1), Node::primitive(2), Node::primitive(3)}};
    auto fit = *Regression::create(xy_set(), *Dataset::create(training, test));
    for (const bool scaled : {true, false}) {
        fit.set_linear_scaling(scaled);
        EXPECT_FALSE(fit.error_of(x_over_y)) << scaled;
        EXPECT_FALSE(fit.scaling_of(x_over_y)) << scaled;
        // The sample passed is the test sample, but the prediction is already absent because the
        // tree isn't finite on the training points.
        EXPECT_FALSE(fit.predict(x_over_y, test)) << scaled;
    }
    // The loop ended with scaling off, so it has to be turned on again for the checks below.
    fit.set_linear_scaling(true);
    // x finite on training; x / y infinite and NaN on the test sample: no error there, but
    // predictions of a finite fit come back unchecked.
    const auto scaling = fit.scaling_of(leaf(2));
    ASSERT_TRUE(scaling);
    EXPECT_TRUE(fit.error_with(leaf(2), test, *scaling));
    // The scaling comes from another tree and is finite, so the absent error can only be due to
    // the outputs on the test sample, 1 / 0 and 0 / 0.
    EXPECT_FALSE(fit.error_with(x_over_y, test, *scaling));
    const Tree y_over_y{{Node::primitive(1), Node::primitive(3), Node::primitive(3)}};
    // Here `y` is 1 and 2, so y / y is 1 at both training points and the fit succeeds. On the test
    // sample it is 0 / 0.
    const Sample no_zero = *Sample::create({{1.0, 1.0}, {1.0, 2.0}}, {1.0, 2.0});
    auto other = *Regression::create(xy_set(), *Dataset::create(no_zero, test));
    const auto predicted = other.predict(y_over_y, test);
    ASSERT_TRUE(predicted);
    EXPECT_TRUE(std::isnan((*predicted)[0]));
    // `values_of` gives the raw outputs without scaling, so a variable returns its column
    // unchanged.
    EXPECT_EQ(other.values_of(leaf(2), test), test.x()[0]);
}

TEST(Regression, Refusals) {
    struct Case {
        Result<Sample> made;
        const char* setting;
        const char* reason;
    };
    std::vector<Case> cases;
    cases.push_back({Sample::create({}, {1.0}), "sample", "1 to 65536 columns of variables, got 0"});
    cases.push_back({Sample::create(std::vector<std::vector<double>>(65537, std::vector<double>{1.0}), {1.0}),
                     "sample", "1 to 65536 columns of variables, got 65537"});
    // One column without values passes the check on the number of columns, so the missing points
    // are what is refused.
    cases.push_back({Sample::create({{}}, {}), "sample", "at least one point"});
    // Columns are counted from 0, so column 1 is the second.
    cases.push_back({Sample::create({{1.0}, {1.0, 2.0}}, {1.0}), "sample", "column 1 has 2 values for 1 targets"});
    cases.push_back({Sample::create({{nan}}, {1.0}), "sample", "every value finite"});
    cases.push_back({Sample::create({{1.0}}, {inf}), "sample", "every value finite"});
    // Each inner vector is a point here, not a column as in `create`. The third has one value
    // where the first has two, and it is reported as point 2.
    const std::vector<std::vector<double>> ragged{{1.0, 2.0}, {1.0, 2.0}, {3.0}};
    cases.push_back({Sample::from_points(ragged, [](std::span<const double>) { return 0.0; }), "sample",
                     "point 2 has 1 values, the first 2"});
    for (const auto& c : cases) {
        ASSERT_FALSE(c.made) << c.reason;
        EXPECT_EQ(c.made.error().setting(), c.setting);
        EXPECT_EQ(c.made.error().text(), c.reason);
    }
    // The limit itself is allowed: 65536 columns pass where 65537 were refused above.
    EXPECT_TRUE(Sample::create(std::vector<std::vector<double>>(65536, std::vector<double>{1.0}), {1.0}));

    const Sample one = *Sample::create({{1.0}}, {1.0});
    const Sample two = *Sample::create({{1.0}, {2.0}}, {1.0});
    const auto dataset = Dataset::create(one, two);
    ASSERT_FALSE(dataset);
    EXPECT_EQ(dataset.error().setting(), "test");
    EXPECT_EQ(dataset.error().text(), "the test sample has 2 variables, the training sample 1");

    // The set alone is enough for a refusal: it holds the variable `y`, which a dataset with one
    // column can't supply, whether or not a tree uses it.
    const auto fit = Regression::create(xy_set(), Dataset::training_only(one));
    ASSERT_FALSE(fit);
    EXPECT_EQ(fit.error().setting(), "primitives");
    EXPECT_EQ(fit.error().text(), "the variable y is beyond the dataset's 1");

    struct Name {
        const char* text;
        const char* message;  // null: accepted
    };
    const Name names[] = {
        {"rmse", nullptr},
        {"mse", nullptr},
        {"mae", nullptr},
        {"RMSE", "metric is \"rmse\", \"mse\" or \"mae\", not \"RMSE\""},
        {"a\"b", "metric is \"rmse\", \"mse\" or \"mae\", not \"a\\\"b\""},
        {"", "metric is \"rmse\", \"mse\" or \"mae\", not \"\""},
    };
    for (const auto& n : names) {
        const auto m = metric_from_name(n.text);
        if (!n.message) {
            ASSERT_TRUE(m) << n.text;
            // An accepted name has to come back unchanged, which ties the two conversions to each
            // other.
            EXPECT_EQ(metric_name(*m), n.text);
        } else {
            ASSERT_FALSE(m) << n.text;
            // The error is the message itself, without a setting. A quote inside the name is
            // escaped, so the quoted name still has a clear end.
            EXPECT_EQ(m.error(), n.message);
        }
    }
}

}  // namespace
}  // namespace quorlane::gp
