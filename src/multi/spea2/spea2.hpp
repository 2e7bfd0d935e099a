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
// defined and instantiated in spea2.cpp.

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
#include "individual.hpp"
#include "multi/front.hpp"
#include "multi/generation.hpp"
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

// The whole saved state of a Spea2: the generational fields and, once told, the SPEA2
// fitness of every archive member. What a checkpoint restores (Spea2::from_state); the
// spare genomes and the workspace are not part of it.
template <class G, class C, class M>
struct Spea2State : Generation<G, C, M> {
    std::vector<double> spea2_fitness{};

    template <class Archive>
    void fields(Archive& ar) {
        ar(this->breeding, this->senses, this->population_size, this->crossover_rate, this->mutation_rate, this->seed,
           this->rng, this->population, spea2_fitness, this->children, this->pending, this->front, this->discarded,
           this->initialised, this->asked, this->generation, this->evaluations, this->last_improvement);
    }
};

template <class G, class C, class M>
class Spea2 : public Generational<Spea2State<G, C, M>> {
    using Base = Generational<Spea2State<G, C, M>>;
    using Base::spare_genomes_;
    using Base::state_;

public:
    using Kind = G;
    using Genome = typename G::Genome;
    using Individual = quorlane::Individual<Genome, MultiFitness>;
    using Settings = Spea2Settings<G, C, M>;
    using State = Spea2State<G, C, M>;

    // Checks the settings in a fixed order and returns the first failure, before any
    // randomness is drawn; otherwise fixes the seed and draws the random members of the
    // initial population after the given initial genomes.
    static Result<Spea2> create(Settings settings);
    // A saved state as it stands; the checks are the checkpoint reader's.
    static Spea2 from_state(State state);

    // Before the first tell, every member of the population; after it, the children
    // bred from it that carry no inherited evaluation. While a tell is outstanding,
    // the same answer again, drawing nothing. Valid until the next tell.
    core::Ask<Individual> ask();
    // One evaluation per asked position, in order. TellWithoutAsk and FitnessCount
    // change nothing; the ask can then be told again.
    Status tell(std::span<const MultiFitness> values);

    // The state's own fields, under SPEA2's names.
    const Breeding<G, C, M>& variation() const { return state_.breeding; }
    const ObjectiveSenses& senses() const { return state_.senses; }
    std::span<const double> archive_fitness() const { return state_.spea2_fitness; }
    std::span<const Individual> children() const { return state_.children; }
    const Spea2Workspace& workspace() const { return workspace_; }

private:
    using Steps = GenerationSteps<G, C, M>;

    explicit Spea2(State&& state) : Base(std::move(state)) {}

    void survive();

    // Not saved; changes no result.
    Spea2Workspace workspace_;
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
