#pragma once
// CMA-ES: the covariance matrix adaptation evolution strategy over real genomes. It
// searches in unit coordinates (each varying gene mapped onto [0, 1] by its bounds),
// keeping a mean m, a step size σ and a covariance C (full, or only its diagonal);
// each generation samples λ points of N(m, σ²C) inside the unit box, and the update
// moves m, σ and C from the ranked results. A converged run can restart with a
// larger population (IPOP) or alternate large and small ones (BIPOP).

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "algorithm/cmaes_params.hpp"
#include "core/ask.hpp"
#include "core/fields.hpp"
#include "error.hpp"
#include "fitness.hpp"
#include "genome/real.hpp"
#include "individual.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::algorithm::cmaes {

// The orders below are the indices a saved state stores.
enum class CmaesRestarts : std::uint8_t { Never, Ipop, Bipop, Stop };
constexpr CmaesRestarts saved_last(CmaesRestarts) { return CmaesRestarts::Stop; }

// Why the current run has converged.
enum class CmaesTermination : std::uint8_t {
    TolFun,        // the recent best values and the current values lie within 1e-12
    FlatFitness,   // more than a third of the last n generations ranked flat
    TolX,          // σ·p_c and σ·sqrt(C_ii) far below the run's first σ in every coordinate
    TolUpSigma,    // σ × max D above 1000 times the run's first σ
    NoEffectAxis,  // a step of 0.1σ along one principal axis leaves the mean as it is
    NoEffectCoord, // a step of 0.2σ·sqrt(C_ii) leaves some mean coordinate as it is
    ConditionCov,  // C lost positive definiteness or its condition passed 1e14; repaired
};
constexpr CmaesTermination saved_last(CmaesTermination) { return CmaesTermination::ConditionCov; }

struct CmaesSettings {
    std::optional<std::uint64_t> population_size{};  // absent: 4 + ⌊3 ln n⌋
    std::optional<std::uint64_t> seed{};
    Real genome;
    std::optional<std::vector<double>> initial_mean{};  // absent: a uniform point
    double initial_step = 0.3;                        // σ of every large run, in unit coordinates
    double min_step = 0;                              // the update never takes σ below it
    bool diagonal = false;
    bool minimize = true;
    CmaesRestarts restarts = CmaesRestarts::Never;
};

using Genome = Real::Genome;
using CmaesIndividual = Individual<Genome>;

// One generation's record for the flat-value test: whether its best was feasible
// with a number value, and that value.
struct BestRecord {
    bool feasible;
    double value;
    friend bool operator==(const BestRecord&, const BestRecord&) = default;

    // An infeasible generation's value is never read, so it is not kept.
    template <class Archive>
    void fields(Archive& ar) {
        ar(core::kept_if(feasible, value));
    }
};

// Everything a checkpoint keeps, in the order it keeps it.
struct CmaesState {
    Real genome{};
    std::vector<std::uint64_t> varying_genes{};
    CmaesRestarts restarts{};
    bool diagonal = false;
    double initial_step = 0.0;
    double min_step = 0.0;
    std::uint64_t default_population = 0;
    bool minimize = false;
    std::uint64_t seed = 0;
    StreamRng rng{};
    CmaesParams params{};
    std::vector<double> mean{};
    double sigma = 0.0;
    double run_sigma = 0.0;                  // σ at the start of the current run
    std::vector<double> covariance{};    // n × n row by row, or the n diagonal entries
    std::vector<double> eigenvectors{};  // B, column k the eigenvector of value k; empty when diagonal
    std::vector<double> scales{};        // D, the square roots of C's eigenvalues
    std::vector<double> path_sigma{};
    std::vector<double> path_c{};
    double decay_power = 1.0;  // (1 − c_σ)^(2g) over the run's g generations
    std::uint64_t run_generation = 0;
    std::uint64_t last_eigen = 0;
    std::vector<std::vector<double>> draws{};       // z_k, the standard normals of x_k's last try
    std::vector<std::vector<double>> steps{};       // y_k = (x_k − m)/σ
    std::deque<BestRecord> best_history{};
    std::deque<bool> flat_history{};
    std::optional<CmaesTermination> termination{};
    std::uint64_t restart_count = 0;
    std::uint64_t large_population = 0;
    std::uint64_t large_evaluations = 0;
    std::uint64_t small_evaluations = 0;
    bool small_run = true;  // the first run is charged to the small budget
    std::uint64_t run_evaluations = 0;
    std::vector<CmaesIndividual> population{};
    bool reevaluating = false;
    bool stepped = false;
    bool ask_pending = false;
    std::vector<std::uint64_t> pending{};
    std::uint64_t generation = 0;
    std::uint64_t evaluations = 0;
    std::optional<CmaesIndividual> best{};
    std::uint64_t last_improvement = 0;

    template <class Archive>
    void fields(Archive& ar) {
        ar(genome, varying_genes, restarts, core::choice(diagonal), initial_step, min_step, default_population,
           core::sense(minimize), seed, rng, params, mean, sigma, run_sigma, covariance, eigenvectors, scales,
           path_sigma, path_c, decay_power, run_generation, last_eigen, draws, steps, best_history, flat_history,
           termination, restart_count, large_population, large_evaluations, small_evaluations, small_run,
           run_evaluations, population, reevaluating, stepped, ask_pending, pending, generation, evaluations, best,
           last_improvement);
    }
};

// One point of unit coordinates as a genome: fixed genes at their bound, varying
// gene v_i at (high − low) × x_i + low, kept within its bound.
void decode(const Real& genome, std::span<const std::uint64_t> varying_genes, std::span<const double> x,
            Genome& out);

// t_j = (Σ_i B[i][j] × y_i) / D_j: y in the eigenbasis, each axis divided by its scale.
void whiten(std::span<const double> eigenvectors, std::span<const double> scales, std::span<const double> y,
            std::span<double> out);

class Cmaes {
public:
    using Genome = cmaes::Genome;
    using Individual = CmaesIndividual;

    // Checks the settings in a fixed order and returns the first failure; otherwise
    // seeds the stream, places the mean and samples the first population.
    static Result<Cmaes> create(CmaesSettings settings);
    static Cmaes from_state(CmaesState state);

    // After an update, samples anew (restarting first when the run converged under
    // IPOP or BIPOP); asked again before tell, the same answer.
    core::Ask<Individual> ask();
    Status tell(std::span<const Fitness> values);
    // Makes the next ask list the same population and the next tell only re-score it;
    // only between a tell and the next ask.
    Status reevaluate();

    // Starts a run with population size λ, step size σ and a mean of unit coordinates.
    void reset(std::uint64_t lambda, double sigma, std::vector<double> mean);
    // Draws the λ candidates of the current run and decodes them into the population.
    void sample();

    // The run ends as converged under `Stop` once a run has a termination reason and
    // no re-evaluation is pending.
    bool converged() const {
        return state_.restarts == CmaesRestarts::Stop && state_.termination && !state_.reevaluating;
    }

    const CmaesState& state() const { return state_; }
    const Individual* best() const { return state_.best ? &*state_.best : nullptr; }
    std::uint64_t generation() const { return state_.generation; }
    std::uint64_t evaluations() const { return state_.evaluations; }
    std::uint64_t last_improvement() const { return state_.last_improvement; }
    bool minimize() const { return state_.minimize; }
    std::span<const Individual> population() const { return state_.population; }
    // The points x_k of the last `sample`, in unit coordinates; empty after `from_state`.
    const std::vector<std::vector<double>>& candidates() const { return candidates_; }

private:
    explicit Cmaes(CmaesState state) : state_(std::move(state)) {}

    void restart();
    void rescore();
    void update();
    void decompose();
    void record_histories();
    std::optional<CmaesTermination> termination_test() const;

    CmaesState state_;
    // Working buffers of one generation, never saved.
    std::vector<std::size_t> order_;
    std::vector<double> bd_;
    std::vector<std::vector<double>> candidates_;
};

}  // namespace quorlane::algorithm::cmaes
