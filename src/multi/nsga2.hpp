#pragma once
// NSGA-II: parents chosen by a binary tournament on front rank and crowding distance,
// children bred in pairs (breed::breed), and the next population taken from parents
// and children together, whole non-dominated fronts while they fit, then the first
// front that does not fit by crowding distance with random tie-break keys.
//
// K. Deb, A. Pratap, S. Agarwal and T. Meyarivan, "A Fast and Elitist Multiobjective
// Genetic Algorithm: NSGA-II", IEEE Transactions on Evolutionary Computation 6(2),
// 2002.
//
// A template over the genome kind G, its crossover C and mutation M (as breed::breed
// takes them); the objective count is a run-time value, reaching the sort and the
// crowding compiled for it once per survival. The combinations a run builds are
// instantiated in instances/nsga2.cpp; other combinations include
// nsga2_definitions.hpp.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/ask.hpp"
#include "error.hpp"
#include "fitness.hpp"
#include "genome/adaptive_real.hpp"
#include "genome/binary.hpp"
#include "genome/integer.hpp"
#include "genome/permutation.hpp"
#include "genome/real.hpp"
#include "individual.hpp"
#include "multi/breeding.hpp"
#include "multi/front.hpp"
#include "objective.hpp"
#include "operator/crossover.hpp"
#include "operator/mutation.hpp"
#include "operator/permutation.hpp"
#include "operator/rate.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::multi {

// The variation settings as the algorithm receives them, defaults already applied.
template <class C, class M>
struct Variation {
    C crossover;
    M mutate;
    double crossover_rate = 0.9;
    double mutation_rate = 1.0;
    bool eliminate_duplicates = true;
};

// What Nsga2::create takes; it is consumed by the call.
template <class G, class C, class M>
struct Nsga2Settings {
    G genome;
    ObjectiveSenses objectives{};
    std::optional<std::uint64_t> population_size{};
    std::optional<std::uint64_t> seed{};  // absent: drawn from the operating system
    Variation<C, M> variation;
    std::vector<typename G::Genome> initial_genomes{};
};

// The saved fields in the order of the saved state: what a checkpoint restores
// (Nsga2::from_state). The spare genome storage is not part of it.
template <class G, class C, class M>
struct Nsga2State {
    using Member = quorlane::Individual<typename G::Genome, MultiFitness>;
    Breeding<G, C, M> breeding;
    ObjectiveSenses senses;
    std::uint64_t population_size;
    double crossover_rate;
    double mutation_rate;
    std::uint64_t seed;
    StreamRng rng;
    std::vector<Member> population;
    std::vector<std::uint64_t> ranks;
    std::vector<double> crowding;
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
class Nsga2 {
public:
    using Kind = G;
    using Genome = typename G::Genome;
    using Individual = quorlane::Individual<Genome, MultiFitness>;
    using Settings = Nsga2Settings<G, C, M>;

    static constexpr std::uint64_t max_population = std::uint64_t{1} << 24;

    // Checks the settings in a fixed order and returns the first failure, before any
    // randomness is drawn; otherwise fixes the seed and draws the random members of the
    // initial population after the given initial genomes.
    static Result<Nsga2> create(Settings settings);
    // A saved state as it stands; the checks are the checkpoint reader's.
    static Nsga2 from_state(Nsga2State<G, C, M> state);

    // Before the first tell, every member of the population; after it, the children
    // bred from it that carry no inherited evaluation. While a tell is outstanding,
    // the same answer again, drawing nothing. Valid until the next tell.
    core::Ask<Individual> ask();
    // One evaluation per asked position, in order. TellWithoutAsk and FitnessCount
    // change nothing; the ask can then be told again.
    Status tell(std::span<const MultiFitness> values);

    // Two distinct members drawn uniformly: the lower rank wins, then the larger
    // distance, else the top bit of one more draw (set: the second drawn).
    static std::uint64_t crowded_tournament(std::span<const std::uint64_t> ranks, std::span<const double> crowding,
                                            StreamRng& rng);

    // What the multi-objective loop reads after each tell.
    std::uint64_t generation() const { return generation_; }
    std::uint64_t evaluations() const { return evaluations_; }
    std::uint64_t last_improvement() const { return last_improvement_; }
    std::span<const Individual> population() const { return population_; }
    const Front<Genome>& front() const { return front_; }
    // The children of the last selection that did not survive, with their evaluations.
    std::span<const Individual> discarded() const { return discarded_; }

    // The state, field by field.
    const Breeding<G, C, M>& breeding() const { return breeding_; }
    const ObjectiveSenses& objectives() const { return objectives_; }
    std::size_t objective_count() const { return objectives_.size(); }
    std::uint64_t population_size() const { return population_size_; }
    double crossover_rate() const { return crossover_rate_; }
    double mutation_rate() const { return mutation_rate_; }
    std::uint64_t seed() const { return seed_; }
    const StreamRng& rng() const { return rng_; }
    std::span<const std::uint64_t> ranks() const { return ranks_; }
    std::span<const double> crowding() const { return crowding_; }
    std::span<const Individual> offspring() const { return offspring_; }
    std::span<const std::uint64_t> pending() const { return pending_; }
    bool started() const { return started_; }
    bool asked() const { return asked_; }
    std::size_t spare_genome_count() const { return spare_genomes_.size(); }

private:
    Nsga2(Settings&& settings, std::uint64_t population_size, std::uint64_t seed);
    explicit Nsga2(Nsga2State<G, C, M>&& state);

    core::Ask<Individual> answer() const;
    void rank_first_population();
    void select_survivors();
    void rebuild_front();
    // The same for the objective count K of the senses.
    template <std::size_t K>
    void rank_first_population_for();
    template <std::size_t K>
    void select_survivors_for();
    template <std::size_t K>
    void rebuild_front_for();

    // In the order of the saved state.
    Breeding<G, C, M> breeding_;
    ObjectiveSenses objectives_;
    std::uint64_t population_size_;
    double crossover_rate_;
    double mutation_rate_;
    std::uint64_t seed_;
    StreamRng rng_;
    std::vector<Individual> population_;
    std::vector<std::uint64_t> ranks_;
    std::vector<double> crowding_;
    std::vector<Individual> offspring_;
    std::vector<std::uint64_t> pending_;
    Front<Genome> front_;
    std::vector<Individual> discarded_;
    bool started_ = false;
    bool asked_ = false;
    std::uint64_t generation_ = 0;
    std::uint64_t evaluations_ = 0;
    std::uint64_t last_improvement_ = 0;

    // Not saved; changes no result.
    std::vector<Genome> spare_genomes_;
};

// The combinations a run builds, one translation unit per genome family.
using PermutationNsga2 = Nsga2<Permutation, op::OrderCrossovers, op::OrderMutation>;
using RealNsga2 = Nsga2<Real, op::RealCrossover, op::RealMutation>;
using BinaryNsga2 = Nsga2<Binary, op::ListCrossover, op::BitFlip>;
using IntegerNsga2 = Nsga2<Integer, op::ListCrossover, op::UniformMutation>;
using AdaptiveRealNsga2 = Nsga2<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation>;

extern template class Nsga2<Permutation, op::OrderCrossovers, op::OrderMutation>;
extern template class Nsga2<Real, op::RealCrossover, op::RealMutation>;
extern template class Nsga2<Binary, op::ListCrossover, op::BitFlip>;
extern template class Nsga2<Integer, op::ListCrossover, op::UniformMutation>;
extern template class Nsga2<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation>;

}  // namespace quorlane::multi
