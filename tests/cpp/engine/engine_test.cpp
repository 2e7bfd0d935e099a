/*
 * Pins down how an engine run drives an algorithm from its first ask to its stop: the order of
 * hooks and stop tests, what ends a run early, how fitness values are checked and counted, and how
 * a run resumes. The tests wrap a scripted fake algorithm and a fitness source in an `Engine`, run
 * it, then compare the outcome with the hook log and the fake's record of asks and tells. Where a
 * test loops over a `path`, 0 is serial evaluation, 1 is parallel and 2 is a source that answers
 * for a whole population at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/engine.hpp"
#include "engine/fake_engine.hpp"
#include "engine/fakes.hpp"
#include "internal_failure.hpp"
#include "pool.hpp"

namespace quorlane::engine::engine_test {
namespace {

using fakes::ConvergingAlgorithm;
using fakes::CountingFitness;
using fakes::FakeAlgorithm;
using fakes::PopulationSource;
using fakes::TestGenome;

using E = Engine<FakeAlgorithm>;
using C = StopCondition;
// NaN compares unequal to itself, so the tests check for it with `std::isnan` or by its bits, not
// with `==`.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The default of four individuals is behind the evaluation counts in many tests below: a step that
// asks for everyone costs four.
FakeAlgorithm fake(std::size_t population = 4) { return FakeAlgorithm(population); }

// An abort flag, not yet set. Observers capture the shared pointer by value, so they and the
// engine work on the same flag.
std::shared_ptr<std::atomic<bool>> flag() { return std::make_shared<std::atomic<bool>>(false); }

// Compares representations instead of values: 0.0 and -0.0 differ here although `==` calls them
// equal, and a NaN matches an identical NaN although `==` says it doesn't.
bool same_bits(const Fitness& a, const Fitness& b) {
    return std::bit_cast<std::uint64_t>(a.value) == std::bit_cast<std::uint64_t>(b.value) &&
           std::bit_cast<std::uint64_t>(a.violation) == std::bit_cast<std::uint64_t>(b.violation);
}

// Takes one inner list per tell. The sizes are compared before any element, which keeps the
// indexing below in range.
bool same_history(const std::vector<std::vector<Fitness>>& a, const std::vector<std::vector<Fitness>>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t s = 0; s < a.size(); ++s) {
        if (a[s].size() != b[s].size()) return false;
        for (std::size_t j = 0; j < a[s].size(); ++j)
            if (!same_bits(a[s][j], b[s][j])) return false;
    }
    return true;
}

// An event log of the hooks, "o3" observer, "c3" control hook, "k3" checkpoint,
// each with the generation it saw.
struct Log {
    // The hooks made below capture `this`, so the log must stay where it is for as long as an
    // engine can call them.
    std::vector<std::string> events;
    E::Observer observer() {
        return [this](const E::View& view) { events.push_back("o" + std::to_string(view.progress.generation)); };
    }
    E::ControlHook control() {
        return [this](FakeAlgorithm&, const Progress& p) -> Status {
            events.push_back("c" + std::to_string(p.generation));
            return {};
        };
    }
    E::CheckpointHook saver() {
        // A checkpoint hook receives the algorithm and no progress record, so the generation comes
        // from the algorithm itself.
        return [this](const FakeAlgorithm& a) -> Status {
            events.push_back("k" + std::to_string(a.generation()));
            return {};
        };
    }
};

// Breaks an expected event list into words. Runs of spaces count as one separator, which lets the
// expected strings set steps apart with double spaces.
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text) {
        if (c == ' ') {
            if (!word.empty()) out.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) out.push_back(word);
    return out;
}

// The setters accept anything; it is `run` that reports a bad setting, as an error and before the
// first ask. The last two cases fix the order of the checks: the stop condition comes first, then
// the checkpoint interval.
TEST(Engine, RefusesItsSettingsBeforeAskingAnything) {
    CountingFitness fitness;
    auto noop_saver = [](const FakeAlgorithm&) -> Status { return {}; };
    struct Case {
        const char* why;
        std::function<E(E)> configure;
        const char* message;
    };
    const Case cases[] = {
        {"neither a condition nor an abort flag", [](E e) { return e; }, "missing setting `stop_when`"},
        {"a NaN target", [](E e) { return std::move(e).stop_when(C::target(nan)); },
         "invalid setting `stop_when`: the target is NaN"},
        {"a zero stagnation joined later",
         [](E e) { return std::move(e).stop_when(C::generations(3)).stop_when(C::stagnation(0)); },
         "invalid setting `stop_when`: stagnation must be at least 1 generation"},
        {"a checkpoint every 0 generations",
         [&](E e) { return std::move(e).stop_when(C::generations(3)).checkpoint(0, noop_saver); },
         "invalid setting `checkpoint_every`: must be at least 1 generation"},
        {"the missing condition is reported before the checkpoint interval",
         [&](E e) { return std::move(e).checkpoint(0, noop_saver); }, "missing setting `stop_when`"},
        {"the invalid condition is reported before the checkpoint interval",
         [&](E e) { return std::move(e).stop_when(C::target(nan)).checkpoint(0, noop_saver); },
         "invalid setting `stop_when`: the target is NaN"},
    };
    for (const Case& c : cases) {
        E engine = c.configure(E(fake(), fitness));
        auto result = engine.run();
        ASSERT_FALSE(result.has_value()) << c.why;
        EXPECT_EQ(result.error().message(), c.message) << c.why;
        // The algorithm can still be taken out of an engine whose run was refused, and its ask
        // count shows that it wasn't touched.
        FakeAlgorithm algorithm = std::move(engine).into_algorithm();
        EXPECT_EQ(algorithm.asks(), 0u) << c.why;
    }
    EXPECT_EQ(fitness.calls(), 0u);

    // A zero interval without a saver, and an abort flag without a condition, are accepted.
    auto abort = flag();
    // The flag is set up front because nothing else could end this run: it has no condition, and
    // this fake has no convergence test.
    abort->store(true);
    // Without a saver the interval has no use, so a zero is tolerated here, unlike in the cases
    // above.
    auto accepted = E(fake(), fitness).abort_on(abort).checkpoint(0, nullptr).run();
    ASSERT_TRUE(accepted.has_value());
    EXPECT_EQ(accepted->reason, StopReason::Aborted);
}

// In a fresh run the condition is first acted on after the initial population has been evaluated,
// so that there is a best to return. That step leaves the generation at 0: with five individuals
// the outcome is 0 generations, 5 evaluations and 1 ask, even for a limit of zero.
TEST(Engine, AFreshRunMakesItsFirstStepEvenWhenItsConditionAlreadyHolds) {
    struct Case {
        const char* why;
        StopCondition condition;
        StopReason reason;
    };
    const Case cases[] = {
        {"zero generations", C::generations(0), StopReason::Generations},
        {"zero time", C::time({}), StopReason::Time},
        {"zero evaluations", C::evaluations(0), StopReason::Evaluations},
    };
    for (const Case& c : cases) {
        CountingFitness fitness;
        E engine = E(fake(5), fitness).stop_when(c.condition);
        auto outcome = engine.run();
        ASSERT_TRUE(outcome.has_value()) << c.why;
        EXPECT_EQ(outcome->reason, c.reason) << c.why;
        EXPECT_EQ(outcome->generations, 0u) << c.why;
        EXPECT_EQ(outcome->evaluations, 5u) << c.why;
        EXPECT_EQ(fitness.calls(), 5u) << c.why;
        EXPECT_EQ(engine.algorithm().asks(), 1u) << c.why;
        // The best of the initial population {0, 1, 2, 3, 4} when minimising.
        EXPECT_EQ(outcome->best.genome.genes, std::vector<double>{0.0}) << c.why;
        EXPECT_EQ(outcome->best.fitness->value, 0.0) << c.why;
    }
}

// A resumed algorithm already has a best, so the condition is tested before the first step. If it
// holds, the run returns the old counts, makes no ask, calls no hook and reports no elapsed time.
TEST(Engine, AResumedRunThatMeetsItsConditionReturnsBeforeAnyStep) {
    CountingFitness fitness;
    E first = E(fake(), fitness).stop_when(C::generations(3));
    ASSERT_TRUE(first.run().has_value());
    FakeAlgorithm algorithm = std::move(first).into_algorithm();
    // Both counters are read before the resumed runs, to show afterwards that neither has moved.
    const std::uint64_t asks = algorithm.asks(), calls = fitness.calls();

    for (StopCondition condition : {C::generations(3), C::time({})}) {
        Log log;
        // The algorithm is copied into the engine, so the second condition starts from the same
        // state as the first. Generations(3) already holds at generation 3, and a zero time limit
        // holds at once.
        E resumed = E(algorithm, fitness)
                        .stop_when(condition)
                        .observe(log.observer())
                        .control(log.control())
                        .checkpoint(1, log.saver());
        auto outcome = resumed.run();
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome->reason,
                  condition.kind() == C::Kind::Time ? StopReason::Time : StopReason::Generations);
        EXPECT_EQ(outcome->generations, 3u);
        EXPECT_EQ(outcome->evaluations, algorithm.evaluations());
        EXPECT_EQ(outcome->elapsed, Duration{});
        EXPECT_TRUE(log.events.empty());
        EXPECT_EQ(resumed.algorithm().asks(), asks);
    }
    EXPECT_EQ(fitness.calls(), calls);
}

TEST(Engine, EveryLeafEndsARunWithItsReason) {
    // With a constant fitness the best never improves after the first step.
    auto constant = [](const TestGenome&, std::uint64_t) { return FitnessOutcome::score(1.0); };
    struct Case {
        const char* why;
        StopCondition condition;
        bool constant_fitness;
        StopReason reason;
        std::uint64_t generation;
    };
    // Each step costs four evaluations, so 4 × (g + 1) have been made at generation g: 20 is
    // reached at generation 4, well before the 9 generations of the any-of. In the all-of, 8
    // evaluations are reached at generation 1 but the run goes on until generation 6, and the
    // reason is that of the member that held last.
    const Case cases[] = {
        {"generations", C::generations(5), false, StopReason::Generations, 5},
        {"evaluations, four per step", C::evaluations(20), false, StopReason::Evaluations, 4},
        {"time", C::time({0, 1}), false, StopReason::Time, 0},
        {"stagnation", C::stagnation(3), true, StopReason::Stagnation, 3},
        {"a predicate", C::custom([](const Progress& p) { return p.generation == 6; }), false, StopReason::Other, 6},
        {"a target", C::target(1.0), true, StopReason::Target, 0},
        {"the first of an any-of that holds", C::any({C::generations(9), C::evaluations(20)}), false,
         StopReason::Evaluations, 4},
        {"the last of an all-of", C::all({C::evaluations(8), C::generations(6)}), false, StopReason::Generations, 6},
    };
    for (const Case& c : cases) {
        // A null rule leaves the source with its default scoring. The explicit `Rule` gives both
        // arms of the conditional a common type.
        CountingFitness fitness(c.constant_fitness ? CountingFitness::Rule(constant) : nullptr);
        E engine = E(fake(), fitness).stop_when(c.condition);
        auto outcome = engine.run();
        ASSERT_TRUE(outcome.has_value()) << c.why;
        // Comparing names instead of enumerators makes a failure print the two reasons as words.
        EXPECT_EQ(stop_reason_name(outcome->reason), stop_reason_name(c.reason)) << c.why;
        EXPECT_EQ(outcome->generations, c.generation) << c.why;
    }
}

// Several cases make two stop tests hold at the same generation, and the one named earlier in the
// title must supply the reason. With convergence and a limit of 3 generations both met at
// generation 3, the reason is Generations.
TEST(Engine, StopTestsInTheirOrderAbortedConditionConvergedStalled) {
    // After the first step every ask lists no genome, so idle steps grow with
    // the generation: idle steps = generation from then on.
    auto idle_after_first = [](std::uint64_t) { return std::vector<std::uint64_t>{}; };
    struct Case {
        const char* why;
        std::optional<std::uint64_t> converge_at;  // none: an algorithm without a convergence test
        std::optional<std::uint64_t> abort_at;     // generation at which an observer sets the abort flag
        StopCondition condition;
        StopReason reason;
        std::uint64_t generation;
    };
    // A limit of 1u << 30 evaluations can't be reached once the asks are empty. An any-of that
    // includes generations can still end by itself, so it passes 10,000 idle steps and stops at
    // 12,000. An all-of also waits for the evaluations, so more generations can't complete it and
    // it stalls at 10,000.
    const Case cases[] = {
        {"aborted before the condition", std::nullopt, 3, C::generations(3), StopReason::Aborted, 3},
        {"aborted before converged", 3, 3, C::generations(100), StopReason::Aborted, 3},
        {"the condition before converged", 3, std::nullopt, C::generations(3), StopReason::Generations, 3},
        {"converged", 3, std::nullopt, C::generations(100), StopReason::Converged, 3},
        {"converged before stalled", 10000, std::nullopt, C::evaluations(1u << 30), StopReason::Converged, 10000},
        {"stalled on evaluations only", std::nullopt, std::nullopt, C::evaluations(1u << 30), StopReason::Stalled,
         10000},
        {"stalled on an unreachable target", std::nullopt, std::nullopt, C::target(-1e9), StopReason::Stalled, 10000},
        {"an any-of with generations does not stall", std::nullopt, std::nullopt,
         C::any({C::evaluations(1u << 30), C::generations(12000)}), StopReason::Generations, 12000},
        {"an all-of with evaluations stalls", std::nullopt, std::nullopt,
         C::all({C::evaluations(1u << 30), C::generations(12000)}), StopReason::Stalled, 10000},
    };
    for (const Case& c : cases) {
        // Generic because the algorithm's type decides whether there is a convergence test, and
        // each type needs its own `Engine` instantiation.
        auto run_case = [&](auto algorithm) {
            using A = decltype(algorithm);
            CountingFitness fitness;
            auto abort = flag();
            auto engine = Engine<A>(std::move(algorithm), fitness).stop_when(c.condition).abort_on(abort);
            if (c.abort_at) {
                const std::uint64_t at = *c.abort_at;
                // Observers are called before the stop tests of the same step, so a flag set at
                // generation 3 ends the run at generation 3 and not one step later.
                engine = std::move(engine).observe([abort, at](const typename Engine<A>::View& view) {
                    if (view.progress.generation == at) abort->store(true);
                });
            }
            auto outcome = engine.run();
            ASSERT_TRUE(outcome.has_value()) << c.why;
            EXPECT_EQ(stop_reason_name(outcome->reason), stop_reason_name(c.reason)) << c.why;
            EXPECT_EQ(outcome->generations, c.generation) << c.why;
            // Idle steps must cost nothing: the source was called just as often as the algorithm
            // counts evaluations.
            EXPECT_EQ(fitness.calls(), engine.algorithm().evaluations()) << c.why;
        };
        // The fake is wrapped in the converging type only for cases that name a convergence
        // generation; the others run it bare.
        FakeAlgorithm algorithm(4, idle_after_first);
        if (c.converge_at) run_case(ConvergingAlgorithm(algorithm, *c.converge_at));
        else run_case(algorithm);
    }
}

TEST(Engine, StallingNeedsTenThousandIdleStepsInARowAndAConditionThatNeedsEvaluations) {
    // Idle steps are counted only while asks keep listing no genome: one ask
    // with genomes in the middle starts the count afresh.
    CountingFitness fitness;
    auto plan = [](std::uint64_t ask) {
        return ask == 5000 ? std::vector<std::uint64_t>{0} : std::vector<std::uint64_t>{};
    };
    // With two individuals the first step makes two evaluations, and the single genome of ask 5000
    // makes the third. The limit is far out of reach, so only the stall test can end this run.
    E engine = E(FakeAlgorithm(2, plan), fitness).stop_when(C::evaluations(1u << 30));
    auto outcome = engine.run();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->reason, StopReason::Stalled);
    // Ask 5000 (generation 4999) had a genome; 10,000 idle steps follow it.
    EXPECT_EQ(outcome->generations, 4999u + 10000u);
    // The 4,998 idle steps of generations 1 to 4998 were forgotten at ask 5000; otherwise the run
    // would have stalled at generation 10,000.
    EXPECT_EQ(engine.idle_steps(), 10000u);
    EXPECT_EQ(outcome->evaluations, 3u);

    // Without a condition a run never stalls: it ends when the flag is set.
    auto abort = flag();
    E aborted = E(FakeAlgorithm(2, [](std::uint64_t) { return std::vector<std::uint64_t>{}; }),
                  fitness)
                    .abort_on(abort)
                    .observe([abort](const E::View& view) {
                        // Generation 10,500 lies past the 10,000 idle steps that would stall a run
                        // whose condition waits for evaluations.
                        if (view.progress.generation == 10500) abort->store(true);
                    });
    auto ended = aborted.run();
    ASSERT_TRUE(ended.has_value());
    EXPECT_EQ(ended->reason, StopReason::Aborted);
    EXPECT_EQ(ended->generations, 10500u);
}

// Observers see each step, control hooks run once per generation, and the checkpoint is written at
// multiples of its interval and once more at the stop. When several hooks fall in one step, the
// order is observer, control, checkpoint.
TEST(Engine, ObserversEveryStepControlPerGenerationCheckpointsAtMultiplesAndAtTheStop) {
    CountingFitness fitness;
    Log log;
    // Limits the request to one. The hook holds this by reference, so it is declared ahead of the
    // engine.
    bool requested = false;
    E engine = E(fake(), fitness)
                   .stop_when(C::generations(12))
                   .observe(log.observer())
                   .control(log.control())
                   .control([&requested](FakeAlgorithm& algorithm, const Progress& p) -> Status {
                       // A re-evaluation at generation 10: its step keeps the counter.
                       if (p.generation == 10 && !requested) {
                           algorithm.request_reevaluation();
                           requested = true;
                       }
                       return {};
                   })
                   .checkpoint(5, log.saver());
    auto outcome = engine.run();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->reason, StopReason::Generations);
    // The second o10 is the re-evaluation step. It has a k10 because 10 is still a multiple of 5,
    // but no c10 because the control hooks had their turn at that generation. The final k12 isn't
    // a multiple of 5: it is the checkpoint of the stop.
    const std::vector<std::string> expected = split(
        "o0 c0 k0  o1 c1  o2 c2  o3 c3  o4 c4  o5 c5 k5  o6 c6  o7 c7  o8 c8  o9 c9  o10 c10 k10 "
        "o10 k10  o11 c11  o12 c12 k12");
    EXPECT_EQ(log.events, expected);
}

// Setting the abort flag doesn't cut a step short. The step that saw it finishes with its control
// hooks and a last checkpoint, so the saved state is that of the generation reported.
TEST(Engine, AnAbortedStepStillRunsItsControlHooksAndCheckpoint) {
    CountingFitness fitness;
    Log log;
    auto abort = flag();
    E engine = E(fake(), fitness)
                   .stop_when(C::generations(100))
                   .abort_on(abort)
                   .observe([abort](const E::View& view) {
                       // This observer is registered ahead of the log's, so the flag is already
                       // set when o7 is recorded.
                       if (view.progress.generation == 7) abort->store(true);
                   })
                   .observe(log.observer())
                   .control(log.control())
                   .checkpoint(3, log.saver());
    auto outcome = engine.run();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->reason, StopReason::Aborted);
    EXPECT_EQ(outcome->generations, 7u);
    // Only the last step matters here. The 7 in k7 isn't a multiple of 3, so that checkpoint can
    // only come from the stop.
    const std::vector<std::string> tail(log.events.end() - 3, log.events.end());
    EXPECT_EQ(tail, split("o7 c7 k7"));
}

// When a run resumes with a re-evaluation pending, its first step stays at the old generation.
// Control hooks and checkpoints hold back until a step moves the counter on, since the earlier run
// has already handled that generation.
TEST(Engine, AResumedRunHandsOverOnlyWhenItsFirstStepAdvances) {
    CountingFitness fitness;
    E first = E(fake(), fitness).stop_when(C::generations(3));
    ASSERT_TRUE(first.run().has_value());
    FakeAlgorithm algorithm = std::move(first).into_algorithm();
    // Requested between the two runs, so the resumed run begins with a step that keeps generation
    // 3.
    algorithm.request_reevaluation();

    Log log;
    E resumed = E(std::move(algorithm), fitness)
                    .stop_when(C::generations(5))
                    .observe(log.observer())
                    .control(log.control())
                    .checkpoint(2, log.saver());
    ASSERT_TRUE(resumed.run().has_value());
    // The first step logs o3 alone. Generation 4 is a multiple of the interval 2, and k5 is the
    // checkpoint of the stop.
    EXPECT_EQ(log.events, split("o3  o4 c4 k4  o5 c5 k5"));
}

TEST(Engine, ObserversSeeTheLivingListsAndTheBest) {
    CountingFitness fitness;
    // Convergence at 1000 is far beyond the four generations run, so it plays no part; the
    // converging type is used here for its second list.
    ConvergingAlgorithm algorithm(FakeAlgorithm(3), 1000);
    // Put in by hand with a gene that is easy to recognise, so the observer can tell that the view
    // shows this very list.
    algorithm.second_.push_back(fakes::TestIndividual(TestGenome{{42.0}}));
    std::size_t views = 0;
    auto engine = Engine<ConvergingAlgorithm>(std::move(algorithm), fitness)
                      .stop_when(C::generations(4))
                      .observe([&views](const Engine<ConvergingAlgorithm>::View& view) {
                          ++views;
                          EXPECT_EQ(view.population.size(), 3u);
                          // A failed assertion leaves only this lambda: the run continues and the
                          // next step is checked as well.
                          ASSERT_EQ(view.second_list.size(), 1u);
                          EXPECT_EQ(view.second_list[0].genome.genes[0], 42.0);
                          // The best is the best of everything told so far.
                          for (const fakes::TestIndividual& individual : view.population)
                              EXPECT_FALSE(fitness_before(*individual.fitness, *view.best.fitness, true));
                          // The best appears twice in a view, as a bare fitness in the progress
                          // and with its genome, and the two must agree bit for bit.
                          EXPECT_TRUE(same_bits(*view.progress.best, *view.best.fitness));
                          EXPECT_TRUE(view.cache.empty());
                      });
    ASSERT_TRUE(engine.run().has_value());
    // Four generations make five steps, because the initial one counts as generation 0.
    EXPECT_EQ(views, 5u);
}

// An error from tell, a control hook or the checkpoint becomes the result of the run, and nothing
// further is called. The event lists show how far the failing step got.
TEST(Engine, TheFirstErrorOfAHookOrOfTellEndsTheRun) {
    // The largest 64-bit value, a generation that these short runs don't reach.
    constexpr std::uint64_t never = ~std::uint64_t{0};
    struct Case {
        const char* why;
        std::uint64_t fail_control_at;     // a generation, or never
        std::uint64_t fail_checkpoint_at;  // a generation, or never
        std::uint64_t refuse_tell;         // a tell number from 1, or 0 for never
        const char* message;
        const char* events;
    };
    // A failing control hook leaves o2 as the last event, since the observers came before it. A
    // failing checkpoint comes after c4. A refused third tell leaves no o2 at all: the step of
    // generation 2 is told before anyone observes it. Both stopping-step cases return the error in
    // place of the Generations outcome.
    const Case cases[] = {
        {"a control hook", 2, never, 0, "invalid setting `control`: the control raised an exception",
         "o0 c0 k0 o1 c1 k1 o2"},
        {"a control hook in the stopping step", 4, never, 0, "invalid setting `control`: the control raised an exception",
         "o0 c0 k0 o1 c1 k1 o2 c2 k2 o3 c3 k3 o4"},
        {"the checkpoint in the stopping step", never, 4, 0, "checkpoint: can't write: disk full",
         "o0 c0 k0 o1 c1 k1 o2 c2 k2 o3 c3 k3 o4 c4"},
        {"tell", never, never, 3, "invalid genome: refused by the test", "o0 c0 k0 o1 c1 k1"},
    };
    for (const Case& c : cases) {
        CountingFitness fitness;
        Log log;
        std::uint64_t later_hook_calls = 0;
        // The null plan keeps the fake's default asks; the last argument is the number of the tell
        // to refuse.
        E engine = E(FakeAlgorithm(4, nullptr, c.refuse_tell), fitness)
                       .stop_when(C::generations(4))
                       .observe(log.observer())
                       .control([&](FakeAlgorithm&, const Progress& p) -> Status {
                           // The event is logged only after this test, so each "c" in the log
                           // marks a call that succeeded.
                           if (p.generation == c.fail_control_at)
                               return fail(Error::invalid_setting("control", "the control raised an exception"));
                           log.events.push_back("c" + std::to_string(p.generation));
                           return {};
                       })
                       .control([&](FakeAlgorithm&, const Progress&) -> Status {
                           // Registered after the hook that can fail. Its count must equal the
                           // number of "c" events: 2 when the failure comes at generation 2, after
                           // c0 and c1.
                           ++later_hook_calls;
                           return {};
                       })
                       .checkpoint(1, [&](const FakeAlgorithm& a) -> Status {
                           if (a.generation() == c.fail_checkpoint_at)
                               return fail(Error::checkpoint("can't write: disk full"));
                           log.events.push_back("k" + std::to_string(a.generation()));
                           return {};
                       });
        auto result = engine.run();
        ASSERT_FALSE(result.has_value()) << c.why;
        EXPECT_EQ(result.error().message(), c.message) << c.why;
        EXPECT_EQ(log.events, split(c.events)) << c.why;
        // The failing hook was the first one: the hook after it never saw that step.
        const std::uint64_t completed_controls = std::count_if(log.events.begin(), log.events.end(),
                                                               [](const std::string& e) { return e[0] == 'c'; });
        // Also covers the checkpoint and tell cases, where no control hook fails: there the second
        // hook has simply followed the first in each completed step.
        EXPECT_EQ(later_hook_calls, completed_controls) << c.why;
    }
}

// The count in the outcome has to match the calls the source really received, however the genomes
// were evaluated.
TEST(Engine, EvaluationCountEqualsFitnessCallsOnEveryPath) {
    // Asks of varying sizes, with repeated positions and empty asks.
    auto plan = [](std::uint64_t ask) -> std::vector<std::uint64_t> {
        // A position listed twice is evaluated twice, so {2, 2, 0} costs three evaluations.
        switch (ask % 4) {
        case 0: return {};
        case 1: return {2, 2, 0};
        case 2: return {4, 3, 2, 1, 0};
        default: return {1};
        }
    };
    for (int path = 0; path < 3; ++path) {
        PopulationSource population_source;
        CountingFitness per_genome;
        // The cast to the common base gives both arms of the conditional the same type, so the
        // reference binds to the chosen source itself.
        const RunFitness<TestGenome>& fitness =
            path == 2 ? static_cast<const RunFitness<TestGenome>&>(population_source) : per_genome;
        E engine = E(FakeAlgorithm(5, plan), fitness)
                       .stop_when(C::generations(40))
                       .parallel(path == 1);
        auto outcome = engine.run();
        ASSERT_TRUE(outcome.has_value()) << path;
        EXPECT_EQ(outcome->evaluations, path == 2 ? population_source.calls() : per_genome.calls()) << path;
        // The first step evaluates all five. The 40 asks after it go through the plan ten times,
        // at 0 + 3 + 5 + 1 = 9 evaluations a round, which makes 95.
        EXPECT_EQ(outcome->evaluations, 5u + 10u * (0 + 3 + 5 + 1)) << path;
    }
    {
        // One population call per step, empty asks included.
        PopulationSource fitness;
        E engine = E(FakeAlgorithm(5, plan), fitness).stop_when(C::generations(40));
        ASSERT_TRUE(engine.run().has_value());
        // One call for the initial population and one for each of the 40 generations.
        EXPECT_EQ(fitness.population_calls, 41u);
    }
}

// Genes of the initial population are 0, 1, 2, 3: the first step asks them in
// that order, so a rule keyed on the gene is keyed on the ask index.
CountingFitness::Rule by_gene(std::function<FitnessOutcome(double gene)> rule) {
    // The inner rule is captured by copy, so the returned rule doesn't depend on the argument's
    // lifetime. The second parameter is ignored, which makes the answer depend on the genome
    // alone.
    return [rule](const TestGenome& genome, std::uint64_t) { return rule(genome.genes[0]); };
}

// Runs each set of outcomes over the three evaluation paths, which must agree on the error message
// or on the values told. A negative violation ends the run, whereas a NaN is accepted and told as
// an invalid solution.
TEST(Engine, BadValuesOnEveryEvaluationPath) {
    const double negative_zero = -0.0;
    struct Case {
        const char* why;
        std::function<FitnessOutcome(double)> rule;
        const char* message;  // empty: the run goes on to its condition
        std::vector<Fitness> first_told;
    };
    const Case cases[] = {
        {"the first negative violation in ask order",
         [](double g) {
             // Genes 1 and 3 are both bad. The error must name gene 1 on the parallel path too,
             // where gene 3 may be evaluated first.
             return g == 1 ? FitnessOutcome::constrained(1, -1) : g == 3 ? FitnessOutcome::constrained(1, -2)
                                                                         : FitnessOutcome::score(g);
         },
         "invalid fitness: a constraint violation can't be negative, got -1",
         {}},
        {"the first in ask order, whatever its size",
         [](double g) {
             // The same two genes with the sizes swapped: the larger violation now comes first and
             // is still the one reported, so position decides and not magnitude.
             return g == 1 ? FitnessOutcome::constrained(1, -2) : g == 3 ? FitnessOutcome::constrained(1, -0.25)
                                                                         : FitnessOutcome::score(g);
         },
         "invalid fitness: a constraint violation can't be negative, got -2",
         {}},
        {"the violation is tested before the value",
         [](double g) { return g == 2 ? FitnessOutcome::constrained(nan, -1) : FitnessOutcome::score(g); },
         "invalid fitness: a constraint violation can't be negative, got -1",
         {}},
        {"NaN values are told as invalid solutions",
         [](double g) {
             // A NaN in the value, in the violation or beside a real violation all end the same
             // way, as a NaN value with violation 0.
             return g == 1 ? FitnessOutcome::score(nan) : g == 2 ? FitnessOutcome::constrained(nan, 1)
                          : g == 3 ? FitnessOutcome::constrained(1, nan) : FitnessOutcome::score(g);
         },
         "",
         {{0, 0}, {nan, 0}, {nan, 0}, {nan, 0}}},
        {"negative zeros become positive; invalid outcomes and ready records pass",
         [negative_zero](double g) {
             // A violation of -0.0 isn't below zero, so it passes and is stored as 0.0. A ready
             // record is told exactly as given, which is why gene 2 keeps its -0.0 value.
             return g == 0 ? FitnessOutcome::constrained(negative_zero, negative_zero)
                  : g == 1 ? FitnessOutcome::invalid()
                  : g == 2 ? FitnessOutcome::ready(Fitness{negative_zero, 0.5})
                           : FitnessOutcome::constrained(3, 0.25);
         },
         "",
         {{0, 0}, {nan, 0}, {negative_zero, 0.5}, {3, 0.25}}},
    };
    for (const Case& c : cases) {
        for (int path = 0; path < 3; ++path) {
            const std::string why = std::string(c.why) + " (path " + std::to_string(path) + ")";
            PopulationSource population_source(by_gene(c.rule));
            CountingFitness per_genome(by_gene(c.rule));
            const RunFitness<TestGenome>& fitness =
                path == 2 ? static_cast<const RunFitness<TestGenome>&>(population_source) : per_genome;
            // Two generations are three steps of four genomes, so a run that succeeds makes 12
            // evaluations; one that fails makes the 4 of its first step.
            E engine = E(fake(), fitness).stop_when(C::generations(2)).parallel(path == 1);
            auto result = engine.run();
            // Every genome of the step is evaluated, also after an error.
            EXPECT_EQ(path == 2 ? population_source.calls() : per_genome.calls(), result ? 12u : 4u) << why;
            if (*c.message != '\0') {
                ASSERT_FALSE(result.has_value()) << why;
                EXPECT_EQ(result.error().message(), c.message) << why;
                EXPECT_TRUE(engine.algorithm().told.empty()) << why;  // asked, never told
                continue;
            }
            ASSERT_TRUE(result.has_value()) << why;
            ASSERT_FALSE(engine.algorithm().told.empty()) << why;
            // The first tell belongs to the initial population, whose genes equal their ask index,
            // so entry j is the outcome for gene j.
            const std::vector<Fitness>& told = engine.algorithm().told.front();
            ASSERT_EQ(told.size(), c.first_told.size()) << why;
            // Bits are compared first, to tell 0.0 from -0.0. Two NaNs may differ in their bits,
            // so for them it is enough that both are NaN and the violations are equal.
            for (std::size_t j = 0; j < told.size(); ++j)
                EXPECT_TRUE(same_bits(told[j], c.first_told[j]) ||
                            (std::isnan(told[j].value) && std::isnan(c.first_told[j].value) &&
                             told[j].violation == c.first_told[j].violation))
                    << why << " at " << j;
        }
    }
}

TEST(Engine, APopulationSourceThatAnswersTheWrongCount) {
    PopulationSource fitness;
    // The source leaves out one answer, so five genomes get four values. The count is checked
    // before anything is told, because the values are matched to genomes by position.
    fitness.drop = 1;
    E engine = E(fake(5), fitness).stop_when(C::generations(3));
    auto result = engine.run();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind(), Error::Kind::FitnessCount);
    EXPECT_EQ(result.error().message(), "expected 5 fitness values, got 4");
    EXPECT_TRUE(engine.algorithm().told.empty());
    EXPECT_EQ(engine.algorithm().asks(), 1u);
}

// The thread count may change the speed of a run but not its results: the whole history of told
// values, the best genome and the evaluation count must equal those of the serial run.
TEST(Engine, ParallelRunsEqualSerialRunsForAnyThreadCount) {
    auto plan = [](std::uint64_t ask) -> std::vector<std::uint64_t> {
        switch (ask % 3) {
        // Ask sizes of 5, 0 and 8 with a repeated position, so that the work doesn't divide evenly
        // among the threads.
        case 0: return {5, 1, 1, 0, 7};
        case 1: return {};
        default: return {0, 1, 2, 3, 4, 5, 6, 7};
        }
    };
    // Values that depend on the genome only, NaN and constrained ones among them.
    auto rule = [](const TestGenome& genome, std::uint64_t) {
        // Only the gene is used, because the order in which parallel workers call the rule isn't
        // fixed. A gene of 32, for example, is told with violation 2.
        const double g = genome.genes[0];
        if (g == -3) return FitnessOutcome::score(nan);
        if (g > 30) return FitnessOutcome::constrained(g, g - 30);
        return FitnessOutcome::score(g * g);
    };
    auto run = [&](bool parallel, std::vector<std::vector<Fitness>>& history) {
        CountingFitness fitness(rule);
        E engine =
            E(FakeAlgorithm(8, plan), fitness).stop_when(C::generations(60)).parallel(parallel);
        auto outcome = engine.run();
        EXPECT_TRUE(outcome.has_value());
        // Copied out before the engine, and the algorithm inside it, is destroyed at the end of
        // this lambda.
        history = engine.algorithm().told;
        EXPECT_EQ(outcome->evaluations, fitness.calls());
        return *outcome;
    };
    std::vector<std::vector<Fitness>> serial_history;
    const E::RunOutcome serial = run(false, serial_history);
    // One thread is included, so the parallel path is also checked with nothing to share the work
    // with.
    for (std::size_t threads : {1u, 2u, 3u, 8u}) {
        // Scoped to the loop body, so it is in force for the run below and gone before the next
        // thread count.
        pool::ThreadLimit limit(threads);
        std::vector<std::vector<Fitness>> history;
        const E::RunOutcome parallel = run(true, history);
        EXPECT_TRUE(same_history(history, serial_history)) << threads << " threads";
        EXPECT_TRUE(same_bits(*parallel.best.fitness, *serial.best.fitness)) << threads << " threads";
        EXPECT_EQ(parallel.best.genome.genes, serial.best.genome.genes) << threads << " threads";
        EXPECT_EQ(parallel.evaluations, serial.evaluations);
    }
}

TEST(Engine, AnExceptionInAWorkerReachesTheCallerNeverTheProcess) {
    // Two genes throw, so on several threads either exception may occur first. The one that
    // reaches the caller must still be that of the lower ask index, as in a serial run.
    auto rule = by_gene([](double g) -> FitnessOutcome {
        if (g == 2) throw std::runtime_error("gene two");
        if (g == 3) throw std::runtime_error("gene three");
        return FitnessOutcome::score(g);
    });
    for (bool parallel : {false, true}) {
        for (std::size_t threads : {1u, 4u}) {
            // The thread limit is applied to the serial runs as well, where it must make no
            // difference.
            pool::ThreadLimit limit(threads);
            CountingFitness fitness(rule);
            E engine = E(fake(), fitness).stop_when(C::generations(3)).parallel(parallel);
            try {
                (void)engine.run();
                ADD_FAILURE() << "no exception";
            } catch (const std::runtime_error& e) {
                // The original type and text survive the trip from the worker to the calling
                // thread.
                EXPECT_EQ(std::string(e.what()), "gene two") << parallel << " " << threads;
            }
            // The engine is still whole: the algorithm was asked and not told.
            EXPECT_TRUE(engine.algorithm().told.empty());
        }
    }
}

TEST(Engine, AnAskOutsideItsIndividualsIsABrokenInvariantOnEveryPath) {
    // Position 99 doesn't exist among four individuals. This is a mistake of the algorithm, not of
    // the user's settings or fitness, so it is thrown as an `InternalFailure` and not returned as
    // an error.
    auto plan = [](std::uint64_t) { return std::vector<std::uint64_t>{0, 99}; };
    for (int path = 0; path < 3; ++path) {
        PopulationSource population_source;
        CountingFitness per_genome;
        const RunFitness<TestGenome>& fitness =
            path == 2 ? static_cast<const RunFitness<TestGenome>&>(population_source) : per_genome;
        E engine = E(FakeAlgorithm(4, plan), fitness)
                       .stop_when(C::generations(3))
                       .parallel(path == 1);
        EXPECT_THROW((void)engine.run(), InternalFailure) << path;
    }
}

// Repeated settings behave in two ways: a further stop condition is joined to those already there,
// while a further checkpoint replaces the interval and the saver together.
TEST(Engine, StopWhenJoinsAndCheckpointReplaces) {
    CountingFitness fitness;
    // A single condition is kept as it is; the any-of appears only when a second one is added.
    E once = E(fake(), fitness).stop_when(C::generations(3));
    EXPECT_EQ(once.stop_condition()->kind(), C::Kind::Generations);

    E joined = std::move(once).stop_when(C::time({1, 0}));
    ASSERT_EQ(joined.stop_condition()->kind(), C::Kind::Any);
    ASSERT_EQ(joined.stop_condition()->members().size(), 2u);
    // A third condition is added to the existing any-of, so there are three members side by side
    // and not an any-of within an any-of. The order in which they were set is kept.
    joined = std::move(joined).stop_when(C::evaluations(1000));
    const auto members = joined.stop_condition()->members();
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].kind(), C::Kind::Generations);
    EXPECT_EQ(members[1].kind(), C::Kind::Time);
    EXPECT_EQ(members[2].kind(), C::Kind::Evaluations);

    int first_saves = 0, second_saves = 0;
    // The joined conditions travel along with the engine. Generations(3) is the one that ends this
    // run: its four steps make far fewer than 1000 evaluations.
    E saving = std::move(joined)
                   .checkpoint(1, [&](const FakeAlgorithm&) -> Status {
                       ++first_saves;
                       return {};
                   })
                   .checkpoint(2, [&](const FakeAlgorithm&) -> Status {
                       ++second_saves;
                       return {};
                   });
    // The second call's interval is the one in force, and the first saver must not be called even
    // once.
    EXPECT_EQ(saving.checkpoint_every(), 2u);
    ASSERT_TRUE(saving.run().has_value());  // stops at generation 3
    EXPECT_EQ(first_saves, 0);
    EXPECT_EQ(second_saves, 3);  // generations 0, 2 and the stop at 3
}

TEST(Engine, ATargetStopsTheRunOnceAFeasibleBestReachesIt) {
    // Genes below -40 are infeasible: the target -45 can never be met by a
    // feasible best, -30 can.
    auto rule = by_gene([](double g) { return FitnessOutcome::constrained(g, g < -40 ? 1.0 : 0.0); });
    CountingFitness fitness(rule);
    // The two calls join into an any-of, so the limit of 300 generations ends the run if the
    // target isn't met.
    E unreachable = E(fake(), fitness).stop_when(C::target(-45)).stop_when(C::generations(300));
    auto ran_out = unreachable.run();
    ASSERT_TRUE(ran_out.has_value());
    EXPECT_EQ(ran_out->reason, StopReason::Generations);
    // Genes below -40 carry a violation of 1. The best stays feasible, so such a gene can't pass
    // for a solution that reaches -45.
    EXPECT_EQ(ran_out->best.fitness->violation, 0.0);

    E reachable = E(fake(), fitness).stop_when(C::target(-30)).stop_when(C::generations(300));
    auto reached = reachable.run();
    ASSERT_TRUE(reached.has_value());
    EXPECT_EQ(reached->reason, StopReason::Target);
    // The best may step past the target without landing on it, so the check is for at most -30.
    EXPECT_LE(reached->best.fitness->value, -30);
    EXPECT_LT(reached->generations, 300u);
}

// A source that attaches its genome's gene as a payload to every evaluation.
class PayloadSource {
public:
    // The plain overload, for an evaluation that has no use for a payload. The other one calls it,
    // so both give the same score.
    FitnessOutcome evaluate(const TestGenome& genome) const { return FitnessOutcome::score(genome.genes[0]); }
    FitnessOutcome evaluate(const TestGenome& genome, EvaluationPayload& attached) const {
        // The payload's type is erased here, so a reader has to cast it back to `const double`, as
        // the test below does.
        attached = std::make_shared<const double>(genome.genes[0]);
        return evaluate(genome);
    }
};

TEST(Engine, TheParallelPathHandsTheBestGenomesPayloadToTheOutcome) {
    PayloadSource source;
    using PE = Engine<FakeAlgorithm, PayloadSource>;
    // Collects the cache's epoch at each step, to check afterwards that it rises by exactly one
    // per step.
    std::vector<std::uint64_t> epochs;
    PE parallel = PE(FakeAlgorithm(6), source)
                      .stop_when(StopCondition::generations(25))
                      .parallel(true)
                      .observe([&epochs](const PE::View& view) {
                          epochs.push_back(view.cache.epoch());
                          // Only living genomes are held: at most the population and the best.
                          EXPECT_LE(view.cache.size(), view.population.size() + 1);
                          EXPECT_TRUE(view.cache.get(view.best.genome));
                      });
    auto outcome = parallel.run();
    ASSERT_TRUE(outcome.has_value());
    ASSERT_TRUE(outcome->payload);
    // The score is the gene itself and so is the payload, so a payload left over from another
    // genome would show up here as a different number.
    EXPECT_EQ(*std::static_pointer_cast<const double>(outcome->payload), outcome->best.genome.genes[0]);
    ASSERT_EQ(epochs.size(), 26u);
    // 25 generations make 26 steps. The epoch is 1 when the first of them is observed and 26 at
    // the last.
    for (std::size_t i = 0; i < epochs.size(); ++i) EXPECT_EQ(epochs[i], i + 1);

    // The serial path gathers no payloads: the cache stays empty.
    PE serial = PE(FakeAlgorithm(6), source).stop_when(StopCondition::generations(25));
    auto plain = serial.run();
    ASSERT_TRUE(plain.has_value());
    EXPECT_FALSE(plain->payload);
    EXPECT_TRUE(serial.cache().empty());
    // The epoch stays at 0 because no step of the serial run advances the cache.
    EXPECT_EQ(serial.cache().epoch(), 0u);
}

}  // namespace
}  // namespace quorlane::engine
