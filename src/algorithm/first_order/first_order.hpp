#pragma once
// First-order methods on a bounded Real genome: plain gradient steps, momentum,
// Nesterov momentum (Y. Nesterov, Soviet Mathematics Doklady 27, 1983), Adam
// (D. P. Kingma and J. Ba, "Adam: a method for stochastic optimization", 2015) and
// AdamW (I. Loshchilov and F. Hutter, "Decoupled weight decay regularization",
// 2019). One point per generation, with its stencil when the gradient comes from
// finite differences; no line search: a valid point is always accepted, and an
// invalid one (NaN value, non-finite gradient) halves the last move back towards
// the last valid point.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/ask.hpp"
#include "core/fields.hpp"
#include "error.hpp"
#include "fitness.hpp"
#include "genome/real.hpp"
#include "gradient.hpp"
#include "individual.hpp"
#include "rng/stream_rng.hpp"

namespace quorlane::algorithm::first_order {

using Genome = Real::Genome;
using FirstOrderIndividual = Individual<Genome>;

// The step rule and its parameters; a rule reads only its own.
struct FirstOrderStep {
    enum class Kind : std::uint8_t { Gradient, Momentum, Nesterov, Adam, Adamw };
    Kind kind = Kind::Gradient;
    double learning_rate = 0.001;
    double momentum = 0.0;  // Momentum, Nesterov
    double beta1 = 0.9, beta2 = 0.999, epsilon = 1e-8;  // Adam, Adamw
    double weight_decay = 0.0;  // Adamw

    // InvalidSetting under "step": the learning rate, then the rule's own parameters.
    static Status check(const FirstOrderStep& step);

    // Only the rule's own parameters are kept.
    template <class Archive>
    void fields(Archive& ar) {
        ar(kind, learning_rate);
        if (kind == Kind::Momentum || kind == Kind::Nesterov) ar(momentum);
        if (kind == Kind::Adam || kind == Kind::Adamw) ar(beta1, beta2, epsilon);
        if (kind == Kind::Adamw) ar(weight_decay);
    }
};
constexpr FirstOrderStep::Kind saved_last(FirstOrderStep::Kind) { return FirstOrderStep::Kind::Adamw; }

// Why the method stopped: "gradient", "step", "invalid".
enum class FirstOrderStop : std::uint8_t { Gradient, Step, Invalid };
constexpr FirstOrderStop saved_last(FirstOrderStop) { return FirstOrderStop::Invalid; }
const char* stop_name(FirstOrderStop stop);

struct FirstOrderSettings {
    std::optional<std::uint64_t> restarts{};  // absent: never restart; else at least 1
    std::optional<std::uint64_t> seed{};
    Gradients gradients = Gradients::Auto{};
    FirstOrderStep step{};
    Real real;
    std::optional<std::vector<double>> initial_genome{};
    double gradient_tolerance = 1e-6;
    double step_tolerance = 1e-12;
    bool minimize = true;
};

// The values one round of finite differences may ask for, n genes times the points.
inline constexpr std::uint64_t max_round_values = std::uint64_t{1} << 28;

// Everything the method keeps, in the order it is saved: the ask's points, their
// positions and the stencil values gathered are part of it.
struct FirstOrderState {
    Real real;
    FirstOrderStep step;
    double multiplier = 1.0;
    Gradients gradients = Gradients::Auto{};
    Gradients resolved_gradients = Gradients::Auto{};
    std::optional<StencilState> stencil;
    double gradient_tolerance = 0;
    double step_tolerance = 0;
    std::optional<std::uint64_t> restarts;
    bool minimize = true;
    std::uint64_t seed = 0;
    StreamRng rng = StreamRng::seed_from_u64(0);
    std::vector<double> point;
    std::vector<double> velocity, second_moment;  // the step rule's moments
    double beta1_power = 1.0, beta2_power = 1.0;
    std::uint64_t steps = 0;
    std::vector<FirstOrderIndividual> previous;  // the accepted point, one element
    std::vector<double> gradient;
    double gradient_norm = 0;
    bool small_step = false;
    std::vector<FirstOrderIndividual> points;
    std::vector<std::uint64_t> indices;
    std::vector<double> values;
    bool can_backtrack = false;
    bool step_due = false;
    std::optional<FirstOrderStop> converged;
    std::uint64_t restart_count = 0;
    std::uint64_t iterations = 0;
    bool restore = false;
    bool started = false;
    bool pending = false;
    std::uint64_t tell_count = 0;
    std::uint64_t evaluation_count = 0;
    FirstOrderIndividual best;
    int best_in = 0;  // 0 none, 1 previous, 2 best
    std::uint64_t improved_at = 0;

    template <class Archive>
    void fields(Archive& ar) {
        ar(real, step, multiplier, gradients, resolved_gradients, stencil, gradient_tolerance, step_tolerance,
           core::indexed(restarts), core::sense(minimize), seed, rng, point, velocity, second_moment, beta1_power,
           beta2_power, steps, previous, gradient, gradient_norm, small_step, points, indices, values, can_backtrack,
           step_due, converged, restart_count, iterations, restore, started, pending, tell_count, evaluation_count,
           best, core::index(best_in, 2), improved_at);
    }
};

class FirstOrder {
public:
    using Genome = first_order::Genome;
    using Individual = FirstOrderIndividual;

    // Checks in order (step, difference step, restarts, the two tolerances, the
    // initial genome), draws the start point and builds the provisional stencil.
    static Result<FirstOrder> create(FirstOrderSettings settings);

    FirstOrderState state() const;
    // The caller has checked the state's sizes (see the checkpoint codec).
    static FirstOrder from_state(FirstOrderState state);

    // Settles the gradient source from what the fitness provides.
    Status set_provides(const Provides& provides);
    WantedExtras wanted_extras() const { return {.gradient = !stencil_}; }

    core::Ask<Individual> ask();
    // Plain values: refused while the gradient is supplied.
    Status tell(std::span<const Fitness> values);
    Status tell_evaluations(const Evaluations& evaluations);
    // The next ask evaluates the accepted point again; refused while an ask is out.
    Status request_reevaluation();
    // The factor on every step, greater than 0 and finite; acts from the next step.
    Status set_multiplier(double multiplier);
    // The step rule's learning rate alone, checked with the rule's other parameters;
    // its velocity and moments stay.
    Status set_learning_rate(double learning_rate);
    // A stage change of a continuation (no ask out): the next ask evaluates the
    // accepted point again and the stop is forgotten; with `restart` the step rule's
    // moments and bias correction start over.
    void begin_stage(bool restart);

    // Stopped, with no restart left.
    bool stop_due() const { return state_.converged.has_value() && !restart_left(); }
    // Stopped with no restart left, having seen a number; a run that never did ends
    // stalled instead.
    bool converged() const { return stop_due() && has_numeric_best(); }
    bool stalled() const { return stop_due() && !has_numeric_best(); }

    const Individual* best() const;
    std::uint64_t generation() const { return state_.tell_count; }
    std::uint64_t evaluations() const { return state_.evaluation_count; }
    std::uint64_t last_improvement() const { return state_.improved_at; }
    bool minimize() const { return state_.minimize; }
    std::span<const Individual> population() const { return state_.previous; }
    std::span<const Individual> second_list() const {
        return state_.best_in == 2 ? std::span<const Individual>(&state_.best, 1) : std::span<const Individual>();
    }

    // Read-outs for tests and the control names.
    std::size_t count() const { return 1 + (stencil_ ? stencil_->count() : 0); }
    const Gradients& gradient_source() const { return state_.resolved_gradients; }
    bool restart_left() const { return state_.restarts && state_.restart_count < *state_.restarts; }
    bool asked() const { return state_.pending; }
    bool has_stencil() const { return stencil_.has_value(); }
    std::span<const std::uint64_t> asked_indices() const { return state_.indices; }
    std::span<const double> point() const { return state_.point; }
    std::span<const double> gradient() const { return state_.gradient; }
    const Individual& accepted() const { return state_.previous[0]; }
    std::optional<FirstOrderStop> stopped_by() const { return state_.converged; }
    double gradient_norm() const { return state_.gradient_norm; }
    const FirstOrderStep& step() const { return state_.step; }
    double multiplier() const { return state_.multiplier; }
    std::uint64_t steps() const { return state_.steps; }
    std::uint64_t iterations() const { return state_.iterations; }
    std::uint64_t restart_count() const { return state_.restart_count; }
    int best_location() const { return state_.best_in; }
    std::uint64_t seed() const { return state_.seed; }

private:
    FirstOrder(FirstOrderSettings settings, std::uint64_t seed);
    explicit FirstOrder(FirstOrderState&& state);

    Result<std::optional<Stencil>> build_stencil(const Gradients& source) const;
    bool has_numeric_best() const;
    double clamp(std::size_t i, double u) const;
    void reset_moments();
    void take_step(Genome& y);
    void halve(Genome& y);
    void place_points();
    Status advance(std::span<const Fitness> values, std::optional<std::span<const double>> gradient);
    void record_best(bool valid, bool reevaluated);

    // The saved state but its stencil, which lives in `stencil_` while the method runs
    // (its points move with every ask) and is written into the copy `state()` hands out.
    FirstOrderState state_;
    std::optional<Stencil> stencil_;
    // Workspace, never saved.
    std::vector<double> scratch_gradient_;
};

}  // namespace quorlane::algorithm::first_order
