/*
 * Builds complete regression problems from a name. `benchmark` finds the row in a constant table,
 * draws the points, computes targets with the row's function and joins them with a fixed primitive
 * set in a `Regression`. The row's `nguyen` flag picks one of two families: random test points
 * with seeds derived from the index, or an even grid. Seeds, counts and ranges are constants, so a
 * failure while building is a broken invariant; an unknown name is the one refusal a caller sees.
 */
#include "gp/regression_problems.hpp"

#include <array>
#include <cmath>
#include <string>

#include "internal_failure.hpp"
#include "math/portable.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::gp::regression::problems {

namespace {

constexpr std::string_view koza_1_reference =
    "J. R. Koza, Genetic Programming: On the Programming of Computers by Means of Natural Selection, MIT Press, 1992";
constexpr std::string_view koza_2_reference =
    "J. R. Koza, Genetic Programming II: Automatic Discovery of Reusable Programs, MIT Press, 1994";
constexpr std::string_view nguyen_reference =
    "N. Q. Uy, N. X. Hoai, M. O'Neill, R. I. McKay, E. Galvan-Lopez, Semantically-based crossover in genetic "
    "programming: application to real-valued symbolic regression, Genetic Programming and Evolvable Machines "
    "12(2), 91-119, 2011";
constexpr std::string_view nguyen_url = "https://doi.org/10.1007/s10710-010-9121-2";

// Every product and sum is one rounded operation in the grouping written; nothing is fused.
double koza_1(std::span<const double> p) {
    // The targets index the point unchecked, so each point must hold as many values as the formula
    // has variables.
    const double x = p[0];
    const double x2 = x * x, x3 = x * x2, x4 = x * x3;
    return ((x4 + x3) + x2) + x;
}
double koza_2(std::span<const double> p) {
    const double x = p[0];
    const double x2 = x * x;
    // Powers are multiplied up from the left, which fixes the rounding. At x = 0.5 the parts are
    // 0.03125 and 0.25, and the result is 0.28125.
    const double a = ((x2 * x) * x) * x;
    const double b = ((2 * x) * x) * x;
    return (a - b) + x;
}
double koza_3(std::span<const double> p) {
    const double x = p[0];
    const double x2 = x * x;
    const double a = (((x2 * x) * x) * x) * x;
    const double b = (((2 * x) * x) * x) * x;
    return (a - b) + x2;
}
double nguyen_1(std::span<const double> p) {
    const double x = p[0];
    const double x2 = x * x, x3 = x * x2;
    return (x3 + x2) + x;
}
double nguyen_3(std::span<const double> p) {
    const double x = p[0];
    const double x2 = x * x, x3 = x * x2, x4 = x * x3, x5 = x * x4;
    return (((x5 + x4) + x3) + x2) + x;
}
double nguyen_4(std::span<const double> p) {
    const double x = p[0];
    const double x2 = x * x, x3 = x * x2, x4 = x * x3, x5 = x * x4, x6 = x * x5;
    return ((((x6 + x5) + x4) + x3) + x2) + x;
}
double nguyen_5(std::span<const double> p) {
    const double x = p[0];
    const double s = math::sin(x * x);
    const double c = math::cos(x);
    const double product = c * s;
    return product - 1;
}
double nguyen_6(std::span<const double> p) {
    const double x = p[0];
    const double xx = x * x;
    return math::sin(xx + x) + math::sin(x);
}
double nguyen_7(std::span<const double> p) {
    const double x = p[0];
    const double xx = x * x;
    // x + 1 must be positive; the table's range from 0 to 2 ensures it.
    return math::log(xx + 1) + math::log(x + 1);
}
double nguyen_8(std::span<const double> p) { return std::sqrt(p[0]); }
double nguyen_9(std::span<const double> p) {
    const double x = p[0], y = p[1];
    return math::sin(y * y) + math::sin(x);
}
double nguyen_10(std::span<const double> p) {
    const double x = p[0], y = p[1];
    // Adding the sine to itself is an exact doubling, so this matches the factor 2 of the formula.
    const double s = math::sin(x) + math::sin(x);
    return math::cos(y) * s;
}
// The table draws both values from 0 to 1, so the base is not negative and a fractional exponent
// has a real result.
double nguyen_11(std::span<const double> p) { return math::pow(p[0], p[1]); }
double nguyen_12(std::span<const double> p) {
    const double x = p[0], y = p[1];
    const double x3 = (x * x) * x, x4 = x * x3;
    // Half of y squared is formed as y * (0.5 * y). At x = -1, y = 1 the sum is (1 + 1) + 0.5 - 1
    // = 1.5.
    const double half = 0.5 * y;
    const double yy = y * half;
    return ((x4 - x3) + yy) - y;
}

// `index`, `variables`, `low` and `high` steer only the random family; `grid_regression` has its
// own fixed range and single variable, so changing them in a grid row has no effect on its points.
struct Entry {
    std::string_view name;
    std::string_view formula;
    std::string_view reference;
    bool nguyen;
    Target target;
    std::uint32_t index;  // 0 for the grid family
    std::size_t variables;
    double low;
    double high;
};

// `formula` is text for display and `target` does the computing, so edit them together. Each
// Nguyen row needs its own index, because the seeds come from it. Nguyen-2 shares its function
// with Koza-1 but gets different seeds. Listing fewer rows than the declared size would compile
// and leave blank entries.
constexpr std::array<Entry, 15> entries{{
    {"Koza-1", "x^4 + x^3 + x^2 + x", koza_1_reference, false, koza_1, 0, 1, -1, 1},
    {"Koza-2", "x^5 - 2x^3 + x", koza_2_reference, false, koza_2, 0, 1, -1, 1},
    {"Koza-3", "x^6 - 2x^4 + x^2", koza_2_reference, false, koza_3, 0, 1, -1, 1},
    {"Nguyen-1", "x^3 + x^2 + x", nguyen_reference, true, nguyen_1, 1, 1, -1, 1},
    {"Nguyen-2", "x^4 + x^3 + x^2 + x", nguyen_reference, true, koza_1, 2, 1, -1, 1},
    {"Nguyen-3", "x^5 + x^4 + x^3 + x^2 + x", nguyen_reference, true, nguyen_3, 3, 1, -1, 1},
    {"Nguyen-4", "x^6 + x^5 + x^4 + x^3 + x^2 + x", nguyen_reference, true, nguyen_4, 4, 1, -1, 1},
    {"Nguyen-5", "sin(x^2) cos(x) - 1", nguyen_reference, true, nguyen_5, 5, 1, -1, 1},
    {"Nguyen-6", "sin(x) + sin(x + x^2)", nguyen_reference, true, nguyen_6, 6, 1, -1, 1},
    {"Nguyen-7", "ln(x + 1) + ln(x^2 + 1)", nguyen_reference, true, nguyen_7, 7, 1, 0, 2},
    {"Nguyen-8", "sqrt(x)", nguyen_reference, true, nguyen_8, 8, 1, 0, 4},
    {"Nguyen-9", "sin(x) + sin(y^2)", nguyen_reference, true, nguyen_9, 9, 2, -1, 1},
    {"Nguyen-10", "2 sin(x) cos(y)", nguyen_reference, true, nguyen_10, 10, 2, -1, 1},
    {"Nguyen-11", "x^y", nguyen_reference, true, nguyen_11, 11, 2, 0, 1},
    {"Nguyen-12", "x^4 - x^3 + y^2/2 - y", nguyen_reference, true, nguyen_12, 12, 2, -1, 1},
}};

// Refusal counts as a broken invariant, so points passed in must be nonempty, of equal length and
// give finite targets.
Sample sample_of(std::span<const std::vector<double>> points, Target target) {
    auto sample = Sample::from_points(points, target);
    if (!sample) internal_failure("finite targets at the problem's points");
    return std::move(*sample);
}

// Any count but 2 yields the single variable x. There are no constants in the set, so a tree has
// to build them: pdiv(x, x) is 1 for any finite x, zero included.
PrimitiveSet<Math> benchmark_set(std::size_t variables) {
    static constexpr std::array<Math, 8> functions{
        Math::of(MathCode::Add), Math::of(MathCode::Sub), Math::of(MathCode::Mul), Math::of(MathCode::ProtectedDiv),
        Math::of(MathCode::Sin), Math::of(MathCode::Cos), Math::of(MathCode::Exp), Math::of(MathCode::ProtectedLog)};
    std::vector<std::string> names{"x"};
    if (variables == 2) names.emplace_back("y");
    auto set = PrimitiveSet<Math>::math(functions, names, std::nullopt);
    if (!set) internal_failure("the benchmark's primitive set of add, sub, mul, pdiv, sin, cos, exp and plog");
    return std::move(*set);
}

}  // namespace

// Values are drawn point by point, each point in variable order; another loop order would give
// different points from the same seed.
std::vector<std::vector<double>> random_points(StreamRng& rng, std::size_t count, std::size_t values, double low,
                                               double high) {
    const double width = high - low;
    // Equal bounds pass and make every value `low`. A NaN bound fails this comparison, and
    // infinite bounds or an overflowing width fail the next one.
    QUORLANE_ENSURE(low <= high, "cannot sample empty range");
    QUORLANE_ENSURE(std::isfinite(width), "cannot sample empty range");
    std::vector<std::vector<double>> points(count, std::vector<double>(values));
    for (auto& point : points)
        for (double& v : point) {
            // The shift keeps the top 52 bits, which a double holds exactly, so `u` lies in [0, 1)
            // in steps of 2^-52. For the range -1 to 1, u = 0.75 gives -1 + 2 * 0.75 = 0.5.
            const double u = static_cast<double>(rng.next_u64() >> 12) * 0x1p-52;
            const double scaled = width * u;
            v = low + scaled;
        }
    return points;
}

std::vector<std::vector<double>> grid_points(double low, double high) {
    std::vector<std::vector<double>> points;
    points.reserve(101);
    const double width = high - low;
    // Both ends are included, hence 101 points. Each is computed from `i` and not from its
    // predecessor, so rounding does not build up: on -1 to 1, i = 50 gives 0 and i = 100 gives 1.
    for (int i = 0; i <= 100; ++i) {
        const double fraction = static_cast<double>(i) / 100.0;
        const double scaled = fraction * width;
        points.push_back({scaled + low});
    }
    return points;
}

Dataset benchmark_dataset(std::span<const std::vector<double>> training, std::span<const std::vector<double>> test,
                          Target target) {
    auto dataset = Dataset::create(sample_of(training, target), sample_of(test, target));
    if (!dataset) internal_failure("the same variables");
    return std::move(*dataset);
}

// The seed does not depend on the target, so all problems of this family share the same 20
// training points and the same grid.
Regression grid_regression(Target target) {
    auto rng = StreamRng::seed_from_u64(20);
    const auto training = random_points(rng, 20, 1, -1, 1);
    const auto test = grid_points(-1, 1);
    auto regression = Regression::create(benchmark_set(1), benchmark_dataset(training, test, target));
    if (!regression) internal_failure("the dataset's variable");
    return std::move(*regression);
}

// Training uses an even seed and test the odd one after it, so no two indexes share a seed: index
// 3 takes 1006 and 1007. One variable means 20 training and 100 test points, two mean 100 and 500.
// `variables` must be 1 or 2.
Regression random_regression(std::uint32_t index, std::size_t variables, double low, double high, Target target) {
    auto first = StreamRng::seed_from_u64(1000 + 2 * std::uint64_t{index});
    const auto training =
        variables == 1 ? random_points(first, 20, 1, low, high) : random_points(first, 100, 2, low, high);
    auto second = StreamRng::seed_from_u64(1001 + 2 * std::uint64_t{index});
    const auto test = random_points(second, variables == 1 ? 100 : 500, variables, low, high);
    auto regression = Regression::create(benchmark_set(variables), benchmark_dataset(training, test, target));
    if (!regression) internal_failure("the dataset's variables");
    return std::move(*regression);
}

// The name must match exactly, case and hyphen included. Points and targets are generated anew on
// every successful call, so keep the result instead of asking repeatedly.
std::optional<Benchmark> benchmark(std::string_view name) {
    for (const Entry& e : entries) {
        if (e.name != name) continue;
        Regression regression = e.nguyen ? random_regression(e.index, e.variables, e.low, e.high, e.target)
                                         : grid_regression(e.target);
        return Benchmark{e.name, e.formula, e.reference,
                         e.nguyen ? std::optional<std::string_view>(nguyen_url) : std::nullopt, e.target,
                         std::move(regression)};
    }
    return std::nullopt;
}

}  // namespace quorlane::gp::regression::problems

namespace quorlane::gp {

std::optional<RegressionProblem> RegressionProblem::create(std::string_view name) {
    auto found = regression::problems::benchmark(name);
    if (!found) return std::nullopt;
    // The benchmark is moved into shared storage first, and the parts below are read from there,
    // since `*found` is moved from. The separately held primitive set is cheap, as copies of a set
    // share one body.
    auto boxed = std::make_shared<const regression::problems::Benchmark>(std::move(*found));
    return RegressionProblem{boxed->regression, std::make_shared<const PrimitiveSet<Math>>(boxed->primitives()),
                             boxed};
}

}  // namespace quorlane::gp
