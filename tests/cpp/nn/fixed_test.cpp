// Fixed-topology networks: their descriptions (reading faults with key paths, sizes,
// weight counts), the forward passes on hand-worked weights, the evaluators' state,
// and the NEAT policies' affine map.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "config/network.hpp"
#include "neat/network/evaluators.hpp"
#include "nn/fixed.hpp"
#include "nn/neat_policy.hpp"

namespace quorlane::nn::fixed_test {
namespace {

// `layers` is pasted in as raw JSON, so a case can give an empty list or a size too large for any
// C++ integer parameter used here. The output activation is always identity.
std::string mlp(const std::string& layers, bool bias, const char* activation = "tanh") {
    return R"({"type": "mlp", "layers": )" + layers + R"(, "activation": ")" + activation +
           R"(", "output_activation": "identity", "bias": )" + (bias ? "true" : "false") + "}";
}

std::string elman(int inputs, int hidden, int outputs, bool bias) {
    return R"({"type": "elman", "inputs": )" + std::to_string(inputs) + R"(, "hidden": )" + std::to_string(hidden) +
           R"(, "outputs": )" + std::to_string(outputs) +
           R"(, "activation": "tanh", "output_activation": "sigmoid", "bias": )" + (bias ? "true" : "false") + "}";
}

// The weight count of a built description, or the refusal's text.
std::string built(const std::string& text) {
    auto config = config::NetworkConfig::from_json(text);
    // The prefix keeps reader faults apart from build refusals, so a size case cannot pass because
    // its text failed to parse.
    if (!config) return "reader: " + config.error().message;
    auto network = config->build();
    if (!network) return network.error();
    return std::to_string(network->weight_count());
}

TEST(FixedNetwork, WeightCountsAndSizeLimits) {
    // Each unit has one weight per source plus one for a bias; an Elman hidden unit has the inputs
    // and all hidden units as sources. `[16777215, 1]` sits exactly on the limit, since counting
    // its bias makes 2^24, yet it reports 16777215 because the network has none. `[4096, 4096, 2]`
    // goes over with 4097·4096 + 4097·2 = 16789506.
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {mlp("[4, 1]", true), "5"},
        {mlp("[4, 1]", false), "4"},
        {mlp("[6, 10, 1]", true), "81"},  // 7·10 + 11·1
        {elman(6, 5, 1, true), "66"},     // 5·12 + 6·1
        {elman(6, 5, 1, false), "60"},    // 5·11 + 5·1
        {mlp("[16777216, 1]", true), "invalid setting `layers`: the network must have at most 16777216 (2^24) weights"},
        // Exactly 2^24 weights without a bias, refused all the same: the limit counts them.
        {mlp("[16777216, 1]", false), "invalid setting `layers`: the network must have at most 16777216 (2^24) weights"},
        {mlp("[16777215, 1]", false), "16777215"},
        {mlp("[4]", true), "invalid setting `layers`: must have an input and an output layer, got 1 layers"},
        {mlp("[]", true), "invalid setting `layers`: must have an input and an output layer, got 0 layers"},
        // The first offending size is the one reported.
        {mlp("[3, 0, 16777217]", true), "invalid setting `layers`: must be at least 1, got 0"},
        {mlp("[3, 16777217, 0]", true), "invalid setting `layers`: must be at most 16777216 (2^24), got 16777217"},
        // A product past 2^64 is refused, not wrapped round to a small count.
        {mlp("[16777216, 16777216, 18446744073709551615]", true),
         "invalid setting `layers`: must be at most 16777216 (2^24), got 18446744073709551615"},
        {mlp("[4096, 4096, 2]", true), "invalid setting `layers`: the network must have at most 16777216 (2^24) weights"},
        {elman(0, 5, 1, true), "invalid setting `inputs`: must be at least 1, got 0"},
        {elman(1, 0, 0, true), "invalid setting `hidden`: must be at least 1, got 0"},
        {elman(1, 1, 16777217, true), "invalid setting `outputs`: must be at most 16777216 (2^24), got 16777217"},
        {elman(4095, 4095, 1, false), "invalid setting `layers`: the network must have at most 16777216 (2^24) weights"},
    };
    for (const Case& c : cases) EXPECT_EQ(built(c.text), c.expected) << c.text;
}

TEST(FixedNetwork, ReaderFaultsNameTheirPath) {
    // `path` is the key path reported with the message: `.` stands for the network object itself,
    // while an unknown kind is reported at `type`.
    struct Case {
        const char* text;
        const char* message;
        const char* path;
    } cases[] = {
        {R"({"layers": [1, 1]})", "missing field `type`", "."},
        {R"({"type": "gru"})", "unknown variant `gru`, expected `mlp` or `elman`", "type"},
        {R"({"type": "mlp", "layers": [1, 1], "activation": "tanh", "output_activation": "identity", "bias": true,
            "hidden": 3})",
         "unknown field `hidden`, expected one of `layers`, `activation`, `output_activation`, `bias`", "."},
        {R"({"type": "elman", "inputs": 1, "hidden": 1, "outputs": 1, "activation": "tanh",
            "output_activation": "identity"})",
         "missing field `bias`", "."},
        {R"({"type": "mlp", "layers": [1, -1], "activation": "tanh", "output_activation": "identity", "bias": true})",
         "invalid value: integer `-1`, expected usize", "."},
        {R"({"type": "mlp", "layers": 3, "activation": "tanh", "output_activation": "identity", "bias": true})",
         "invalid type: integer `3`, expected a sequence", "."},
        {R"({"type": "mlp", "layers": [1, 1], "activation": "softmax", "output_activation": "identity", "bias": true})",
         "unknown variant `softmax`, expected one of `identity`, `tanh`, `sigmoid`, `relu`, `steep_sigmoid`",
         "."},
        {R"({"type": "mlp", "layers": [1, 1], "activation": "tanh", "output_activation": "identity", "bias": 1})",
         "invalid type: integer `1`, expected a boolean", "."},
        {R"({"type": "mlp", "layers": [1, 1], "layers": [2, 2], "activation": "tanh", "output_activation": "identity",
            "bias": true})",
         "duplicate field `layers`", "."},
        {R"(["mlp", [1, 1], "tanh"])", "invalid length 2, expected struct variant NetworkConfig::Mlp with 4 elements",
         "."},
        {R"(3)", "invalid type: integer `3`, expected internally tagged enum NetworkConfig", "."},
    };
    // The kind's members are read from the collected object, so their faults carry the
    // network's own path.
    for (const Case& c : cases) {
        auto read = config::NetworkConfig::from_json(c.text);
        // Stops here if the text was read after all, since the following lines use the error.
        ASSERT_FALSE(read) << c.text;
        EXPECT_EQ(read.error().message, c.message) << c.text;
        EXPECT_EQ(read.error().path.text(), c.path) << c.text;
    }
    // The reader leaves sizes to the build; keys may come in any order.
    auto read = config::NetworkConfig::from_json(
        R"({"bias": false, "output_activation": "relu", "activation": "steep_sigmoid", "layers": [], "type": "mlp"})");
    // The empty layer list reads without complaint, although building the same list is refused for
    // having 0 layers.
    ASSERT_TRUE(read);
    // The writer has its own key order, with `type` first, and does not keep the order of the text
    // that was read.
    EXPECT_EQ(read->to_json(), R"({"type":"mlp","layers":[],"activation":"steep_sigmoid","output_activation":"relu","bias":false})");
    EXPECT_EQ(config::NetworkConfig::from_json(read->to_json()).value(), *read);
}

// Neither the read nor the build is checked before its value is used, so this is only for
// descriptions known to be valid.
FixedNetwork network_of(const std::string& text) { return config::NetworkConfig::from_json(text)->build().value(); }

TEST(FixedNetwork, ForwardPassesOnHandWorkedWeights) {
    // [2, 2, 1], relu hidden, identity output, bias: hidden = relu(1·x0 + 2·x1 + 0.5),
    // relu(-1·x0 + 1·x1 - 4); output = 3·h0 - 1·h1 + 0.25.
    const FixedNetwork net = network_of(mlp("[2, 2, 1]", true, "relu"));
    // Weights go layer by layer and unit by unit, with each unit's bias after its incoming
    // weights: {1, 2, 0.5} for h0, {-1, 1, -4} for h1, {3, -1, 0.25} for the output.
    const std::vector<double> w = {1, 2, 0.5, -1, 1, -4, 3, -1, 0.25};
    auto e = FixedEvaluator::create(net, w).value();
    double out[1];
    // h1 sums to -1.5 - 0.25 - 4 = -5.75, which relu cuts to 0, so the output is 4.75. The second
    // input makes both hidden units positive and gives 3.75, so h1's weight of -1 is exercised as
    // well.
    const double x[2] = {1.5, -0.25};
    e.policy().act(x, out);
    EXPECT_EQ(out[0], 3 * 1.5 + 0.25);  // h0 = 1.5 - 0.5 + 0.5, h1 = 0
    const double y[2] = {-3, 2};
    e.policy().act(y, out);
    EXPECT_EQ(out[0], 3 * 1.5 - 1 * 1 + 0.25);  // h0 = -3 + 4 + 0.5, h1 = 3 + 2 - 4

    // An Elman network of 1 input, 1 hidden (identity) and 1 output (identity), no bias:
    // h_t = 2·x_t + 0.5·h_{t-1}, y_t = 3·h_t.
    const FixedNetwork rec = network_of(R"({"type": "elman", "inputs": 1, "hidden": 1, "outputs": 1,
        "activation": "identity", "output_activation": "identity", "bias": false})");
    // The order is the input weight, the hidden unit's weight on its own previous value, then the
    // output weight.
    const std::vector<double> v = {2, 0.5, 3};
    auto r = FixedEvaluator::create(rec, v).value();
    const double one[1] = {1};
    std::vector<double> seen;
    for (int t = 0; t < 3; ++t) {
        // `policy()` is asked for anew on each step, yet the hidden value carries on, so that
        // state lives with the evaluator `r` and not with a single call's result.
        r.policy().act(one, out);
        seen.push_back(out[0]);
    }
    // The hidden value goes 2, then 2 + 0.5·2 = 3, then 2 + 0.5·3 = 3.5, and the output is three
    // times that. After the reset the first output is 6 again.
    EXPECT_EQ(seen, (std::vector<double>{6, 9, 10.5}));
    r.policy().reset();
    r.policy().act(one, out);
    EXPECT_EQ(out[0], 6);
}

TEST(FixedNetwork, WrongWeightCounts) {
    const FixedNetwork net = network_of(mlp("[4, 1]", true));
    // One weight too few and one too many for the five that 4 inputs and a bias need, so a check
    // in one direction only would not pass.
    const std::vector<double> four(4, 0.0), six(6, 0.0);
    EXPECT_EQ(FixedEvaluator::create(net, four).error(), "the network has 5 weights, not 4");
    EXPECT_EQ(FixedEvaluator::create(net, six).error(), "the network has 5 weights, not 6");
    // An empty string is how `check_weights` reports that the count fits.
    EXPECT_EQ(net.check_weights(5), "");
    const auto& m = std::get<Mlp>(net.value());
    // The concrete network type reports the same mismatch in other words than
    // `FixedEvaluator::create`, so both texts are fixed separately.
    EXPECT_EQ(m.evaluator(four).error().message(), "invalid genome: expected 5 weights, got 4");
    const FixedNetwork e = network_of(elman(6, 5, 1, false));
    EXPECT_EQ(std::get<Elman>(e.value()).evaluator(six).error().message(), "invalid genome: expected 60 weights, got 6");
}

TEST(FixedNetwork, ActivationEdges) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Input weight 1, no bias: the output is the activation of the input itself.
    auto through = [&](const char* activation, double x) {
        const FixedNetwork net = network_of(R"({"type": "mlp", "layers": [1, 1], "activation": "identity",
            "output_activation": ")" + std::string(activation) + R"(", "bias": false})");
        const double w[1] = {1.0};
        auto e = FixedEvaluator::create(net, w).value();
        double out[1];
        e.policy().act(std::span<const double>(&x, 1), out);
        return out[0];
    };
    // A sum starts at 0.0, so -0.0 reaches an activation only directly.
    EXPECT_TRUE(std::signbit(neat::activate(Activation::Relu, -0.0)));
    // 0.0 + -0.0 is 0.0, so the sign is already gone when the sum reaches relu.
    EXPECT_FALSE(std::signbit(through("relu", -0.0)));
    EXPECT_TRUE(std::isnan(through("relu", nan)));
    EXPECT_EQ(through("relu", -2.0), 0.0);
    // tanh(25) falls short of 1 by about 4e-22, far less than a double can resolve next to 1, so
    // exact equality holds.
    EXPECT_EQ(through("tanh", 25.0), 1.0);
    EXPECT_EQ(through("tanh", -25.0), -1.0);
    EXPECT_EQ(through("sigmoid", 0.0), 0.5);
    EXPECT_EQ(through("steep_sigmoid", 0.0), 0.5);
    // No activation may turn NaN into an ordinary number, or a broken input would pass for a valid
    // output.
    for (const char* f : {"identity", "tanh", "sigmoid", "relu", "steep_sigmoid"})
        EXPECT_TRUE(std::isnan(through(f, nan))) << f;
}

TEST(NeatPolicy, AffineMap) {
    // One input wired to a steepened-sigmoid output with weight w and bias weight 0:
    // an input of 0 gives 0.5, and sigmoid(4.9·x) = 0.75 needs x = ln 3 / 4.9.
    std::vector<double> w = {1.0, 0.0};
    const neat::NeatNetwork genome = neat::NeatNetwork::fully_connected(1, 1, w);
    auto ff = neat::FeedForward::compile(genome).value();
    // Each row is raw output times scale, plus offset. In the third row the raw output is 0.75, so
    // 0.75·2 - 1 = 0.5.
    struct Case {
        double scale, offset, input, expected;
    } cases[] = {
        {1.0, 0.0, 0.0, 0.5},
        {2.0, -1.0, 0.0, 0.0},
        {2.0, -1.0, 1.0986122886681098 / 4.9, 0.5},
        {-1.0, 0.0, 0.0, -0.5},
        {0.5, 0.25, 0.0, 0.5},
    };
    for (const Case& c : cases) {
        FeedForwardPolicy p(ff, c.scale, c.offset);
        double out[1];
        p.act(std::span<const double>(&c.input, 1), out);
        double raw[1];
        ff.activate(std::span<const double>(&c.input, 1), raw);
        // Exact equality fixes the order of operations: scale first, then offset. The hand-worked
        // value below gets a tolerance because the ln 3 input and the sigmoid both round.
        EXPECT_EQ(out[0], raw[0] * c.scale + c.offset) << c.scale << " " << c.offset;
        EXPECT_NEAR(out[0], c.expected, 1e-12) << c.scale << " " << c.offset;
    }
    // The identity map leaves -0.0 alone; anything else is arithmetic, NaN included.
    double minus_zero[2] = {-0.0, 1.5};
    // Run through the arithmetic, -0.0·1.0 + 0.0 would come out as +0.0, so the identity map has
    // to leave the values untouched.
    scale_actions(minus_zero, 1.0, 0.0);
    EXPECT_TRUE(std::signbit(minus_zero[0]));
    scale_actions(minus_zero, 1.0, 1e-300 * 0.0);  // a zero offset still counts as the identity
    EXPECT_TRUE(std::signbit(minus_zero[0]));
    double values[2] = {-0.0, 1.5};
    scale_actions(values, 2.0, 0.0);
    // With a scale of 2 the arithmetic does run, and adding the zero offset turns -0.0 into +0.0.
    EXPECT_FALSE(std::signbit(values[0]));
    EXPECT_EQ(values[1], 3.0);
    // NaN in either parameter must not be taken for the identity, even when the other parameter
    // has its identity value.
    for (double bad : {std::numeric_limits<double>::quiet_NaN()}) {
        double a[1] = {0.25}, b[1] = {0.25};
        scale_actions(a, bad, 0.0);
        scale_actions(b, 1.0, bad);
        EXPECT_TRUE(std::isnan(a[0]) && std::isnan(b[0]));
    }
}

TEST(NeatPolicy, RecurrentResetRepeatsTheSequence) {
    // Output 1 (id 2) fed back to itself: its value sums over the steps until reset.
    neat::NeatNetwork genome = neat::NeatNetwork::create(1, 1, neat::Activation::Identity);
    // Gene 0 feeds the input to the output and gene 1 feeds the output back to itself, both with
    // weight 1.
    genome.connections = {{0, 0, 2, 1.0, true}, {1, 2, 2, 1.0, true}};
    auto rec = neat::Recurrent::compile(genome).value();
    RecurrentPolicy p(rec, 2.0, 1.0);
    // The lambda uses `p` by reference, so each call carries on from the state the last one left,
    // and the caller must reset in between.
    auto sequence = [&]() {
        std::vector<double> out;
        // The output sums to 1, 3, 2.5, and with scale 2 and offset 1 the actions are 3, 7, 6.
        for (double x : {1.0, 2.0, -0.5}) {
            double a[1];
            p.act(std::span<const double>(&x, 1), a);
            out.push_back(a[0]);
        }
        return out;
    };
    p.reset();
    const std::vector<double> first = sequence();
    // Without the carried state the second action would be 2·2 + 1 = 5; with it the action is 2·3
    // + 1 = 7.
    EXPECT_NE(first[1], 2.0 * 2.0 + 1.0);  // the state carried over
    p.reset();
    EXPECT_EQ(sequence(), first);
}

}  // namespace
}  // namespace quorlane::nn::fixed_test
