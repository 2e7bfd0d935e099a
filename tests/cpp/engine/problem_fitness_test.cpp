/*
 * Checks the adapter that lets an engine score genomes with a benchmark problem, first by direct
 * calls and then inside whole runs. Direct calls cover matching and unsuitable genomes, chunks,
 * the abort flag and the extra outputs for gradients and constraints. The runs use a fake
 * algorithm whose record of told values is compared step by step, between serial and pooled
 * evaluation and between batches and single genomes. Small problems defined along the way supply
 * the genome kinds and the call counters that these checks need.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/fake_engine.hpp"
#include "engine/fakes.hpp"
#include "engine/problem_fitness.hpp"
#include "pool.hpp"
#include "problems/classic_scalable.hpp"
#include "problems/problem.hpp"
#include "problems/constrained.hpp"

namespace quorlane::engine::problem_fitness_test {
namespace {

// Counts the ones; the smallest binary problem.
class Ones final : public problems::BinaryProblem {
public:
    explicit Ones(std::uint64_t bits) : bits_(bits) {}
    std::string_view name() const override { return "Ones"; }
    std::uint64_t bits() const override { return bits_; }
    Fitness evaluate(const BinaryGenome& genome) const override {
        double ones = 0;
        // Walks the genome's own length and not bits_, so a genome of the wrong length would be
        // counted without complaint; the adapter has to reject it first.
        for (std::uint64_t i = 0; i < genome.len; ++i) ones += genome.bit(i) ? 1 : 0;
        return Fitness{ones, 0};
    }
    std::optional<problems::BinaryOptimum> optimum() const override { return std::nullopt; }
    std::string_view reference() const override { return "test"; }

private:
    std::uint64_t bits_;
};

// The sum of the genes, on two integer genes.
class IntegerSum final : public problems::IntegerProblem {
public:
    std::string_view name() const override { return "IntegerSum"; }
    Integer bounds() const override { return *Integer::create(IntegerBound{-5, 5}, 2); }
    Fitness evaluate(std::span<const std::int64_t> genome) const override {
        // Reads two genes without checking the length, so the caller must pass at least two.
        return Fitness{static_cast<double>(genome[0] + genome[1]), 0};
    }
    std::optional<problems::IntegerOptimum> optimum() const override { return std::nullopt; }
    std::string_view reference() const override { return "test"; }
};

// Turns one evaluation into text. "invalid outcome" means that the adapter gave no fitness at all,
// while "nan/0" is a ready fitness whose value is NaN, so an abort can be told apart from an
// unsuitable genome.
template <class Genome, class P>
std::string outcome_of(const P& problem, const Genome& genome,
                       std::shared_ptr<const std::atomic<bool>> abort = nullptr) {
    const FitnessOutcome outcome = ProblemFitness<Genome, P>(problem, abort).evaluate(genome);
    if (outcome.kind() == FitnessOutcome::Kind::Invalid) return "invalid outcome";
    EXPECT_EQ(outcome.kind(), FitnessOutcome::Kind::Ready);
    return fakes::describe(*outcome.check());
}

TEST(ProblemFitness, EvaluatesTheGenomesItsProblemTakesAndNoOthers) {
    const problems::Sphere sphere(3);
    const Ones ones(5);
    const IntegerSum sum;
    // Already true, but it takes effect only where it is passed; the other calls use the default
    // of no flag.
    auto abort = std::make_shared<std::atomic<bool>>(true);

    // 1 + 4 + 9 = 14, with a violation of 0.
    EXPECT_EQ(outcome_of(sphere, std::vector<double>{1, 2, 3}), "14/0");
    EXPECT_EQ(outcome_of(sphere, AdaptiveRealGenome{{1, 2, 3}, 9.0}), "14/0");  // the step stays out
    EXPECT_EQ(outcome_of(sphere, std::vector<double>{1, 2}), "nan/0");          // another length
    // The same three numbers as integers are refused and not converted, so the gene type has to
    // match as well as the length.
    EXPECT_EQ(outcome_of(sphere, std::vector<std::int64_t>{1, 2, 3}), "nan/0");
    EXPECT_EQ(outcome_of(sphere, std::vector<std::uint64_t>{2, 0, 1}), "nan/0");
    EXPECT_EQ(outcome_of(sphere, BinaryGenome{{0b111}, 3}), "nan/0");
    // 0b10110 has three ones in its five bits. The next call declares the same bits as length 6
    // and is refused.
    EXPECT_EQ(outcome_of(ones, BinaryGenome{{0b10110}, 5}), "3/0");
    EXPECT_EQ(outcome_of(ones, BinaryGenome{{0b10110}, 6}), "nan/0");
    EXPECT_EQ(outcome_of(ones, std::vector<double>{1, 1, 1, 1, 1}), "nan/0");
    EXPECT_EQ(outcome_of(sum, std::vector<std::int64_t>{-4, 2}), "-2/0");
    EXPECT_EQ(outcome_of(sum, std::vector<std::uint64_t>{1, 0}), "nan/0");
    // Once the run aborts nothing is evaluated.
    EXPECT_EQ(outcome_of(sphere, std::vector<double>{1, 2, 3}, abort), "invalid outcome");

    // A batch skips the genomes of another length the same way.
    const std::vector<std::vector<double>> genomes{{1, 2, 3}, {1, 2}, {0, 0, -2}, {}};
    // The chunk holds pointers into `genomes`, which must stay alive and unmoved while the chunk
    // is used.
    std::vector<const std::vector<double>*> chunk;
    for (const auto& genome : genomes) chunk.push_back(&genome);
    std::vector<FitnessOutcome> outcomes(chunk.size(), FitnessOutcome::invalid());
    // The valid genomes stand at indices 0 and 2 with unsuitable ones between them, so the results
    // must go back to their own slots and not close up: {0, 0, -2} gives 4 at index 2.
    ProblemFitness<std::vector<double>, problems::Problem>(sphere).evaluate_chunk(chunk, outcomes);
    std::vector<std::string> described;
    for (const FitnessOutcome& outcome : outcomes) described.push_back(fakes::describe(*outcome.check()));
    EXPECT_EQ(described, (std::vector<std::string>{"14/0", "nan/0", "4/0", "nan/0"}));
    // The slots start as valid scores, so finding them invalid proves that the aborted call
    // overwrote each of them and didn't just return.
    std::vector<FitnessOutcome> aborted(chunk.size(), FitnessOutcome::score(1.0));
    ProblemFitness<std::vector<double>, problems::Problem>(sphere, abort).evaluate_chunk(chunk, aborted);
    for (const FitnessOutcome& outcome : aborted) EXPECT_EQ(outcome.kind(), FitnessOutcome::Kind::Invalid);
}

TEST(ProblemFitness, DrivesARunSeriallyOrOnThePoolAlike) {
    using E = Engine<fakes::FakeAlgorithm>;
    const problems::Rastrigin rastrigin(1);
    // Each call builds a new algorithm, adapter and engine, so no state passes from one run to the
    // next.
    auto run = [&](bool parallel) {
        ProblemFitness<fakes::TestGenome, problems::Rastrigin> fitness(rastrigin);
        E engine = E(fakes::FakeAlgorithm(16), fitness).stop_when(StopCondition::generations(30)).parallel(parallel);
        auto outcome = engine.run();
        EXPECT_TRUE(outcome.has_value());
        // Moves the algorithm out of the engine to get at its record, since the engine ends with
        // the lambda.
        return std::move(engine).into_algorithm().told;
    };
    const auto serial = run(false);
    for (std::size_t threads : {1u, 3u, 8u}) {
        pool::ThreadLimit limit(threads);
        const auto parallel = run(true);
        ASSERT_EQ(parallel.size(), serial.size());
        for (std::size_t step = 0; step < serial.size(); ++step) {
            ASSERT_EQ(parallel[step].size(), serial[step].size());
            for (std::size_t j = 0; j < serial[step].size(); ++j)
                EXPECT_EQ(fakes::describe(parallel[step][j]), fakes::describe(serial[step][j]));
        }
    }

    // The run's abort flag, set by an observer, stops the problem's evaluations too.
    auto abort = std::make_shared<std::atomic<bool>>(false);
    // The adapter and the engine get the same flag, so one store reaches both.
    ProblemFitness<fakes::TestGenome, problems::Rastrigin> fitness(rastrigin, abort);
    // No stop condition is set; the abort flag alone ends this run.
    E engine = E(fakes::FakeAlgorithm(4), fitness).abort_on(abort).observe([&abort](const E::View& view) {
        if (view.progress.generation == 2) abort->store(true);
    });
    auto outcome = engine.run();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->reason, StopReason::Aborted);
    EXPECT_EQ(outcome->generations, 2u);
}

// Rastrigin in one gene that counts how it is called.
class CountedRastrigin final : public problems::Problem {
public:
    std::string_view name() const override { return "CountedRastrigin"; }
    Real bounds() const override { return inner_.bounds(); }
    Fitness evaluate(std::span<const double> x) const override {
        // Counts genomes evaluated one at a time.
        ++points;
        return inner_.evaluate(x);
    }
    void evaluate_batch(std::span<const double> genes, std::span<Fitness> out) const override {
        // Counts calls and not genomes. The work goes straight to inner_, so a batch doesn't raise
        // `points` as well.
        ++batches;
        inner_.evaluate_batch(genes, out);
    }
    std::optional<problems::Optimum> optimum() const override { return std::nullopt; }
    std::string_view reference() const override { return "test"; }

    // Atomic because pool threads may evaluate at the same time, and mutable because the methods
    // that count are const.
    mutable std::atomic<int> points = 0;
    mutable std::atomic<int> batches = 0;

private:
    problems::Rastrigin inner_{1};
};

// The same problem, one genome per call.
class OneByOne final : public RunFitness<fakes::TestGenome> {
public:
    explicit OneByOne(const problems::Problem& problem) : inner_(problem) {}
    FitnessOutcome evaluate(const fakes::TestGenome& genome) const override { return inner_.evaluate(genome); }

private:
    ProblemFitness<fakes::TestGenome, problems::Problem> inner_;
};

// The engine hands a problem its genomes in batches (up to 64 a call serially) and
// tells exactly what one evaluation per genome tells, serially and on the pool.
TEST(ProblemFitness, BatchesTellWhatOneByOneTells) {
    using E = Engine<fakes::FakeAlgorithm>;
    const CountedRastrigin counted;
    auto run = [&](const RunFitness<fakes::TestGenome>& fitness, bool parallel) {
        // 70 genomes are more than one batch of 64 holds, so a serial generation needs two
        // batches, of 64 and 6.
        E engine = E(fakes::FakeAlgorithm(70), fitness).stop_when(StopCondition::generations(5)).parallel(parallel);
        EXPECT_TRUE(engine.run().has_value());
        return std::move(engine).into_algorithm().told;
    };
    const auto alone = run(OneByOne(counted), false);
    EXPECT_EQ(counted.batches.load(), 0);
    // Reads the counter and resets it, so the later checks see only the batched runs.
    const int points = counted.points.exchange(0);
    // A limit of 5 generations takes six tells, for generations 0 to 5, of 70 genomes each: 420
    // points.
    EXPECT_EQ(points, 6 * 70);

    const ProblemFitness<fakes::TestGenome, problems::Problem> batched(counted);
    EXPECT_TRUE(batched.evaluates_chunks());
    const auto serial = run(batched, false);
    EXPECT_EQ(counted.points.load(), 0);
    // Six tells of two batches each, 12 in all.
    EXPECT_EQ(counted.batches.exchange(0), 6 * 2);
    // Declared after the serial run, so it applies only to the pooled one.
    pool::ThreadLimit limit(4);
    const auto parallel = run(batched, true);
    // The pool may split the genomes differently, so only the absence of single evaluations is
    // checked and not the number of batches.
    EXPECT_EQ(counted.points.load(), 0);
    for (const auto* told : {&serial, &parallel}) {
        ASSERT_EQ(told->size(), alone.size());
        for (std::size_t step = 0; step < alone.size(); ++step) {
            ASSERT_EQ((*told)[step].size(), alone[step].size());
            for (std::size_t j = 0; j < alone[step].size(); ++j)
                EXPECT_EQ(fakes::describe((*told)[step][j]), fakes::describe(alone[step][j]));
        }
    }
}

}  // namespace
}  // namespace quorlane::engine

namespace quorlane::engine::problem_fitness_test {
namespace {

// A real-valued problem hands the engine its gradient and inequality values, never a
// Jacobian; what it does not fill keeps the caller's zeros.
TEST(ProblemFitnessExtras, ProvidesAndEvaluateWith) {
    const problems::Sphere sphere(3);
    const ProblemFitness<std::vector<double>, problems::Problem> with_gradient(sphere);
    // The sphere has no constraints, so it offers a gradient and a constraint count of 0.
    EXPECT_EQ(with_gradient.provides(), (Provides{.constraints = 0, .gradient = true, .jacobian = false}));
    const std::vector<double> x{1.0, -2.0, 0.5};
    std::vector<double> gradient(3, 0.0), constraints(2, 7.0);
    Extras slot;
    // Only the gradient is given a place to be written; the other extras stay unrequested.
    slot.gradient = std::span<double>(gradient);
    const Fitness f = with_gradient.evaluate_with(x, slot).check().value();
    // 1 + 4 + 0.25 = 5.25.
    EXPECT_EQ(f.value, 5.25);
    // The gradient is 2x for each gene, so -2 gives -4.
    EXPECT_EQ(gradient, (std::vector<double>{2.0, -4.0, 1.0}));
    // A genome of another length is invalid and writes nothing.
    std::vector<double> untouched(2, 0.0);
    // The span has two places, like the short genome, so the zeros can only stay because the
    // adapter refused the genome.
    slot.gradient = std::span<double>(untouched);
    EXPECT_TRUE(with_gradient.evaluate_with(std::vector<double>{1.0, 2.0}, slot).check().value().is_invalid());
    EXPECT_EQ(untouched, (std::vector<double>{0.0, 0.0}));

    // Looked up by name and dereferenced at once, so the name must exist.
    const problems::BoxedProblem g01 = problems::make_default(*problems::find_constrained_function("g01"));
    const ProblemFitness<std::vector<double>, problems::Problem> constrained(*g01);
    const Provides provided = constrained.provides();
    EXPECT_EQ(provided.constraints, 9u);
    EXPECT_FALSE(provided.gradient);
    EXPECT_FALSE(provided.jacobian);
    // g01 takes 13 variables; a genome of another length would be refused.
    const std::vector<double> y(13, 0.5);
    std::vector<double> values(9, 0.0);
    Extras wanted;
    wanted.constraints = std::span<double>(values);
    const Fitness g = constrained.evaluate_with(y, wanted).check().value();
    // The expected values come from calling the problem directly, and they must match exactly
    // because the adapter only passes them on.
    EXPECT_EQ(g.value, g01->evaluate(y).value);
    EXPECT_EQ(values, g01->constraints(y).inequalities);
}

}  // namespace
}  // namespace quorlane::engine
