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
};

struct Species {
    std::optional<Fitness> best;
    std::vector<std::size_t> members;
    NeatNetwork representative;
    std::uint64_t id = 0;
    std::uint64_t last_improved = 0;
    std::uint64_t created = 0;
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

    // The genomes to evaluate: population[pending[i]], in that order. Again before tell,
    // the same lists without a draw.
    core::Ask<NeatIndividual> ask();
    Status tell(std::span<const Fitness> fitness);
    Result<std::vector<double>> scores() const;
    void mutate(NeatNetwork& genome);
    // The Running handle's request: refused while genomes are out, nothing before the
    // first tell, else the next ask hands out the whole population again.
    Status request_reevaluation();

    const NeatSettings& settings() const { return settings_; }
    std::uint64_t seed() const { return seed_; }
    const std::vector<NeatIndividual>& population() const { return population_; }
    const std::vector<std::uint64_t>& pending() const { return pending_; }
    const std::vector<Species>& species() const { return species_; }
    // A copy of the best individual found so far; null before the first tell.
    const NeatIndividual* best() const { return best_ ? &*best_ : nullptr; }
    const std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t>& innovations() const { return innovations_; }
    const std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t>& splits() const { return splits_; }
    std::uint32_t next_innovation() const { return next_innovation_; }
    std::uint32_t next_node() const { return next_node_; }
    std::uint64_t next_species() const { return next_species_; }
    std::uint64_t generation() const { return generation_; }
    std::uint64_t evaluations() const { return evaluations_; }
    std::uint64_t last_improvement() const { return last_improvement_; }
    bool speciated() const { return speciated_; }
    bool asked() const { return asked_; }
    bool reevaluate() const { return reevaluate_; }
    bool minimize() const { return settings_.minimize; }
    const StreamRng& rng() const { return rng_; }

private:
    explicit Neat(const NeatSettings& settings, std::uint64_t seed);

    std::uint32_t innovation_of(std::uint32_t from, std::uint32_t to);
    void speciate();
    void breed();
    // Writes the child into `child`, whose storage it reuses.
    void crossover(NeatNetwork& child, const NeatIndividual& p1, const NeatIndividual& p2);
    void mutate_add_node(NeatNetwork& genome);
    void mutate_add_connection(NeatNetwork& genome);
    void mutate_weights(NeatNetwork& genome);

    StreamRng rng_;
    std::uint64_t seed_ = 0;
    NeatSettings settings_;
    std::vector<NeatIndividual> population_;
    // The population before the current one, kept only for its storage: not part of the
    // state (never read, not saved).
    std::vector<NeatIndividual> spare_;
    std::vector<std::uint64_t> pending_;
    std::vector<Species> species_;
    std::optional<NeatIndividual> best_;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> innovations_;
    std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> splits_;
    std::uint32_t next_innovation_ = 0;
    std::uint32_t next_node_ = 0;
    std::uint64_t next_species_ = 0;
    std::uint64_t generation_ = 0;
    std::uint64_t evaluations_ = 0;
    std::uint64_t last_improvement_ = 0;
    bool speciated_ = false;
    bool asked_ = false;
    bool reevaluate_ = false;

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
