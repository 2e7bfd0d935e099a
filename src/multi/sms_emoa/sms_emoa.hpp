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
// instantiated in multi/sms_emoa/instances/sms_emoa.cpp; other combinations
// include sms_emoa_definitions.hpp.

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

// The saved fields in the order of the saved state: what a checkpoint restores
// (SmsEmoa::from_state). The spare genomes are not part of it.
template <class G, class C, class M>
struct SmsEmoaState {
    using Member = quorlane::Individual<typename G::Genome, MultiFitness>;
    Breeding<G, C, M> breeding;
    ObjectiveSenses senses;
    std::uint64_t population_size;
    std::uint64_t offspring;
    double crossover_rate;
    double mutation_rate;
    std::uint64_t seed;
    StreamRng rng;
    std::vector<Member> population;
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
class SmsEmoa {
public:
    using Kind = G;
    using Genome = typename G::Genome;
    using Individual = quorlane::Individual<Genome, MultiFitness>;
    using Settings = SmsEmoaSettings<G, C, M>;

    // Checks the settings in a fixed order and returns the first failure, before any
    // randomness is drawn; otherwise fixes the seed and draws the random members of the
    // initial population after the given initial genomes.
    static Result<SmsEmoa> create(Settings settings);
    // A saved state as it stands; the checks are the checkpoint reader's.
    static SmsEmoa from_state(SmsEmoaState<G, C, M> state);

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
    std::uint64_t offspring() const { return offspring_; }
    double crossover_rate() const { return crossover_rate_; }
    double mutation_rate() const { return mutation_rate_; }
    std::uint64_t seed() const { return seed_; }
    const StreamRng& rng() const { return rng_; }
    std::span<const Individual> children() const { return children_; }
    std::span<const std::uint64_t> pending() const { return pending_; }
    bool started() const { return started_; }
    bool asked() const { return asked_; }
    std::size_t spare_genome_count() const { return spare_genomes_.size(); }

private:
    explicit SmsEmoa(SmsEmoaState<G, C, M>&& state);
    SmsEmoa(Settings&& settings, std::uint64_t population_size, std::uint64_t offspring, std::uint64_t seed);

    core::Ask<Individual> answer() const;
    void select_survivors();
    void update_front(std::optional<std::uint64_t> first_front);

    // In the order of the saved state.
    Breeding<G, C, M> variation_;
    ObjectiveSenses senses_;
    std::uint64_t population_size_;
    std::uint64_t offspring_;
    double crossover_rate_;
    double mutation_rate_;
    std::uint64_t seed_;
    StreamRng rng_;
    std::vector<Individual> population_;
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
    std::vector<Genome> spare_genomes_;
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
