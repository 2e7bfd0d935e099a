#pragma once
// NEAT: evolves network topologies and weights with innovation numbers, speciation by
// compatibility distance, fitness sharing, champions, crossover and structural mutation.
// The engine drives it with ask and tell; every draw comes from one stream in a fixed
// order, so equal seeds give equal runs.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/ask.hpp"
#include "core/fields.hpp"
#include "error.hpp"
#include "fitness.hpp"
#include "individual.hpp"
#include "neat/network/genome.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::checkpoint {
template <class A>
struct Codec;
}  // namespace quorlane::checkpoint

namespace quorlane::neat {

using NeatIndividual = Individual<NeatNetwork, Fitness>;

struct NeatSettings {
    std::optional<std::uint64_t> seed;
    std::uint64_t inputs = 0;
    std::uint64_t outputs = 0;
    std::uint64_t population_size = 150;
    // Excess, disjoint and weight coefficients, then the species threshold.
    double c_excess = 1.0, c_disjoint = 1.0, c_weight = 0.4, threshold = 3.0;
    double weight_rate = 0.8, replace_probability = 0.1;
    double perturb_deviation = 1.0, new_weight_deviation = 1.0;
    double add_node = 0.03, add_connection = 0.05;
    double mutation_only = 0.25, interspecies = 0.001, disable = 0.75;
    std::uint64_t elitism = 5;
    double survival = 0.2;
    std::uint64_t stagnation = 15;
    Activation activation = Activation::SteepSigmoid;
    bool feed_forward = true;
    bool unconnected = false;
    bool raw_sharing = false;
    bool minimize = false;

    // The seed is not among them: the run's own seed is saved once, beside them.
    template <class Archive>
    void fields(Archive& ar) {
        ar(core::u32(inputs), core::u32(outputs), population_size, core::sense(minimize), c_excess, c_disjoint,
           c_weight, threshold, weight_rate, replace_probability, perturb_deviation, new_weight_deviation, add_node,
           add_connection, mutation_only, interspecies, disable, elitism, survival, stagnation,
           core::index(activation, 4), feed_forward, core::choice(unconnected), core::choice(raw_sharing));
    }
};

struct Species {
    std::optional<Fitness> best;
    std::vector<std::size_t> members;
    NeatNetwork representative;
    std::uint64_t id = 0;
    std::uint64_t last_improved = 0;
    std::uint64_t created = 0;

    template <class Archive>
    void fields(Archive& ar) {
        ar(id, members, representative, best, last_improved, created);
    }
};

// Which innovation number, or which new node, a pair of node ids was given.
using Register = std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t>;

// Everything the algorithm keeps, in the order it is saved; the storage of the
// population before the current one is not part of it.
struct NeatState {
    NeatSettings settings{};
    std::uint64_t seed = 0;
    StreamRng rng{};
    Register innovations{};
    Register splits{};
    std::uint32_t next_innovation = 0;
    std::uint32_t next_node = 0;
    std::vector<NeatIndividual> population{};
    std::vector<Species> species{};
    std::uint64_t next_species = 0;
    std::vector<std::uint64_t> pending{};
    bool speciated = false;
    bool asked = false;
    bool reevaluate = false;
    std::uint64_t generation = 0;
    std::uint64_t evaluations = 0;
    std::optional<NeatIndividual> best{};
    std::uint64_t last_improvement = 0;

    template <class Archive>
    void fields(Archive& ar) {
        ar(settings, seed, rng, innovations, splits, next_innovation, next_node, population, species, next_species,
           pending, speciated, asked, reevaluate, generation, evaluations, best, last_improvement);
    }
};

// The checks of `Neat::create`, each refusal an invalid setting with its message.
Status check_settings(const NeatSettings& settings);

// The compatibility distance of two genomes (connections sorted by innovation).
double distance(const NeatNetwork& a, const NeatNetwork& b, const NeatSettings& settings);

class Neat {
public:
    using Genome = NeatNetwork;
    using Individual = NeatIndividual;

    static Result<Neat> create(const NeatSettings& settings);
    // Continues from a saved state, taken as it is (the checkpoint codec checks it).
    static Neat from_state(NeatState state) { return Neat(std::move(state)); }
    const NeatState& state() const { return state_; }

    // The genomes to evaluate: population[pending[i]], in that order. Again before tell,
    // the same lists without a draw.
    core::Ask<NeatIndividual> ask();
    Status tell(std::span<const Fitness> fitness);
    Result<std::vector<double>> scores() const;
    void mutate(NeatNetwork& genome);
    // The Running handle's request: refused while genomes are out, nothing before the
    // first tell, else the next ask hands out the whole population again.
    Status request_reevaluation();

    const NeatSettings& settings() const { return state_.settings; }
    std::uint64_t seed() const { return state_.seed; }
    const std::vector<NeatIndividual>& population() const { return state_.population; }
    const std::vector<std::uint64_t>& pending() const { return state_.pending; }
    const std::vector<Species>& species() const { return state_.species; }
    // A copy of the best individual found so far; null before the first tell.
    const NeatIndividual* best() const { return state_.best ? &*state_.best : nullptr; }
    const Register& innovations() const { return state_.innovations; }
    const Register& splits() const { return state_.splits; }
    std::uint32_t next_innovation() const { return state_.next_innovation; }
    std::uint32_t next_node() const { return state_.next_node; }
    std::uint64_t next_species() const { return state_.next_species; }
    std::uint64_t generation() const { return state_.generation; }
    std::uint64_t evaluations() const { return state_.evaluations; }
    std::uint64_t last_improvement() const { return state_.last_improvement; }
    bool speciated() const { return state_.speciated; }
    bool asked() const { return state_.asked; }
    bool reevaluate() const { return state_.reevaluate; }
    bool minimize() const { return state_.settings.minimize; }
    const StreamRng& rng() const { return state_.rng; }

private:
    explicit Neat(const NeatSettings& settings, std::uint64_t seed);
    explicit Neat(NeatState state) : state_(std::move(state)) {}

    std::uint32_t innovation_of(std::uint32_t from, std::uint32_t to);
    void speciate();
    void breed();
    // Writes the child into `child`, whose storage it reuses.
    void crossover(NeatNetwork& child, const NeatIndividual& p1, const NeatIndividual& p2);
    void mutate_add_node(NeatNetwork& genome);
    void mutate_add_connection(NeatNetwork& genome);
    void mutate_weights(NeatNetwork& genome);

    NeatState state_;
    // The population before the current one, kept only for its storage: not part of the
    // state (never read, not saved).
    std::vector<NeatIndividual> spare_;

    friend struct NeatAccess;  // tests build states directly
    friend struct checkpoint::Codec<Neat>;
};

// The species' members ordered best first; no fitness after fitness; ties by index.
std::vector<std::size_t> by_fitness(std::span<const NeatIndividual> population, std::span<const std::size_t> members,
                                    bool minimize);

// Offspring per species from their shares: floors of the quotas, then one more to each
// by largest remainder until population_size is reached; all to the first when no share
// is positive. Rounding may give slightly more than population_size in all.
std::vector<std::uint64_t> offspring_counts(std::span<const double> shares, std::uint64_t population_size);

}  // namespace quorlane::neat
