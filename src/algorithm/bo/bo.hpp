#pragma once
// Bayesian optimisation over a Real or an Integer genome: refits Gaussian processes to every
// evaluated point each generation and proposes new points by maximising an acquisition
// function (acquisition.hpp), in batches with fantasised observations between points.
// Only the genes whose upper bound exceeds the lower bound are searched; an integer
// genome's points are searched on its grid by a climb over neighbouring genomes.
//
// Every random number comes from a child stream of the seed: 0 the initial design,
// (1, g) the objective fit, (2, g, m) the raw samples of batch point m, (3, g, m) its
// fallback point, (4, g, j) the fit of constraint j, where g is generation + 1 at the
// ask. Raw-sample scoring, acquisition starts and model fits are indexed loops on the
// worker pool, so a run does not depend on the number of threads.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "algorithm/bo/acquisition.hpp"
#include "core/ask.hpp"
#include "core/fields.hpp"
#include "error.hpp"
#include "fitness.hpp"
#include "genome/integer.hpp"
#include "genome/real.hpp"
#include "individual.hpp"
#include "model/gp.hpp"

namespace quorlane::algorithm::bo {

enum class OutputTransform : std::uint8_t { Standardize = 0, Log = 1 };
enum class Liar : std::uint8_t { Min = 0, Mean = 1, Max = 2 };
constexpr OutputTransform saved_last(OutputTransform) { return OutputTransform::Log; }
constexpr Liar saved_last(Liar) { return Liar::Max; }

template <class G>
struct BoSettings {
    std::optional<std::uint64_t> initial_points{};
    model::NoiseConfig noise = model::NoiseConfig::fixed(0.0);
    std::optional<std::uint64_t> seed{};
    Acquisition acquisition{};
    G representation;
    std::vector<typename G::Genome> initial_genomes{};
    std::uint64_t raw_samples = 1000;
    std::uint64_t acquisition_starts = 10;
    std::uint64_t hyperparameter_starts = 5;
    std::uint64_t batch = 1;
    model::Kernel kernel = model::Kernel::Matern52;
    OutputTransform output = OutputTransform::Standardize;
    bool minimize = true;
    std::optional<Liar> fantasy{};  // none: believer
};

// Draws of one fallback point, and of a generated design point made distinct, before
// the search space counts as exhausted.
inline constexpr std::uint64_t fallback_draw_limit = 100000;

// Everything the algorithm keeps, in the order it is saved; the fitted model is not
// part of it (the next model-based ask fits it again from `evaluated`).
template <class G>
struct BoState {
    using Genome = typename G::Genome;
    using Individual = quorlane::Individual<Genome>;
    G representation{};
    std::uint64_t initial_points = 0;
    Acquisition acquisition{};
    model::Kernel kernel = model::Kernel::Matern52;
    model::NoiseConfig noise{};
    OutputTransform output = OutputTransform::Standardize;
    std::uint64_t raw_samples = 0, acquisition_starts = 0, hyperparameter_starts = 0, batch = 0;
    std::optional<Liar> fantasy{};
    bool minimize = true;
    std::uint64_t seed = 0;
    std::vector<Genome> design{};
    std::vector<Individual> evaluated{};
    std::optional<std::uint64_t> constraint_count{};
    std::vector<double> constraint_values{};
    std::optional<std::vector<double>> hyperparameters{};
    std::vector<std::optional<std::vector<double>>> constraint_hyperparameters{};
    std::vector<Individual> candidates{};
    std::vector<std::uint64_t> asked_indices{};
    bool asked = false, reevaluation_pending = false;
    std::uint64_t iteration = 0, evaluations = 0;
    std::optional<Individual> best{};
    std::uint64_t best_iteration = 0, best_evaluation = 0;
    // Kept only to be written back as they were read.
    std::vector<Genome> pending_points{}, reserved_points{};
    std::uint64_t reserved_count_1 = 0, reserved_count_2 = 0;

    template <class Archive>
    void fields(Archive& ar) {
        ar(representation, initial_points, acquisition, kernel, noise, output, raw_samples, acquisition_starts,
           hyperparameter_starts, batch, core::indexed(fantasy), core::sense(minimize), seed, design, evaluated,
           constraint_count, constraint_values, hyperparameters, constraint_hyperparameters, candidates,
           asked_indices, asked, reevaluation_pending, iteration, evaluations, best, best_iteration,
           best_evaluation, pending_points, reserved_points, reserved_count_1, reserved_count_2);
    }
};

// G is Real or Integer.
template <class G>
class Bo {
public:
    using Genome = typename G::Genome;
    using Individual = quorlane::Individual<Genome>;

    // Checks the settings in order and builds the initial design.
    static Result<Bo> create(BoSettings<G> settings);
    // InvalidSetting "batch" outside 1 to 2^24.
    static Status check_batch(std::uint64_t batch);

    const BoState<G>& state() const { return state_; }
    // The caller has checked the state (see the checkpoint codec).
    static Bo from_state(BoState<G> state);

    Status set_provides(const Provides& provides);
    WantedExtras wanted_extras() const {
        return {.constraint_values = state_.constraint_count.value_or(0) > 0};
    }
    core::Ask<Individual> ask();
    Status tell(std::span<const Fitness> values);
    Status tell_evaluations(const Evaluations& evaluations);
    // Fitnesses in position order and, optionally, m constraint values per fitness.
    Status tell_with(std::span<const Fitness> values, std::optional<std::span<const double>> constraints,
                     std::uint64_t per_evaluation);

    // The next ask asks every evaluated point again.
    Status request_reevaluation();
    Status set_acquisition(const Acquisition& acquisition);
    Status set_batch(std::uint64_t batch);
    void set_fantasy(std::optional<Liar> fantasy) { state_.fantasy = fantasy; }

    // Every grid point evaluated, or an ask that found no new point at all.
    bool converged() const { return exhausted_ || space_exhausted(); }
    // Integer genomes: every point of the grid has been evaluated.
    bool space_exhausted() const;

    const Individual* best() const { return state_.best ? &*state_.best : nullptr; }
    std::uint64_t generation() const { return state_.iteration; }
    std::uint64_t evaluations() const { return state_.evaluations; }
    std::uint64_t last_improvement() const { return state_.best_iteration; }
    bool minimize() const { return state_.minimize; }
    std::span<const Individual> population() const { return state_.evaluated; }

    // Read-outs.
    std::uint64_t initial_points() const { return state_.initial_points; }
    std::uint64_t batch() const { return state_.batch; }
    std::uint64_t seed() const { return state_.seed; }
    const Acquisition& acquisition() const { return state_.acquisition; }
    std::optional<Liar> fantasy() const { return state_.fantasy; }
    std::optional<std::uint64_t> constraint_count() const { return state_.constraint_count; }
    const std::vector<Genome>& design() const { return state_.design; }
    std::span<const double> constraint_values() const { return state_.constraint_values; }
    std::uint64_t best_evaluation() const { return state_.best_evaluation; }
    const std::optional<Surrogate>& surrogate() const { return surrogate_; }
    const model::UnitCube& cube() const { return cube_; }
    // None before the first model.
    std::optional<double> acquisition_at(std::span<const double> point) const;
    std::optional<double> feasibility_at(std::span<const double> point) const;

    // A uniform point of the search space that is neither evaluated nor listed, from
    // the stream (3, a[, b]). Real genomes: nothing after `fallback_draw_limit` old
    // points. Integer genomes: after 1000 old points the first new genome of a grid of
    // at most 2^24 points, else nothing.
    std::optional<Genome> random_new_point(std::uint64_t a, std::uint64_t b, std::span<const Genome> avoid) const;
    // The unit coordinates of a genome's searched genes.
    std::vector<double> to_unit(const Genome& genome) const;
    // A point of one value per gene in unit coordinates; an integer genome's point is
    // first rounded to the grid, so that it scores as the genome it would evaluate.
    std::vector<double> point_to_unit(std::span<const double> point) const;

private:
    explicit Bo(BoSettings<G> settings, std::uint64_t initial_points, std::uint64_t seed, std::vector<Genome> design);
    explicit Bo(BoState<G>&& state);
    std::optional<Genome> propose_integer(const Surrogate& surrogate, std::span<const double> start, std::uint64_t g,
                                          std::uint64_t m, std::span<const Genome> chosen) const;

    bool is_new(const Genome& genome, std::span<const Genome> chosen) const;
    void update_best(std::size_t from);
    // The batch of one model step; false when no model could be built.
    bool model_step(std::vector<Genome>& batch);
    std::optional<Genome> propose(const Surrogate& surrogate, std::span<const double> start, std::uint64_t g,
                                  std::uint64_t m, std::span<const Genome> chosen) const;
    void random_batch(std::vector<Genome>& batch);

    BoState<G> state_;
    // Never saved: the unit cube follows from the genome kind, and a run that found no
    // new point ends with the run.
    model::UnitCube cube_;
    bool exhausted_ = false;
    // Rebuilt at every model step; never saved.
    std::optional<Surrogate> surrogate_;
};

extern template struct BoState<Real>;
extern template struct BoState<Integer>;
extern template class Bo<Real>;
extern template class Bo<Integer>;

}  // namespace quorlane::algorithm::bo
