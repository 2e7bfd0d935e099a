#pragma once
// SPEA2: one archive of `population_size` members, which is also the population.
// Parents by a binary tournament on violation, then SPEA2 fitness; `population_size`
// children bred in pairs (breed::breed); the next archive from archive and children
// together: every member nothing dominates (fitness below 1), topped up by the best
// of the others or thinned by nearest-neighbour truncation. The fitness, the
// selection and the tournament are in selection.hpp.
//
// A template over the genome kind G, its crossover C and mutation M (as breed::breed
// takes them); the objective count is a run-time value, and the kernels compiled for
// each count are reached through with_objective_count. The combinations a run builds are
// instantiated in multi/spea2/instances/spea2.cpp; other combinations
// include spea2_definitions.hpp.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/ask.hpp"
#include "error.hpp"
#include "fitness.hpp"
#include "individual.hpp"
#include "multi/breeding.hpp"
#include "multi/front.hpp"
#include "multi/nsga2.hpp"
#include "multi/spea2/selection.hpp"
#include "objective.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::multi::spea2 {

// What Spea2::create takes; it is consumed by the call.
template <class G, class C, class M>
struct Spea2Settings {
    G genome;
    ObjectiveSenses objectives{};
    std::optional<std::uint64_t> population_size{};
    std::optional<std::uint64_t> seed{};  // absent: drawn from the operating system
    Variation<C, M> variation;
    std::vector<typename G::Genome> initial_genomes{};
};

// The saved fields in the order of the saved state: what a checkpoint restores
// (Spea2::from_state). The spare genomes and the workspace are not part of it.
template <class G, class C, class M>
struct Spea2State {
    using Member = quorlane::Individual<typename G::Genome, MultiFitness>;
    Breeding<G, C, M> breeding;
    ObjectiveSenses senses;
    std::uint64_t population_size;
    double crossover_rate;
    double mutation_rate;
    std::uint64_t seed;
    StreamRng rng;
    std::vector<Member> population;
    std::vector<double> spea2_fitness;
    std::vector<Member> children;
    std::vector<std::uint64_t> pending;
    std::vector<Member> front;
    std::vector<Member> discarded;
    bool initialised;
    bool asked;
    std::uint64_t generation;
    std::uint64_t evaluations;
    std::uint64_t last_improvement;
};

template <class G, class C, class M>
class Spea2 {
public:
    using Kind = G;
    using Genome = typename G::Genome;
    using Individual = quorlane::Individual<Genome, MultiFitness>;
    using Settings = Spea2Settings<G, C, M>;

    // Checks the settings in a fixed order and returns the first failure, before any
    // randomness is drawn; otherwise fixes the seed and draws the random members of the
    // initial population after the given initial genomes.
    static Result<Spea2> create(Settings settings);
    // A saved state as it stands; the checks are the checkpoint reader's.
    static Spea2 from_state(Spea2State<G, C, M> state);

    // Before the first tell, every member of the population; after it, the children
    // bred from it that carry no inherited evaluation. While a tell is outstanding,
    // the same answer again, drawing nothing. Valid until the next tell.
    core::Ask<Individual> ask();
    // One evaluation per asked position, in order. TellWithoutAsk and FitnessCount
    // change nothing; the ask can then be told again.
    Status tell(std::span<const MultiFitness> values);

    // What the multi-objective loop reads after each tell.
    std::uint64_t generation() const { return generation_; }
    std::uint64_t evaluations() const { return evaluations_; }
    std::uint64_t last_improvement() const { return last_improvement_; }
    std::span<const Individual> population() const { return population_; }
    const Front<Genome>& front() const { return front_; }
    // The children of the last selection that did not survive, with their evaluations.
    std::span<const Individual> discarded() const { return discarded_; }

    // The state, field by field.
    const Breeding<G, C, M>& variation() const { return variation_; }
    const ObjectiveSenses& senses() const { return senses_; }
    std::size_t objective_count() const { return senses_.size(); }
    std::uint64_t population_size() const { return population_size_; }
    double crossover_rate() const { return crossover_rate_; }
    double mutation_rate() const { return mutation_rate_; }
    std::uint64_t seed() const { return seed_; }
    const StreamRng& rng() const { return rng_; }
    std::span<const double> archive_fitness() const { return archive_fitness_; }
    std::span<const Individual> children() const { return children_; }
    std::span<const std::uint64_t> pending() const { return pending_; }
    bool started() const { return started_; }
    bool asked() const { return asked_; }
    std::size_t spare_genome_count() const { return spare_genomes_.size(); }
    const Spea2Workspace& workspace() const { return workspace_; }

private:
    explicit Spea2(Spea2State<G, C, M>&& state);
    Spea2(Settings&& settings, std::uint64_t population_size, std::uint64_t seed);

    core::Ask<Individual> answer() const;
    void assign_first_fitness();
    void select_archive();
    void update_front();

    // In the order of the saved state.
    Breeding<G, C, M> variation_;
    ObjectiveSenses senses_;
    std::uint64_t population_size_;
    double crossover_rate_;
    double mutation_rate_;
    std::uint64_t seed_;
    StreamRng rng_;
    std::vector<Individual> population_;
    std::vector<double> archive_fitness_;
    std::vector<Individual> children_;
    std::vector<std::uint64_t> pending_;
    Front<Genome> front_;
    std::vector<Individual> discarded_;
    bool started_ = false;
    bool asked_ = false;
    std::uint64_t generation_ = 0;
    std::uint64_t evaluations_ = 0;
    std::uint64_t last_improvement_ = 0;

    // Not saved; changes no result.
    Spea2Workspace workspace_;
    std::vector<Genome> spare_genomes_;
};

}  // namespace quorlane::multi::spea2

namespace quorlane::multi {

// The combinations a run builds, one translation unit per genome family.
using PermutationSpea2 = spea2::Spea2<Permutation, op::OrderCrossovers, op::OrderMutation>;
using RealSpea2 = spea2::Spea2<Real, op::RealCrossover, op::RealMutation>;
using BinarySpea2 = spea2::Spea2<Binary, op::ListCrossover, op::BitFlip>;
using IntegerSpea2 = spea2::Spea2<Integer, op::ListCrossover, op::UniformMutation>;
using AdaptiveRealSpea2 = spea2::Spea2<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation>;

}  // namespace quorlane::multi

namespace quorlane::multi::spea2 {
extern template class Spea2<Permutation, op::OrderCrossovers, op::OrderMutation>;
extern template class Spea2<Real, op::RealCrossover, op::RealMutation>;
extern template class Spea2<Binary, op::ListCrossover, op::BitFlip>;
extern template class Spea2<Integer, op::ListCrossover, op::UniformMutation>;
extern template class Spea2<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation>;
}  // namespace quorlane::multi::spea2
