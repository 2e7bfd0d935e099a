#pragma once
// The self-adaptive evolution strategy over real genomes: μ parents, each with its
// own step sizes, breed λ children per generation by recombining ρ parents,
// mutating the step sizes log-normally and then the genes with those steps (in
// units of each gene's range). The next parents are the best μ of the children
// (comma selection) or of children and parents together (plus selection).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/ask.hpp"
#include "core/fields.hpp"
#include "error.hpp"
#include "fitness.hpp"
#include "genome/real.hpp"
#include "individual.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::algorithm::es {

// The orders below are the indices a saved state stores.
enum class Recombination : std::uint8_t { Intermediate, Dominant };
enum class EsSelection : std::uint8_t { Comma, Plus };
enum class StepSizes : std::uint8_t { One, PerGene };
constexpr Recombination saved_last(Recombination) { return Recombination::Dominant; }
constexpr EsSelection saved_last(EsSelection) { return EsSelection::Plus; }
constexpr StepSizes saved_last(StepSizes) { return StepSizes::PerGene; }

struct RecombinationSetting {
    Recombination kind = Recombination::Intermediate;
    std::uint64_t rho = 0;
};

struct EsSettings {
    std::optional<std::uint64_t> parents{};    // μ; required
    std::optional<std::uint64_t> offspring{};  // λ; required
    std::optional<std::uint64_t> seed{};       // absent: drawn from the system's randomness
    std::optional<RecombinationSetting> recombination{};  // absent: intermediate over all μ
    Real genome;
    std::vector<std::vector<double>> initial_genomes{};
    double initial_step = 0.3;
    EsSelection selection = EsSelection::Comma;
    StepSizes step_sizes = StepSizes::PerGene;
    bool minimize = true;
    bool parallel_breeding = false;
};

using Genome = Real::Genome;
using EsIndividual = Individual<Genome>;
using Steps = std::vector<double>;

// Everything a checkpoint keeps, in the order it keeps it.
struct EsState {
    Real genome{};
    std::uint64_t parents = 0;
    std::uint64_t offspring = 0;
    Recombination recombination{};
    std::uint64_t rho = 0;
    EsSelection selection{};
    StepSizes step_sizes{};
    bool minimize = false;
    std::uint64_t seed = 0;
    StreamRng rng{};
    bool parallel_breeding = false;
    std::vector<EsIndividual> population{};  // the μ parents
    std::vector<Steps> population_steps{};   // their step vectors, same order
    std::vector<EsIndividual> children{};    // the λ children of the last ask
    std::vector<Steps> children_steps{};
    std::vector<EsIndividual> discarded{};   // children of the last generation that did not survive
    bool evaluated = false;                // the parents carry fitness
    bool ask_pending = false;
    std::vector<std::uint64_t> pending{};
    std::uint64_t generation = 0;
    std::uint64_t evaluations = 0;
    std::optional<EsIndividual> best{};
    std::uint64_t last_improvement = 0;

    template <class Archive>
    void fields(Archive& ar) {
        ar(genome, parents, offspring, recombination, rho, selection, step_sizes, core::sense(minimize), seed, rng,
           parallel_breeding, population, population_steps, children, children_steps, discarded, evaluated,
           ask_pending, pending, generation, evaluations, best, last_improvement);
    }
};

// What breeding one child reads; the same for every child of a generation.
struct BreedContext {
    Recombination recombination;
    std::uint64_t rho;
    const Real* genome;
    std::span<const EsIndividual> population;
    std::span<const Steps> population_steps;
    // (1/ρ) × ln of every step of every parent, parent after parent; only for
    // intermediate recombination of at least two parents.
    std::span<const double> log_steps;
    std::uint64_t parents;
    StepSizes step_sizes;
};

// The lowest and highest step size a mutation leaves (a NaN step stays NaN).
inline constexpr double min_step = 2.2250738585072014e-308;
inline constexpr double max_step = 10.0;

// y reflected back into [low, high] (high > low) as if the range were mirrored at
// both ends; none when y is too far out to fold (the width or y overflows).
std::optional<double> fold_into(double y, double low, double high);

class Es {
public:
    using Genome = es::Genome;
    using Individual = EsIndividual;

    // Checks the settings in a fixed order and returns the first failure; otherwise
    // seeds the stream and draws the first parents.
    static Result<Es> create(EsSettings settings);
    // Continues from a saved state, taken as it is.
    static Es from_state(EsState state);

    // The parents before the first tell and after a re-evaluation was started, the λ
    // new children otherwise; asked again before tell, the same answer.
    core::Ask<Individual> ask();
    Status tell(std::span<const Fitness> values);
    // Makes the next ask list the parents again and the next tell rebuild the best
    // from them; only between a tell and the next ask.
    Status reevaluate();

    // One child: its genome and step vector are written over `genome` and `steps`
    // (whose storage is reused), drawing only from `rng`.
    static void breed(const BreedContext& context, StreamRng& rng, Genome& genome, Steps& steps);

    const EsState& state() const { return state_; }
    const Individual* best() const { return state_.best ? &*state_.best : nullptr; }
    std::uint64_t generation() const { return state_.generation; }
    std::uint64_t evaluations() const { return state_.evaluations; }
    std::uint64_t last_improvement() const { return state_.last_improvement; }
    bool minimize() const { return state_.minimize; }
    std::span<const Individual> population() const { return state_.population; }
    std::span<const Individual> second_list() const { return state_.discarded; }

private:
    explicit Es(EsState state) : state_(std::move(state)) {}

    void breed_children();
    void select();

    EsState state_;
    // Working storage, never saved and never changing a result.
    std::vector<double> log_steps_;
    std::vector<Genome> spare_genomes_;
    std::vector<Steps> spare_steps_;
};

}  // namespace quorlane::algorithm::es
