#pragma once
// Particle swarm optimisation over real genomes. Each particle has a position, a
// velocity and a personal best; it is pulled towards its personal best and towards
// the best personal best of its neighbourhood (the whole swarm, or a ring of
// neighbours). All particles of a generation move on the personal bests known after
// the previous tell.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/ask.hpp"
#include "core/fields.hpp"
#include "error.hpp"
#include "fitness.hpp"
#include "genome/real.hpp"
#include "individual.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::algorithm::pso {

// Global, or a ring with `neighbors` particles on each side.
struct SwarmTopology {
    std::optional<std::uint64_t> ring;  // absent: global best
};

struct PsoSettings {
    std::optional<std::uint64_t> population_size{};  // 2 to 2^24; required
    SwarmTopology topology{};
    std::optional<std::uint64_t> seed{};
    Real representation;
    std::vector<std::vector<double>> initial_genomes{};
    double inertia = 0.7298;
    std::pair<double, double> acceleration{1.49618, 1.49618};  // c1 towards the personal best, c2 the neighbourhood's
    double max_velocity = 1.0;  // fraction of each gene's range
    bool minimize = true;
};

using Genome = Real::Genome;
using Particle = Individual<Genome>;

// Everything a checkpoint keeps, in the order it keeps it.
struct PsoState {
    Real representation{};
    std::optional<std::uint64_t> ring{};
    double inertia = 0.0;
    std::pair<double, double> acceleration{};
    double max_velocity = 0.0;
    bool minimize = false;
    std::uint64_t seed = 0;
    StreamRng rng{};
    std::vector<Particle> positions{};
    std::vector<std::vector<double>> velocities{};
    std::vector<Particle> personal_bests{};  // empty until the first tell
    bool reevaluating = false;
    // During a re-evaluation: the positions, then the personal bests that differ from them.
    std::vector<Particle> reevaluation{};
    bool started = false;
    bool asked = false;
    std::vector<std::uint64_t> pending{};
    std::uint64_t generation = 0;
    std::uint64_t evaluation_count = 0;
    std::optional<Particle> best{};
    std::uint64_t last_improvement = 0;

    template <class Archive>
    void fields(Archive& ar) {
        ar(representation, core::indexed(ring), inertia, acceleration, max_velocity, core::sense(minimize), seed, rng,
           positions, velocities, personal_bests, reevaluating, reevaluation, started, asked, pending, generation,
           evaluation_count, best, last_improvement);
    }
};

// The swarm's order: a valid particle (evaluated, value not NaN) before an invalid
// one, then the smaller violation, then the better value; true when a ranks strictly
// before b.
bool ranks_before(const Particle& a, const Particle& b, bool minimize);

// Equal genomes gene by gene, bit for bit (so -0 differs from 0 and a NaN equals
// itself): a re-evaluation lists a personal best apart from its particle otherwise.
bool same_genome(const Genome& a, const Genome& b);

// A first velocity from position x and a second random point y of the range:
// (y − x)/2 per gene, within the velocity limit.
std::vector<double> initial_velocity(const Real& representation, double max_velocity, std::span<const double> x,
                                     std::span<const double> y);

class Pso {
public:
    using Genome = pso::Genome;
    using Individual = Particle;

    static Result<Pso> create(PsoSettings settings);
    static Pso from_state(PsoState state);

    core::Ask<Individual> ask();
    Status tell(std::span<const Fitness> values);
    // Makes the next ask and tell refresh the values of the positions and personal
    // bests without moving; only between a tell and the next ask.
    Status reevaluate();

    // Setters of the running-control handle, checked as at construction.
    Status set_inertia(double inertia);
    Status set_acceleration(double c1, double c2);

    const PsoState& state() const { return state_; }
    const Individual* best() const { return state_.best ? &*state_.best : nullptr; }
    std::uint64_t generation() const { return state_.generation; }
    std::uint64_t evaluations() const { return state_.evaluation_count; }
    std::uint64_t last_improvement() const { return state_.last_improvement; }
    bool minimize() const { return state_.minimize; }
    std::span<const Individual> population() const { return state_.positions; }

    // The particle whose personal best leads particle i's neighbourhood.
    std::size_t neighbourhood_best(std::size_t i, std::size_t global) const;

private:
    explicit Pso(PsoState state) : state_(std::move(state)) {}

    void move();
    void tell_reevaluation(std::span<const Fitness> values);
    void tell_positions(std::span<const Fitness> values);

    PsoState state_;
    std::vector<std::size_t> leaders_;  // working: the neighbourhood best of each particle
    std::vector<double> draws_;         // working: a particle's two unit draws per gene, in order
    std::vector<double> gene_limits_;   // working: each gene's low, high and velocity limit, gene-major
};

}  // namespace quorlane::algorithm::pso
