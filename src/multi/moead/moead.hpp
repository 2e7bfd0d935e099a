#pragma once
// Folder multi/moead/ (layer 4, algorithms): MOEA/D, its neighbourhoods and its
// differential-evolution crossover. Uses the multi-objective machinery, the operators and
// the layers below; never config/ records, the engine or run/.
//
// MOEA/D: one scalar subproblem per weight vector, one population member per
// subproblem. Each generation breeds one child per subproblem from two parents of
// its neighbourhood (or, with probability 1 - neighbor_mating, of the whole
// population); in a random order of subproblems each child then replaces up to
// max_replacements members of its pool that it beats, by constraint violation first
// and by the decomposition value (Tchebycheff or PBI) on the member's own weight
// vector second.
//
// Q. Zhang and H. Li, "MOEA/D: A Multiobjective Evolutionary Algorithm Based on
// Decomposition", IEEE Transactions on Evolutionary Computation 11(6), 2007; with the
// differential-evolution variation of H. Li and Q. Zhang, "Multiobjective
// Optimization Problems With Complicated Pareto Sets, MOEA/D and NSGA-II", IEEE
// Transactions on Evolutionary Computation 13(2), 2009, whose children bred from the
// whole population also compete for the whole population.
//
// A template over the genome kind G, its crossover C and mutation M; the objective
// count is a run-time value, and the decomposition and the Pareto kernels compiled for
// each count are reached through with_objective_count, once per step. The ask, the
// tell and the rebuild of the front are the shared AskTellSteps over the core of its
// state (multi/generation.hpp); its breeding, one child per subproblem, and its
// replacement are its own. The combinations a run builds are instantiated in
// instances/moead.cpp; other combinations include moead_definitions.hpp and
// generation_definitions.hpp.

#include <array>
#include <cmath>
#include <limits>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/ask.hpp"
#include "core/fields.hpp"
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
#include "multi/moead/de_crossover.hpp"
#include "objective.hpp"
#include "operator/crossover.hpp"
#include "operator/mutation.hpp"
#include "operator/permutation.hpp"
#include "operator/rate.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::multi::moead {

// The scalarising function; the code of `kind` is its saved form.
struct Decomposition {
    enum class Kind : std::uint8_t { Tchebycheff, Pbi };
    Kind kind = Kind::Tchebycheff;
    double theta = 0;  // Pbi's penalty

    static Decomposition tchebycheff() { return {}; }
    static Decomposition pbi(double theta) { return {Kind::Pbi, theta}; }

    // The value of y, already in minimisation form, on the subproblem of weight
    // vector w, measured from the ideal point z; smaller is better. Tchebycheff
    // skips NaN terms (every term NaN gives -inf); any NaN makes PBI NaN.
    template <std::size_t K>
    double value(const std::array<double, K>& w, const std::array<double, K>& z, const std::array<double, K>& y) const;

    friend bool operator==(const Decomposition&, const Decomposition&) = default;

    template <class Archive>
    void fields(Archive& ar) {
        ar(kind);
        ar(core::when(kind == Kind::Pbi, theta));  // Tchebycheff has no parameter
    }
};

constexpr Decomposition::Kind saved_last(Decomposition::Kind) { return Decomposition::Kind::Pbi; }

// The neighbourhood of every subproblem, row after row, `size` positions each.
struct NeighborhoodTable {
    std::vector<std::uint64_t> positions{};
    std::uint64_t size = 0;

    friend bool operator==(const NeighborhoodTable&, const NeighborhoodTable&) = default;
};

template <std::size_t K>
double Decomposition::value(const std::array<double, K>& w, const std::array<double, K>& z,
                            const std::array<double, K>& y) const {
    // Every product, quotient and sum a separate operation, sums from the first axis.
    if (kind == Kind::Tchebycheff) {
        double acc = -std::numeric_limits<double>::infinity();
        for (std::size_t j = 0; j < K; ++j) {
            const double t = w[j] * std::fabs(y[j] - z[j]);
            if (t > acc) acc = t;  // a NaN term never wins
        }
        return acc;
    }
    double squares = w[0] * w[0];
    for (std::size_t j = 1; j < K; ++j) squares = squares + w[j] * w[j];
    const double norm = std::sqrt(squares);
    double dot = w[0] * (y[0] - z[0]);
    for (std::size_t j = 1; j < K; ++j) dot = dot + w[j] * (y[j] - z[j]);
    const double d1 = dot / norm;
    double residual = 0.0;
    for (std::size_t j = 0; j < K; ++j) {
        const double r = (y[j] - z[j]) - (w[j] * d1) / norm;
        residual = j == 0 ? r * r : residual + r * r;
    }
    const double d2 = std::sqrt(residual);
    return d2 * theta + d1;
}

// Every value of an objective that is maximised negated (its sign flipped, so NaN
// stays NaN).
template <std::size_t K>
std::array<double, K> minimisation_form(const std::array<double, K>& values, std::span<const Objective, K> senses) {
    std::array<double, K> out;
    for (std::size_t j = 0; j < K; ++j) out[j] = senses[j] == Objective::Maximize ? -values[j] : values[j];
    return out;
}

// What Moead::create takes; it is consumed by the call. Every field is filled by the
// caller: construction applies no defaults of its own.
template <class G, class C, class M>
struct MoeadSettings {
    G genome;
    ObjectiveSenses objectives{};
    std::vector<ObjectiveValues> weights{};  // one value per objective each
    std::uint64_t neighbors = 20;
    double neighbor_mating = 0.9;
    std::uint64_t max_replacements = 2;
    Decomposition decomposition{};
    std::optional<std::uint64_t> seed{};  // absent: drawn from the operating system
    C crossover;
    M mutate;
    double crossover_rate = 1.0;
    double mutation_rate = 1.0;
    std::vector<typename G::Genome> initial_genomes{};
};

// The child genome of one subproblem from parents a and b: without `recombine` a
// copy of one of them chosen by a coin; with it both copied and crossed, the coin
// choosing which child is returned and the other going back to `spares`. Copies are
// made in buffers taken from the end of `spares` while it has any.
template <class G, class C>
typename G::Genome make_child(const C& crossover, const G& kind, const typename G::Genome& a,
                              const typename G::Genome& b, bool recombine, std::vector<typename G::Genome>& spares,
                              StreamRng& rng);

// The whole saved state of a Moead: the core every multi-objective state saves, and
// MOEA/D's own fields, listed in the order they are saved in. What a checkpoint
// restores (Moead::from_state); the spare genomes and the replacement pool are not part
// of it.
template <class G, class C, class M>
struct MoeadState : GenerationCore<G, C, M> {
    std::vector<ObjectiveValues> weights{};
    NeighborhoodTable neighbourhoods{};
    double neighbor_mating = 0.0;
    op::RateSampler neighbor_mating_sampler{};
    std::uint64_t max_replacements = 0;
    Decomposition decomposition{};
    // Per child of the last ask, whether it was bred from the whole population
    // (differential evolution only).
    std::vector<std::uint8_t> mated_from_population{};
    ObjectiveValues ideal_point{};

    template <class Archive>
    void fields(Archive& ar) {
        ar(this->breeding, this->senses, weights, neighbourhoods, neighbor_mating, neighbor_mating_sampler,
           max_replacements, decomposition, this->seed, this->rng, this->population, this->children, this->pending,
           this->front, this->discarded, core::flags(mated_from_population), ideal_point, this->initialised,
           this->asked, this->generation, this->evaluations, this->last_improvement);
    }
};

template <class G, class C, class M>
class Moead {
public:
    using Kind = G;
    using Genome = typename G::Genome;
    using Individual = quorlane::Individual<Genome, MultiFitness>;
    using Settings = MoeadSettings<G, C, M>;
    using State = MoeadState<G, C, M>;
    using Point = ObjectiveValues;

    static constexpr std::uint64_t max_weights = std::uint64_t{1} << 24;
    static constexpr bool differential_evolution = std::is_same_v<C, DifferentialEvolutionCrossover>;

    // Checks the settings in a fixed order and returns the first failure, before any
    // randomness is drawn; otherwise builds the neighbourhoods, fixes the seed and
    // draws the random members after the given initial genomes.
    static Result<Moead> create(Settings settings);
    // A saved state as it stands; the checks are the checkpoint reader's.
    static Moead from_state(State state);

    // Before the first tell, every member; after it, one child per subproblem, those
    // without an inherited evaluation listed. While a tell is outstanding, the same
    // answer again, drawing nothing.
    core::Ask<Individual> ask();
    // One evaluation per asked position, in order. TellWithoutAsk and FitnessCount
    // change nothing; the ask can then be told again.
    Status tell(std::span<const MultiFitness> values);

    // What the multi-objective loop reads after each tell.
    std::uint64_t generation() const { return state_.generation; }
    std::uint64_t evaluations() const { return state_.evaluations; }
    std::uint64_t last_improvement() const { return state_.last_improvement; }
    std::span<const Individual> population() const { return state_.population; }
    const Front<Genome>& front() const { return state_.front; }
    // The children of the last tell that hold no place in the population.
    std::span<const Individual> discarded() const { return state_.discarded; }

    const State& state() const { return state_; }
    // The state, field by field.
    const Breeding<G, C, M>& breeding() const { return state_.breeding; }
    const ObjectiveSenses& objectives() const { return state_.senses; }
    std::size_t objective_count() const { return state_.senses.size(); }
    std::span<const Point> weights() const { return state_.weights; }
    std::uint64_t neighborhood_size() const { return state_.neighbourhoods.size; }
    std::span<const std::uint64_t> neighborhood(std::uint64_t i) const;
    // Every neighbourhood, row after row.
    std::span<const std::uint64_t> neighborhood_table() const { return state_.neighbourhoods.positions; }
    double neighbor_mating() const { return state_.neighbor_mating; }
    const op::RateSampler& mating_sampler() const { return state_.neighbor_mating_sampler; }
    std::uint64_t max_replacements() const { return state_.max_replacements; }
    const Decomposition& decomposition() const { return state_.decomposition; }
    std::uint64_t seed() const { return state_.seed; }
    const StreamRng& rng() const { return state_.rng; }
    std::span<const Individual> offspring() const { return state_.children; }
    std::span<const std::uint64_t> pending() const { return state_.pending; }
    std::span<const Individual> unplaced() const { return state_.discarded; }
    std::span<const std::uint8_t> mating_scope() const { return state_.mated_from_population; }
    const Point& ideal() const { return state_.ideal_point; }
    bool started() const { return state_.initialised; }
    bool asked() const { return state_.asked; }
    std::span<const Genome> spare_genomes() const { return spare_genomes_; }
    std::size_t spare_genome_count() const { return spare_genomes_.size(); }

    // The decomposition value of y (as evaluated, not yet in minimisation form) on
    // subproblem m with the current ideal point.
    double value(const Point& y, std::uint64_t m) const;

private:
    using Steps = AskTellSteps<G, C, M>;

    explicit Moead(State&& state) : state_(std::move(state)) {}

    void breed();
    void update_ideal(const MultiFitness& fitness);
    // The survival of a tell: the ideal point from the first population, or the
    // children placed by replacement.
    void survive(std::span<const MultiFitness> values);
    std::vector<bool> replace();
    template <std::size_t K>
    void replace_for(std::vector<bool>& placed);

    State state_;
    // Not saved; changes no result.
    std::vector<Genome> spare_genomes_;
    std::vector<std::uint64_t> pool_;
};

// The combinations a run builds, one translation unit per family.
using PermutationMoead = Moead<Permutation, op::OrderCrossovers, op::OrderMutation>;
using RealMoead = Moead<Real, op::RealCrossover, op::RealMutation>;
using RealDeMoead = Moead<Real, DifferentialEvolutionCrossover, op::RealMutation>;
using BinaryMoead = Moead<Binary, op::ListCrossover, op::BitFlip>;
using IntegerMoead = Moead<Integer, op::ListCrossover, op::UniformMutation>;
using AdaptiveRealMoead = Moead<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation>;

#define QUORLANE_MULTI_MOEAD_FAMILIES(EXTERN)                                                 \
    EXTERN template class Moead<Permutation, op::OrderCrossovers, op::OrderMutation>;         \
    EXTERN template class Moead<Real, op::RealCrossover, op::RealMutation>;                   \
    EXTERN template class Moead<Real, DifferentialEvolutionCrossover, op::RealMutation>;      \
    EXTERN template class Moead<Binary, op::ListCrossover, op::BitFlip>;                      \
    EXTERN template class Moead<Integer, op::ListCrossover, op::UniformMutation>;             \
    EXTERN template class Moead<AdaptiveReal, op::ListCrossover, op::SelfAdaptiveMutation>;

QUORLANE_MULTI_MOEAD_FAMILIES(extern)

}  // namespace quorlane::multi::moead
