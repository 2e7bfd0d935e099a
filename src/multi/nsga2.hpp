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
// crowding compiled for it once per survival. What it shares with SPEA2 and SMS-EMOA
// (its state's generational part and the steps around its survival) is
// multi/generation.hpp; the survival on points alone is nsga2_survival.hpp. The
// combinations a run builds are instantiated in instances/nsga2.cpp; other
// combinations include nsga2_definitions.hpp and generation_definitions.hpp.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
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
#include "multi/front.hpp"
#include "multi/generation.hpp"
#include "multi/nsga2_survival.hpp"
#include "objective.hpp"
#include "operator/crossover.hpp"
#include "operator/mutation.hpp"
#include "operator/permutation.hpp"
#include "operator/rate.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::multi {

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

// The whole saved state of an Nsga2: the generational fields and, once told, one front
// rank and one crowding distance per member. What a checkpoint restores
// (Nsga2::from_state); the spare genome storage is not part of it.
template <class G, class C, class M>
struct Nsga2State : Generation<G, C, M> {
    std::vector<std::uint64_t> ranks{};
    std::vector<double> crowding{};

    template <class Archive>
    void fields(Archive& ar) {
        ar(this->breeding, this->senses, this->population_size, this->crossover_rate, this->mutation_rate, this->seed,
           this->rng, this->population, ranks, crowding, this->children, this->pending, this->front, this->discarded,
           this->initialised, this->asked, this->generation, this->evaluations, this->last_improvement);
    }
};

template <class G, class C, class M>
class Nsga2 : public Generational<Nsga2State<G, C, M>> {
    using Base = Generational<Nsga2State<G, C, M>>;
    using Base::spare_genomes_;
    using Base::state_;

public:
    using Kind = G;
    using Genome = typename G::Genome;
    using Individual = quorlane::Individual<Genome, MultiFitness>;
    using Settings = Nsga2Settings<G, C, M>;
    using State = Nsga2State<G, C, M>;

    static constexpr std::uint64_t max_population = std::uint64_t{1} << 24;

    // Checks the settings in a fixed order and returns the first failure, before any
    // randomness is drawn; otherwise fixes the seed and draws the random members of the
    // initial population after the given initial genomes.
    static Result<Nsga2> create(Settings settings);
    // A saved state as it stands; the checks are the checkpoint reader's.
    static Nsga2 from_state(State state);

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
                                            StreamRng& rng) {
        return nsga2::crowded_tournament(ranks, crowding, rng);
    }

    // The state's own fields, under NSGA-II's names.
    const Breeding<G, C, M>& breeding() const { return state_.breeding; }
    const ObjectiveSenses& objectives() const { return state_.senses; }
    std::span<const std::uint64_t> ranks() const { return state_.ranks; }
    std::span<const double> crowding() const { return state_.crowding; }
    std::span<const Individual> offspring() const { return state_.children; }

private:
    using Steps = GenerationSteps<G, C, M>;

    explicit Nsga2(State&& state) : Base(std::move(state)) {}

    void survive();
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
