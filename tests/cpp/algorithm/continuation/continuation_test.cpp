// The staged continuation: the builder's refusals in their order, the stage step over
// a driven inner method (records, callback order, budgets, an ask left out), and what
// a stage change keeps of L-BFGS-B's correction pairs.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "algorithm/continuation/continuation.hpp"

namespace quorlane::algorithm::continuation {
namespace {

using first_order::FirstOrder;
using first_order::FirstOrderSettings;
using lbfgsb::Lbfgsb;
using lbfgsb::LbfgsbSettings;

// The log shared by both hooks, which keep a plain pointer to it. It must outlive the continuation
// that holds the hooks, so each test declares it before the builder. Since both hooks write to
// `calls`, the order between them can be checked too.
struct Recorder {
    std::vector<std::string> calls;
    std::vector<StageRecord> records;
    std::vector<std::vector<double>> points;
};

class OnStage final : public StageHook {
public:
    explicit OnStage(Recorder& r) : r_(&r) {}
    Status on_stage(std::uint64_t index) override {
        r_->calls.push_back("stage " + std::to_string(index));
        return {};
    }

private:
    Recorder* r_;
};

class OnFinished final : public StageFinishedHook {
public:
    explicit OnFinished(Recorder& r) : r_(&r) {}
    void on_stage_finished(const StageRecord& record, std::span<const double> point) override {
        r_->calls.push_back("finished " + std::to_string(record.index));
        r_->records.push_back(record);
        // The span doesn't own its values, so the point is copied.
        r_->points.emplace_back(point.begin(), point.end());
    }

private:
    Recorder* r_;
};

Real box(std::vector<Bound> bounds) { return Real::create(bounds).value(); }

// Gradient steps of `rate` on x^2 from 1, gradients by forward differences.
FirstOrder descent(double rate, double tolerance = 1e-6) {
    FirstOrderSettings s{.real = box({{-2, 2}})};
    s.gradients = Gradients::Forward{};
    s.step.learning_rate = rate;
    s.initial_genome = std::vector<double>{1.0};
    // A tolerance of 0 is passed by tests that want the budget, not convergence, to end a stage.
    s.gradient_tolerance = tolerance;
    s.step_tolerance = 0.0;
    FirstOrder made = FirstOrder::create(std::move(s)).value();
    // No gradient is offered, which goes with the forward differences chosen above. An ask then
    // holds the point and one shifted point, as there is one gene.
    EXPECT_TRUE(made.set_provides({}).has_value());
    return made;
}

// One generation of the inner method through the continuation, values of x^2.
template <class C>
Status generation(C& c) {
    // The order matters: the ask is answered in full and told before `advance_stage` decides
    // whether the stage is over. A refused tell returns at once, so the stage doesn't move on
    // after an error.
    const auto ask = c.ask();
    std::vector<Fitness> values;
    for (std::size_t i = 0; i < ask.size(); ++i) {
        const auto& x = ask.at(i).genome;
        double v = 0.0;
        for (double e : x) v += e * e;
        values.push_back(Fitness{v, 0.0});
    }
    if (Status told = c.tell(values); !told) return told;
    return c.advance_stage();
}

// Each row repairs the setting that the row before was refused for, so the messages show the order
// of the checks: `stages`, then `generations`, then `on_stage`.
TEST(Continuation, BuilderRefusalsInOrder) {
    Recorder r;
    struct Row {
        // An empty optional means the setter isn't called at all, which differs from passing 0. In
        // the last row no budget is set and the refusal is about the hook, so a budget is
        // optional.
        std::optional<std::uint64_t> stages, generations;
        bool hook;
        std::string message;
    } rows[] = {
        {std::nullopt, 0, false, "missing setting `stages`"},
        {0, 0, false, "invalid setting `stages`: must be at least 1, got 0"},
        {1, 0, false, "invalid setting `generations`: a stage's budget must be at least 1 generation, got 0"},
        {1, 1, false, "missing setting `on_stage`"},
        {1, std::nullopt, false, "missing setting `on_stage`"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        ContinuationBuilder<FirstOrder> builder(descent(0.1));
        if (row.stages) builder.stages(*row.stages);
        if (row.generations) builder.generations(*row.generations);
        auto built = std::move(builder).build();
        ASSERT_FALSE(built.has_value());
        EXPECT_EQ(built.error().message(), row.message);
    }
    ContinuationBuilder<FirstOrder> builder(descent(0.1));
    // The smallest accepted set: a stage count and the hook. The checks below then read the
    // defaults, among them `Keep::State`.
    builder.stages(2).on_stage(std::make_shared<OnStage>(r));
    auto built = std::move(builder).build();
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ(built->stage(), 0u);
    EXPECT_FALSE(built->finished());
    EXPECT_EQ(built->keep(), Keep::State);
}

TEST(Continuation, BudgetedStagesRecordAndCallBackInOrder) {
    Recorder r;
    // With a gradient tolerance of 0 and a rate of 0.01 the descent keeps moving, so each stage
    // runs to its budget of 4.
    ContinuationBuilder<FirstOrder> builder(descent(0.01, 0.0));
    builder.stages(3).generations(4).on_stage(std::make_shared<OnStage>(r)).on_stage_finished(
        std::make_shared<OnFinished>(r));
    Continuation<FirstOrder> c = std::move(builder).build().value();
    // Starting the run is what calls the hook for stage 0. Later stages are announced by the stage
    // change itself.
    ASSERT_TRUE(c.start_run().has_value());
    int made = 0;
    while (!c.finished()) {
        ASSERT_TRUE(generation(c).has_value());
        // Stops the test if the stages never finish, instead of looping for ever.
        ASSERT_LT(++made, 100);
    }
    // A stage is reported finished before the next one is announced, and after the last stage
    // nothing more is announced.
    EXPECT_EQ(r.calls, (std::vector<std::string>{"stage 0", "finished 0", "stage 1", "finished 1", "stage 2",
                                                 "finished 2"}));
    ASSERT_EQ(c.stages().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const StageRecord& s = c.stages()[i];
        EXPECT_EQ(s.index, i);
        // Generations count steps, not tells: a stage has one tell without a step and four with
        // one, each of 2 points, so 5 · 2 = 10 evaluations.
        EXPECT_EQ(s.generations, 4u);
        // A forward-difference point per generation beside the point itself; the first
        // tell of every stage has no step before it.
        EXPECT_EQ(s.evaluations, 10u);
        EXPECT_TRUE(s.by_budget);
        // The recorded fitness belongs to the point handed to the finished hook. The objective is
        // x^2, so squaring that point must give the same number exactly.
        EXPECT_EQ(s.best_fitness, r.points[i][0] * r.points[i][0]);
        EXPECT_EQ(s.violation, 0.0);
    }
    // The method's own count runs on across stage changes: 3 · 4 = 12.
    EXPECT_EQ(c.generation(), 12u);
    // Finished is final.
    ASSERT_TRUE(c.advance_stage().has_value());
    EXPECT_EQ(c.stages().size(), 3u);
}

TEST(Continuation, ConvergenceAtTheBudgetIsNotTheBudget) {
    // x - 0.5 * 2x lands on 0 in one step: converged in the generation that uses the
    // budget of 1. Forward differences leave a gradient of the step size there, under
    // the tolerance of 1e-6.
    struct Row {
        // From x = 1 the gradient is about 2. A rate of 0.5 steps to 1 - 0.5 · 2 = 0, where the
        // gradient is under the tolerance. A rate of 0.25 stops at 0.5 with a gradient of about 1,
        // so only the budget can end that stage.
        double rate;
        bool by_budget;
    } rows[] = {{0.5, false}, {0.25, true}};
    for (const Row& row : rows) {
        Recorder r;
        ContinuationBuilder<FirstOrder> builder(descent(row.rate, 1e-6));
        builder.stages(1).generations(1).on_stage(std::make_shared<OnStage>(r));
        Continuation<FirstOrder> c = std::move(builder).build().value();
        while (!c.finished()) ASSERT_TRUE(generation(c).has_value());
        ASSERT_EQ(c.stages().size(), 1u);
        // Both rows use up the budget in the same generation, so the flag must favour convergence
        // when the two coincide.
        EXPECT_EQ(c.stages()[0].by_budget, row.by_budget) << row.rate;
        EXPECT_EQ(r.calls, std::vector<std::string>{});  // start_run was not called here
    }
}

TEST(Continuation, AStageChangeWithAnAskOutIsRefusedAfterRecording) {
    Recorder r;
    ContinuationBuilder<FirstOrder> builder(descent(0.01, 0.0));
    builder.stages(2).generations(1).on_stage(std::make_shared<OnStage>(r));
    Continuation<FirstOrder> c = std::move(builder).build().value();
    // The first tell makes no step, so the budget of 1 is still unused and stage 0 goes on. The
    // ask and tell below use it up.
    ASSERT_TRUE(generation(c).has_value());  // generation 0: the start point
    const auto ask = c.ask();
    std::vector<Fitness> values(ask.size(), Fitness{1.0, 0.0});
    ASSERT_TRUE(c.tell(values).has_value());
    // Without this extra ask the change to stage 1 would go through.
    c.ask();  // out of turn: the stage ends with this ask outstanding
    auto refused = c.advance_stage();
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().kind(), Error::Kind::ReevaluationOutOfTurn);
    // The refusal comes late: stage 0 is already recorded and the index already moved. The hook
    // for stage 1 wasn't reached, so `calls` stays empty.
    EXPECT_EQ(c.stages().size(), 1u);
    EXPECT_EQ(c.stage(), 1u);
    EXPECT_TRUE(r.calls.empty());
}

TEST(Continuation, LbfgsbPairsSurviveAStageOnlyWhenKept) {
    struct Row {
        // Pairs survive only if both settings agree: `Keep::State` with `keep_pairs`.
        // `Keep::Point` drops them even where `keep_pairs` is true.
        Keep keep;
        bool keep_pairs;
        bool dropped;
    } rows[] = {{Keep::State, true, false}, {Keep::State, false, true}, {Keep::Point, true, true}};
    for (const Row& row : rows) {
        Recorder r;
        LbfgsbSettings s{.real = box({{-5, 5}, {-5, 5}})};
        s.gradients = Gradients::Forward{};
        s.initial_genome = std::vector<double>{3.0, -2.0};
        s.keep_pairs = row.keep_pairs;
        // Both tolerances are 0, leaving the budget of 3 generations to end the stage.
        s.gradient_tolerance = 0.0;
        s.function_tolerance = 0.0;
        Lbfgsb inner = Lbfgsb::create(std::move(s)).value();
        ASSERT_TRUE(inner.set_provides({}).has_value());
        ContinuationBuilder<Lbfgsb> builder(std::move(inner));
        builder.stages(2).generations(3).keep(row.keep).on_stage(std::make_shared<OnStage>(r));
        Continuation<Lbfgsb> c = std::move(builder).build().value();
        while (c.stage() == 0) ASSERT_TRUE(generation(c).has_value());
        // Read after the stage change, so a reset made by the change is already counted. The check
        // further down then shows that evaluating the point again causes no further reset.
        const std::uint64_t resets = c.inner().memory_resets();
        EXPECT_EQ(c.inner().model().count() == 0, row.dropped);
        ASSERT_TRUE(generation(c).has_value());  // the point re-evaluated
        // The new stage has only re-evaluated its point, so it has no record yet.
        EXPECT_EQ(c.stages().size(), 1u);
        EXPECT_EQ(c.inner().memory_resets(), resets);
        EXPECT_EQ(r.calls, std::vector<std::string>{"stage 1"});
    }
}

}  // namespace
}  // namespace quorlane::algorithm::continuation
