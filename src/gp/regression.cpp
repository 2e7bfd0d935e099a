/*
 * Scores expression trees against samples of points and targets, working on whole columns of
 * doubles. `error_of` evaluates the tree on the training sample, lets `linear_scaling` reject
 * non-finite outputs and fit slope and intercept, then hands both to `score`. `error_with` and
 * `predict` apply a training fit to another sample and never refit there. Sizes and variable
 * indexes are checked once in the `create` functions, and the numeric code relies on them. A
 * numeric failure comes back as an empty optional, not as an infinity or NaN.
 */
#include "gp/regression.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "gp/evaluate.hpp"
#include "internal_failure.hpp"
#include "math/array.hpp"
#include "math/portable.hpp"
#include "quoted.hpp"

namespace quorlane::gp {

namespace {

Error sample_error(std::string reason) { return Error::invalid_setting("sample", std::move(reason)); }

// Infinities and NaN both fail. An empty span gives true, so `Sample::create` tests for missing
// points separately.
bool all_finite(std::span<const double> values) {
    // One pass without an early exit, so the loop stays a plain reduction.
    bool ok = true;
    for (const double v : values) ok &= std::isfinite(v);
    return ok;
}

// Works on bit 63 alone, so 0.0 becomes -0.0, where computing 0.0 - a would give 0.0.
double flip_sign(double a) { return std::bit_cast<double>(std::bit_cast<std::uint64_t>(a) ^ (std::uint64_t{1} << 63)); }
double clear_sign(double a) { return std::bit_cast<double>(std::bit_cast<std::uint64_t>(a) & ~(std::uint64_t{1} << 63)); }

// `__restrict` promises that `out` shares no storage with `a`, so a column must not be transformed
// in place. Elements of `out` beyond the shorter length keep their old values.
template <class F>
void unary(std::span<const double> a, std::span<double> out, F f) {
    const std::size_t n = std::min(a.size(), out.size());
    const double* __restrict pa = a.data();
    double* __restrict po = out.data();
    for (std::size_t i = 0; i < n; ++i) po[i] = f(pa[i]);
}

// The elementary functions over a whole column in vector lanes: the scalar routines' bits.
void lanes(math::ArrayRoutine f, std::span<const double> a, std::span<double> out) {
    // The routine receives bare pointers, so the length has to be clipped to the shorter span
    // here.
    f(a.data(), out.data(), std::min(a.size(), out.size()));
}

// `a` and `b` may be the same column, as in x * x, because neither is written; only `out` must be
// separate storage.
template <class F>
void binary(std::span<const double> a, std::span<const double> b, std::span<double> out, F f) {
    const std::size_t n = std::min({a.size(), b.size(), out.size()});
    const double* __restrict pa = a.data();
    const double* __restrict pb = b.data();
    double* __restrict po = out.data();
    for (std::size_t i = 0; i < n; ++i) po[i] = f(pa[i], pb[i]);
}

}  // namespace

// Shape is checked before values. A built sample has at least one column and one point, equal
// column lengths and finite numbers; the nonempty `y` is what keeps `score` from dividing by zero.
Result<Sample> Sample::create(std::vector<std::vector<double>> x, std::vector<double> y) {
    if (x.empty() || x.size() > max_sample_variables)
        return fail(sample_error(fmt::format("1 to {} columns of variables, got {}", max_sample_variables, x.size())));
    if (y.empty()) return fail(sample_error("at least one point"));
    for (std::size_t j = 0; j < x.size(); ++j)
        if (x[j].size() != y.size())
            return fail(sample_error(fmt::format("column {} has {} values for {} targets", j, x[j].size(), y.size())));
    for (const auto& column : x)
        if (!all_finite(column)) return fail(sample_error("every value finite"));
    if (!all_finite(y)) return fail(sample_error("every value finite"));
    return Sample(std::move(x), std::move(y));
}

// Turns rows into columns: points {1, 2} and {3, 4} become columns {1, 3} and {2, 4}. With no
// points, `v` is 0 and `create` refuses the sample for having 0 columns.
Result<Sample> Sample::from_points(std::span<const std::vector<double>> points, Target target) {
    const std::size_t v = points.empty() ? 0 : points.front().size();
    std::vector<std::vector<double>> x(v);
    for (auto& column : x) column.reserve(points.size());
    std::vector<double> y;
    y.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto& point = points[i];
        // The length is checked before the target is called, since a target may index the point
        // without looking at its size.
        if (point.size() != v)
            return fail(sample_error(fmt::format("point {} has {} values, the first {}", i, point.size(), v)));
        for (std::size_t j = 0; j < v; ++j) x[j].push_back(point[j]);
        y.push_back(target(point));
    }
    // A target that returned an infinity or NaN is refused here, by the finite check of `create`.
    return create(std::move(x), std::move(y));
}

// `Regression::create` compares variable indexes with the training sample alone; equal counts make
// that check hold for the test sample too.
Result<Dataset> Dataset::create(Sample training, Sample test) {
    if (test.variables() != training.variables())
        return fail(Error::invalid_setting(
            "test", fmt::format("the test sample has {} variables, the training sample {}", test.variables(),
                                training.variables())));
    return Dataset(std::move(training), std::move(test));
}

std::expected<Metric, std::string> metric_from_name(std::string_view name) {
    if (name == "rmse") return Metric::Rmse;
    if (name == "mse") return Metric::Mse;
    if (name == "mae") return Metric::Mae;
    return std::unexpected(fmt::format("metric is \"rmse\", \"mse\" or \"mae\", not {}", quoted(name)));
}

std::string_view metric_name(Metric metric) {
    switch (metric) {
    case Metric::Rmse: return "rmse";
    case Metric::Mse: return "mse";
    case Metric::Mae: return "mae";
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    internal_failure("a metric");
}

Result<Regression> Regression::create(PrimitiveSet<Math> primitives, Dataset dataset) {
    const std::size_t variables = dataset.training().variables();
    for (std::uint32_t i = 0; i < primitives.primitive_count(); ++i) {
        const Math op = primitives.operation(i);
        // Indexes count from 0: with two variables, 0 and 1 pass and 2 is refused. Other
        // operations carry no column index to check.
        if (op.code == MathCode::Variable && op.variable >= variables)
            return fail(Error::invalid_setting(
                "primitives", fmt::format("the variable {} is beyond the dataset's {}", primitives.tables().name(i),
                                          variables)));
    }
    return Regression(std::move(primitives), std::move(dataset));
}

// The fit is called even when linear scaling is off, because it also rejects non-finite outputs;
// it then returns the identity, and `score` ignores it.
std::optional<double> Regression::error_of(const Tree& tree) const {
    const Sample& training = dataset_.training();
    // Declared before the outputs, so the scratch stays leased for as long as they are read.
    evaluate::ScratchLease lease(training.points());
    const auto outputs = evaluate::evaluate_columns(tree.nodes, primitives_, lease.scratch(), training);
    const auto scaling = regression::linear_scaling(*this, outputs, training);
    if (!scaling) return std::nullopt;
    return regression::score(*this, outputs, *scaling, linear_scaling_, training.y());
}

std::optional<Scaling> Regression::scaling_of(const Tree& tree) const {
    const Sample& training = dataset_.training();
    evaluate::ScratchLease lease(training.points());
    const auto outputs = evaluate::evaluate_columns(tree.nodes, primitives_, lease.scratch(), training);
    return regression::linear_scaling(*this, outputs, training);
}

// Outputs are not tested for finiteness first: an infinity or NaN carries through the sum in
// `score`, which then returns nothing.
std::optional<double> Regression::error_with(const Tree& tree, const Sample& sample, Scaling scaling) const {
    evaluate::ScratchLease lease(sample.points());
    const auto outputs = evaluate::evaluate_columns(tree.nodes, primitives_, lease.scratch(), sample);
    return regression::score(*this, outputs, scaling, linear_scaling_, sample.y());
}

std::vector<double> Regression::values_of(const Tree& tree, const Sample& sample) const {
    evaluate::ScratchLease lease(sample.points());
    const auto outputs = evaluate::evaluate_columns(tree.nodes, primitives_, lease.scratch(), sample);
    // Copies the outputs into a vector of its own, since the scratch lease ends on return.
    return {outputs.begin(), outputs.end()};
}

// Evaluates the tree twice, on the training sample for the fit and on `sample` for the values. The
// returned values themselves are not checked and may be non-finite.
std::optional<std::vector<double>> Regression::predict(const Tree& tree, const Sample& sample) const {
    const auto scaling = scaling_of(tree);
    if (!scaling) return std::nullopt;
    auto values = values_of(tree, sample);
    if (linear_scaling_)
        for (double& v : values) {
            // The same product and sum as in `score`; change both together, or predictions and
            // errors will disagree.
            const double product = v * scaling->slope;
            v = product + scaling->intercept;
        }
    return values;
}

namespace regression {

// Unprotected operations may yield infinities or NaN, such as 1 / 0; these are stored as they are
// and rejected later by `linear_scaling` or `score`.
void apply_primitive(Math op, std::span<const std::span<const double>> args,
                     std::span<const std::vector<double>> variables, std::span<double> out) {
    QUORLANE_ENSURE(args.size() >= arity(op.code), "the arguments of a math operation");
    switch (op.code) {
    case MathCode::Add: return binary(args[0], args[1], out, [](double a, double b) { return a + b; });
    case MathCode::Sub: return binary(args[0], args[1], out, [](double a, double b) { return a - b; });
    case MathCode::Mul: return binary(args[0], args[1], out, [](double a, double b) { return a * b; });
    case MathCode::Div: return binary(args[0], args[1], out, [](double a, double b) { return a / b; });
    case MathCode::Aq:
        return binary(args[0], args[1], out, [](double a, double b) {
            // The divisor is at least 1, so no zero test is needed: a = 10 and b = 0.75 give
            // sqrt(1.5625) = 1.25 and a result of 8.
            const double bb = b * b;
            const double r = std::sqrt(bb + 1.0);
            return a / r;
        });
    case MathCode::Neg: return unary(args[0], out, flip_sign);
    case MathCode::Inv: return unary(args[0], out, [](double a) { return 1.0 / a; });
    case MathCode::Square: return unary(args[0], out, [](double a) { return a * a; });
    case MathCode::Cube:
        return unary(args[0], out, [](double a) {
            const double aa = a * a;
            return aa * a;
        });
    case MathCode::Sin: return lanes(math::sin_array, args[0], out);
    case MathCode::Cos: return lanes(math::cos_array, args[0], out);
    case MathCode::Exp: return lanes(math::exp_array, args[0], out);
    case MathCode::Log: return lanes(math::log_array, args[0], out);
    case MathCode::Sqrt: return unary(args[0], out, [](double a) { return std::sqrt(a); });
    case MathCode::Tanh: return unary(args[0], out, [](double a) { return math::tanh(a); });
    case MathCode::Abs: return unary(args[0], out, clear_sign);
    case MathCode::ProtectedDiv:
        // The comparison also holds for -0.0, and 0 / 0 gives 1 as well. A tiny nonzero divisor
        // can still overflow.
        return binary(args[0], args[1], out, [](double a, double b) { return b == 0.0 ? 1.0 : a / b; });
    case MathCode::ProtectedLog:
        // Zero maps to 0 instead of minus infinity, and a negative input uses its magnitude, so -1
        // gives log(1) = 0.
        return unary(args[0], out, [](double a) { return a == 0.0 ? 0.0 : math::log(clear_sign(a)); });
    case MathCode::ProtectedSqrt: return unary(args[0], out, [](double a) { return std::sqrt(clear_sign(a)); });
    case MathCode::Variable: {
        QUORLANE_ENSURE(op.variable < variables.size(), "a variable of the sample");
        const auto& column = variables[op.variable];
        // Unlike the arithmetic cases, a short column is not clipped but stops the program's
        // normal path, as the copy reads exactly `out.size()` values.
        QUORLANE_ENSURE(column.size() >= out.size(), "a variable column as long as the sample");
        std::copy_n(column.begin(), out.size(), out.begin());
        return;
    }
    }
    internal_failure("a math operation");
}

// Outputs 1, 2, 3 with targets 3, 5, 7 have means 2 and 5, cov 4 and var 2, so the slope is 2 and
// the intercept 5 - 2 * 2 = 1. Both means divide by the output count, so there must be one output
// per target.
std::optional<Scaling> linear_scaling(const Regression& regression, std::span<const double> outputs,
                                      const Sample& training) {
    if (!all_finite(outputs)) return std::nullopt;
    if (!regression.linear_scaling()) return Scaling{0.0, 1.0};
    const std::span<const double> y(training.y());
    const double n = static_cast<double>(outputs.size());
    // -0.0 is the neutral start of a sum: a column of -0.0 keeps its sign, which a start at 0.0
    // would lose.
    double sf = -0.0;
    for (const double f : outputs) sf += f;
    double sy = -0.0;
    for (const double t : y) sy += t;
    const double mf = sf / n;
    const double my = sy / n;
    const std::size_t m = std::min(outputs.size(), y.size());
    double cov = 0.0;
    double var = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
        const double df = outputs[i] - mf;
        const double dy = y[i] - my;
        const double c = df * dy;
        cov += c;
        const double v = df * df;
        var += v;
    }
    // Constant outputs have no variance; slope 0 then makes the intercept the mean target. Outputs
    // 4, 4, 4 with targets 1, 2, 6 give intercept 3.
    const double slope = var > 0.0 ? cov / var : 0.0;
    const double product = mf * slope;
    const double intercept = my - product;
    // Finite outputs can still overflow on the way: two outputs of 1e308 already sum to infinity.
    if (!std::isfinite(intercept) || !std::isfinite(slope)) return std::nullopt;
    return Scaling{intercept, slope};
}

// Errors of 3 and 4 give mse 25 / 2 = 12.5, rmse about 3.54 and mae 3.5. `scaling` is ignored
// unless `apply` is set.
std::optional<double> score(const Regression& regression, std::span<const double> outputs, Scaling scaling,
                            bool apply, std::span<const double> targets) {
    const std::size_t m = std::min(outputs.size(), targets.size());
    const Metric metric = regression.metric();
    double s = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
        double e = 0.0;
        if (apply) {
            const double product = outputs[i] * scaling.slope;
            const double scaled = product + scaling.intercept;
            e = scaled - targets[i];
        } else {
            e = outputs[i] - targets[i];
        }
        if (metric == Metric::Mae) {
            s += clear_sign(e);
        } else {
            const double sq = e * e;
            s += sq;
        }
    }
    double value = s / static_cast<double>(targets.size());
    if (metric == Metric::Rmse) value = std::sqrt(value);
    // Catches squares that overflow, such as an error of 1e200, and the 0 / 0 of an empty target
    // list.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace regression

}  // namespace quorlane::gp
