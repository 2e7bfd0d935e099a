#pragma once
// NSGA-III: parents chosen by a binary tournament on constraint violation, children
// bred in pairs (breed::breed), and the next population taken from parents and
// children together: feasible members first, whole non-dominated fronts while they
// fit, the first front that does not fit cut by normalisation, association with the
// reference directions and niching (survival.hpp).
//
// K. Deb and H. Jain, "An Evolutionary Many-Objective Optimization Algorithm Using
// Reference-Point-Based Nondominated Sorting Approach, Part I: Solving Problems With
// Box Constraints", IEEE Transactions on Evolutionary Computation 18(4), 2014.
//
// A template over the genome kind G, its crossover C and mutation Mu; only breeding and
// the moving of members depend on G. The objective count is a run-time value: the
// selection is compiled once per count (survival.hpp) and reached once per survival.
// What it shares with NSGA-II, SPEA2 and SMS-EMOA (its state's generational part and
// the steps around its survival) is multi/generation.hpp. The combinations a run
// builds are defined and instantiated in nsga3.cpp.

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
#include "internal_failure.hpp"
#include "multi/front.hpp"
#include "multi/generation.hpp"
#include "multi/nsga3/survival.hpp"
#include "objective.hpp"
#include "operator/crossover.hpp"
#include "operator/mutation.hpp"
#include "operator/permutation.hpp"
#include "operator/rate.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::multi::nsga3 {

// The reference directions of any objective count, one point per direction.
class ReferenceDirections : public std::vector<ObjectiveValues> {
public:
    using std::vector<ObjectiveValues>::vector;
    ReferenceDirections() = default;
    template <std::size_t K>
    ReferenceDirections(const Directions<K>& directions) {  // NOLINT: the same directions
        reserve(directions.size());
        for (const auto& w : directions) push_back(ObjectiveValues(w));
    }
    // The directions as the selection compiled for K takes them.
    template <std::size_t K>
    Directions<K> fixed() const {
        Directions<K> out;
        out.reserve(size());
        for (const ObjectiveValues& w : *this) out.push_back(w.head<K>());
        return out;
    }
};

// One point per objective: the extreme point of each axis, axis 0 first.
using ExtremePoints = PerObjective<ObjectiveValues>;

// ReferencePoints of any objective count, as the state keeps them between selections.
struct AnyReferencePoints {
    ObjectiveValues ideal;
    ObjectiveValues worst;
    std::optional<ExtremePoints> extremes{};

    AnyReferencePoints() = default;
    template <std::size_t K>
    AnyReferencePoints(const ReferencePoints<K>& reference)  // NOLINT: the same points
        : ideal(reference.ideal), worst(reference.worst) {
        if (!reference.extremes) return;
        extremes.emplace();
        extremes->resize(K);
        for (std::size_t k = 0; k < K; ++k) (*extremes)[k] = ObjectiveValues((*reference.extremes)[k]);
    }
    // Those of a selection not yet made for `count` objectives.
    static AnyReferencePoints none(std::size_t count) {
        return with_objective_count(count, []<std::size_t K>() { return AnyReferencePoints(ReferencePoints<K>()); });
    }
    template <std::size_t K>
    ReferencePoints<K> fixed() const {
        ReferencePoints<K> out;
        out.ideal = ideal.head<K>();
        out.worst = worst.head<K>();
        if (extremes) {
            QUORLANE_ENSURE(extremes->size() == K, "one extreme point per objective");
            out.extremes.emplace();
            for (std::size_t k = 0; k < K; ++k) (*out.extremes)[k] = (*extremes)[k].head<K>();
        }
        return out;
    }
    friend bool operator==(const AnyReferencePoints&, const AnyReferencePoints&) = default;

    template <class Archive>
    void fields(Archive& ar) {
        ar(ideal, worst, extremes);
    }
};

// What Nsga3::create takes; it is consumed by the call. The run fills the rates and
// the duplicate flag with their defaults when the configuration omits them.
template <class G, class C, class Mu>
struct Nsga3Settings {
    ReferenceDirections reference_directions;
    std::optional<std::uint64_t> population_size{};  // absent: one per direction
    std::optional<std::uint64_t> seed{};             // absent: drawn from the operating system
    C crossover;
    Mu mutation;
    double crossover_rate = 1.0;
    double mutation_rate = 1.0;
    bool eliminate_duplicates = true;
    G space;
    ObjectiveSenses senses{};
    std::vector<typename G::Genome> initial_genomes{};
};

// The whole saved state of an Nsga3: the generational fields, the reference
// directions and the running reference points, listed in the order they are saved in.
// What a checkpoint restores (Nsga3::from_state); the niching storage and the spare
// genomes are not part of it.
template <class G, class C, class Mu>
struct Nsga3State : Generation<G, C, Mu> {
    ReferenceDirections reference_directions{};
    AnyReferencePoints reference{};  // ideal, worst, extremes

    template <class Archive>
    void fields(Archive& ar) {
        ar(this->breeding, this->senses, reference_directions, this->population_size, this->crossover_rate,
           this->mutation_rate, this->seed, this->rng, this->population, this->children, this->pending, this->front,
           this->discarded, reference, this->initialised, this->asked, this->generation, this->evaluations,
           this->last_improvement);
    }
};

template <class G, class C, class Mu>
class Nsga3 : public Generational<Nsga3State<G, C, Mu>> {
    using Base = Generational<Nsga3State<G, C, Mu>>;
    using Base::spare_genomes_;
    using Base::state_;

public:
    using Kind = G;
    using Genome = typename G::Genome;
    using Individual = quorlane::Individual<Genome, MultiFitness>;
    using Settings = Nsga3Settings<G, C, Mu>;
    using State = Nsga3State<G, C, Mu>;

    // Checks the settings in a fixed order and returns the first failure, before any
    // randomness is drawn; otherwise fixes the seed and draws the random members of the
    // initial population after the given initial genomes.
    static Result<Nsga3> create(Settings settings);
    // A saved state as it stands; the checks are the checkpoint reader's.
    static Nsga3 from_state(State state);

    // Before the first tell, every member of the population; after it, the children
    // bred from it that carry no inherited evaluation. While a tell is outstanding,
    // the same answer again, drawing nothing. Valid until the next tell.
    core::Ask<Individual> ask();
    // One evaluation per asked position, in order. TellWithoutAsk and FitnessCount
    // change nothing; the ask can then be told again.
    Status tell(std::span<const MultiFitness> values);

    // Two distinct members drawn uniformly; the lower violation key wins (+inf without
    // a valid evaluation), equal keys by the top bit of one more draw (set: the second).
    static std::uint64_t tournament(std::span<const Individual> population, StreamRng& rng);

    // The state's own fields, under NSGA-III's names.
    const Breeding<G, C, Mu>& breeding() const { return state_.breeding; }
    const ObjectiveSenses& senses() const { return state_.senses; }
    const ReferenceDirections& reference_directions() const { return state_.reference_directions; }
    std::span<const Individual> offspring() const { return state_.children; }
    const AnyReferencePoints& reference_points() const { return state_.reference; }
    bool initialized() const { return state_.initialised; }

private:
    using Steps = GenerationSteps<G, C, Mu>;

    explicit Nsga3(State&& state) : Base(std::move(state)) {}

    // The survival of a tell: the first population's front, or the next population
    // out of parents and children.
    void survive();
    template <std::size_t K>
    Survival survive_for(std::span<const MultiFitness> points);

    // Not saved; changes no result.
    NicheWorkspace workspace_;
};

// The combinations a run builds, one translation unit per genome family.
using PermutationNsga3 = Nsga3<Permutation, op::OrderCrossovers, op::OrderMutation>;
using RealNsga3 = Nsga3<Real, op::RealCrossover, op::RealMutation>;
using BinaryNsga3 = Nsga3<Binary, op::ListCrossover, op::BitFlip>;
using IntegerNsga3 = Nsga3<Integer, op::ListCrossover, op::UniformMutation>;
using AdaptiveRealNsga3 = Nsga3<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation>;

extern template class Nsga3<Permutation, op::OrderCrossovers, op::OrderMutation>;
extern template class Nsga3<Real, op::RealCrossover, op::RealMutation>;
extern template class Nsga3<Binary, op::ListCrossover, op::BitFlip>;
extern template class Nsga3<Integer, op::ListCrossover, op::UniformMutation>;
extern template class Nsga3<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation>;

}  // namespace quorlane::multi::nsga3
