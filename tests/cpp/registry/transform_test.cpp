/*
 * Checks the wrappers that shift or rotate a benchmark problem, and the random rotation matrices
 * behind them. Most tests build a classic function twice, hand one copy to Shifted or Rotated and
 * keep the other, or a value worked out by hand, to compare with. They follow a point from the
 * wrapper's coordinates into the inner problem, and values, gradients, Jacobians and known optima
 * back out. Exact comparisons are used where the arithmetic leaves no round-off, tolerances
 * elsewhere. The last tests cover the size limit of a rotation and the flag that stops a long
 * build from another thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <memory>
#include <vector>

#include "internal_failure.hpp"
#include "problems/catalog/build.hpp"
#include "problems/classic.hpp"
#include "problems/rotated.hpp"
#include "problems/shifted.hpp"
#include "problems/transform.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::problems::transform_test {
namespace {

// An n of 0 selects the entry's default_dimensions, which is how the Branin tests leave the size
// out. Each call builds a new problem, so a test can give one to a wrapper and keep another for
// comparison.
BoxedProblem classic(std::string_view tag, std::uint64_t n = 0) {
    const ClassicFunction* entry = find_classic_function(tag);
    EXPECT_NE(entry, nullptr) << tag;
    return entry->make(n ? n : entry->default_dimensions);
}

// The point depends only on the problem's bounds and the seed, so a failing case can be repeated
// from its seed.
std::vector<double> random_point(const Problem& problem, std::uint64_t seed) {
    StreamRng rng = StreamRng::seed_from_u64(seed);
    return problem.bounds().random_genome(rng);
}

// A linear problem with one linear inequality, filling gradient, inequality and
// Jacobian, so the chain rule of the rotation can be checked exactly against M.
class LinearProbe final : public Problem {
public:
    // The number of genes is c's length. The inequality sum runs over a's length and indexes y
    // with it, so a must not be longer than c.
    explicit LinearProbe(std::vector<double> c, std::vector<double> a) : c_(std::move(c)), a_(std::move(a)) {}
    std::string_view name() const override { return "LinearProbe"; }
    Real bounds() const override { return uniform_bounds(c_.size(), -10.0, 10.0); }
    Fitness evaluate(std::span<const double> y) const override {
        double v = 0.0;
        for (std::size_t i = 0; i < c_.size(); ++i) v += c_[i] * y[i];
        return unconstrained_fitness(v);
    }
    std::optional<Optimum> optimum() const override { return std::nullopt; }
    std::string_view reference() const override { return "probe"; }
    Provides provides() const override { return {1, true}; }
    // Each slice is optional and is filled only when present. With a single inequality the
    // Jacobian is one row, which is a itself. The fitness comes from evaluate, so asking for
    // extras cannot change it.
    Fitness evaluate_with(std::span<const double> y, const ExtrasSlices& extras) const override {
        if (extras.gradient) std::copy(c_.begin(), c_.end(), extras.gradient->begin());
        double g = 0.0;
        for (std::size_t i = 0; i < a_.size(); ++i) g += a_[i] * y[i];
        if (extras.inequalities) (*extras.inequalities)[0] = g;
        if (extras.jacobian) std::copy(a_.begin(), a_.end(), extras.jacobian->begin());
        return evaluate(y);
    }

private:
    std::vector<double> c_, a_;
};

TEST(Transform, RandomRotationsAreOrthogonalAndSeeded) {
    for (std::uint64_t n : {1u, 2u, 3u, 7u, 40u, 200u}) {
        for (std::uint64_t seed : {0u, 1u, 12345u}) {
            const std::vector<double> m = transform::random_rotation(n, seed);
            ASSERT_EQ(m.size(), n * n);
            double worst = 0.0;
            for (std::uint64_t i = 0; i < n; ++i) {
                for (std::uint64_t j = 0; j < n; ++j) {
                    double dot = 0.0;
                    // The matrix is stored row by row, entry (i, k) at i * n + k. This is the dot
                    // product of rows i and j, which for an orthogonal matrix is 1 when i equals j
                    // and 0 otherwise.
                    for (std::uint64_t k = 0; k < n; ++k) dot += m[i * n + k] * m[j * n + k];
                    worst = std::max(worst, std::fabs(dot - (i == j ? 1.0 : 0.0)));
                }
            }
            // Round-off grows with the number of terms, so the limit does too: 5e-14 for n = 1 and
            // 2.04e-12 for n = 200.
            EXPECT_LT(worst, 1e-14 * static_cast<double>(n + 4)) << "n " << n << " seed " << seed;
            EXPECT_EQ(transform::random_rotation(n, seed), m);
            // The only orthogonal 1 x 1 matrices are 1 and -1, so neighbouring seeds may well
            // agree there. Only the magnitude can be checked for n = 1.
            if (n > 1) {
                EXPECT_NE(transform::random_rotation(n, seed + 1), m);
            } else {
                EXPECT_EQ(std::fabs(m[0]), 1.0);
            }
        }
    }
}

TEST(Transform, ShiftedSphereHasItsOptimumAtTheShift) {
    for (std::uint64_t seed : {0u, 7u, 99u}) {
        const Shifted shifted = Shifted::from_seed(classic("sphere", 12), seed);
        ASSERT_EQ(shifted.shift().size(), 12u);
        // By the recipe in the next test, the target lies from 10 % up to 90 % of the way across
        // the box. With a box of [-100, 100] and a center at 0 this gives -100 + 20 = -80 up to
        // -100 + 180 = 80, the upper end excluded because u stays below 1.
        for (double s : shifted.shift()) {
            EXPECT_GE(s, -80.0);
            EXPECT_LT(s, 80.0);
        }
        const auto optimum = shifted.optimum();
        ASSERT_TRUE(optimum);
        EXPECT_EQ(optimum->value, 0.0);
        EXPECT_TRUE(optimum->proven);
        ASSERT_EQ(optimum->solutions.size(), 1u);
        EXPECT_EQ(optimum->solutions[0], shifted.shift());
        // Exact equality is fair here: the shift minus itself is exactly zero in every gene, so no
        // round-off reaches the sum of squares.
        EXPECT_EQ(shifted.evaluate(shifted.shift()).value, 0.0);
        // Same seed, same shift; a rotation from the same seed reads another stream.
        EXPECT_EQ(Shifted::from_seed(classic("sphere", 12), seed).shift(), shifted.shift());
        EXPECT_NE(Shifted::from_seed(classic("sphere", 12), seed + 1).shift(), shifted.shift());
        EXPECT_EQ(shifted.name(), "Sphere");
        // The box stays where it was while the function moves inside it. This is why a shifted
        // optimum can end up outside, as a later test shows.
        EXPECT_EQ(shifted.bounds(), classic("sphere", 12)->bounds());
    }
}

TEST(Transform, ShiftOfAnExplicitDrawMatchesTheRecipe) {
    // Branin's center is its first optimum solution (-pi, 12.275); the shift puts it at
    // low + (0.1 + 0.8 u)(high - low) with u the next_f64 draws of child stream 1.
    BoxedProblem branin = classic("branin");
    const std::vector<double> center = branin->optimum()->solutions.front();
    // A second Branin is built because the wrapper takes over the one it is given, while the first
    // stays available for its center.
    const Shifted shifted = Shifted::from_seed(classic("branin"), 5);
    StreamRng rng = StreamRng::seed_from_u64(5).child_stream(1);
    const double lows[] = {-5.0, 0.0}, highs[] = {10.0, 15.0};
    for (int i = 0; i < 2; ++i) {
        const double u = rng.next_f64();
        // The comparison is exact, so the operations must keep this order. For u = 0.5 the first
        // gene goes to (0.4 + 0.1) * 15 - 5 = 2.5, and its shift is 2.5 + pi, about 5.64.
        EXPECT_EQ(shifted.shift()[i], ((u * 0.8 + 0.1) * (highs[i] - lows[i]) + lows[i]) - center[i]);
    }
}

TEST(Transform, RotatedProblemsTurnAboutTheirCenter) {
    for (std::string_view tag : {"sphere", "rosenbrock", "rastrigin", "styblinski_tang"}) {
        BoxedProblem inner = classic(tag, 9);
        const std::vector<double> center = transform::rotation_center(*inner);
        auto made = Rotated::from_seed(classic(tag, 9), 3);
        ASSERT_TRUE(made);
        const Rotated& rotated = *made;
        EXPECT_EQ(rotated.center(), center);
        // The center is an exact fixed point: its offset from itself is zero, and a matrix times
        // zero adds nothing. Value and position can therefore be compared without a tolerance.
        EXPECT_EQ(rotated.to_inner(center), center) << tag;
        EXPECT_EQ(rotated.evaluate(center).value, inner->evaluate(center).value) << tag;
        // to_inner and from_inner are inverse to round-off.
        const std::vector<double> x = random_point(rotated, 11);
        const std::vector<double> back = rotated.from_inner(rotated.to_inner(x));
        for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(back[i], x[i], 1e-12 * (1 + std::fabs(x[i]))) << tag;
        // The optimum stays in place with its value.
        const auto optimum = rotated.optimum();
        ASSERT_TRUE(optimum);
        ASSERT_EQ(optimum->solutions.size(), 1u);
        // For these four functions the center is also the single known optimum, so turning about
        // it must leave the solution in place.
        for (std::size_t i = 0; i < center.size(); ++i) EXPECT_NEAR(optimum->solutions[0][i], center[i], 1e-12);
        EXPECT_TRUE(optimum->proven);
        EXPECT_EQ(optimum->value, inner->optimum()->value);
        EXPECT_NEAR(rotated.evaluate(optimum->solutions[0]).value, optimum->value, 1e-9) << tag;
    }
}

// The sphere is a sum of squares about the origin, and a rotation about the origin keeps that sum.
// The plain sphere and its gradient 2x are therefore the right answer for any rotation matrix.
TEST(Transform, RotatedSphereMatchesSphereAndItsGradient) {
    BoxedProblem sphere = classic("sphere", 15);
    auto rotated = Rotated::from_seed(classic("sphere", 15), 42);
    ASSERT_TRUE(rotated);
    EXPECT_EQ(rotated->provides(), sphere->provides());
    for (std::uint64_t seed = 0; seed < 5; ++seed) {
        const std::vector<double> x = random_point(*rotated, seed);
        const double expected = sphere->evaluate(x).value;
        EXPECT_NEAR(rotated->evaluate(x).value, expected, 1e-12 * expected);
        // The fill value is far from any expected entry, so a gene the wrapper fails to write
        // shows up as a wrong gradient.
        std::vector<double> gradient(15, 123.0);
        ExtrasSlices extras;
        extras.gradient = std::span<double>(gradient);
        EXPECT_EQ(rotated->evaluate_with(x, extras).value, rotated->evaluate(x).value);
        for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(gradient[i], 2 * x[i], 1e-11 * (1 + std::fabs(x[i])));
        EXPECT_EQ(rotated->evaluate_with(x, ExtrasSlices{}).value, rotated->evaluate(x).value);
    }
}

TEST(Transform, RotatedGradientMatchesFiniteDifferences) {
    for (std::string_view tag : {"rosenbrock", "ackley", "levy"}) {
        auto rotated = Rotated::from_seed(classic(tag, 6), 8);
        ASSERT_TRUE(rotated);
        std::vector<double> x = transform::rotation_center(rotated->inner());
        // Steps away from the center, where the gradient vanishes or, for Ackley, does not exist.
        // The offsets differ per gene, 0.3, 0.35 and so on to 0.55, so that mixed-up genes give
        // different numbers.
        for (std::size_t i = 0; i < x.size(); ++i) x[i] += 0.3 + 0.05 * static_cast<double>(i);
        std::vector<double> gradient(6);
        ExtrasSlices extras;
        extras.gradient = std::span<double>(gradient);
        rotated->evaluate_with(x, extras);
        for (std::size_t k = 0; k < x.size(); ++k) {
            const double h = 1e-6;
            std::vector<double> up = x, down = x;
            up[k] += h;
            down[k] -= h;
            // The central difference cancels the second-order term, leaving an error of order h
            // squared plus round-off divided by h. That is why the tolerance below is much wider
            // than in the sphere test.
            const double fd = (rotated->evaluate(up).value - rotated->evaluate(down).value) / (2 * h);
            EXPECT_NEAR(gradient[k], fd, 1e-5 * (1 + std::fabs(fd))) << tag << " gene " << k;
        }
    }
}

TEST(Transform, RotatedChainRuleForConstraints) {
    // The probe has no optimum, but the choice of center does not matter for the derivatives: it
    // adds a constant to y, which drops out.
    const std::vector<double> c = {1.0, -2.0, 0.5}, a = {0.25, 3.0, -1.0};
    auto made = Rotated::from_seed(std::make_unique<LinearProbe>(c, a), 17);
    ASSERT_TRUE(made);
    const Rotated& rotated = *made;
    const std::vector<double>& m = rotated.matrix();
    const std::vector<double> x = {0.5, -1.5, 2.0};
    std::vector<double> gradient(3, 9.0), inequality(1, 9.0), jacobian(3, 9.0);
    ExtrasSlices extras{std::span<double>(gradient), std::span<double>(inequality), std::span<double>(jacobian)};
    rotated.evaluate_with(x, extras);
    const std::vector<double> y = rotated.to_inner(x);
    EXPECT_EQ(inequality[0], a[0] * y[0] + a[1] * y[1] + a[2] * y[2]);
    for (std::size_t k = 0; k < 3; ++k) {
        // With y = center + M (x - center), the derivative of c . y by gene k is the sum over l of
        // c[l] * M[l][k]. That is column k of the matrix, not row k, so a transposed matrix in the
        // chain rule would fail here.
        double mtc = 0.0, am = 0.0;
        for (std::size_t l = 0; l < 3; ++l) {
            mtc += c[l] * m[l * 3 + k];
            am += a[l] * m[l * 3 + k];
        }
        EXPECT_NEAR(gradient[k], mtc, 1e-15);
        EXPECT_NEAR(jacobian[k], am, 1e-15);
    }
    // Slices sized against the problem's genes; anything else is a caller's fault.
    std::vector<double> short_gradient(2);
    // Two gradient entries for three genes must be refused.
    EXPECT_THROW(rotated.evaluate_with(x, ExtrasSlices{std::span<double>(short_gradient), {}, {}}), InternalFailure);
    // One inequality over three genes needs exactly three Jacobian values, so four do not fit.
    std::vector<double> ragged(4);
    EXPECT_THROW(rotated.evaluate_with(x, ExtrasSlices{{}, {}, std::span<double>(ragged)}), InternalFailure);
}

TEST(Transform, OptimaOutsideTheBoxAreDroppedAndNoLongerProven) {
    // Branin's three minima: (-pi, 12.275), (pi, 2.275), (9.42478, 2.475) in [-5, 10] x [0, 15].
    struct Case {
        double dx, dy;
        std::size_t kept;
        bool proven;
    } cases[] = {
        {0.0, 0.0, 3, true},
        {1.0, 0.0, 2, true},    // the third leaves through x = 10
        {6.0, 3.0, 1, true},    // only the second stays
        {100.0, 0.0, 0, false}, // none stays: the value is no longer attained in the box
    };
    // Worked for the shift (6, 3): the minima move to about (2.86, 15.28), (9.14, 5.28) and
    // (15.42, 5.48). The first leaves through y = 15 and the third through x = 10, so one is kept.
    // One surviving minimum is enough for the value to remain proven.
    for (const Case& c : cases) {
        const Shifted shifted(classic("branin"), {c.dx, c.dy}, 0);
        const auto optimum = shifted.optimum();
        ASSERT_TRUE(optimum);
        EXPECT_EQ(optimum->solutions.size(), c.kept) << c.dx;
        EXPECT_EQ(optimum->proven, c.proven) << c.dx;
        // The value is still reported when no solution is left; only the claim that it is proven
        // goes.
        EXPECT_EQ(optimum->value, classic("branin")->optimum()->value);
        for (const auto& s : optimum->solutions) EXPECT_NEAR(shifted.evaluate(s).value, optimum->value, 1e-5);
    }
    // A rotation about a far corner throws the minima out of the box as well.
    std::vector<double> flip = {-1.0, 0.0, 0.0, -1.0};
    // Minus the identity about (-5, 0) sends (x, y) to (-10 - x, -y). All three minima have a
    // positive y, so all land below y = 0; the first, for example, goes to about (-6.86, -12.28).
    const Rotated rotated(classic("branin"), {-5.0, 0.0}, flip, 0);
    const auto optimum = rotated.optimum();
    ASSERT_TRUE(optimum);
    EXPECT_TRUE(optimum->solutions.empty());
    EXPECT_FALSE(optimum->proven);
}

TEST(Transform, WrappersNest) {
    // A rotation around a shifted Sphere turns about the shifted optimum.
    Shifted shifted = Shifted::from_seed(classic("sphere", 5), 4);
    // Copied before the shifted problem is moved into the rotation, since it must not be read
    // afterwards.
    const std::vector<double> moved = shifted.shift();
    auto rotated = Rotated::from_seed(std::make_unique<Shifted>(std::move(shifted)), 4);
    ASSERT_TRUE(rotated);
    EXPECT_EQ(rotated->center(), moved);
    EXPECT_EQ(rotated->evaluate(moved).value, 0.0);
    // A shift around a rotated Sphere moves the optimum the rotation left in place.
    auto inner = Rotated::from_seed(classic("sphere", 5), 4);
    ASSERT_TRUE(inner);
    const Shifted outer = Shifted::from_seed(std::make_unique<Rotated>(std::move(*inner)), 4);
    const auto optimum = outer.optimum();
    ASSERT_TRUE(optimum);
    ASSERT_EQ(optimum->solutions.size(), 1u);
    // The optimum has passed through a rotation and a shift, so each gene may be off by round-off.
    // Squaring makes that tiny: an error of 1e-14 in each of five genes gives 5e-28.
    EXPECT_NEAR(outer.evaluate(optimum->solutions[0]).value, 0.0, 1e-20);
    EXPECT_TRUE(optimum->proven);
}

TEST(Transform, RotationMatrixIsCapped) {
    // One gene past the limit: 4097 squared is 16785409, while 4096 squared is exactly 2^24. A
    // problem built from settings reports this as an error value, whereas calling random_rotation
    // directly with such a size throws.
    auto refused = Rotated::from_seed(classic("sphere", transform::max_rotation_genes + 1), 1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(),
              "invalid setting `problem`: a rotation of 4097 genes would need a matrix of 16785409 values, "
              "more than 2^24 (at most 4096 genes)");
    EXPECT_THROW(transform::random_rotation(transform::max_rotation_genes + 1, 0), InternalFailure);
}

TEST(Transform, RotationBuildCanBeCancelled) {
    std::atomic<bool> cancel{false};
    // An unset flag changes nothing.
    EXPECT_EQ(transform::random_rotation(7, 5, &cancel), transform::random_rotation(7, 5));
    cancel = true;
    // A flag set before the start stops even a small build, and the missing matrix is reported as
    // nullopt. The parser turns this into build_cancelled, also when the rotation sits inside
    // another wrapper.
    EXPECT_EQ(transform::random_rotation(7, 5, &cancel), std::nullopt);
    EXPECT_EQ(parse_problem(R"(["rotated", ["sphere", 7], 5])", &cancel).error(), build_cancelled);
    EXPECT_EQ(parse_problem(R"(["shifted", ["rotated", ["sphere", 7], 5], 1])", &cancel).error(), build_cancelled);
    // A wrapper without a rotation has nothing to cancel.
    EXPECT_TRUE(parse_problem(R"(["shifted", ["sphere", 7], 1])", &cancel));

    // The largest rotation (over a minute) stops soon after the flag is set.
    cancel = false;
    // The main thread is busy building, so a second thread has to set the flag. The delay lets the
    // build get under way first, which tests a stop in the middle and not at the entry.
    std::thread canceller([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    const auto started = std::chrono::steady_clock::now();
    auto built = parse_problem(R"(["rotated", ["sphere", 4096], 5])", &cancel);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    // Joined before the first ASSERT, because a failing ASSERT returns from the test and
    // destroying a thread that is still joinable ends the program. The elapsed time is taken
    // earlier, so waiting here does not count.
    canceller.join();
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error(), build_cancelled);
    EXPECT_LT(elapsed, std::chrono::seconds(2));
}

}  // namespace
}  // namespace quorlane::problems
