// MMA: the subproblem solution against its own optimality conditions, serial = pooled
// sums, the refusals of the ask/tell protocol, restoration margins and the end of a
// run by a collapsing move limit, and two literature problems driven directly.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "algorithm/mma/mma.hpp"
#include "algorithm/mma/subproblem.hpp"
#include "pool.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::algorithm::mma::mma_test {
namespace {

using Vec = std::vector<double>;

// Checks the method of moving asymptotes from the inside out. Random subproblems are solved
// directly and judged by formulas recomputed here, then whole runs are driven through
// `set_provides`, `ask` and `tell_evaluations`. `told` packs a value, a violation and optional
// derivatives into one evaluation, which lets tests leave out or shorten a list on purpose.
// `started` and `drive` build on it to bring a run past its first point or to its end. Data
// declared with `set_provides` has to match what is told later, and a `tell` needs an `ask` before
// it.
Real box(std::size_t n, double low, double high) {
    return Real::create(std::vector<Bound>(n, Bound{low, high})).value();
}

// One evaluation with the given extras (an absent list is not told).
Evaluations told(double value, double violation, std::optional<Vec> gradient, std::optional<Vec> constraints,
                 std::optional<Vec> jacobian, std::size_t n) {
    // The number of genes is a separate argument, so a gradient or Jacobian of the wrong length
    // can be told beside the true n.
    Evaluations e;
    e.fitness.push_back(Fitness{value, violation});
    e.extras.gradient = std::move(gradient);
    // Read the size before the next line moves the list away; afterwards it would come out as 0.
    // An absent list also counts as 0 constraints.
    e.extras.m = constraints ? constraints->size() : 0;
    e.extras.constraints = std::move(constraints);
    e.extras.jacobian = std::move(jacobian);
    e.extras.n = n;
    return e;
}

// A random subproblem of n genes and m constraints, owning its data.
struct Instance {
    // `lower` and `upper` are the asymptotes, `low` and `high` the bounds of the genes. `values`
    // and `rho` hold m + 1 entries with the objective at index 0, while `jacobian` holds only the
    // constraints, row by row: constraint i and gene j sit at (i - 1) * n + j.
    Vec x, lower, upper, low, high, gradient, jacobian, values, rho, terms;
    MmaSubproblem view(bool parallel) {
        // The move limit 0.5 and the cost 1000 appear again as literals in the optimality checks,
        // so a change here has to be made there too.
        MmaSubproblem p{.x = x, .lower = lower, .upper = upper, .low = low, .high = high, .gradient = gradient,
                        .jacobian = jacobian, .values = values, .rho = rho, .move = 0.5, .cost = 1000.0,
                        .parallel_sums = parallel, .terms = {}};
        // The terms are computed from the fields set above, and `terms` is attached only once it
        // has been filled.
        p.gene_terms(terms);
        p.terms = terms;
        return p;
    }
};

Instance random_instance(std::size_t n, std::size_t m, std::uint64_t seed) {
    StreamRng rng = StreamRng::seed_from_u64(seed);
    // One random number per call, in a fixed order, so a seed reproduces the whole instance.
    const auto uniform = [&](double a, double b) { return a + (b - a) * rng.next_f64(); };
    Instance s;
    for (std::size_t j = 0; j < n; ++j) {
        s.low.push_back(-1.0);
        s.high.push_back(2.0);
        // The point keeps a distance of 0.1 from the bounds -1 and 2, and the asymptotes lie
        // between 0.1 and 2 away on either side. The distances a and b used as divisors later are
        // therefore never 0.
        const double x = uniform(-0.9, 1.9);
        s.x.push_back(x);
        s.lower.push_back(x - uniform(0.1, 2.0));
        s.upper.push_back(x + uniform(0.1, 2.0));
        s.gradient.push_back(uniform(-2.0, 2.0));
    }
    for (std::size_t k = 0; k < m * n; ++k) s.jacobian.push_back(uniform(-1.0, 1.0));
    // The objective value comes first, then the constraints, some of them violated at the start
    // point.
    s.values.push_back(uniform(-1.0, 1.0));
    for (std::size_t i = 0; i < m; ++i) s.values.push_back(uniform(-0.5, 0.5));
    s.rho.assign(m + 1, 1e-5);
    return s;
}

// The approximation of function i at ξ in its moving-asymptote form, and its slope.
struct Approx {
    double value, slope;
};
Approx approximation(const Instance& s, std::size_t i, std::size_t j, double xi) {
    const std::size_t n = s.x.size();
    // Function 0 is the objective; function i ≥ 1 reads row i - 1 of the Jacobian.
    const double d = i == 0 ? s.gradient[j] : s.jacobian[(i - 1) * n + j];
    const double r = s.rho[i] / (s.high[j] - s.low[j]);
    // A positive derivative goes mainly to p, whose term grows towards the upper asymptote, and a
    // negative one mainly to q. For d = 2, p = 2.002 + r and q = 0.002 + r, so p - q gives back 2.
    // The share r is the same in both: it adds curvature without changing the slope at x.
    const double p = 1.001 * std::max(d, 0.0) + 0.001 * std::max(-d, 0.0) + r;
    const double q = 0.001 * std::max(d, 0.0) + 1.001 * std::max(-d, 0.0) + r;
    const double a = s.upper[j] - s.x[j], b = s.x[j] - s.lower[j];
    const double U = s.upper[j], L = s.lower[j];
    // Both brackets are 0 at ξ = x, so the value is the change from the current point, and the
    // slope there is p - q = d. The caller adds the function's value at x itself.
    return {p * a * a * (1 / (U - xi) - 1 / a) + q * b * b * (1 / (xi - L) - 1 / b),
            p * a * a / ((U - xi) * (U - xi)) - q * b * b / ((xi - L) * (xi - L))};
}

TEST(MmaSubproblem, SolutionsMeetTheirOwnKktConditions) {
    for (std::size_t m = 0; m <= 6; ++m)
        for (std::uint64_t seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE(testing::Message() << "m " << m << " seed " << seed);
            // The seeds 100 * m + seed do not overlap between constraint counts: 1 to 8 for m = 0,
            // 601 to 608 for m = 6.
            Instance s = random_instance(9, m, 100 * m + seed);
            const MmaSubproblem p = s.view(false);
            DualWorkspace w;
            Vec lambda, genome, values, magnitudes;
            // The trial refers to these three vectors, so the results of `solve` are read from
            // `genome` and `values` below.
            TrialPoint trial{genome, values, magnitudes};
            solve(p, w, lambda, trial);
            ASSERT_EQ(lambda.size(), m);
            Vec f(m + 1);
            for (std::size_t i = 0; i <= m; ++i) f[i] = s.values[i];
            for (std::size_t j = 0; j < 9; ++j) {
                const double a = s.upper[j] - s.x[j], b = s.x[j] - s.lower[j], range = 3.0;
                // The interval a gene may move in is the tightest of three limits: its bound, nine
                // tenths of the way to the asymptote, and half the range of 3. With x = 0 and the
                // lower asymptote at -1, alpha = max(-1, -0.9, -1.5) = -0.9. Stopping short of the
                // asymptote keeps the divisions finite.
                const double alpha = std::max({s.low[j], s.x[j] - 0.9 * b, s.x[j] - 0.5 * range});
                const double beta = std::min({s.high[j], s.x[j] + 0.9 * a, s.x[j] + 0.5 * range});
                const double xi = genome[j];
                ASSERT_GE(xi, alpha);
                ASSERT_LE(xi, beta);
                // `slope` becomes the derivative of the Lagrangian, the objective plus the
                // constraints weighted by their multipliers. `size` adds up the magnitudes of the
                // same terms, because large terms that cancel leave a rounding error in proportion
                // to them.
                double slope = approximation(s, 0, j, xi).slope, size = std::fabs(slope);
                f[0] += approximation(s, 0, j, xi).value;
                for (std::size_t i = 1; i <= m; ++i) {
                    const Approx t = approximation(s, i, j, xi);
                    f[i] += t.value;
                    slope += lambda[i - 1] * t.slope;
                    size += std::fabs(lambda[i - 1] * t.slope);
                }
                const double tol = 1e-7 * (1.0 + size);
                // Strictly inside the interval the derivative has to vanish. At the lower end it
                // may be positive and at the upper end negative, since the gene would then gain
                // only by leaving the interval.
                if (xi > alpha + 1e-12 && xi < beta - 1e-12) {
                    EXPECT_NEAR(slope, 0.0, tol) << "gene " << j;
                }
                if (xi <= alpha + 1e-12) {
                    EXPECT_GE(slope, -tol) << "gene " << j;
                }
                if (xi >= beta - 1e-12) {
                    EXPECT_LE(slope, tol) << "gene " << j;
                }
            }
            // `solve` reports the approximated values at its own solution; here they are compared
            // with sums built independently.
            for (std::size_t i = 0; i <= m; ++i) EXPECT_NEAR(values[i], f[i], 1e-9 * (1.0 + std::fabs(f[i])));
            for (std::size_t i = 1; i <= m; ++i) {
                // A constraint may be exceeded at a price: once its multiplier passes the cost
                // 1000, the excess equals the difference. A multiplier of 1002 allows an excess of
                // 2, one of 900 allows none.
                const double l = lambda[i - 1], elastic = std::max(l - 1000.0, 0.0);
                EXPECT_GE(l, 0.0);
                EXPECT_LE(f[i] - elastic, 1e-8) << "constraint " << i;
                // Complementary slackness: a constraint with a positive multiplier has to be met
                // exactly, while a slack one has multiplier 0.
                if (l > 0.0) {
                    EXPECT_NEAR(f[i] - elastic, 0.0, 1e-8) << "constraint " << i;
                }
            }
        }
}

TEST(MmaSubproblem, PooledSumsEqualSerialSumsBitForBit) {
    // These sizes lie on both sides of a chunk boundary: 4096 genes fit in one chunk, 4097 need a
    // second.
    for (std::size_t n : {std::size_t{4096}, std::size_t{4097}}) {
        Instance s = random_instance(n, 3, n);
        // Tight constraints so that the multipliers move.
        for (std::size_t i = 1; i <= 3; ++i) s.values[i] = 0.5;
        Vec reference_genome, reference_lambda;
        // The serial run comes first and supplies the reference. Pooled sums with one thread
        // separate the effect of chunking from that of running on six.
        for (const auto& [parallel, threads] : {std::pair{false, 1}, std::pair{true, 1}, std::pair{true, 6}}) {
            pool::ThreadLimit limit(static_cast<std::size_t>(threads));
            const MmaSubproblem p = s.view(parallel);
            // The number of chunks depends on n and not on the thread limit or the parallel flag.
            // Floating-point addition is not associative, so equal bits need the same partial sums
            // added in the same order.
            EXPECT_EQ(p.chunks(), n == 4096 ? 1u : 2u);
            DualWorkspace w;
            Vec lambda, genome, values, magnitudes;
            TrialPoint trial{genome, values, magnitudes};
            solve(p, w, lambda, trial);
            if (reference_genome.empty()) {
                reference_genome = genome;
                reference_lambda = lambda;
                // Guards against an empty comparison: if all multipliers stayed 0, the sums over
                // the constraints would hardly be tested.
                EXPECT_GT(lambda[0] + lambda[1] + lambda[2], 0.0);
                continue;
            }
            EXPECT_EQ(genome, reference_genome) << "n " << n << " threads " << threads;
            EXPECT_EQ(lambda, reference_lambda) << "n " << n << " threads " << threads;
        }
    }
}

MmaSettings settings(Real real, double step_tolerance = 1e-10) {
    MmaSettings s{.real = std::move(real)};
    s.seed = 9;
    // The default is tight, so that runs do not end early on small steps; the move-limit test
    // passes 1e-3 to reach that end quickly.
    s.step_tolerance = step_tolerance;
    return s;
}

TEST(Mma, RefusalsNameWhatIsMissing) {
    struct Case {
        const char* why;
        Provides provides;
        std::optional<Evaluations> tell;  // told after set_provides and an ask
        const char* message;
    };
    // A well-formed gradient for two genes, so that a row using it fails for the one reason it
    // names.
    const Vec g2{1.0, 1.0};
    const std::string extra_tail =
        " of each evaluated point: tell it with `tell_evaluations`, from a fitness function that provides it (e.g. "
        "`Constrained::differentiable`)";
    // The cases keep pointers into these three strings, which therefore have to outlive the table.
    const std::string need_gradient = "invalid setting `fitness`: MMA needs the gradient" + extra_tail;
    const std::string need_values = "invalid setting `fitness`: MMA needs the values of the constraints" + extra_tail;
    const std::string need_jacobian = "invalid setting `fitness`: MMA needs the constraint Jacobian" + extra_tail;
    const Case cases[] = {
        {"no gradient", {.constraints = 0, .gradient = false}, std::nullopt,
         "invalid setting `fitness`: MMA needs the gradient of the score: supply it with `Differentiable`, or with "
         "`Constrained::differentiable` for a problem with constraints"},
        {"constraints without Jacobian", {.constraints = 2, .gradient = true, .jacobian = false}, std::nullopt,
         "invalid setting `fitness`: the fitness function provides 2 constraint values but not their Jacobian, "
         "which MMA needs: supply it with `Constrained::differentiable`"},
        {"a constraint count that cannot be sized", {.constraints = std::uint64_t{1} << 40, .gradient = true,
                                                     .jacobian = true},
         std::nullopt,
         "invalid setting `fitness`: the fitness function provides 1099511627776 constraints, more than MMA can "
         "hold"},
        {"missing gradient", {.constraints = 0, .gradient = true}, told(1.0, 0.0, std::nullopt, Vec{}, Vec{}, 2),
         need_gradient.c_str()},
        {"short gradient", {.constraints = 0, .gradient = true}, told(1.0, 0.0, Vec{1.0}, Vec{}, Vec{}, 2),
         need_gradient.c_str()},
        {"missing constraint values", {.constraints = 1, .gradient = true, .jacobian = true},
         told(1.0, 0.0, g2, std::nullopt, Vec{1.0, 1.0}, 2), need_values.c_str()},
        {"short Jacobian", {.constraints = 1, .gradient = true, .jacobian = true},
         told(1.0, 0.0, g2, Vec{0.5}, Vec{1.0}, 2), need_jacobian.c_str()},
        {"violation without constraint values", {.constraints = 0, .gradient = true},
         told(1.0, 0.5, g2, Vec{}, Vec{}, 2),
         "invalid setting `fitness`: the fitness function returns a constraint violation, but provides no "
         "constraint values: MMA needs each constraint's value and gradient, e.g. from "
         "`Constrained::differentiable`"},
        {"invalid start point", {.constraints = 0, .gradient = true},
         told(std::nan(""), 0.0, g2, Vec{}, Vec{}, 2),
         "invalid setting `initial_genome`: the fitness at the initial point is Fitness(invalid): MMA needs a "
         "valid score and finite derivatives there"},
        {"non-finite gradient at the start", {.constraints = 0, .gradient = true},
         told(2.0, 0.0, Vec{1.0, INFINITY}, Vec{}, Vec{}, 2),
         "invalid setting `initial_genome`: the fitness at the initial point is Fitness(2.0): MMA needs a valid "
         "score and finite derivatives there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new run per case, because an accepted `set_provides` fixes what later calls may
        // declare.
        Mma mma = Mma::create(settings(box(2, 0.0, 1.0))).value();
        Status set = mma.set_provides(c.provides);
        // Rows without an evaluation expect the refusal from `set_provides` itself. The others
        // have to pass it and fail in `tell_evaluations`, where the actual lists are checked
        // against the declaration.
        if (!c.tell) {
            ASSERT_FALSE(set);
            EXPECT_EQ(set.error().message(), c.message);
            continue;
        }
        ASSERT_TRUE(set);
        (void)mma.ask();
        Status result = mma.tell_evaluations(*c.tell);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message(), c.message);
        // A refused first evaluation leaves no trace: there is no best point and nothing is
        // counted.
        EXPECT_EQ(mma.best(), nullptr);
        EXPECT_EQ(mma.evaluations(), 0u);
    }
}

TEST(Mma, ProtocolRefusalsLeaveTheStateUnchanged) {
    Mma mma = Mma::create(settings(box(2, 0.0, 1.0))).value();
    EXPECT_EQ(mma.tell_evaluations(told(1.0, 0.0, Vec{1, 1}, Vec{}, Vec{}, 2)).error().kind(),
              Error::Kind::TellWithoutAsk);
    (void)mma.ask();
    // Without set_provides the count comes from the first tell; a refused tell sets none.
    EXPECT_FALSE(mma.tell_evaluations(told(1.0, 0.0, std::nullopt, Vec{0.5}, Vec{1, 1}, 2)));
    // The evaluation carried one constraint value but no gradient, so the refusal has to come
    // before the count is stored.
    EXPECT_FALSE(mma.constraint_count().has_value());
    const Fitness plain{1.0, 0.0};
    // A plain `tell` carries fitness only, so it fails for the missing gradient.
    Status refused = mma.tell(std::span<const Fitness>(&plain, 1));
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message().find("MMA needs the gradient"), std::string::npos);
    // Still possible after the refused tells. The count is now 1, and the later declaration of 3
    // is turned down.
    ASSERT_TRUE(mma.set_provides({.constraints = 1, .gradient = true, .jacobian = true}));
    Status changed = mma.set_provides({.constraints = 3, .gradient = true, .jacobian = true});
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error().message(),
              "invalid setting `fitness`: the fitness function provides 3 constraints, and the run so far has 1");
}

TEST(Mma, ConstructionRefusalsInOrder) {
    // Equal bounds leave the gene a single value, so there is nothing to optimise. The first case
    // pairs this with a negative move limit to show that `real` is checked first.
    const Real fixed = Real::create(std::vector<Bound>{{1.0, 1.0}}).value();
    struct Case {
        MmaSettings s;
        const char* message;
    };
    // Starts from valid settings and applies one change, so the refusal can be traced to that
    // change.
    auto with = [](auto change) {
        MmaSettings s = settings(box(2, 0.0, 1.0));
        change(s);
        return s;
    };
    const Case cases[] = {
        {with([&](MmaSettings& s) { s.real = fixed; s.move_limit = -1; }),
         "invalid setting `real`: MMA needs a gene with more than one value"},
        {with([](MmaSettings& s) { s.asymptote_initial = 0; }),
         "invalid setting `asymptote_initial`: must be positive and finite, got 0"},
        {with([](MmaSettings& s) { s.asymptote_decrease = 0; }),
         "invalid setting `asymptote_decrease`: must be above 0 and at most 1, got 0"},
        {with([](MmaSettings& s) { s.asymptote_increase = 0.5; }),
         "invalid setting `asymptote_increase`: must be finite and at least 1, got 0.5"},
        {with([](MmaSettings& s) { s.constraint_cost = 0; }),
         "invalid setting `constraint_cost`: must be positive and finite, got 0"},
        {with([](MmaSettings& s) { s.kkt_tolerance = INFINITY; }),
         "invalid setting `kkt_tolerance`: must be finite and at least 0, got inf"},
        {with([](MmaSettings& s) { s.step_tolerance = std::nan(""); }),
         "invalid setting `step_tolerance`: must be finite and at least 0, got NaN"},
    };
    for (const Case& c : cases) {
        auto made = Mma::create(c.s);
        ASSERT_FALSE(made) << c.message;
        EXPECT_EQ(made.error().message(), c.message);
    }
    // The unary plus turns each lambda into a plain function pointer; without it the list would
    // mix closure types and the loop would not compile. The values lie on the edges that are still
    // allowed, and -0.0 passes as a tolerance because it compares equal to 0.
    for (auto change : {+[](MmaSettings& s) { s.asymptote_decrease = 1; },
                        +[](MmaSettings& s) { s.asymptote_increase = 1; },
                        +[](MmaSettings& s) { s.kkt_tolerance = 0; s.step_tolerance = -0.0; },
                        +[](MmaSettings& s) { s.constraint_cost = 1e300; s.asymptote_initial = 2; }})
        EXPECT_TRUE(Mma::create(with(change)));
}

// A start at (0.5, 0.5) in [0, 1]² told with gradient (1, 1) and one constraint.
Mma started(MmaSettings s, double g, const Vec& row) {
    Mma mma = Mma::create(std::move(s)).value();
    EXPECT_TRUE(mma.set_provides({.constraints = 1, .gradient = true, .jacobian = true}));
    (void)mma.ask();
    // The violation is derived from g so that both agree: g = -0.1 gives 0 and g = 5 gives 5. With
    // the start told, the next `ask` yields the first trial.
    EXPECT_TRUE(mma.tell_evaluations(told(1.0, std::max(g, 0.0), Vec{1, 1}, Vec{g}, row, 2)));
    return mma;
}

TEST(Mma, RestorationMarginsDoubleFromOneTo128) {
    MmaSettings s = settings(box(2, -10.0, 10.0));
    s.initial_genome = Vec{0.5, 0.5};
    s.kkt_tolerance = 1e9;  // the first accepted point converges
    const Vec row{1.0, 2.0};
    Mma mma = started(s, -0.1, row);
    // This trial remains the base of all restoration points below, so it is kept for the
    // linearisation.
    const Vec x = mma.ask().at(0).genome;
    // The trial is told as violating g(x) = 1e-3 with the same linear constraint.
    ASSERT_TRUE(mma.tell_evaluations(told(0.5, 1e-3, Vec{1, 1}, Vec{1e-3}, row, 2)));
    // The loose tolerance would end the run here, but the trial misses the constraint by 1e-3, so
    // restoration comes first.
    ASSERT_EQ(mma.phase(), MmaPhase::Restoring);
    for (std::uint32_t k = 0; k < 8; ++k) {
        ASSERT_EQ(mma.phase(), MmaPhase::Restoring);
        EXPECT_EQ(mma.restoration_index(), k);
        const Vec y = mma.ask().at(0).genome;
        // The linearised constraint at the restoration point sits at −margin·2^k.
        const double g = 1e-3 + row[0] * (y[0] - x[0]) + row[1] * (y[1] - x[1]);
        EXPECT_NEAR(g, -1e-3 * std::ldexp(1.0, static_cast<int>(k)), 1e-12) << "step " << k;
        // Restoration needs constraint values only, so the absent gradient and Jacobian are
        // accepted. Telling 0.25 keeps every point infeasible, which forces the next, doubled
        // margin.
        ASSERT_TRUE(mma.tell_evaluations(told(0.5, 0.25, std::nullopt, Vec{0.25}, std::nullopt, 2)));
        EXPECT_TRUE(mma.trial_evaluated());
    }
    // After the eighth failed margin, 128, the run ends as converged although no restoration point
    // was feasible.
    EXPECT_EQ(mma.phase(), MmaPhase::Finished);
    EXPECT_TRUE(mma.converged());
}

TEST(Mma, NoRestorationOnceAMultiplierReachesTheCost) {
    MmaSettings s = settings(box(2, 0.0, 1.0));
    s.initial_genome = Vec{0.5, 0.5};
    s.kkt_tolerance = 1e9;
    s.constraint_cost = 1e-6;
    // The constraint cannot be met inside the box: from (0.5, 0.5) its linear form falls by at
    // most 0.5 + 2 · 0.5 = 1.5, from 5 to 3.5. That pushes the multiplier up to the tiny cost.
    Mma mma = started(s, 5.0, Vec{1.0, 2.0});
    (void)mma.ask();
    ASSERT_TRUE(mma.tell_evaluations(told(0.5, 4.0, Vec{1, 1}, Vec{4.0}, Vec{1.0, 2.0}, 2)));
    ASSERT_GE(mma.multipliers()[0], 1e-6);
    // The trial is still violated by 4, yet the run finishes at once instead of restoring.
    EXPECT_EQ(mma.phase(), MmaPhase::Finished);
    // False means that the optimality tolerance ended the run; true, as in the next test, stands
    // for the step tolerance.
    EXPECT_EQ(mma.converged_by(), std::optional<bool>(false));
}

TEST(Mma, InvalidTrialsPullTheAsymptotesInThenHalveTheMoveLimit) {
    MmaSettings s = settings(box(2, 0.0, 1.0), 1e-3);
    s.initial_genome = Vec{0.5, 0.5};
    Mma mma = Mma::create(s).value();
    ASSERT_TRUE(mma.set_provides({.gradient = true}));
    (void)mma.ask();
    ASSERT_TRUE(mma.tell_evaluations(told(1.0, 0.0, Vec{1, 1}, std::nullopt, std::nullopt, 2)));
    int halvings = 0;
    // The cap of 200 trials only stops an endless loop; convergence is asserted afterwards.
    for (int told_trials = 0; told_trials < 200 && !mma.converged(); ++told_trials) {
        const double before = mma.move_scale();
        (void)mma.ask();
        ASSERT_TRUE(mma.tell_evaluations(told(std::nan(""), 0.0, Vec{1, 1}, std::nullopt, std::nullopt, 2)));
        // Not every invalid trial halves the limit, as the asymptotes are pulled in first, so the
        // halvings are counted apart from the trials.
        if (mma.move_scale() < before) ++halvings;
        // The lower asymptote keeps at least 0.01 of the unit range away from x = 0.5; 1e-15
        // allows for rounding.
        for (double l : mma.asymptotes().lower) EXPECT_LE(l, 0.5 - 0.01 + 1e-15);
    }
    ASSERT_TRUE(mma.converged());
    EXPECT_EQ(mma.converged_by(), std::optional<bool>(true));
    // 0.5 · 2^-k ≤ 1e-3 first at k = 9.
    EXPECT_EQ(halvings, 9);
    EXPECT_EQ(mma.move_scale(), std::ldexp(1.0, -9));
    // No trial was accepted, so no iteration is counted and the start remains the best point.
    EXPECT_EQ(mma.iterations(), 0u);
    EXPECT_EQ(mma.best()->genome, (Vec{0.5, 0.5}));
}

// Drives an Mma on f with its gradient, constraints and Jacobian until it converges.
template <class F>
Mma drive(MmaSettings s, std::size_t m, F f, int budget = 500) {
    Mma mma = Mma::create(std::move(s)).value();
    // Without constraints no Jacobian is declared, and the lists told below are simply empty.
    EXPECT_TRUE(mma.set_provides({.constraints = m, .gradient = true, .jacobian = m > 0}));
    for (int i = 0; i < budget && !mma.converged(); ++i) {
        const Vec x = mma.ask().at(0).genome;
        // Sized in advance, because f writes its derivatives and constraint values in place.
        Vec g(x.size()), c(m), jac(m * x.size());
        const double value = f(x, g, c, jac);
        double violation = 0.0;
        // Constraints are met at c ≤ 0, so only positive parts add up: values of -2 and 0.5 give a
        // violation of 0.5.
        for (double ci : c) violation += std::max(ci, 0.0);
        EXPECT_TRUE(mma.tell_evaluations(told(value, violation, g, c, jac, x.size())));
    }
    // The run is returned even when the budget is used up, so callers check `converged`
    // themselves.
    return mma;
}

TEST(Mma, ReachesTheKnownOptimaOfTwoLiteratureProblems) {
    const auto toy = [](const Vec& x, Vec& g, Vec& c, Vec& jac) {
        const double a[3] = {5, 2, 1}, b[3] = {3, 4, 3};
        // Each constraint keeps x within distance 3 of a centre, written as squared distance minus
        // 9. The start (4, 3, 2) gives 3 - 9 = -6 for both and is feasible.
        c[0] = c[1] = -9.0;
        double f = 0.0;
        for (int j = 0; j < 3; ++j) {
            f += x[j] * x[j];
            g[j] = 2 * x[j];
            c[0] += (x[j] - a[j]) * (x[j] - a[j]);
            c[1] += (x[j] - b[j]) * (x[j] - b[j]);
            jac[j] = 2 * (x[j] - a[j]);
            // The second constraint's row starts at offset 3, after the three genes of the first.
            jac[3 + j] = 2 * (x[j] - b[j]);
        }
        return f;
    };
    const auto beam = [](const Vec& x, Vec& g, Vec& c, Vec& jac) {
        const double k[5] = {61, 37, 19, 7, 1};
        double f = 0.0;
        c[0] = -1.0;
        for (int j = 0; j < 5; ++j) {
            f += 0.0624 * x[j];
            g[j] = 0.0624;
            // At the start, where all genes are 5, the coefficients sum to 125 and 5³ = 125, so
            // the constraint is 125 / 125 - 1 = 0: the run begins on the boundary with value
            // 0.0624 · 25 = 1.56.
            c[0] += k[j] / (x[j] * x[j] * x[j]);
            jac[j] = -3 * k[j] / (x[j] * x[j] * x[j] * x[j]);
        }
        return f;
    };
    // Both methods have to reach the same optima from the same starts, within the same tolerances.
    for (MmaMethod method : {MmaMethod::Mma, MmaMethod::Gcmma}) {
        MmaSettings s = settings(box(3, 0.0, 5.0));
        s.method = method;
        s.initial_genome = Vec{4, 3, 2};
        const Mma a = drive(s, 2, toy);
        EXPECT_TRUE(a.converged());
        EXPECT_NEAR(a.best()->fitness->value, 8.770246, 1e-6);
        EXPECT_LE(a.best()->fitness->violation, 1e-8);
        const Vec expected{2.0175, 1.7800, 1.2375};
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(a.best()->genome[j], expected[j], 1e-4);

        MmaSettings t = settings(box(5, 1.0, 10.0));
        t.method = method;
        t.initial_genome = Vec(5, 5.0);
        const Mma b = drive(t, 1, beam);
        EXPECT_TRUE(b.converged());
        EXPECT_NEAR(b.best()->fitness->value, 1.339956, 1e-6);
        EXPECT_LE(b.best()->fitness->violation, 1e-8);
    }
}

TEST(Mma, MaximisingNegatesTheObjectiveAndUnconstrainedRunsNeverRestore) {
    MmaSettings s = settings(box(2, -2.0, 2.0));
    s.minimize = false;
    s.method = MmaMethod::Gcmma;
    s.initial_genome = Vec{1.5, -1.0};
    const Mma mma = drive(s, 0, [](const Vec& x, Vec& g, Vec&, Vec&) {
        // The gradient told is that of the score itself, also when maximising; the caller does not
        // flip its sign. At the start (1.5, -1) it is (-1, 1), pointing towards the maximum at (1,
        // -0.5).
        g[0] = -2 * (x[0] - 1);
        g[1] = -2 * (x[1] + 0.5);
        return 3.0 - (x[0] - 1) * (x[0] - 1) - (x[1] + 0.5) * (x[1] + 0.5);
    });
    EXPECT_TRUE(mma.converged());
    // Near the maximum an error e in a gene costs only e² in value, so the value can be held to a
    // much tighter tolerance than the genes.
    EXPECT_NEAR(mma.best()->fitness->value, 3.0, 1e-9);
    EXPECT_NEAR(mma.best()->genome[0], 1.0, 1e-4);
    EXPECT_NEAR(mma.best()->genome[1], -0.5, 1e-4);
    EXPECT_NE(mma.phase(), MmaPhase::Restoring);
}

}  // namespace
}  // namespace quorlane::algorithm::mma
