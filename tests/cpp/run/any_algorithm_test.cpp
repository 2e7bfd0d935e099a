// The single-objective algorithms behind run::AnyAlgorithm: the held engine of a genome
// kind runs each algorithm exactly as that algorithm's own engine does (the same
// generations, evaluations, best bits and stop reason), serially and on the pool, with
// and without extras; an algorithm without a feature answers as the engine acts
// without it.

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "algorithm/cmaes.hpp"
#include "algorithm/de.hpp"
#include "algorithm/es.hpp"
#include "algorithm/lbfgsb/lbfgsb.hpp"
#include "algorithm/nelder_mead/nelder_mead.hpp"
#include "algorithm/open_es.hpp"
#include "algorithm/pso.hpp"
#include "checkpoint/cmaes_codec.hpp"
#include "checkpoint/de_codec.hpp"
#include "checkpoint/es_codec.hpp"
#include "checkpoint/lbfgsb_codec.hpp"
#include "checkpoint/nelder_mead_codec.hpp"
#include "checkpoint/open_es_codec.hpp"
#include "checkpoint/pso_codec.hpp"
#include "engine/engine.hpp"
#include "pool.hpp"
#include "run/any_algorithm.hpp"
#include "run/control/de.hpp"
#include "run/control/gradient.hpp"
#include "run/control/swarm.hpp"
#include "run/drive.hpp"

namespace quorlane::run::any_algorithm_test {
namespace {

using Genes = std::vector<double>;
using engine::Engine;
using engine::StopCondition;
using engine::StopReason;

// A shifted sphere with its gradient when asked for; counts the evaluations that reach it.
class Sphere final : public engine::RunFitness<Genes> {
public:
    // Set before the run, as the engine learns of the gradient through provides().
    bool gradient = false;
    FitnessOutcome evaluate(const Genes& x) const override {
        ++calls_;
        double v = 0;
        for (double xi : x) v += (xi - 0.5) * (xi - 0.5);
        return FitnessOutcome::score(v);
    }
    // Announces the gradient only when the flag is set, so one class serves the rows with finite
    // differences and the row with a supplied gradient.
    Provides provides() const override { return {.gradient = gradient}; }
    // Fills the gradient only when the caller passed room for it, then hands over to evaluate, so
    // a call with extras still counts once. A gene at 1.5 adds 1 to the value and gets the
    // derivative 2.
    FitnessOutcome evaluate_with(const Genes& x, const Extras& extras) const override {
        if (extras.gradient)
            for (std::size_t i = 0; i < x.size(); ++i) (*extras.gradient)[i] = 2 * (x[i] - 0.5);
        return evaluate(x);
    }
    std::uint64_t calls() const { return calls_.load(); }

private:
    // Mutable because evaluate is const, and atomic because a parallel run may evaluate from
    // several threads at once.
    mutable std::atomic<std::uint64_t> calls_{0};
};

// The sphere's minimum, 0.5 in each gene, lies inside these bounds, so no algorithm is pushed
// against an edge at the optimum.
Real box(std::uint64_t n) { return *Real::create(Bound{-5, 5}, n); }

// What two runs must share to count as the same. The best value is kept as its bit pattern, so a
// difference in the last place fails the comparison, which a tolerance would hide.
struct Summary {
    std::uint64_t generations, evaluations, calls;
    std::uint64_t best_bits;
    StopReason reason;
    bool operator==(const Summary&) const = default;
};

// Hands its result back through `out` because the ASSERT macros return from the function and so
// need it to be void. After a failed assertion `out` keeps its old content, so the caller must
// test for a fatal failure before reading it.
template <class E>
void run_engine(E engine, const Sphere& fitness, Summary& out, const char* name) {
    auto outcome = engine.run();
    ASSERT_TRUE(outcome.has_value()) << name << ": " << outcome.error().message();
    ASSERT_TRUE(outcome->best.fitness.has_value()) << name;
    // The calls are read after the run has ended, when the counter has its final value.
    out = Summary{outcome->generations, outcome->evaluations, fitness.calls(),
                  std::bit_cast<std::uint64_t>(outcome->best.fitness->value), outcome->reason};
}

// `generations` bounds the run, which ends for `reason`; `gradient`: the fitness
// supplies it.
template <class A>
void check_row(const char* name, const std::function<Result<A>()>& make, std::uint64_t generations,
               StopReason reason, bool gradient = false) {
    // The reference run, on the algorithm's own engine. The fitness is new, so its counter starts
    // at zero, and the algorithm comes fresh from `make`, so it starts from its seed and not from
    // where another run left it.
    auto direct = [&](Summary& out) {
        Sphere fitness;
        fitness.gradient = gradient;
        Result<A> algorithm = make();
        ASSERT_TRUE(algorithm.has_value()) << name;
        run_engine(Engine<A>(std::move(*algorithm), fitness).stop_when(StopCondition::generations(generations)),
                   fitness, out, name);
    };
    // The same run through the type-erased holder. Apart from the wrapping and the parallel switch
    // it must be set up exactly like `direct`, or the summaries would differ for reasons that have
    // nothing to do with the holder.
    auto held = [&](bool parallel, Summary& out) {
        Sphere fitness;
        fitness.gradient = gradient;
        Result<A> algorithm = make();
        ASSERT_TRUE(algorithm.has_value()) << name;
        using Held = AnyAlgorithm<Genes>;
        run_engine(Engine<Held>(Held(std::move(*algorithm)), fitness)
                       .stop_when(StopCondition::generations(generations))
                       .parallel(parallel),
                   fitness, out, name);
    };
    Summary expected{};
    direct(expected);
    // A failed ASSERT leaves just the lambda, not this function. Without this check the code would
    // go on to compare summaries that are still zero.
    if (::testing::Test::HasFatalFailure()) return;
    // The engine's own count must match the calls that arrived, which for finite differences
    // include the extra points evaluated to estimate the gradient.
    EXPECT_EQ(expected.evaluations, expected.calls) << name;
    EXPECT_EQ(expected.reason, reason) << name;
    Summary serial{};
    held(false, serial);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(serial, expected) << name;
    for (std::size_t threads : {1u, 4u}) {
        // Lives for one pass of the loop, so the limit of one thread is gone before the limit of
        // four is set. One thread takes the parallel path without concurrency, and four show that
        // scheduling doesn't change the result.
        pool::ThreadLimit limit(threads);
        Summary parallel{};
        held(true, parallel);
        if (::testing::Test::HasFatalFailure()) return;
        EXPECT_EQ(parallel, expected) << name << " " << threads;
    }
}

TEST(AnyAlgorithm, RunsEachAlgorithmAsItsOwnEngine) {
    check_row<algorithm::es::Es>("es", [] {
        // `make` runs four times for a row: direct, serial, and parallel with one and with four
        // threads. The fixed seed is what lets these four runs agree bit for bit.
        algorithm::es::EsSettings settings{.parents = 3, .offspring = 12, .seed = 5, .genome = box(6)};
        return algorithm::es::Es::create(std::move(settings));
    }, 15, StopReason::Generations);
    check_row<algorithm::open_es::OpenEs>("open_es", [] {
        algorithm::open_es::OpenEsSettings settings{.population_size = 10, .seed = 5, .genome = box(6)};
        return algorithm::open_es::OpenEs::create(std::move(settings));
    }, 15, StopReason::Generations);
    check_row<algorithm::cmaes::Cmaes>("cmaes", [] {
        algorithm::cmaes::CmaesSettings settings{.seed = 5, .genome = box(6)};
        return algorithm::cmaes::Cmaes::create(std::move(settings));
    }, 15, StopReason::Generations);
    check_row<algorithm::pso::Pso>("pso", [] {
        algorithm::pso::PsoSettings settings{.population_size = 10, .seed = 5, .representation = box(6)};
        return algorithm::pso::Pso::create(std::move(settings));
    }, 15, StopReason::Generations);
    check_row<algorithm::de::De>("de", [] {
        algorithm::de::DeSettings settings = algorithm::de::default_settings(box(6), true, std::nullopt);
        settings.seed = 5;
        return algorithm::de::De::create(std::move(settings));
    }, 15, StopReason::Generations);
    // Its own convergence test ends the run before the bound.
    check_row<algorithm::nelder_mead::NelderMead>("nelder_mead", [] {
        // The bound of 5000 is there to end a run that fails to converge; such a run would stop
        // for Generations and fail the check of the reason.
        algorithm::nelder_mead::NelderMeadSettings settings{.real = box(3)};
        settings.seed = 5;
        return algorithm::nelder_mead::NelderMead::create(std::move(settings));
    }, 5000, StopReason::Converged);
    // Finite differences, then the gradient as an extra of the fitness.
    check_row<algorithm::lbfgsb::Lbfgsb>("lbfgsb", [] {
        algorithm::lbfgsb::LbfgsbSettings settings{.real = box(3)};
        settings.seed = 5;
        return algorithm::lbfgsb::Lbfgsb::create(std::move(settings));
    }, 200, StopReason::Converged);
    check_row<algorithm::lbfgsb::Lbfgsb>("lbfgsb supplied", [] {
        algorithm::lbfgsb::LbfgsbSettings settings{.real = box(3)};
        // This setting goes together with the `true` at the end of the row. With a fitness that
        // offers no gradient the algorithm refuses to run, as the next test shows.
        settings.gradients = Gradients::Supplied{};
        settings.seed = 5;
        return algorithm::lbfgsb::Lbfgsb::create(std::move(settings));
    }, 200, StopReason::Converged, true);
}

// What a holder answers for an algorithm without extras, stages or a second list, and
// for one with extras.
TEST(AnyAlgorithm, AnswersForTheFeaturesAnAlgorithmLacks) {
    algorithm::de::DeSettings de = algorithm::de::default_settings(box(4), true, std::nullopt);
    AnyAlgorithm<Genes> plain(*algorithm::de::De::create(std::move(de)));
    // Differential evolution has no stages, so it lacks no stage hook, and the stage calls below
    // succeed without doing anything that shows.
    EXPECT_TRUE(plain.has_on_stage());
    EXPECT_TRUE(plain.start_run().has_value());
    EXPECT_TRUE(plain.advance_stage().has_value());
    EXPECT_FALSE(plain.staged());
    EXPECT_TRUE(plain.stages().empty());
    // An offer the algorithm has no use for is accepted, yet no extra is asked for in return.
    EXPECT_TRUE(plain.set_provides(Provides{.gradient = true}).has_value());
    EXPECT_FALSE(plain.wanted_extras().any());
    EXPECT_TRUE(plain.second_list().empty());
    EXPECT_FALSE(plain.stalled());
    EXPECT_TRUE(plain.checkpointable());
    EXPECT_TRUE(plain.controlled());
    // Telling evaluations with extras to an algorithm without them is a caller's mistake, so the
    // holder throws instead of returning an error status.
    EXPECT_THROW((void)plain.tell_evaluations(Evaluations{}), InternalFailure);

    algorithm::lbfgsb::LbfgsbSettings lbfgsb{.real = box(3)};
    lbfgsb.gradients = Gradients::Supplied{};
    AnyAlgorithm<Genes> supplied(*algorithm::lbfgsb::Lbfgsb::create(std::move(lbfgsb)));
    // The refusal of a fitness without the gradient comes from the algorithm held.
    EXPECT_FALSE(supplied.set_provides(Provides{}).has_value());
    EXPECT_TRUE(supplied.set_provides(Provides{.gradient = true}).has_value());
    // Asked after the gradient was accepted, so the engine knows to make room for it.
    EXPECT_TRUE(supplied.wanted_extras().gradient);
}

}  // namespace
}  // namespace quorlane::run::any_algorithm_test
