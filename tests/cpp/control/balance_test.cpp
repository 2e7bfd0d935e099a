// The balance problem: its description, the fit of network and task, and the fitness of
// a weight vector against the measures run by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "problems/control/balance.hpp"

namespace quorlane::control::balance_test {
namespace {

using namespace quorlane::problems::control;

// Task and layers are pasted in as raw JSON, while the fitness is a bare word that gets its quotes
// here. The step limit is fixed at 500, which the hand-run episode below has to repeat.
std::string description(const std::string& task, const std::string& layers, const std::string& fitness) {
    return R"({"task": )" + task + R"(, "network": {"type": "mlp", "layers": )" + layers +
           R"(, "activation": "tanh", "output_activation": "tanh", "bias": true}, "fitness": ")" + fitness +
           R"(", "steps": 500})";
}

const std::string cart = R"({"type": "cart_pole"})";
const std::string poles = R"({"type": "double_pole", "velocities": true})";

TEST(Balance, FitnessIsTheMeasureOfTheNetworksPolicy) {
    const auto built = Balance::from_description(description(cart, "[4, 1]", "steps"));
    ASSERT_TRUE(built.has_value()) << built.error();
    // One weight per input and one for the bias: 4 + 1 = 5. The double pole with velocities has
    // six inputs and so takes 7.
    const std::vector<double> weights{1.6, 1.4, 1.7, 4.5, -0.1};
    auto evaluator = nn::FixedEvaluator::create(built->network, weights);
    ASSERT_TRUE(evaluator.has_value());
    const double steps = episode_steps(built->task, evaluator->policy(), 500);
    // Exact equality is meant: both sides run the same network with the same weights on the same
    // task, so there is no rounding to allow for.
    EXPECT_EQ(balance::fitness(*built, weights), steps);

    const auto damped = Balance::from_description(description(poles, "[6, 1]", "damping"));
    ASSERT_TRUE(damped.has_value()) << damped.error();
    const std::vector<double> seven{0.1, -0.2, 0.3, 0.4, -0.5, 0.6, 0.0};
    auto pole_evaluator = nn::FixedEvaluator::create(damped->network, seven);
    ASSERT_TRUE(pole_evaluator.has_value());
    EXPECT_EQ(balance::fitness(*damped, seven),
              damping_fitness(std::get<DoublePole>(damped->task), pole_evaluator->policy()));
}

TEST(Balance, WrongWeightCountsAndTheCartPolesDampingFitness) {
    // Not const, because the fitness is switched by hand further down.
    auto built = Balance::from_description(description(cart, "[4, 1]", "steps"));
    ASSERT_TRUE(built.has_value());
    EXPECT_EQ(balance::fitness(*built, std::vector<double>(4)).error(), "the network has 5 weights, not 4");
    EXPECT_EQ(balance::fitness(*built, std::vector<double>(6)).error(), "the network has 5 weights, not 6");
    // Refused when described, but a Balance made by hand scores NaN.
    built->fitness = BalanceFitness::damping;
    // The five weights pass the count check, so the result holds a value, and that value is NaN
    // rather than an error.
    EXPECT_TRUE(std::isnan(*balance::fitness(*built, std::vector<double>(5))));
}

// The first two texts have two faults and show which check comes first. A cart pole with damping
// is refused in the third, yet with layers [4] the network's own fault is reported, and with [3,
// 1] the misfit of network and task.
TEST(Balance, DescriptionRefusalsInOrder) {
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {description(cart, "[4]", "damping"),
         "invalid setting `layers`: must have an input and an output layer, got 1 layers"},
        {description(cart, "[3, 1]", "damping"),
         "CartPole needs a network of 4 inputs and 1 output, not 3 inputs and 1 outputs"},
        {description(cart, "[4, 1]", "damping"), "the damping fitness is DoublePole's, not CartPole's"},
        {"balance", "invalid problem `.`: expected value at line 1 column 1"},
    };
    for (const Case& c : cases) {
        const auto built = Balance::from_description(c.text);
        ASSERT_FALSE(built.has_value()) << c.text;
        EXPECT_EQ(built.error(), c.message);
    }
}

}  // namespace
}  // namespace quorlane::control::balance_test
