/*
 * Evolves XOR networks through the generic engine, once serially and once in parallel, from the
 * same seed. Both runs must end with the same champion, generation count and evaluation count, so
 * the result may not depend on the order in which evaluations finish. The score peaks at 4, which
 * makes the target of 3.9 an error of at most 0.1.
 */
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "neat/neat.hpp"
#include "neat/network/evaluators.hpp"
#include "neat/network/key.hpp"

namespace quorlane::neat::engine_test {
namespace {

using engine::Engine;
using engine::StopCondition;

// 4 minus the squared error over the XOR table.
struct Xor final : engine::RunFitness<NeatNetwork> {
    FitnessOutcome evaluate(const NeatNetwork& g) const override {
        static const double cases[4][3] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 0}};
        auto ff = FeedForward::compile(g);
        if (!ff) return FitnessOutcome::invalid();
        double error = 0;
        for (const auto& c : cases) {
            double out[1];
            // Only the first two columns are inputs; the third is the wanted output.
            ff->activate(std::span(c, 2), out);
            error += (out[0] - c[2]) * (out[0] - c[2]);
        }
        return FitnessOutcome::score(4 - error);
    }
};

Neat xor_neat() {
    NeatSettings s;
    s.seed = 11;
    s.inputs = 2;
    s.outputs = 1;
    return Neat::create(s).value();
}

TEST(NeatEngine, RunsToTargetSerialAndParallelAlike) {
    const Xor fitness;
    auto serial = Engine<Neat>(xor_neat(), fitness)
                      .stop_when(StopCondition::generations(300))
                      .stop_when(StopCondition::target(3.9))
                      .run();
    auto parallel = Engine<Neat>(xor_neat(), fitness)
                        .stop_when(StopCondition::generations(300))
                        .stop_when(StopCondition::target(3.9))
                        .parallel(true)
                        .run();
    ASSERT_TRUE(serial);
    ASSERT_TRUE(parallel);
    EXPECT_GT(serial->best.fitness->value, 3.9);
    // Stopping short of 300 shows that the target, not the generation limit, ended the run.
    EXPECT_LT(serial->generations, 300u);
    EXPECT_EQ(serial->generations, parallel->generations);
    EXPECT_EQ(serial->evaluations, parallel->evaluations);
    EXPECT_EQ(serial->best.genome, parallel->best.genome);
    // Champions keep their fitness and are not handed out again: fewer evaluations than
    // population × generations.
    EXPECT_LT(serial->evaluations, 150 * (serial->generations + 1));
}

}  // namespace
}  // namespace quorlane::neat::engine_test
