#pragma once
// L-BFGS-B: the bounded limited-memory quasi-Newton method on a Real genome, one point
// at a time. Each generation asks for the current point (and, with finite differences,
// the stencil around it), takes its value and gradient, and advances a Moré–Thuente
// line search along the direction of the generalised Cauchy point and the subspace
// step on the limited-memory model. Values and gradients are handled in the
// minimisation sense (negated on arrival when maximising); the individuals keep the
// fitness as told.
//
// The engine calls set_provides once, then per generation ask and tell (or
// tell_evaluations when the gradient is supplied); other callers drive an instance
// directly with ask and advance (see minimize_directly).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "algorithm/lbfgsb/line_search.hpp"
#include "algorithm/lbfgsb/model.hpp"
#include "core/ask.hpp"
#include "core/fields.hpp"
#include "error.hpp"
#include "fitness.hpp"
#include "genome/real.hpp"
#include "gradient.hpp"
#include "individual.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::algorithm::lbfgsb {

using Genome = Real::Genome;
using LbfgsbIndividual = Individual<Genome>;

struct LbfgsbSettings {
    std::optional<std::uint64_t> restarts{};  // absent: never restart; else at least 1
    std::optional<std::uint64_t> seed{};
    Gradients gradients = Gradients::Auto{};
    Real real;
    std::optional<std::vector<double>> initial_genome{};
    std::uint64_t memory = 10;
    double gradient_tolerance = 1e-5;
    double function_tolerance = 2.220446049250313e-09;  // 10^7 · 2^-52
    std::uint64_t max_line_search = 20;
    bool keep_pairs = false;
    bool minimize = true;
};

enum class LbfgsbPhase : std::uint8_t { Start, Search, Finished };
enum class LbfgsbStop : std::uint8_t { ProjectedGradient, RelativeDecrease, LineSearch, NotFinite };
constexpr LbfgsbPhase saved_last(LbfgsbPhase) { return LbfgsbPhase::Finished; }
constexpr LbfgsbStop saved_last(LbfgsbStop) { return LbfgsbStop::NotFinite; }
// "projected_gradient", "relative_decrease", "line_search", "not_finite".
const char* stop_name(LbfgsbStop stop);

// Everything the method keeps between generations, in the order it is saved. The
// working storage of one ask (the points handed out, their positions, the values
// gathered) and the model's scratch are not part of it: from_state leaves them
// empty and the next ask or tell prepares the points again.
struct LbfgsbState {
    Real real;
    std::vector<double> lower, upper;
    std::vector<std::uint8_t> fixed;
    Gradients gradients = Gradients::Auto{};
    Gradients resolved_gradients = Gradients::Auto{};
    double gradient_tolerance = 0;
    double function_tolerance = 0;
    std::uint64_t max_line_search = 0;
    std::optional<std::uint64_t> restarts;
    bool keep_pairs = false;
    bool minimize = true;
    std::uint64_t seed = 0;
    StreamRng rng = StreamRng::seed_from_u64(0);
    LbfgsbMemory model;
    LbfgsbIndividual current;
    double value = 0;
    std::vector<double> gradient, direction, target, cauchy_point;
    std::optional<LineSearchState> line_search;
    double step_length = 1.0;
    bool new_direction = true;
    double best_step = 0;
    std::vector<double> best_trial_point;
    double best_step_value = 0;
    std::vector<double> best_trial_gradient;
    Fitness best_trial_fitness = Fitness::invalid();
    std::vector<double> trial_gradient;
    std::optional<StencilState> stencil;
    LbfgsbPhase phase = LbfgsbPhase::Start;
    std::optional<LbfgsbStop> converged;
    std::uint64_t restart_count = 0;
    std::uint64_t iterations = 0;
    std::uint64_t skipped_pairs = 0;
    std::uint64_t memory_resets = 0;
    std::uint64_t gradient_evaluations = 0;
    std::uint64_t stencil_evaluations = 0;
    bool restore = false;
    bool started = false;
    bool pending = false;
    std::uint64_t tell_count = 0;
    std::uint64_t evaluation_count = 0;
    std::optional<LbfgsbIndividual> best;
    std::uint64_t improved_at = 0;

    template <class Archive>
    void fields(Archive& ar) {
        ar(real, lower, upper, core::flags(fixed), gradients, resolved_gradients, gradient_tolerance,
           function_tolerance, max_line_search, core::indexed(restarts), keep_pairs, core::sense(minimize), seed, rng,
           model, core::single(current), value, gradient, direction, target, cauchy_point, line_search, step_length,
           new_direction, best_step, best_trial_point, best_step_value, best_trial_gradient, best_trial_fitness,
           trial_gradient, stencil, phase, converged, restart_count, iterations, skipped_pairs, memory_resets,
           gradient_evaluations, stencil_evaluations, restore, started, pending, tell_count, evaluation_count, best,
           improved_at);
    }
};

class Lbfgsb {
public:
    using Genome = lbfgsb::Genome;
    using Individual = LbfgsbIndividual;

    // Checks the settings in order (genome, memory, step, tolerances, line search,
    // restarts, initial genome) and builds the state.
    static Result<Lbfgsb> create(LbfgsbSettings settings);

    LbfgsbState state() const;
    // The caller has checked the state's sizes (see the checkpoint codec).
    static Lbfgsb from_state(LbfgsbState state);

    // Settles the gradient policy from what the fitness provides.
    Status set_provides(const Provides& provides);
    // The extras the next ask wants: the gradient when it is supplied.
    WantedExtras wanted_extras() const { return {.gradient = supplied()}; }

    core::Ask<Individual> ask();
    // Plain values; refused while the gradients are supplied.
    Status tell(std::span<const Fitness> values);
    Status tell_evaluations(const Evaluations& evaluations);
    // The tell both end in: one fitness per asked point and, optionally, the gradient
    // of the first asked point.
    Status advance(std::span<const Fitness> values, std::optional<std::span<const double>> gradient);

    // The search has stopped and no restart is left.
    bool is_converged() const { return state_.phase == LbfgsbPhase::Finished && !state_.restore; }
    // The engine's convergence: only after some point had a finite value; a run that
    // never saw one ends stalled instead.
    bool converged() const { return is_converged() && has_finite_best(); }
    bool stalled() const { return is_converged() && !has_finite_best(); }

    // A stage change of a continuation (no ask out): an evaluated point is searched
    // from again, re-evaluated first; the correction pairs are dropped then, with
    // `restart` or without `keep_pairs`.
    void begin_stage(bool restart);

    // The next ask evaluates the iterate again (with its stencil) and its tell starts
    // the search there; the correction pairs are dropped at once, whatever
    // `keep_pairs` says, since they describe the function before the request. Refused
    // while an ask is out; nothing is requested before the first tell.
    Status request_reevaluation();

    // Replaces the model by one of another memory, keeping the newest pairs. Sizes
    // past what can be represented are refused; tables past the allocation cap, or an
    // allocation that fails, throw std::bad_alloc. Either way the search is unchanged:
    // the new model and its scratch are in place before the old model goes.
    Status set_memory(std::uint64_t memory);
    // The largest unblocked component of the projected gradient at the iterate; none
    // before the iterate's first evaluation.
    std::optional<double> projected_gradient() const;

    const Individual* best() const { return state_.best ? &*state_.best : nullptr; }
    std::uint64_t generation() const { return state_.tell_count; }
    std::uint64_t evaluations() const { return state_.evaluation_count; }
    std::uint64_t last_improvement() const { return state_.improved_at; }
    bool minimize() const { return state_.minimize; }
    std::span<const Individual> population() const { return {&state_.current, 1}; }

    // Read-outs for tests and the control names.
    LbfgsbPhase phase() const { return state_.phase; }
    bool asked() const { return state_.pending; }
    std::optional<LbfgsbStop> stopped_by() const { return state_.converged; }
    const Gradients& gradient_source() const { return state_.resolved_gradients; }
    const LbfgsbModel& model() const { return model_; }
    std::uint64_t restart_count() const { return state_.restart_count; }
    std::uint64_t iterations() const { return state_.iterations; }
    std::uint64_t skipped_pairs() const { return state_.skipped_pairs; }
    std::uint64_t memory_resets() const { return state_.memory_resets; }
    std::uint64_t gradient_evaluations() const { return state_.gradient_evaluations; }
    std::uint64_t stencil_evaluations() const { return state_.stencil_evaluations; }
    std::uint64_t seed() const { return state_.seed; }
    std::span<const double> iterate_gradient() const { return state_.gradient; }
    // The range of the asked points told last that were new evaluations.
    std::uint64_t recent_start() const { return recent_start_; }
    std::uint64_t recent_end() const { return recent_end_; }

private:
    explicit Lbfgsb(LbfgsbSettings settings, std::uint64_t seed, LbfgsbModel model);
    explicit Lbfgsb(LbfgsbState&& state);

    bool supplied() const { return std::holds_alternative<Gradients::Supplied>(state_.resolved_gradients.variant()); }
    bool has_finite_best() const {
        return state_.best && state_.best->fitness && state_.best->fitness->value == state_.best->fitness->value;
    }
    void prepare_points();
    void update_best(std::size_t count);
    void start_step(const Fitness& first, bool all_finite, double f, std::size_t count);
    void search_step(double f, bool all_finite);
    void check_progress(double f_old);
    void start_line_search();
    void stop();

    // The saved state but the model, the line search and the stencil, which live in
    // their own objects while the method runs and are written into the copy `state()`
    // hands out.
    LbfgsbState state_;
    LbfgsbModel model_;
    std::optional<LineSearch> line_search_;
    std::optional<Stencil> stencil_;
    // Rebuilt from the fields above; never saved.
    std::vector<Individual> asked_points_;
    std::vector<std::uint64_t> asked_indices_;
    std::vector<double> stencil_values_;
    LbfgsbWorkspace workspace_;
    std::uint64_t recent_start_ = 0, recent_end_ = 0;
    bool prepared_ = false;
};

// Drives an Lbfgsb with its gradient supplied: while fewer than `budget` evaluations
// were told and it has not converged, ask, evaluate the first asked point with
// value_and_gradient(x, gradient_out) -> value, and advance. The best point with a
// finite value, or nothing (also after an error).
template <class F>
std::optional<LbfgsbIndividual> minimize_directly(Lbfgsb& optimizer, F&& value_and_gradient,
                                                  std::uint64_t budget = 200) {
    std::vector<double> gradient;
    while (optimizer.evaluations() < budget && !optimizer.is_converged()) {
        const core::Ask<LbfgsbIndividual> asked = optimizer.ask();
        if (asked.size() == 0) break;
        const Genome& x = asked.at(0).genome;
        gradient.assign(x.size(), 0.0);
        const double value = value_and_gradient(std::span<const double>(x), std::span<double>(gradient));
        auto made = Fitness::create(value, 0.0);
        const Fitness fitness = made ? *made : Fitness::invalid();
        if (!optimizer.advance(std::span<const Fitness>(&fitness, 1), std::span<const double>(gradient))) return std::nullopt;
    }
    const LbfgsbIndividual* best = optimizer.best();
    if (best == nullptr || !best->fitness || !(best->fitness->value == best->fitness->value)) return std::nullopt;
    return *best;
}

}  // namespace quorlane::algorithm::lbfgsb
