#pragma once
// MMA: the method of moving asymptotes for one objective on a Real genome with m ≥ 0
// inequality constraints g_i(x) ≤ 0, one point per generation. Each ask solves the
// convex separable subproblem at the current point (subproblem.hpp); "mma" takes every
// solution as the next point, "gcmma" only where the approximations were conservative,
// raising their curvature and solving again otherwise. A converged point that still
// violates a constraint gets up to eight restoration points (Gauss-Newton corrections
// towards the feasible side with a doubling margin).
//
// Values and gradients are held in the minimisation sense; the individuals keep the
// fitness as told. The engine calls set_provides once, then per generation
// wanted_extras, ask and tell_evaluations.
//
// K. Svanberg, "The method of moving asymptotes — a new method for structural
// optimization", 1987; K. Svanberg, "A class of globally convergent optimization
// methods based on conservative convex separable approximations", 2002.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "algorithm/mma/subproblem.hpp"
#include "core/ask.hpp"
#include "core/fields.hpp"
#include "error.hpp"
#include "fitness.hpp"
#include "genome/real.hpp"
#include "individual.hpp"

namespace quorlane::algorithm::mma {

using Genome = Real::Genome;
using MmaIndividual = Individual<Genome>;

enum class MmaMethod : std::uint8_t { Mma, Gcmma };
constexpr MmaMethod saved_last(MmaMethod) { return MmaMethod::Gcmma; }

struct MmaSettings {
    MmaMethod method = MmaMethod::Mma;
    double asymptote_initial = 0.5;
    double asymptote_decrease = 0.7;
    double asymptote_increase = 1.2;
    double move_limit = 0.5;
    double constraint_cost = 1000.0;
    double kkt_tolerance = 1e-9;
    double step_tolerance = 1e-10;
    bool restoration = true;
    bool parallel_sums = false;
    std::optional<std::vector<double>> initial_genome{};
    std::optional<std::uint64_t> seed{};
    Real real;
    bool minimize = true;
};

enum class MmaPhase : std::uint8_t { Start, Iterating, Restoring, Finished };
constexpr MmaPhase saved_last(MmaPhase) { return MmaPhase::Finished; }

struct MmaAsymptotes {
    std::vector<double> lower, upper, previous, before_previous;
    std::uint64_t iterates = 0;

    template <class Archive>
    void fields(Archive& ar) {
        ar(lower, upper, previous, before_previous, iterates);
    }
};

// Everything the method keeps, in the order it is saved; the subproblem's workspace
// is not part of it, and which point an open ask hands out follows from the phase.
struct MmaState {
    Real real;
    MmaMethod method = MmaMethod::Mma;
    double asymptote_initial = 0, asymptote_decrease = 0, asymptote_increase = 0, move_limit = 0;
    double constraint_cost = 0, kkt_tolerance = 0, step_tolerance = 0;
    bool restoration = true, parallel_sums = false, minimize = true;
    std::uint64_t seed = 0;
    std::optional<std::uint64_t> constraint_count;
    MmaIndividual trial;  // the point of the current ask
    std::vector<double> values, gradient, jacobian;
    MmaAsymptotes asymptotes;
    std::vector<double> rho, magnitudes, multipliers;
    MmaIndividual current;
    std::vector<double> approximations, trial_magnitudes;
    double approximation_distance = 0;
    double move_scale = 1.0;
    MmaPhase phase = MmaPhase::Start;
    std::uint32_t restoration_attempts = 0;
    std::optional<bool> converged;  // false "kkt", true "step"
    double kkt_residual = 0;
    std::uint64_t iterations = 0, inner_count = 0, inner_iterations = 0;
    bool reevaluating = false, pending = false, rejected = false;
    std::uint64_t tell_count = 0, evaluation_count = 0;
    std::optional<MmaIndividual> best;
    std::uint64_t improved_at = 0;

    // The restoration's step is kept only while restoring.
    template <class Archive>
    void fields(Archive& ar) {
        ar(real, method, asymptote_initial, asymptote_decrease, asymptote_increase, move_limit, constraint_cost,
           kkt_tolerance, step_tolerance, restoration, parallel_sums, core::sense(minimize), seed, constraint_count,
           core::single(trial), values, gradient, jacobian, asymptotes, rho, magnitudes, multipliers, current,
           approximations, trial_magnitudes, approximation_distance, move_scale, phase);
        ar(core::when(phase == MmaPhase::Restoring, core::u32(restoration_attempts)));
        ar(core::optional_choice(converged), kkt_residual, iterations, inner_count, inner_iterations, reevaluating,
           pending, rejected, tell_count, evaluation_count, best, improved_at);
    }
};

class Mma {
public:
    using Genome = mma::Genome;
    using Individual = MmaIndividual;

    static constexpr std::uint32_t restoration_steps = 8;
    static constexpr std::uint64_t max_inner = 30;

    static Result<Mma> create(MmaSettings settings);

    const MmaState& state() const { return state_; }
    // The caller has checked the state's sizes (see the checkpoint codec).
    static Mma from_state(MmaState state);
    // Whether m constraints of n genes can be held (the checks of a first evaluation).
    static bool state_sizable(std::uint64_t m, std::uint64_t n);

    Status set_provides(const Provides& provides);
    WantedExtras wanted_extras() const;
    core::Ask<Individual> ask();
    Status tell(std::span<const Fitness> values);
    Status tell_evaluations(const Evaluations& evaluations);
    Status check_evaluations(const Evaluations& evaluations) const;

    // The engine's convergence: finished with no re-evaluation pending.
    bool converged() const { return state_.phase == MmaPhase::Finished && !state_.reevaluating; }

    const Individual* best() const { return state_.best ? &*state_.best : nullptr; }
    std::uint64_t generation() const { return state_.tell_count; }
    std::uint64_t evaluations() const { return state_.evaluation_count; }
    std::uint64_t last_improvement() const { return state_.improved_at; }
    bool minimize() const { return state_.minimize; }
    std::span<const Individual> population() const { return {&state_.current, 1}; }

    // A stage change of a continuation: the next ask evaluates the current point again;
    // with `restart` the asymptotes start over from it.
    void begin_stage(bool restart);
    // The next ask evaluates the current point again, once there is one; refused while
    // an ask is out.
    Status request_reevaluation();

    // Read-outs for tests, the control names and a continuation.
    MmaPhase phase() const { return state_.phase; }
    bool asked() const { return state_.pending; }
    std::uint32_t restoration_index() const { return state_.restoration_attempts; }
    std::optional<bool> converged_by() const { return state_.converged; }  // false "kkt", true "step"
    double kkt_residual() const { return state_.kkt_residual; }
    std::uint64_t iterations() const { return state_.iterations; }
    std::uint64_t inner_iterations() const { return state_.inner_iterations; }
    std::uint64_t trials() const { return state_.tell_count; }
    std::optional<std::uint64_t> constraint_count() const { return state_.constraint_count; }
    std::span<const double> multipliers() const { return state_.multipliers; }
    std::span<const double> rho() const { return state_.rho; }
    std::span<const double> values() const { return state_.values; }
    const MmaAsymptotes& asymptotes() const { return state_.asymptotes; }
    const Individual& trial() const { return state_.trial; }
    bool trial_evaluated() const { return state_.rejected; }
    double move_scale() const { return state_.move_scale; }
    std::uint64_t seed() const { return state_.seed; }

private:
    explicit Mma(MmaSettings settings, std::uint64_t seed, Genome start);
    explicit Mma(MmaState&& state);

    bool wants_gradient() const { return !(state_.phase == MmaPhase::Restoring && !state_.reevaluating); }
    Status check_evaluation(const Evaluation& evaluation, std::optional<std::uint64_t> m) const;
    Status resize_for_constraints(std::uint64_t m);
    void store_evaluation(double v, const Evaluation& evaluation);
    void update_best(const Individual& source);
    void update_asymptotes();
    void update_rho();
    void accept_trial(const Evaluation& evaluation);
    void shrink_asymptotes();
    void conservativeness_test(const Evaluation& evaluation);
    bool restoration_step(std::uint32_t k);
    void solve_subproblem();
    std::size_t varying() const;

    MmaState state_;
    // Never saved: the bounds as two lists, and the subproblem's workspace.
    std::vector<double> low_, high_;
    DualWorkspace workspace_;
    bool ask_trial_ = false;
    static constexpr std::uint64_t position_zero_[1] = {0};
};

}  // namespace quorlane::algorithm::mma
