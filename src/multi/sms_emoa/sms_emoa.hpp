#pragma once
// SMS-EMOA: parents by a binary tournament under constrained dominance, `offspring`
// children bred in pairs (breed::breed), and the next population of `population_size`
// taken from parents and children together: whole non-dominated fronts while they
// fit, then the first front that does not fit cut down by least exclusive hypervolume
// contribution in normalised objective space (a random subset for a front of
// infeasible or invalid members). The survival itself is in reduction.hpp.
//
// A template over the genome kind G, its crossover C and mutation M (as breed::breed
// takes them); the objective count is a run-time value, and the kernels compiled for
// each count are reached through with_objective_count. The combinations a run builds are
// defined and instantiated in sms_emoa.cpp.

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
#include "objective.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::multi::sms_emoa {

// What SmsEmoa::create takes; it is consumed by the call.
template <class G, class C, class M>
struct SmsEmoaSettings {
    G genome;
    ObjectiveSenses objectives{};
    std::optional<std::uint64_t> population_size{};
    std::optional<std::uint64_t> offspring{};  // absent: population_size
    std::optional<std::uint64_t> seed{};       // absent: drawn from the operating system
    Variation<C, M> variation;
    std::vector<typename G::Genome> initial_genomes{};
};

// The whole saved state of an SmsEmoa: the generational fields and the number of
// children bred per generation. What a checkpoint restores (SmsEmoa::from_state); the
// spare genomes are not part of it.
template <class G, class C, class M>
struct SmsEmoaState : Generation<G, C, M> {
    std::uint64_t offspring = 0;

    template <class Archive>
    void fields(Archive& ar) {
        ar(this->breeding, this->senses, this->population_size, offspring, this->crossover_rate, this->mutation_rate,
           this->seed, this->rng, this->population, this->children, this->pending, this->front, this->discarded,
           this->initialised, this->asked, this->generation, this->evaluations, this->last_improvement);
    }
};

template <class G, class C, class M>
class SmsEmoa : public Generational<SmsEmoaState<G, C, M>> {
    using Base = Generational<SmsEmoaState<G, C, M>>;
    using Base::spare_genomes_;
    using Base::state_;

public:
    using Kind = G;
    using Genome = typename G::Genome;
    using Individual = quorlane::Individual<Genome, MultiFitness>;
    using Settings = SmsEmoaSettings<G, C, M>;
    using State = SmsEmoaState<G, C, M>;

    // Checks the settings in a fixed order and returns the first failure, before any
    // randomness is drawn; otherwise fixes the seed and draws the random members of the
    // initial population after the given initial genomes.
    static Result<SmsEmoa> create(Settings settings);
    // A saved state as it stands; the checks are the checkpoint reader's.
    static SmsEmoa from_state(State state);

    // Before the first tell, every member of the population; after it, the children
    // bred from it that carry no inherited evaluation. While a tell is outstanding,
    // the same answer again, drawing nothing. Valid until the next tell.
    core::Ask<Individual> ask();
    // One evaluation per asked position, in order. TellWithoutAsk and FitnessCount
    // change nothing; the ask can then be told again.
    Status tell(std::span<const MultiFitness> values);

    // The state's own fields, under SMS-EMOA's names.
    const Breeding<G, C, M>& variation() const { return state_.breeding; }
    const ObjectiveSenses& senses() const { return state_.senses; }
    std::uint64_t offspring() const { return state_.offspring; }
    std::span<const Individual> children() const { return state_.children; }

private:
    using Steps = GenerationSteps<G, C, M>;

    explicit SmsEmoa(State&& state) : Base(std::move(state)) {}

    void survive();
};

}  // namespace quorlane::multi::sms_emoa

namespace quorlane::multi {

// The combinations a run builds, one translation unit per genome family.
using PermutationSmsEmoa = sms_emoa::SmsEmoa<Permutation, op::OrderCrossovers, op::OrderMutation>;
using RealSmsEmoa = sms_emoa::SmsEmoa<Real, op::RealCrossover, op::RealMutation>;
using BinarySmsEmoa = sms_emoa::SmsEmoa<Binary, op::ListCrossover, op::BitFlip>;
using IntegerSmsEmoa = sms_emoa::SmsEmoa<Integer, op::ListCrossover, op::UniformMutation>;
using AdaptiveRealSmsEmoa = sms_emoa::SmsEmoa<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation>;

}  // namespace quorlane::multi

namespace quorlane::multi::sms_emoa {
extern template class SmsEmoa<Permutation, op::OrderCrossovers, op::OrderMutation>;
extern template class SmsEmoa<Real, op::RealCrossover, op::RealMutation>;
extern template class SmsEmoa<Binary, op::ListCrossover, op::BitFlip>;
extern template class SmsEmoa<Integer, op::ListCrossover, op::UniformMutation>;
extern template class SmsEmoa<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation>;
}  // namespace quorlane::multi::sms_emoa
