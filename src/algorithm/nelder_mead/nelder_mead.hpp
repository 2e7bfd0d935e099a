#pragma once
// Nelder-Mead: the derivative-free simplex method on a bounded Real genome, one
// step (reflection, expansion, contraction or shrink) per one to three generations,
// or per generation with speculative evaluation. Trial points are reflected back
// into their bounds; fixed genes never move. Adaptive coefficients after F. Gao and
// L. Han, "Implementing the Nelder-Mead simplex algorithm with adaptive
// parameters", Computational Optimization and Applications 51 (2012); the method
// after J. A. Nelder and R. Mead, The Computer Journal 7 (1965).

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

namespace quorlane::algorithm::nelder_mead {

using Genome = Real::Genome;
using NelderMeadIndividual = Individual<Genome>;

struct InitialStep {
    bool absolute = false;  // false: a fraction of each free gene's range
    double value = 0.1;
};

struct NelderMeadCoefficients {
    enum class Kind : std::uint8_t { Adaptive, Standard, Custom };
    Kind kind = Kind::Adaptive;
    double reflection = 0, expansion = 0, contraction = 0, shrink = 0;  // Custom only

    template <class Archive>
    void fields(Archive& ar) {
        ar(kind);
        if (kind == Kind::Custom) ar(reflection, expansion, contraction, shrink);
    }
};
constexpr NelderMeadCoefficients::Kind saved_last(NelderMeadCoefficients::Kind) {
    return NelderMeadCoefficients::Kind::Custom;
}

struct NelderMeadSettings {
    InitialStep initial_step{};
    std::optional<std::uint64_t> restarts{};  // absent: never restart; else at least 1
    std::optional<std::uint64_t> seed{};
    NelderMeadCoefficients coefficients{};
    Real real;
    std::optional<std::vector<double>> initial_genome{};
    double tolerance = 1e-9;
    bool speculative = false;
    bool minimize = true;
};

enum class NelderMeadOperation : std::uint8_t {
    EvaluateSimplex,
    Reflect,
    Expand,
    ContractOutside,
    ContractInside,
    Shrink,
};
constexpr NelderMeadOperation saved_last(NelderMeadOperation) { return NelderMeadOperation::Shrink; }

// Everything the method keeps, in the order it is saved; the centroid is worked out
// again at each ask.
struct NelderMeadState {
    Real real;
    std::vector<std::size_t> free_genes;
    NelderMeadCoefficients coefficients;
    double reflection = 1, expansion = 2, contraction = 0.5, shrink = 0.5;
    std::vector<double> step_sizes;  // one per free gene
    double tolerance = 0;
    std::optional<std::uint64_t> restarts;
    bool speculative = false;
    bool minimize = true;
    std::uint64_t seed = 0;
    StreamRng rng = StreamRng::seed_from_u64(0);
    std::vector<NelderMeadIndividual> simplex;
    NelderMeadOperation operation = NelderMeadOperation::EvaluateSimplex;
    std::vector<NelderMeadIndividual> trials;
    std::vector<NelderMeadIndividual> discarded;
    bool converged = false;
    std::uint64_t restart_count = 0;
    std::uint64_t iterations = 0;
    bool reevaluating = false;
    bool initialised = false;
    bool asked = false;
    std::vector<std::uint64_t> pending;
    std::uint64_t generation = 0;
    std::uint64_t evaluations = 0;
    std::optional<NelderMeadIndividual> best;
    std::uint64_t last_improvement = 0;

    template <class Archive>
    void fields(Archive& ar) {
        ar(real, free_genes, coefficients, reflection, expansion, contraction, shrink, step_sizes, tolerance,
           core::indexed(restarts), speculative, core::sense(minimize), seed, rng, simplex, operation, trials,
           discarded, converged, restart_count, iterations, reevaluating, initialised, asked, pending, generation,
           evaluations, best, last_improvement);
    }
};

class NelderMead {
public:
    using Genome = nelder_mead::Genome;
    using Individual = NelderMeadIndividual;

    // Checks in order (a free gene, custom coefficients, restarts, the step, the
    // tolerance, the initial genome), then draws the start point and builds the
    // first simplex. A simplex too large to hold throws std::bad_alloc.
    static Result<NelderMead> create(NelderMeadSettings settings);

    const NelderMeadState& state() const { return state_; }
    // The caller has checked the state's sizes (see the checkpoint codec).
    static NelderMead from_state(NelderMeadState state);

    core::Ask<Individual> ask();
    Status tell(std::span<const Fitness> values);
    // The next ask evaluates the whole simplex again; refused while an ask is out.
    Status request_reevaluation();

    // The largest distance of a vertex from the best, gene by gene in units of the
    // initial steps; NaN terms are skipped.
    double simplex_size() const;

    // Stopped on a small simplex with no restart left.
    bool converged() const { return state_.converged && state_.operation != NelderMeadOperation::EvaluateSimplex; }

    const Individual* best() const { return state_.best ? &*state_.best : nullptr; }
    std::uint64_t generation() const { return state_.generation; }
    std::uint64_t evaluations() const { return state_.evaluations; }
    std::uint64_t last_improvement() const { return state_.last_improvement; }
    bool minimize() const { return state_.minimize; }
    std::span<const Individual> population() const { return state_.simplex; }
    std::span<const Individual> second_list() const { return state_.discarded; }

    // Read-outs for tests and the control names.
    std::span<const Individual> simplex() const { return state_.simplex; }
    NelderMeadOperation operation() const { return state_.operation; }
    double reflection() const { return state_.reflection; }
    double expansion() const { return state_.expansion; }
    double contraction() const { return state_.contraction; }
    double shrink() const { return state_.shrink; }
    std::span<const double> step_sizes() const { return state_.step_sizes; }
    bool is_converged() const { return state_.converged; }
    std::uint64_t restart_count() const { return state_.restart_count; }
    std::uint64_t iterations() const { return state_.iterations; }
    std::uint64_t seed() const { return state_.seed; }

private:
    NelderMead(NelderMeadSettings settings, std::uint64_t seed);
    explicit NelderMead(NelderMeadState&& state) : state_(std::move(state)) {}

    void build_simplex(const Genome& start);
    void centroid();
    double trial_coordinate(std::size_t j, double t) const;
    void push_trial(double k);
    void offer(const Individual& point);
    bool better(const Individual& a, const Individual& b) const;
    void sort_simplex();
    void accept(std::size_t trial);
    void retire_trials();
    void convergence_test();
    void decide();

    NelderMeadState state_;
    // Workspace, never saved.
    std::vector<double> centroid_;
};

}  // namespace quorlane::algorithm::nelder_mead
