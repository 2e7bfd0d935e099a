#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <string>
#include <vector>

#include "run/instances/cmaes.hpp"
#include "run/instances/es.hpp"
#include "run/instances/open_es.hpp"
#include "run/instances/pso.hpp"
#include "engine/problem_fitness.hpp"
#include "pool.hpp"
#include "problems/classic_scalable.hpp"

namespace quorlane::engine::instances_test {
namespace {

using Genes = std::vector<double>;

// Counts the evaluations that reach the problem.
class CountedProblem final : public RunFitness<Genes> {
public:
    explicit CountedProblem(const problems::Problem& problem) : inner_(problem) {}
    FitnessOutcome evaluate(const Genes& genome) const override {
        ++calls_;
        return inner_.evaluate(genome);
    }
    std::uint64_t calls() const { return calls_.load(); }

private:
    ProblemFitness<Genes, problems::Problem> inner_;
    mutable std::atomic<std::uint64_t> calls_{0};
};

Real box(std::uint64_t n) { return *Real::create(Bound{-5, 5}, n); }

struct Summary {
    std::uint64_t generations, evaluations, calls;
    std::uint64_t best_bits;
    StopReason reason;
};

// Each algorithm type a run can drive has its own engine; every one of them
// runs on a built-in problem to its condition, counts one evaluation per
// fitness call, and gives the same bits serially and on the pool.
template <class A>
void check_row(const char* name, const std::function<Result<A>()>& make) {
    const problems::Sphere sphere(6);
    // Fills `out`, or stops at the first missing piece (a fatal failure) before
    // anything is dereferenced.
    auto run = [&](bool parallel, Summary& out) {
        CountedProblem fitness(sphere);
        Result<A> algorithm = make();
        ASSERT_TRUE(algorithm.has_value()) << name;
        auto engine = Engine<A>(std::move(*algorithm), fitness)
                          .stop_when(StopCondition::generations(15))
                          .parallel(parallel);
        auto outcome = engine.run();
        ASSERT_TRUE(outcome.has_value()) << name;
        ASSERT_TRUE(outcome->best.fitness.has_value()) << name;
        out = Summary{outcome->generations, outcome->evaluations, fitness.calls(),
                      std::bit_cast<std::uint64_t>(outcome->best.fitness->value), outcome->reason};
    };
    Summary serial{};
    run(false, serial);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(serial.reason, StopReason::Generations) << name;
    EXPECT_EQ(serial.generations, 15u) << name;
    EXPECT_EQ(serial.evaluations, serial.calls) << name;
    for (std::size_t threads : {1u, 4u}) {
        pool::ThreadLimit limit(threads);
        Summary parallel{};
        run(true, parallel);
        if (::testing::Test::HasFatalFailure()) return;
        EXPECT_EQ(parallel.best_bits, serial.best_bits) << name << " " << threads;
        EXPECT_EQ(parallel.evaluations, serial.evaluations) << name << " " << threads;
        EXPECT_EQ(parallel.calls, serial.calls) << name << " " << threads;
    }
}

TEST(EngineInstances, EachAlgorithmRunsOnABuiltInProblem) {
    check_row<algorithm::es::Es>("es", [] {
        algorithm::es::EsSettings settings{.parents = 3, .offspring = 12, .seed = 5, .genome = box(6)};
        return algorithm::es::Es::create(std::move(settings));
    });
    check_row<algorithm::open_es::OpenEs>("open_es", [] {
        algorithm::open_es::OpenEsSettings settings{.population_size = 10, .seed = 5, .genome = box(6)};
        return algorithm::open_es::OpenEs::create(std::move(settings));
    });
    check_row<algorithm::cmaes::Cmaes>("cmaes", [] {
        algorithm::cmaes::CmaesSettings settings{.seed = 5, .genome = box(6)};
        return algorithm::cmaes::Cmaes::create(std::move(settings));
    });
    check_row<algorithm::pso::Pso>("pso", [] {
        algorithm::pso::PsoSettings settings{.population_size = 10, .seed = 5, .representation = box(6)};
        return algorithm::pso::Pso::create(std::move(settings));
    });
}

}  // namespace
}  // namespace quorlane::engine
