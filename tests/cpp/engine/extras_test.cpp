// The engine's step with extras, driven through L-BFGS-B: what the fitness provides,
// the checks of the evaluated extras, the evaluation paths and their refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "algorithm/lbfgsb/lbfgsb.hpp"
#include "engine/engine.hpp"
#include "engine/run_fitness.hpp"
#include "pool.hpp"

namespace quorlane::engine::extras_test {
namespace {

using algorithm::lbfgsb::Lbfgsb;
using algorithm::lbfgsb::LbfgsbSettings;
using Genome = std::vector<double>;

// A shifted sphere with its gradient; hooks spoil chosen evaluations.
class Sphere final : public RunFitness<Genome> {
public:
    // Passed on by `provides`; false makes `Gradients::Auto` use finite differences and
    // `Gradients::Supplied` refuse the run.
    bool gradient = true;
    bool nan_gradient = false;        // every gradient NaN
    bool negative_violation = false;  // every outcome refused
    bool batch = false;               // evaluates whole asks itself

    // The score is summed before the violation is looked at, so a spoiled outcome still carries a
    // finite value and is refused for its violation of -1 alone.
    FitnessOutcome evaluate(const Genome& x) const override {
        double v = 0;
        for (double xi : x) v += (xi - 0.5) * (xi - 0.5);
        if (negative_violation) return FitnessOutcome::constrained(v, -1.0);
        return FitnessOutcome::score(v);
    }
    Provides provides() const override { return {.gradient = gradient}; }
    // Writes the gradient through the caller's slot and takes the value from `evaluate`, so both
    // entry points score a genome alike. With x[i] = 2 the entry is 2 * 1.5 = 3.
    FitnessOutcome evaluate_with(const Genome& x, const Extras& extras) const override {
        // The slot is empty when no gradient was asked for, and dereferencing it then would be
        // undefined.
        if (extras.gradient)
            for (std::size_t i = 0; i < x.size(); ++i)
                (*extras.gradient)[i] = nan_gradient ? std::nan("") : 2 * (x[i] - 0.5);
        return evaluate(x);
    }
    // Only the switch is overridden here; the batch evaluation itself is inherited from
    // `RunFitness`.
    bool evaluates_population_with() const override { return batch; }
};

// The fixed seed and bounds make two runs comparable: only the gradient source and the evaluation
// path can differ. The minimum at 0.5 lies inside [-2, 2], so no bound is active there.
Lbfgsb algorithm(Gradients gradients, std::size_t n = 3) {
    LbfgsbSettings s{.real = Real::create(Bound{-2.0, 2.0}, n).value()};
    s.gradients = gradients;
    s.seed = 3;
    return Lbfgsb::create(std::move(s)).value();
}

using LbfgsbEngine = Engine<Lbfgsb>;

// 200 generations is only a cap that keeps a failing run finite; the tests expect the run to end
// earlier for a reason of its own.
Result<LbfgsbEngine::RunOutcome> run(Lbfgsb a, const Sphere& fitness, bool parallel = false) {
    return LbfgsbEngine(std::move(a), fitness).stop_when(StopCondition::generations(200)).parallel(parallel).run();
}

// Checks the refusal messages through `unprovided_extra` alone, then one refusal through a whole
// engine run.
TEST(EngineExtras, RefusalsOfTheFitness) {
    const std::string gradient_hint =
        "supply it, e.g. with `Differentiable`, or let the algorithm compute it by finite differences";
    struct Row {
        WantedExtras wanted;
        Provides provides;
        std::string message;  // empty: accepted
    } rows[] = {
        {{.gradient = true}, {}, "invalid setting `fitness`: the algorithm wants the gradient, which the fitness "
                                 "function doesn't provide: " + gradient_hint},
        {{.gradient = true}, {.gradient = true}, ""},
        {{.constraint_values = true}, {.gradient = true},
         "invalid setting `fitness`: the algorithm wants the inequality constraint values, which the fitness "
         "function doesn't provide: supply them, e.g. with `Constrained`"},
        {{.constraint_values = true}, {.constraints = 2}, ""},
        {{.jacobian = true}, {.constraints = 2},
         "invalid setting `fitness`: the algorithm wants the constraint Jacobian, which the fitness function "
         "doesn't provide: supply them, e.g. with `Constrained`"},
        {{.jacobian = true}, {.jacobian = true},
         "invalid setting `fitness`: the algorithm wants the constraint Jacobian, which the fitness function "
         "doesn't provide: supply them, e.g. with `Constrained`"},
        {{.gradient = true, .constraint_values = true, .jacobian = true},
         {.constraints = 1, .gradient = true, .jacobian = true},
         ""},
        // The gradient is checked first.
        {{.gradient = true, .jacobian = true}, {}, "invalid setting `fitness`: the algorithm wants the gradient, "
                                                   "which the fitness function doesn't provide: " + gradient_hint},
    };
    for (const Row& row : rows) {
        const std::optional<Error> refused = unprovided_extra(row.wanted, row.provides);
        if (row.message.empty()) EXPECT_FALSE(refused.has_value());
        else {
            // An assertion that stops the test, because the next line dereferences the optional.
            ASSERT_TRUE(refused.has_value()) << row.message;
            EXPECT_EQ(refused->message(), row.message);
        }
    }
    // Supplied gradients and a fitness without one: the run ends before its first step.
    Sphere plain;
    plain.gradient = false;
    auto refused = run(algorithm(Gradients::Supplied{}), plain);
    ASSERT_FALSE(refused.has_value());
    // This refusal names the algorithm's own setting, where the rows above name `fitness`.
    EXPECT_EQ(refused.error().setting(), std::string("gradients"));
}

TEST(EngineExtras, SplitExtrasCutsRowsInOrder) {
    ExtrasBuffers buffers;
    buffers.gradient = std::vector<double>(6, 0.0);
    buffers.jacobian = std::vector<double>(12, 0.0);
    // Three slots over rows of 2 and 4 values use up the 6 and 12 values exactly. Slot 1 thus
    // starts at gradient offset 2 and Jacobian offset 4. Constraint values are not wanted, so
    // their slot stays empty.
    const std::vector<Extras> slots = split_extras({.gradient = true, .jacobian = true}, 2, 0, 4, buffers, 3);
    ASSERT_EQ(slots.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(slots[i].gradient->data(), buffers.gradient->data() + 2 * i);
        EXPECT_EQ(slots[i].jacobian->data(), buffers.jacobian->data() + 4 * i);
        EXPECT_FALSE(slots[i].constraints.has_value());
    }
    // Four rows of 2 need 8 values, but the gradient buffer holds 6.
    EXPECT_THROW(split_extras({.gradient = true}, 2, 0, 0, buffers, 4), InternalFailure);
}

// Supplied gradients on every path: serial, parallel and a source that evaluates the
// ask itself give the same run.
TEST(EngineExtras, EveryPathGivesTheSameRun) {
    Sphere serial_source;
    const auto serial = run(algorithm(Gradients::Auto{}), serial_source).value();
    EXPECT_EQ(serial.reason, StopReason::Converged);
    // Checked with a tolerance against the known minimum, unlike the comparisons between paths
    // below, which are exact.
    EXPECT_NEAR(serial.best.genome[0], 0.5, 1e-6);
    // One evaluation per generation: the gradient comes with the value.
    EXPECT_EQ(serial.evaluations, serial.generations + 1);
    // Sharing the source with the serial run is fine, since `Sphere` changes no state while
    // evaluating.
    const auto parallel = run(algorithm(Gradients::Auto{}), serial_source, true).value();
    Sphere batch_source;
    batch_source.batch = true;
    const auto batch = run(algorithm(Gradients::Auto{}), batch_source).value();
    // Exact equality of the doubles: a path that evaluated other points or told values in another
    // order could end on different bits.
    for (const auto* other : {&parallel, &batch}) {
        EXPECT_EQ(other->best.genome, serial.best.genome);
        EXPECT_EQ(other->evaluations, serial.evaluations);
    }
    // Finite differences on a parallel engine: the stencil's points go to the pool.
    Sphere none;
    // Without a gradient `Gradients::Auto` falls back to finite differences instead of refusing
    // the run.
    none.gradient = false;
    const auto forward_serial = run(algorithm(Gradients::Auto{}), none).value();
    const auto forward_parallel = run(algorithm(Gradients::Auto{}), none, true).value();
    // The lambda keeps the one-thread limit alive for this run only; it ends on return, before the
    // later comparisons.
    LbfgsbEngine::RunOutcome forward_one = [&] {
        pool::ThreadLimit serial_pool(1);
        return run(algorithm(Gradients::Auto{}), none, true).value();
    }();
    EXPECT_EQ(forward_one.best.genome, forward_parallel.best.genome);
    EXPECT_EQ(forward_serial.best.genome, forward_parallel.best.genome);
    // Each point costs its own value plus one forward step per coordinate, 1 + 3 = 4 with three
    // genes. The start point adds the one beyond the generations, so 10 generations would take 44
    // evaluations.
    EXPECT_EQ(forward_serial.evaluations, 4 * (forward_serial.generations + 1));
}

// A NaN in the extras tells the genome as invalid; a start that is never finite ends
// the run stalled, not converged.
TEST(EngineExtras, NanExtrasAreInvalidAndANeverFiniteRunStalls) {
    // The value stays finite here, so only the NaN gradient can make the outcome invalid.
    Sphere nan_source;
    nan_source.nan_gradient = true;
    const auto outcome = run(algorithm(Gradients::Supplied{}), nan_source).value();
    EXPECT_EQ(outcome.reason, StopReason::Stalled);
    ASSERT_TRUE(outcome.best.fitness.has_value());
    EXPECT_TRUE(outcome.best.fitness->is_invalid());
    // The run gives up after the start point, without trying another.
    EXPECT_EQ(outcome.evaluations, 1u);
}

// A negative violation breaks the contract of an outcome, so the run returns an error. A NaN
// gradient, by contrast, only marks the genome invalid and still yields an outcome.
TEST(EngineExtras, ABadOutcomeEndsTheRun) {
    Sphere bad;
    bad.negative_violation = true;
    auto ended = run(algorithm(Gradients::Supplied{}), bad);
    ASSERT_FALSE(ended.has_value());
    EXPECT_EQ(ended.error().kind(), Error::Kind::InvalidFitness);
}

}  // namespace
}  // namespace quorlane::engine
