// The multi-objective generation loop over a scripted algorithm: the checks before
// the first ask, the conversion of results, the idle count and "stalled", the stop
// test of a restored algorithm, and the observers' view.

#include "engine/multi_engine.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "individual.hpp"

namespace quorlane::engine::multi_engine_test {
namespace {

using Genome = std::vector<double>;
using Record = MultiFitness;
using Member = Individual<Genome, Record>;
using Outcome = MultiFitnessOutcome;

// Asks for `asked` genomes per generation (all of them, the first time); keeps what
// tell receives; the front is the last generation's members.
class Scripted {
public:
    using Genome = multi_engine_test::Genome;
    using Individual = Member;

    // The population is fixed at four genomes, {0,1}, {1,1}, {2,1} and {3,1}, so g[0] tells a
    // source which member it is scoring. `evaluations` starts the counter above zero to stand for
    // an algorithm restored from an earlier run, and `asked` = 0 makes each ask empty.
    explicit Scripted(std::size_t asked, std::uint64_t evaluations = 0) : asked_(asked), evaluations_(evaluations) {
        for (std::size_t i = 0; i < 4; ++i) population_.emplace_back(Genome{static_cast<double>(i), 1.0});
        positions_.resize(asked_);
        // The positions wrap around the four members, so asking for 6 gives 0, 1, 2, 3, 0, 1.
        for (std::size_t j = 0; j < asked_; ++j) positions_[j] = j % population_.size();
    }

    // Returns the same positions on every call and changes nothing; the counters and fitness
    // values move only in tell.
    core::Ask<Member> ask() { return {population_, positions_}; }
    Status tell(std::span<const Record> values) {
        // The count is checked before anything is stored, so a refused tell leaves `told`, the
        // front and all counters as they were.
        if (values.size() != positions_.size()) return fail(Error::fitness_count(positions_.size(), values.size()));
        told.emplace_back(values.begin(), values.end());
        // Value j belongs to the member at positions_[j]; when a position repeats, the later value
        // stays.
        for (std::size_t j = 0; j < values.size(); ++j) population_[positions_[j]].fitness = values[j];
        front_ = population_;
        // The first tell scores the starting population and leaves the generation at 0; each later
        // one adds 1. A run to generation 1 therefore takes two tells. An empty tell still moves
        // the generation but adds nothing to evaluations_.
        if (tells_++ > 0) ++generation_;
        evaluations_ += values.size();
        return {};
    }

    std::size_t objective_count() const { return 2; }
    std::uint64_t generation() const { return generation_; }
    std::uint64_t evaluations() const { return evaluations_; }
    std::uint64_t last_improvement() const { return 0; }
    std::span<const Member> population() const { return population_; }
    std::span<const Member> front() const { return front_; }
    std::span<const Member> discarded() const { return {}; }

    // Holds one entry per accepted tell, so an empty `told` proves that no values reached the
    // algorithm.
    std::vector<std::vector<Record>> told;

private:
    std::size_t asked_;
    std::vector<Member> population_, front_;
    std::vector<std::uint64_t> positions_;
    std::uint64_t tells_ = 0, generation_ = 0, evaluations_ = 0;
};

// Gives the first genome's value 0 as x0 + x1 and the second x0 - x1, unless told
// otherwise by `answer`.
class Source final : public RunFitness<Genome, Outcome> {
public:
    // Tests replace this to script NaN values or violations for chosen genomes. By default genome
    // {2,1} scores {3,1}.
    std::function<Outcome(const Genome&)> answer = [](const Genome& g) {
        return Outcome::score({g[0] + g[1], g[0] - g[1]});
    };
    bool population = false;
    // Mutable because evaluate is const. It is a plain counter, so evaluate must not run on
    // several threads at once.
    mutable std::size_t calls = 0;

    Outcome evaluate(const Genome& genome) const override {
        ++calls;
        return answer(genome);
    }
    bool evaluates_population() const override { return population; }
};

using Engine = MultiEngine<Scripted>;

// Each row pairs a setting with the exact message expected. The run must fail before the source is
// called or the algorithm is told anything.
TEST(MultiEngine, SettingsAreCheckedBeforeTheFirstAsk) {
    struct Row {
        // An empty optional means stop_when isn't called at all, which differs from passing a bad
        // condition.
        std::optional<StopCondition> stop;
        bool abort;
        std::string message;
    };
    const std::string target = std::string("invalid setting `stop_when`: ") + multi_target_reason;
    std::vector<Row> rows;
    rows.push_back({std::nullopt, false, "missing setting `stop_when`"});
    rows.push_back({StopCondition::target(1.0), false, target});
    {
        // Builds any(generations(5), all(evaluations(10), target(1.0))). The target sits two
        // levels down, so the check has to search nested conditions and not just the outermost
        // one.
        std::vector<StopCondition> inner;
        inner.push_back(StopCondition::evaluations(10));
        inner.push_back(StopCondition::target(1.0));
        std::vector<StopCondition> outer;
        outer.push_back(StopCondition::generations(5));
        outer.push_back(StopCondition::all(std::move(inner)));
        rows.push_back({StopCondition::any(std::move(outer)), false, target});
    }
    // A NaN target gets the NaN message and not the one for multi-objective targets, which fixes
    // which of the two reasons is reported.
    rows.push_back({StopCondition::target(std::numeric_limits<double>::quiet_NaN()), false,
                    "invalid setting `stop_when`: the target is NaN"});
    // This row also sets an abort flag, to show that having one doesn't excuse a bad stop
    // condition.
    rows.push_back({StopCondition::stagnation(0), true,
                    "invalid setting `stop_when`: stagnation must be at least 1 generation"});
    for (Row& row : rows) {
        Source source;
        Engine engine(Scripted(4), source);
        // The setters are called on an rvalue and their result is assigned back, which lets a row
        // apply each setting only when it has one.
        if (row.stop) engine = std::move(engine).stop_when(std::move(*row.stop));
        // The flag holds false, so an abort can't be what ends the run.
        if (row.abort) engine = std::move(engine).abort_on(std::make_shared<std::atomic<bool>>(false));
        auto result = engine.run();
        ASSERT_FALSE(result) << row.message;
        EXPECT_EQ(result.error().message(), row.message);
        EXPECT_EQ(source.calls, 0u);
        EXPECT_TRUE(engine.algorithm().told.empty());
    }
}

TEST(MultiEngine, NanIsAnInvalidSolutionANegativeViolationEndsTheRun) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Source source;
    source.answer = [nan](const Genome& g) {
        // Only member 1 gets a NaN; the other three score {g0, -g0}.
        return g[0] == 1.0 ? Outcome::score({nan, 1.0}) : Outcome::score({g[0], -g[0]});
    };
    auto result = Engine(Scripted(4), source).stop_when(StopCondition::generations(1)).run();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->generations, 1u);
    // Two tells of four values each: one for generation 0 and one for generation 1.
    EXPECT_EQ(result->evaluations, 8u);
    EXPECT_EQ(result->reason, StopReason::Generations);
    ASSERT_EQ(result->front.size(), 4u);
    EXPECT_TRUE(result->front[1].fitness->is_invalid());
    // The NaN makes the member invalid through its values alone; the violation stays 0.
    EXPECT_EQ(result->front[1].fitness->violation, 0.0);
    // Member 2 has the genome {2,1}, so its second value is -2.
    EXPECT_EQ(result->front[2].fitness->values[1], -2.0);

    Source negative;
    // Only member 2 reports a negative violation. Unlike a NaN, this is an error of the source and
    // not a bad solution.
    negative.answer = [](const Genome& g) { return Outcome::constrained({g[0], g[1]}, g[0] == 2.0 ? -1.0 : 0.0); };
    // The engine is kept in a variable so that its algorithm can be inspected after the failed
    // run.
    Engine engine(Scripted(4), negative);
    engine = std::move(engine).stop_when(StopCondition::generations(3));
    auto ended = engine.run();
    ASSERT_FALSE(ended);
    EXPECT_EQ(ended.error().message(), "invalid fitness: a constraint violation can't be negative, got -1");
    // Members 0 and 1 had valid results, yet none of them is told: one bad outcome drops the whole
    // generation.
    EXPECT_TRUE(engine.algorithm().told.empty());
}

TEST(MultiEngine, APopulationSourceWithTheWrongCountEndsTheRun) {
    struct Short final : RunFitness<Genome, Outcome> {
        Outcome evaluate(const Genome&) const override { return Outcome::invalid(2); }
        bool evaluates_population() const override { return true; }
        std::vector<Outcome> evaluate_population(std::span<const Genome* const> genomes) const override {
            // Returns one outcome too few, 3 for the ask of 4. The ask must not be empty, since
            // size() - 1 would wrap around.
            return std::vector<Outcome>(genomes.size() - 1, Outcome::invalid(2));
        }
    } source;
    auto result = Engine(Scripted(4), source).stop_when(StopCondition::generations(3)).run();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "expected 4 fitness values, got 3");
}

TEST(MultiEngine, EmptyAsksStallOnlyAnEvaluationsLimit) {
    Source source;
    // Each empty ask is followed by a tell of zero values, so evaluations stay at 0 and the limit
    // of 5 can't be reached. The idle count is what ends this run.
    auto stalled = Engine(Scripted(0), source).stop_when(StopCondition::evaluations(5)).run();
    ASSERT_TRUE(stalled);
    EXPECT_EQ(stalled->reason, StopReason::Stalled);
    EXPECT_EQ(stalled->generations, 9999u);  // 10,000 tells, the first leaving the counter at 0
    EXPECT_EQ(source.calls, 0u);

    // The generation still advances on empty tells, so this limit can be met. 20000 lies beyond
    // the 10,000 idle tells that ended the run above, which shows that the idle count doesn't
    // apply.
    auto limited = Engine(Scripted(0), source).stop_when(StopCondition::generations(20000)).run();
    ASSERT_TRUE(limited);
    EXPECT_EQ(limited->reason, StopReason::Generations);
}

TEST(MultiEngine, ARestoredAlgorithmMeetingItsLimitStopsBeforeAnAsk) {
    Source source;
    std::size_t observed = 0;
    // Starts at 100 evaluations, already past the limit of 50 set below.
    Scripted restored(4, 100);
    auto result = Engine(std::move(restored), source)
                      .stop_when(StopCondition::evaluations(50))
                      .observe([&](const Engine::View&) { ++observed; })
                      .run();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->reason, StopReason::Evaluations);
    EXPECT_EQ(result->evaluations, 100u);
    // The duration is exactly zero and not merely small, because the run ends before any work is
    // done.
    EXPECT_EQ(result->elapsed, Duration{});
    EXPECT_EQ(source.calls, 0u);
    EXPECT_EQ(observed, 0u);
}

TEST(MultiEngine, AFreshAlgorithmRunsOneGenerationAndTheObserversSeeIt) {
    Source source;
    source.population = true;  // the whole ask through evaluate_population
    std::vector<std::uint64_t> generations;
    auto abort = std::make_shared<std::atomic<bool>>(false);
    auto result = Engine(Scripted(4), source)
                      .stop_when(StopCondition::generations(0))
                      .abort_on(abort)
                      .observe([&](const Engine::View& view) {
                          generations.push_back(view.progress.generation);
                          EXPECT_EQ(view.population.size(), 4u);
                          EXPECT_EQ(view.front.size(), 4u);
                          EXPECT_TRUE(view.set_aside.empty());
                      })
                      .run();
    ASSERT_TRUE(result);
    EXPECT_EQ(generations, std::vector<std::uint64_t>{0});
    EXPECT_EQ(result->reason, StopReason::Generations);
    // Source doesn't override evaluate_population, so the four calls to its evaluate show that
    // each genome is still scored exactly once.
    EXPECT_EQ(source.calls, 4u);

    // An observer stops the run through the abort flag, which wins over the condition.
    generations.clear();
    // The flag is shared with the first run, which left it false.
    auto aborted = Engine(Scripted(4), source)
                       .stop_when(StopCondition::generations(10))
                       .abort_on(abort)
                       .observe([&](const Engine::View& view) {
                           generations.push_back(view.progress.generation);
                           // The observer runs after the tell that reaches generation 3. The flag
                           // is seen before another generation is told, so 3 is the last one
                           // recorded.
                           if (view.progress.generation == 3) abort->store(true);
                       })
                       .run();
    ASSERT_TRUE(aborted);
    EXPECT_EQ(aborted->reason, StopReason::Aborted);
    EXPECT_EQ(aborted->generations, 3u);
    EXPECT_EQ(generations, (std::vector<std::uint64_t>{0, 1, 2, 3}));
}

}  // namespace
}  // namespace quorlane::engine
