#pragma once
// The evolution strategy that follows a search gradient: around a mean point it
// samples mirrored pairs (mean ± σ·noise, scaled per gene by the gene's range),
// turns the ranks of the evaluated points into utilities, estimates the gradient of
// the expected utility from the pairs and moves the mean with Adam or with SGD and
// momentum, optionally decaying it towards 0.

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "core/ask.hpp"
#include "core/fields.hpp"
#include "error.hpp"
#include "fitness.hpp"
#include "genome/real.hpp"
#include "individual.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::algorithm::open_es {

struct Sgd {
    double learning_rate = 0.01;
    double momentum = 0.9;
    friend bool operator==(const Sgd&, const Sgd&) = default;

    template <class Archive>
    void fields(Archive& ar) {
        ar(learning_rate, momentum);
    }
};

struct Adam {
    double learning_rate = 0.01;
    double beta1 = 0.9;
    double beta2 = 0.999;
    friend bool operator==(const Adam&, const Adam&) = default;

    template <class Archive>
    void fields(Archive& ar) {
        ar(learning_rate, beta1, beta2);
    }
};

// The alternatives' order is the index a saved state stores.
using Optimizer = std::variant<Sgd, Adam>;

// The learning rate above 0 and finite, then each further number in [0, 1); an
// InvalidSetting for "optimizer" otherwise.
Status check_optimizer(const Optimizer& optimizer);

struct OpenEsSettings {
    std::optional<std::uint64_t> population_size{};  // P, pairs × 2; required
    Optimizer optimizer = Adam{};
    std::optional<std::uint64_t> seed;
    Real genome;
    std::optional<std::vector<double>> initial_mean{};  // absent: a random genome
    double sigma = 0.02;
    double weight_decay = 0;
    bool evaluate_mean = false;
    bool parallel_breeding = false;
    bool minimize = true;
};

using Genome = Real::Genome;
using OpenEsIndividual = Individual<Genome>;

// Everything a checkpoint keeps, in the order it keeps it.
struct OpenEsState {
    Real genome{};
    std::uint64_t population_size = 0;
    double sigma = 0.0;
    Optimizer optimizer{};
    double weight_decay = 0.0;
    bool evaluate_mean = false;
    bool parallel_breeding = false;
    bool minimize = false;
    std::uint64_t seed = 0;
    StreamRng rng{};
    std::vector<double> mean{};
    std::vector<double> first_moment{};   // Adam's running mean of the gradient; SGD's velocity
    std::vector<double> second_moment{};  // Adam's running mean of the squared gradient
    double beta1_power = 1.0;
    double beta2_power = 1.0;
    std::vector<std::vector<double>> noise{};  // one vector per pair
    // Pair j at 2j (plus) and 2j + 1 (minus), then the mean when it is evaluated.
    std::vector<OpenEsIndividual> population{};
    bool reevaluating = false;
    bool stepped = false;
    bool ask_pending = false;
    std::vector<std::uint64_t> pending{};
    std::uint64_t generation = 0;
    std::uint64_t evaluations = 0;
    std::optional<OpenEsIndividual> best{};
    std::uint64_t last_improvement = 0;

    template <class Archive>
    void fields(Archive& ar) {
        ar(genome, population_size, sigma, optimizer, weight_decay, evaluate_mean, parallel_breeding,
           core::sense(minimize), seed, rng, mean, first_moment, second_moment, beta1_power, beta2_power, noise,
           population, reevaluating, stepped, ask_pending, pending, generation, evaluations, best, last_improvement);
    }
};

class OpenEs {
public:
    using Genome = open_es::Genome;
    using Individual = OpenEsIndividual;

    // Checks the settings in a fixed order and returns the first failure; otherwise
    // seeds the stream, places the mean and samples the first population.
    static Result<OpenEs> create(OpenEsSettings settings);
    static OpenEs from_state(OpenEsState state);

    core::Ask<Individual> ask();
    Status tell(std::span<const Fitness> values);
    Status reevaluate();

    // Setters of the running-control handle, checked as at construction; a refused
    // value changes nothing.
    Status set_sigma(double sigma);
    Status set_learning_rate(double learning_rate);

    const OpenEsState& state() const { return state_; }
    const Individual* best() const { return state_.best ? &*state_.best : nullptr; }
    std::uint64_t generation() const { return state_.generation; }
    std::uint64_t evaluations() const { return state_.evaluations; }
    std::uint64_t last_improvement() const { return state_.last_improvement; }
    bool minimize() const { return state_.minimize; }
    std::span<const Individual> population() const { return state_.population; }

private:
    explicit OpenEs(OpenEsState state) : state_(std::move(state)) {}

    void sample();
    void step();

    OpenEsState state_;
    std::vector<std::size_t> order_;  // working: the rank order of one tell
};

}  // namespace quorlane::algorithm::open_es
