// Nelder-Mead: the refusals NaN and infinity reach, the coefficients in force, the
// first simplex at the bounds, the step decisions on NaN values, restarts, speculative
// evaluation giving the same simplices, and fixed genes that never move.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "algorithm/nelder_mead/nelder_mead.hpp"

namespace quorlane::algorithm::nelder_mead::nelder_mead_test {
namespace {

using Vec = std::vector<double>;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

Real box(std::vector<Bound> bounds) { return Real::create(bounds).value(); }

NelderMeadSettings settings(Real real, Vec start) {
    NelderMeadSettings s{.real = std::move(real)};
    s.seed = 7;
    s.initial_genome = std::move(start);
    return s;
}

std::vector<Vec> genomes(std::span<const NelderMeadIndividual> list) {
    std::vector<Vec> out;
    for (const auto& x : list) out.push_back(x.genome);
    return out;
}

std::vector<Vec> asked_genomes(const core::Ask<NelderMeadIndividual>& ask) {
    std::vector<Vec> out;
    for (std::size_t j = 0; j < ask.size(); ++j) out.push_back(ask.at(j).genome);
    return out;
}

void tell_values(NelderMead& nm, Vec values) {
    std::vector<Fitness> f;
    for (double v : values) f.push_back(v != v ? Fitness::invalid() : Fitness{v, 0.0});
    ASSERT_TRUE(nm.tell(f).has_value());
}

// One generation: every asked genome evaluated by f.
void step(NelderMead& nm, const std::function<double(const Vec&)>& f) {
    const auto ask = nm.ask();
    Vec values;
    for (std::size_t j = 0; j < ask.size(); ++j) values.push_back(f(ask.at(j).genome));
    tell_values(nm, values);
}

double rosenbrock(const Vec& x) {
    double s = 0;
    for (std::size_t i = 0; i + 1 < x.size(); ++i)
        s += 100 * (x[i + 1] - x[i] * x[i]) * (x[i + 1] - x[i] * x[i]) + (1 - x[i]) * (1 - x[i]);
    return s;
}

TEST(NelderMead, RefusalsOfValuesJsonCannotCarry) {
    struct Row {
        const char* name;
        void (*change)(NelderMeadSettings&);
        std::string message;
    } rows[] = {
        {"custom NaN shrink",
         [](NelderMeadSettings& s) { s.coefficients = {NelderMeadCoefficients::Kind::Custom, 1, 2, 0.5, nan}; },
         "invalid setting `coefficients`: need reflection > 0, finite expansion > 1 and > reflection, and contraction "
         "and shrink between 0 and 1 (exclusive); got 1, 2, 0.5 and NaN"},
        {"custom infinite expansion",
         [](NelderMeadSettings& s) { s.coefficients = {NelderMeadCoefficients::Kind::Custom, 1, HUGE_VAL, 0.5, 0.5}; },
         "invalid setting `coefficients`: need reflection > 0, finite expansion > 1 and > reflection, and contraction "
         "and shrink between 0 and 1 (exclusive); got 1, inf, 0.5 and 0.5"},
        {"relative NaN", [](NelderMeadSettings& s) { s.initial_step = {false, nan}; },
         "invalid setting `initial_step`: must be greater than 0 and at most 1, got NaN"},
        {"absolute infinite", [](NelderMeadSettings& s) { s.initial_step = {true, HUGE_VAL}; },
         "invalid setting `initial_step_absolute`: must be positive and finite, got inf"},
        {"tolerance 0", [](NelderMeadSettings& s) { s.tolerance = 0; },
         "invalid setting `tolerance`: must be greater than 0 and smaller than 1, got 0"},
    };
    for (const Row& row : rows) {
        NelderMeadSettings s = settings(box({{-1, 1}, {-1, 1}}), {0, 0});
        row.change(s);
        auto made = NelderMead::create(std::move(s));
        ASSERT_FALSE(made.has_value()) << row.name;
        EXPECT_EQ(made.error().message(), row.message) << row.name;
    }
    // Relative 1 and custom values just inside their ranges are accepted.
    NelderMeadSettings s = settings(box({{-1, 1}, {-1, 1}}), {0, 0});
    s.initial_step = {false, 1.0};
    s.coefficients = {NelderMeadCoefficients::Kind::Custom, 1, 1.0000001, 1e-9, 0.999};
    EXPECT_TRUE(NelderMead::create(std::move(s)).has_value());
}

TEST(NelderMead, CoefficientsInForce) {
    struct Row {
        std::size_t free;
        NelderMeadCoefficients::Kind kind;
        double r, e, c, s;
    } rows[] = {
        {1, NelderMeadCoefficients::Kind::Adaptive, 1, 2, 0.5, 0.5},
        {4, NelderMeadCoefficients::Kind::Adaptive, 1, 1.5, 0.625, 0.75},
        {2, NelderMeadCoefficients::Kind::Adaptive, 1, 2, 0.5, 0.5},
        {5, NelderMeadCoefficients::Kind::Standard, 1, 2, 0.5, 0.5},
    };
    for (const Row& row : rows) {
        // One fixed gene besides: it does not count.
        std::vector<Bound> bounds(row.free, Bound{-1, 1});
        bounds.push_back(Bound{3, 3});
        NelderMeadSettings s{.real = box(bounds)};
        s.seed = 1;
        s.coefficients.kind = row.kind;
        auto nm = NelderMead::create(std::move(s)).value();
        EXPECT_EQ(nm.reflection(), row.r) << row.free;
        EXPECT_EQ(nm.expansion(), row.e) << row.free;
        EXPECT_EQ(nm.contraction(), row.c) << row.free;
        EXPECT_EQ(nm.shrink(), row.s) << row.free;
        EXPECT_EQ(nm.simplex().size(), row.free + 1);
    }
}

TEST(NelderMead, FirstSimplexAtTheBounds) {
    // Gene 0 at its upper bound goes one step down; gene 1 has room upward; gene 2
    // is narrower than its step both ways and goes to the farther bound; gene 3 sits
    // in the middle of a narrow range (a tie: the upper bound); gene 4 is fixed.
    NelderMeadSettings s = settings(box({{0, 1}, {0, 10}, {0, 1}, {0, 1}, {2, 2}}), {1.0, 5.0, 0.3, 0.5, 2.0});
    s.initial_step = {true, 0.75};
    auto nm = NelderMead::create(std::move(s)).value();
    const std::vector<Vec> expected = {
        {1.0, 5.0, 0.3, 0.5, 2.0},  {0.25, 5.0, 0.3, 0.5, 2.0}, {1.0, 5.75, 0.3, 0.5, 2.0},
        {1.0, 5.0, 1.0, 0.5, 2.0},  {1.0, 5.0, 0.3, 1.0, 2.0},
    };
    EXPECT_EQ(genomes(nm.simplex()), expected);
    // The same seed draws the same random start.
    NelderMeadSettings a{.real = box({{-3, 3}, {-3, 3}})}, b{.real = box({{-3, 3}, {-3, 3}})};
    a.seed = b.seed = 42;
    EXPECT_EQ(genomes(NelderMead::create(std::move(a))->simplex()), genomes(NelderMead::create(std::move(b))->simplex()));
}

TEST(NelderMead, NanReflectionContractsInsideAndNanContractionShrinks) {
    NelderMeadSettings s = settings(box({{-10, 10}, {-10, 10}}), {0, 0});
    s.initial_step = {true, 1.0};
    s.coefficients.kind = NelderMeadCoefficients::Kind::Standard;
    auto nm = NelderMead::create(std::move(s)).value();
    EXPECT_EQ(asked_genomes(nm.ask()), (std::vector<Vec>{{0, 0}, {1, 0}, {0, 1}}));
    EXPECT_EQ(asked_genomes(nm.ask()).size(), 3u);  // asked twice: the same request
    tell_values(nm, {3, 1, 2});                    // sorted: (1,0), (0,1), (0,0)
    EXPECT_EQ(nm.generation(), 0u);
    EXPECT_EQ(nm.best()->genome, (Vec{1, 0}));
    // centroid (0.5, 0.5), worst (0, 0): R = (1, 1)
    EXPECT_EQ(asked_genomes(nm.ask()), (std::vector<Vec>{{1, 1}}));
    tell_values(nm, {nan});
    EXPECT_EQ(nm.operation(), NelderMeadOperation::ContractInside);
    EXPECT_EQ(nm.generation(), 1u);
    EXPECT_EQ(asked_genomes(nm.ask()), (std::vector<Vec>{{0.25, 0.25}}));
    tell_values(nm, {nan});
    EXPECT_EQ(nm.operation(), NelderMeadOperation::Shrink);
    EXPECT_EQ(nm.iterations(), 0u);
    // Halfway towards the best vertex (1, 0).
    EXPECT_EQ(asked_genomes(nm.ask()), (std::vector<Vec>{{0.5, 0.5}, {0.5, 0}}));
    tell_values(nm, {0.5, 4});
    EXPECT_EQ(nm.iterations(), 1u);
    EXPECT_EQ(nm.operation(), NelderMeadOperation::Reflect);
    EXPECT_EQ(genomes(nm.simplex()), (std::vector<Vec>{{0.5, 0.5}, {1, 0}, {0.5, 0}}));
    EXPECT_EQ(nm.best()->genome, (Vec{0.5, 0.5}));
    EXPECT_FALSE(nm.tell(std::vector<Fitness>{}).has_value());  // no ask out
}

TEST(NelderMead, TiesDecideAsTheOrderSays) {
    // R equal to the best is no expansion; R equal to the second worst is no
    // immediate acceptance; an outside contraction equal to R is accepted.
    NelderMeadSettings s = settings(box({{-10, 10}, {-10, 10}}), {0, 0});
    s.initial_step = {true, 1.0};
    s.coefficients.kind = NelderMeadCoefficients::Kind::Standard;
    auto nm = NelderMead::create(std::move(s)).value();
    nm.ask();
    tell_values(nm, {3, 1, 2});
    nm.ask();
    tell_values(nm, {1});  // R = (1, 1) ties the best
    EXPECT_NE(nm.operation(), NelderMeadOperation::Expand);
    EXPECT_EQ(nm.iterations(), 1u);  // better than the second worst: accepted at once
    nm.ask();
    tell_values(nm, {1});  // ties the second worst (now value 1): an outside contraction
    EXPECT_EQ(nm.operation(), NelderMeadOperation::ContractOutside);
    nm.ask();
    tell_values(nm, {1});  // the contraction ties R: accepted
    EXPECT_EQ(nm.iterations(), 2u);
    EXPECT_EQ(nm.operation(), NelderMeadOperation::Reflect);
}

TEST(NelderMead, RestartsThenConverges) {
    NelderMeadSettings s = settings(box({{-10, 10}, {-10, 10}}), {0, 0});
    s.initial_step = {true, 1.0};
    s.coefficients.kind = NelderMeadCoefficients::Kind::Standard;
    s.tolerance = 0.75;
    s.restarts = 1;
    auto nm = NelderMead::create(std::move(s)).value();
    const auto shrink_once = [&nm] {
        nm.ask();
        tell_values(nm, {3, 1, 2});
        nm.ask();
        tell_values(nm, {nan});
        nm.ask();
        tell_values(nm, {nan});
        EXPECT_EQ(nm.ask().size(), 2u);
        tell_values(nm, {5, 6});  // the simplex is half as large: size 0.5
    };
    shrink_once();
    EXPECT_TRUE(nm.is_converged());
    EXPECT_FALSE(nm.converged());  // a restart is due
    EXPECT_EQ(nm.operation(), NelderMeadOperation::EvaluateSimplex);
    const Vec best_before = nm.best()->genome;
    const auto restarted = asked_genomes(nm.ask());
    EXPECT_EQ(nm.restart_count(), 1u);
    ASSERT_EQ(restarted.size(), 3u);
    EXPECT_NE(restarted[0], (Vec{0, 0}));
    EXPECT_EQ(restarted[1], (Vec{restarted[0][0] + 1 <= 10 ? restarted[0][0] + 1 : restarted[0][0] - 1, restarted[0][1]}));
    EXPECT_FALSE(nm.is_converged());
    tell_values(nm, {30, 10, 20});
    EXPECT_EQ(nm.best()->genome, best_before);  // never reset by a restart
    nm.ask();
    tell_values(nm, {nan});
    nm.ask();
    tell_values(nm, {nan});
    nm.ask();
    tell_values(nm, {50, 60});
    EXPECT_TRUE(nm.converged());
}

// With speculative evaluation each step is decided in one tell; the simplices after
// each step are those of the plain method.
TEST(NelderMead, SpeculativeStepsGiveTheSameSimplices) {
    for (auto kind : {NelderMeadCoefficients::Kind::Adaptive, NelderMeadCoefficients::Kind::Standard}) {
        std::vector<std::vector<Vec>> trace[2];
        for (int speculative = 0; speculative < 2; ++speculative) {
            NelderMeadSettings s = settings(box({{-3, 3}, {-3, 3}, {-3, 3}, {-3, 3}}), {-1.2, 1.0, -0.5, 0.7});
            s.coefficients.kind = kind;
            s.speculative = speculative == 1;
            auto nm = NelderMead::create(std::move(s)).value();
            std::uint64_t seen = 0;
            while (nm.iterations() < 120) {
                step(nm, rosenbrock);
                if (nm.iterations() != seen && nm.operation() == NelderMeadOperation::Reflect) {
                    seen = nm.iterations();
                    trace[speculative].push_back(genomes(nm.simplex()));
                }
            }
        }
        ASSERT_GE(trace[0].size(), 100u);
        EXPECT_EQ(trace[0], trace[1]);
    }
}

TEST(NelderMead, FixedGenesNeverMoveAndTheRunConverges) {
    NelderMeadSettings s = settings(box({{-2, 2}, {0.5, 0.5}, {-2, 2}}), {-1.0, 0.5, 1.5});
    s.tolerance = 1e-8;
    auto nm = NelderMead::create(std::move(s)).value();
    const auto f = [](const Vec& x) { return (x[0] - 1) * (x[0] - 1) + (x[2] + 0.5) * (x[2] + 0.5) + x[1]; };
    for (int g = 0; g < 2000 && !nm.converged(); ++g) {
        step(nm, f);
        for (const auto& v : nm.simplex()) ASSERT_EQ(v.genome[1], 0.5);
    }
    EXPECT_TRUE(nm.converged());
    EXPECT_NEAR(nm.best()->genome[0], 1.0, 1e-6);
    EXPECT_NEAR(nm.best()->genome[2], -0.5, 1e-6);
}

TEST(NelderMead, TrialPointsReflectAtTheBound) {
    // Sorted (1, 0), (1, 1), (0, 0): centroid (1, 0.5), so R = (2, 1), whose gene 0
    // crosses the upper bound 1 and is reflected to 0.
    NelderMeadSettings s = settings(box({{0, 1}, {0, 2}}), {1.0, 0.0});
    s.initial_step = {true, 1.0};
    s.coefficients.kind = NelderMeadCoefficients::Kind::Standard;
    auto nm = NelderMead::create(std::move(s)).value();
    EXPECT_EQ(asked_genomes(nm.ask()), (std::vector<Vec>{{1, 0}, {0, 0}, {1, 1}}));
    tell_values(nm, {1, 3, 2});
    EXPECT_EQ(asked_genomes(nm.ask()), (std::vector<Vec>{{0, 1}}));
}

}  // namespace
}  // namespace quorlane::algorithm::nelder_mead
