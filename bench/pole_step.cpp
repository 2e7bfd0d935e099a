// The cost of one control step of the pole-balancing tasks under a policy that balances
// them: the double pole with velocities driven by a NEAT network (the steep sigmoid
// mapped to [-1, 1], as in bench/pole_balancing_bench.py) and the cart-pole driven by an
// Mlp [4, 1]; then the same episodes with the actions played back, the simulation alone.
// Prints nanoseconds per step (the best of a few repetitions) and a
// fingerprint of every state of a recorded episode, so that a faster step can be checked
// to leave each state as it was, bit for bit.
//
//     build/bench/bench/bench_pole_step [steps]

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "neat/network/evaluators.hpp"
#include "nn/fixed.hpp"
#include "nn/neat_policy.hpp"
#include "problems/control/measures.hpp"

namespace {

using namespace quorlane;
using problems::control::ControlTask;

// FNV-1a over the bytes of the doubles.
std::uint64_t fingerprint(const std::vector<double>& values) {
    std::uint64_t h = 14695981039346656037ULL;
    for (const double v : values) {
        unsigned char bytes[sizeof v];
        std::memcpy(bytes, &v, sizeof v);
        for (const unsigned char b : bytes) h = (h ^ b) * 1099511628211ULL;
    }
    return h;
}

// Plays back the actions another policy chose, so that the same episode can be timed
// without the cost of the network.
class Playback final : public nn::Policy {
public:
    Playback(nn::Policy& source, const ControlTask& task, std::uint32_t steps) : source_(source) {
        problems::control::episode_steps(task, *this, steps);
        recording_ = false;
    }
    void act(std::span<const double> observation, std::span<double> action) override {
        if (recording_) {
            source_.act(observation, action);
            actions_.push_back(action[0]);
        } else {
            action[0] = actions_[next_++];
        }
    }
    void reset() override {
        source_.reset();
        next_ = 0;
    }

private:
    nn::Policy& source_;
    std::vector<double> actions_;
    std::size_t next_ = 0;
    bool recording_ = true;
};

// Times many short episodes and keeps the fastest: on a machine shared with other work,
// an episode of about a millisecond often runs without being interrupted.
void measure(const char* name, const ControlTask& task, nn::Policy& policy, std::uint32_t steps) {
    constexpr std::uint32_t episode = 1000;
    double best = 1e300;
    for (int repetition = 0; repetition < 1000; ++repetition) {
        const auto start = std::chrono::steady_clock::now();
        const std::uint32_t balanced = problems::control::episode_steps(task, policy, episode);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (balanced != episode) std::printf("%s: an episode fell after %u steps\n", name, balanced);
        best = std::min(best, s / episode);
    }
    const std::vector<double> rows = problems::control::record_episode(task, policy, steps);
    std::printf("%-12s %8.1f ns per step  %9zu steps recorded, states %016llx\n", name, best * 1e9,
                rows.size() / problems::control::row_width_of(task),
                static_cast<unsigned long long>(fingerprint(rows)));
}

}  // namespace

int main(int argc, char** argv) {
    const std::uint32_t steps = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 100000;

    // A fully connected network of the six observations and the bias that balances the
    // double pole with velocities for 100,000 steps.
    const double double_weights[] = {-0.73, -0.43, -2.01, -1.61, 1.24, 0.48, 0.18};
    const neat::NeatNetwork genome = neat::NeatNetwork::fully_connected(6, 1, double_weights);
    auto compiled = neat::FeedForward::compile(genome);
    if (!compiled) return 1;
    nn::FeedForwardPolicy double_policy(*compiled, 2.0, -1.0);
    const ControlTask double_pole(problems::control::DoublePole{.velocities = true});
    measure("double pole", double_pole, double_policy, steps);
    Playback double_playback(double_policy, double_pole, steps);
    measure("  physics", double_pole, double_playback, steps);

    auto mlp = nn::Mlp::create({4, 1}, nn::Activation::Tanh);
    if (!mlp) return 1;
    mlp->output_activation = nn::Activation::Tanh;
    const double cart_weights[] = {1.607515159883378, 1.3846278178643483, 1.7230478580996156, 4.454772161826351,
                                   -0.10503876458614732};
    auto cart_policy = mlp->evaluator(cart_weights);
    if (!cart_policy) return 1;
    const ControlTask cart_pole(problems::control::CartPole{});
    measure("cart-pole", cart_pole, *cart_policy, steps);
    Playback cart_playback(*cart_policy, cart_pole, steps);
    measure("  physics", cart_pole, cart_playback, steps);
}
