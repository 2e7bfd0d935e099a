/*
 * Moves a single point through a bounded real genome by gradient steps, one ask and one tell per
 * round. ask() chooses the next point (a step, a halving, a restart or a repeat) and lists it
 * first, followed by the finite-difference points when there is a stencil. Both tell forms end in
 * advance(), which obtains the gradient, judges the point, updates the best and sets step_due,
 * can_backtrack, restore and converged. The next ask() picks its branch from those flags, so a
 * change to one side has to be matched on the other.
 */
#include "algorithm/first_order/first_order.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "core/tell.hpp"
#include "float_text.hpp"
#include "internal_failure.hpp"
#include "population.hpp"
#include "settings.hpp"

namespace quorlane::algorithm::first_order {
namespace {

// The one NaN stored among the saved stencil values, so that NaNs with different bits do not make
// equal states differ.
constexpr double canonical_nan = std::numeric_limits<double>::quiet_NaN();

bool finite(double v) { return std::isfinite(v); }

// A point that has not been evaluated counts as NaN too.
bool is_nan(const Individual<Genome>& x) { return !x.fitness || x.fitness->is_invalid(); }

// The larger of |x| and 1, the scale of the step tolerance.
double scale(double x) {
    // With a tolerance of 1e-12, a gene at 50 may move 5e-11 and still count as still, while a
    // gene at 0.01 gets the full 1e-12 instead of a bound shrinking towards 0. A NaN x gives 1.
    const double a = std::abs(x);
    return a > 1.0 ? a : 1.0;
}

Error step_error(std::string reason) { return Error::invalid_setting("step", std::move(reason)); }

}  // namespace

const char* stop_name(FirstOrderStop stop) {
    switch (stop) {
    case FirstOrderStop::Gradient: return "gradient";
    case FirstOrderStop::Step: return "step";
    case FirstOrderStop::Invalid: return "invalid";
    }
    return "";
}

Status FirstOrderStep::check(const FirstOrderStep& s) {
    // The tests are written as a negated condition so that NaN, which fails every comparison, is
    // refused as well.
    if (!(s.learning_rate > 0.0 && finite(s.learning_rate)))
        return fail(step_error(fmt::format("the learning rate must be greater than 0 and finite, got {}",
                                           float_display(s.learning_rate))));
    switch (s.kind) {
    case Kind::Gradient: break;
    case Kind::Momentum:
    case Kind::Nesterov:
        if (!(s.momentum >= 0.0 && s.momentum < 1.0))
            return fail(step_error(fmt::format("momentum must be in 0..1, got {}", float_display(s.momentum))));
        break;
    case Kind::Adam:
    case Kind::Adamw:
        // The betas must stay below 1 because take_step() divides by 1 minus their running power;
        // a beta of 1 would make that divisor 0. A beta of 0 is fine and simply drops the memory
        // of earlier gradients.
        if (!(s.beta1 >= 0.0 && s.beta1 < 1.0))
            return fail(step_error(fmt::format("{} must be in 0..1, got {}", "beta1", float_display(s.beta1))));
        if (!(s.beta2 >= 0.0 && s.beta2 < 1.0))
            return fail(step_error(fmt::format("{} must be in 0..1, got {}", "beta2", float_display(s.beta2))));
        // A positive epsilon keeps the Adam divisor above 0 when a gene's gradient has been 0 so
        // far.
        if (!(s.epsilon > 0.0 && finite(s.epsilon)))
            return fail(step_error(
                fmt::format("epsilon must be greater than 0 and finite, got {}", float_display(s.epsilon))));
        if (s.kind == Kind::Adamw && !(s.weight_decay >= 0.0 && finite(s.weight_decay)))
            return fail(step_error(fmt::format("the weight decay must be 0 or more and finite, got {}",
                                               float_display(s.weight_decay))));
        break;
    }
    return {};
}

Result<FirstOrder> FirstOrder::create(FirstOrderSettings s) {
    if (Status ok = FirstOrderStep::check(s.step); !ok) return fail(std::move(ok).error());
    if (Status ok = s.gradients.check_step(); !ok) return fail(std::move(ok).error());
    if (Status ok = settings::check_restart_times(s.restarts); !ok) return fail(std::move(ok).error());
    for (const auto& [name, value] : {std::pair{"gradient_tolerance", s.gradient_tolerance},
                                      std::pair{"step_tolerance", s.step_tolerance}})
        if (Status ok = settings::check_0_or_more_finite(name, value); !ok) return fail(std::move(ok).error());
    if (s.initial_genome)
        if (Status ok = s.real.check(*s.initial_genome); !ok) return fail(std::move(ok).error());

    // Drawn only after the checks, so refused settings take nothing from the thread's generator.
    // The seed is kept in the state, which makes a run with a drawn seed repeatable.
    const std::uint64_t seed = s.seed ? *s.seed : StreamRng::from_thread_rng().next_u64();
    FirstOrder made(std::move(s), seed);
    auto stencil = made.build_stencil(made.state_.resolved_gradients);
    if (!stencil) return fail(std::move(stencil.error()));
    made.stencil_ = std::move(*stencil);
    // One position per asked point, 0 to count() - 1; the list has to be rebuilt whenever the
    // stencil changes, as set_provides() does.
    made.state_.indices.resize(made.count());
    for (std::size_t i = 0; i < made.state_.indices.size(); ++i) made.state_.indices[i] = i;
    return made;
}

FirstOrder::FirstOrder(FirstOrderSettings s, std::uint64_t seed) {
    state_.real = std::move(s.real);
    state_.step = s.step;
    state_.gradients = s.gradients;
    state_.resolved_gradients = s.gradients;
    state_.gradient_tolerance = s.gradient_tolerance;
    state_.step_tolerance = s.step_tolerance;
    state_.restarts = s.restarts;
    state_.minimize = s.minimize;
    state_.seed = seed;
    state_.rng = StreamRng::seed_from_u64(seed);
    // Infinity stands until the first valid tell, so no tolerance can look reached before a
    // gradient has been seen.
    state_.gradient_norm = std::numeric_limits<double>::infinity();
    // Only a random start consumes the stream, so with an initial genome the first restart gets
    // the stream's first draw. The bounds in state_.real must already be in place here.
    state_.point = s.initial_genome ? std::move(*s.initial_genome) : state_.real.random_genome(state_.rng);
    // Until the fitness says whether it supplies gradients, Auto takes forward
    // differences, or the supplied gradient when they would be too many.
    if (std::holds_alternative<Gradients::Auto>(state_.gradients.variant())) {
        auto resolved = state_.gradients.resolve(false, state_.real);
        state_.resolved_gradients = resolved ? *resolved : Gradients(Gradients::Supplied{});
    }
    reset_moments();
    state_.gradient.assign(state_.real.len(), 0.0);
    // These copies are placeholders without fitness that give the vectors their one element;
    // best_in is still 0, so best() returns null until a tell.
    state_.previous.assign(1, Individual(state_.point));
    state_.points.assign(1, Individual(state_.point));
    state_.best = Individual(state_.point);
}

FirstOrderState FirstOrder::state() const {
    FirstOrderState s = state_;
    // The running stencil is kept outside state_, so it has to be written into the copy here or
    // the saved state would lack it.
    if (stencil_) s.stencil = stencil_->state();
    return s;
}

FirstOrder FirstOrder::from_state(FirstOrderState state) { return FirstOrder(std::move(state)); }

FirstOrder::FirstOrder(FirstOrderState&& s) : state_(std::move(s)) {
    if (state_.stencil) stencil_ = Stencil::from_state(std::move(*state_.stencil));
    // A moved-from optional still holds a value, so it is cleared to leave stencil_ as the one
    // live copy.
    state_.stencil.reset();
}

// An empty optional means the gradient is supplied and a round asks for one point only. Nothing in
// the object changes, so callers can fail without undoing anything.
Result<std::optional<Stencil>> FirstOrder::build_stencil(const Gradients& source) const {
    if (std::holds_alternative<Gradients::Supplied>(source.variant())) return std::optional<Stencil>();
    auto stencil = Stencil::create(source, state_.real);
    if (!stencil) return fail(std::move(stencil.error()));
    const std::uint64_t n = state_.real.len(), count = 1 + stencil->count();
    // Each round holds count genomes of n doubles. For example, 16384 genes with 16385 genomes
    // make 268451840 values, just over the limit of 268435456, and are refused.
    if (n * count > max_round_values)
        return fail(Error::invalid_setting(
            "gradients",
            fmt::format("finite differences in {} genes would ask {} genomes of {} genes each round, {} values, above "
                        "the {} allowed: supply the gradient (`Differentiable`, or `FitnessFunction::provides` and "
                        "`evaluate_with`)",
                        n, count, n, n * count, max_round_values)));
    return std::optional<Stencil>(std::move(*stencil));
}

Status FirstOrder::set_provides(const Provides& provides) {
    auto resolved = state_.gradients.resolve(provides.gradient, state_.real);
    if (!resolved) return fail(std::move(resolved.error()));
    // An unchanged source keeps the present stencil and asked points.
    if (*resolved == state_.resolved_gradients) return {};
    auto stencil = build_stencil(*resolved);
    if (!stencil) return fail(std::move(stencil.error()));
    // Assigned only once the new stencil exists, so a failure leaves the old source working. If an
    // ask is out, its points still have the old count; ask() must run again before the tell to
    // bring them in line.
    state_.resolved_gradients = *resolved;
    stencil_ = std::move(*stencil);
    state_.indices.resize(count());
    for (std::size_t i = 0; i < state_.indices.size(); ++i) state_.indices[i] = i;
    return {};
}

// Sizes the moments for the step rule as well as clearing them: plain gradient steps keep none,
// the momentum rules keep the velocity, and Adam and AdamW keep both. The powers restart at 1
// together with the moments, since the bias correction is only right when both cover the same
// steps. The total in iterations is left alone.
void FirstOrder::reset_moments() {
    const std::size_t n = state_.real.len();
    const FirstOrderStep::Kind k = state_.step.kind;
    state_.velocity.assign(k == FirstOrderStep::Kind::Gradient ? 0 : n, 0.0);
    const bool adam = k == FirstOrderStep::Kind::Adam || k == FirstOrderStep::Kind::Adamw;
    state_.second_moment.assign(adam ? n : 0, 0.0);
    state_.beta1_power = state_.beta2_power = 1.0;
    state_.steps = 0;
}

// Above the bound goes to high; below it, or NaN, to low.
double FirstOrder::clamp(std::size_t i, double u) const {
    const Bound& b = state_.real.bounds()[i];
    if (u > b.high) return b.high;
    if (u < b.low || u != u) return b.low;
    return u;
}

// Advances state_.point by one step and writes into y the point to evaluate. The two differ only
// for Nesterov, whose gradient is taken further along the velocity. The gradient used is the one
// left by the last valid tell.
void FirstOrder::take_step(Genome& y) {
    ++state_.steps;
    ++state_.iterations;
    const std::size_t n = state_.real.len();
    // c turns the gradient into an uphill slope of something to be minimized, so the rules below
    // can always subtract.
    const double c = state_.minimize ? 1.0 : -1.0, m = state_.multiplier, a = state_.step.learning_rate;
    y.resize(n);
    bool small = true;
    using K = FirstOrderStep::Kind;
    if (state_.step.kind == K::Adam || state_.step.kind == K::Adamw) {
        // Updated once per step and before the loop: after the first step the power is beta1
        // itself, so the divisor 1 - power is not 0.
        state_.beta1_power *= state_.step.beta1;
        state_.beta2_power *= state_.step.beta2;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double x = state_.point[i], g = state_.gradient[i];
        double next = x, asked;
        switch (state_.step.kind) {
        case K::Gradient: next = clamp(i, x - c * g * (m * a)); break;
        case K::Momentum:
        case K::Nesterov: {
            double& v = state_.velocity[i];
            v = state_.step.momentum * v - c * g * (m * a);
            const double u = x + v;
            next = clamp(i, u);
            // When the box cuts the move short, the velocity becomes the move really made, so it
            // does not keep pushing against the bound. With x = 0.9, v = 0.3 and a high bound of
            // 1, u is 1.2, next is 1 and v becomes about 0.1. A NaN u is treated the same way.
            if (next != u || u != u) v = next - x;
            break;
        }
        case K::Adam:
        case K::Adamw: {
            const double b1 = state_.step.beta1, b2 = state_.step.beta2;
            const double G = c * g;
            double& v = state_.velocity[i];
            double& w = state_.second_moment[i];
            v = b1 * v + (1.0 - b1) * G;
            w = b2 * w + (1.0 - b2) * (G * G);
            // Both averages start at 0 and are too small early on; dividing by 1 minus the power
            // corrects that. In the first step with beta1 = 0.9 and gradient G, v is 0.1 G and
            // m_hat is G again, so the move is close to the learning rate whatever the size of G.
            const double m_hat = v / (1.0 - state_.beta1_power);
            double s = m_hat * a / (std::sqrt(w / (1.0 - state_.beta2_power)) + state_.step.epsilon);
            // The decay is added after the adaptive scaling, so it stays out of the moments; it is
            // multiplied by the multiplier below but not by the learning rate.
            if (state_.step.kind == K::Adamw && state_.step.weight_decay != 0.0) s = state_.step.weight_decay * x + s;
            next = clamp(i, x - s * m);
            break;
        }
        }
        // With momentum 0.9, learning rate 0.1, x = 1, v = 0 and gradient 2 when minimizing, v
        // becomes -0.2, the point 0.8 and the asked point 0.8 - 0.18 = 0.62. The next step starts
        // from 0.8 with the gradient found at 0.62.
        asked = state_.step.kind == K::Nesterov ? clamp(i, next + state_.step.momentum * state_.velocity[i]) : next;
        // One gene moving further than its tolerance clears the flag, and so does a NaN
        // difference. The test uses the base point, not the Nesterov look-ahead.
        if (!(scale(x) * state_.step_tolerance >= std::abs(next - x))) small = false;
        state_.point[i] = next;
        y[i] = asked;
    }
    state_.small_step = small;
}

// Halfway back from the invalid point to the accepted one.
void FirstOrder::halve(Genome& y) {
    const std::size_t n = state_.real.len();
    const Genome& a = state_.previous[0].genome;
    const Genome p = state_.points[0].genome;
    y.resize(n);
    bool small = true;
    for (std::size_t i = 0; i < n; ++i) {
        y[i] = clamp(i, (p[i] - a[i]) * 0.5 + a[i]);
        if (!(scale(a[i]) * state_.step_tolerance >= std::abs(y[i] - a[i]))) small = false;
    }
    // The base point follows the halved point, so the next step after a valid tell starts there
    // and not at the invalid place.
    state_.point = y;
    // The velocity that led to the invalid point is cut along with the move; Adam's moments stay
    // as they are.
    if (state_.step.kind == FirstOrderStep::Kind::Momentum || state_.step.kind == FirstOrderStep::Kind::Nesterov)
        for (double& v : state_.velocity) v *= 0.5;
    state_.small_step = small;
}

// Brings the asked points to count and writes the stencil around point 0.
void FirstOrder::place_points() {
    const std::size_t total = count();
    // Added entries are copies of point 0 only to have an element to write to; the loop below
    // replaces their genome, fitness and age.
    if (state_.points.size() > total) state_.points.resize(total);
    while (state_.points.size() < total) state_.points.push_back(state_.points[0]);
    if (!stencil_) return;
    Status placed = stencil_->points(state_.points[0].genome);
    QUORLANE_ENSURE(placed.has_value(), "a stencil is placed around a point of the genome's length");
    for (std::size_t i = 1; i < total; ++i) {
        Individual& point = state_.points[i];
        point.fitness.reset();
        point.age = 0;
        point.genome.resize(state_.real.len());
        Status written = stencil_->point(i - 1, point.genome);
        QUORLANE_ENSURE(written.has_value(), "every stencil point can be written");
    }
}

core::Ask<FirstOrderIndividual> FirstOrder::ask() {
    if (state_.pending) {
        // The source may have changed through set_provides() while this ask was out; point 0 stays
        // and only the points around it are laid out anew.
        if (state_.points.size() != count()) place_points();
    } else {
        Genome y;
        // The order of these branches matters: a requested re-evaluation comes before a restart or
        // a step, and a restart comes before the step that a valid but converged point has left
        // due.
        if (state_.restore) {
            y = state_.previous[0].genome;
            // An earlier step or halving may have moved the base point away, so it is set back to
            // the accepted genome.
            state_.point = y;
        } else if (!state_.started) {
            y = state_.point;
        } else if (state_.converged && restart_left()) {
            ++state_.restart_count;
            state_.point = state_.real.random_genome(state_.rng);
            y = state_.point;
            reset_moments();
            state_.converged.reset();
            // Clearing can_backtrack keeps an invalid restart point from being halved towards the
            // accepted point of the previous run. The best so far is kept.
            state_.step_due = state_.small_step = state_.can_backtrack = false;
        } else if (state_.step_due) {
            take_step(y);
        } else if (state_.can_backtrack) {
            halve(y);
        } else {
            // Reached after an invalid point with nothing to fall back on and no restart taken:
            // the same point is asked again.
            y = state_.point;
        }
        Individual& first = state_.points[0];
        first.genome = std::move(y);
        first.fitness.reset();
        first.age = 0;
        state_.pending = true;
        place_points();
    }
    return {std::span<const Individual>(state_.points), state_.indices};
}

Status FirstOrder::request_reevaluation() {
    if (state_.pending) return fail(Error::reevaluation_out_of_turn());
    // Without a valid accepted point there is nothing to evaluate again, and the next ask goes on
    // as usual.
    state_.restore = state_.can_backtrack && state_.started;
    return {};
}

Status FirstOrder::set_multiplier(double multiplier) {
    if (Status ok = settings::check_above_0_finite("multiplier", multiplier); !ok) return ok;
    state_.multiplier = multiplier;
    return {};
}

Status FirstOrder::set_learning_rate(double learning_rate) {
    // Checked on a copy, so a refused rate leaves the current one in use.
    FirstOrderStep changed = state_.step;
    changed.learning_rate = learning_rate;
    if (Status ok = FirstOrderStep::check(changed); !ok) return ok;
    state_.step.learning_rate = learning_rate;
    return {};
}

void FirstOrder::begin_stage(bool restart) {
    state_.restore = state_.can_backtrack && state_.started;
    // With the stop forgotten, the next ask does not spend a restart on it.
    state_.converged.reset();
    if (restart) reset_moments();
}

Status FirstOrder::tell(std::span<const Fitness> values) { return advance(values, std::nullopt); }

Status FirstOrder::tell_evaluations(const Evaluations& evaluations) {
    const std::span<const Fitness> values(evaluations.fitness);
    // With a stencil, a gradient sent along is ignored and the estimate is used. No values also go
    // straight on, so that row 0 is not read when there is none.
    if (stencil_ || values.empty()) return advance(values, std::nullopt);
    const ExtrasView row = evaluations.extras.row(0);
    if (!row.gradient) return advance(values, std::nullopt);
    return advance(values, *row.gradient);
}

// Takes in one round. Failures return before pending is cleared and before state_.gradient is
// replaced, so the ask stays out and can be told again.
Status FirstOrder::advance(std::span<const Fitness> values, std::optional<std::span<const double>> supplied) {
    if (Status ok = core::check_tell(state_.pending, count(), values.size()); !ok) return ok;
    const std::size_t n = state_.real.len();
    if (!stencil_) {
        if (!supplied || supplied->size() != n)
            return fail(Error::invalid_fitness(fmt::format(
                "the method uses supplied gradients and needs one of {} values with the fitness: tell it with "
                "`tell_evaluations`, or use finite differences (`Gradients::Forward`)",
                n)));
        scratch_gradient_.assign(supplied->begin(), supplied->end());
    } else {
        // The value of point 0 is passed separately, so value j of the round is stored at j - 1,
        // matching the stencil's own numbering.
        state_.values.resize(values.size() - 1);
        for (std::size_t j = 1; j < values.size(); ++j) {
            const double v = values[j].value;
            state_.values[j - 1] = v != v ? canonical_nan : v;
        }
        scratch_gradient_.resize(n);
        if (Status estimated = stencil_->gradient(values[0].value, state_.values, scratch_gradient_); !estimated)
            return fail(std::move(estimated).error());
    }
    state_.gradient.swap(scratch_gradient_);

    // The largest slope over the genes the box leaves free to move downhill.
    const Genome& y = state_.points[0].genome;
    // When minimizing, a gene at its low bound with slope 3 wants to go lower and cannot, so it is
    // left out; with slope -3 it can move up and counts as 3. If every gene is blocked, the norm
    // is 0 and even a tolerance of 0 is met.
    double pg = 0.0;
    bool gradient_finite = true;
    for (std::size_t i = 0; i < n; ++i) {
        const double g = state_.gradient[i];
        if (!finite(g)) gradient_finite = false;
        const Bound& b = state_.real.bounds()[i];
        const double d = state_.minimize ? -g : g;
        const bool blocked = b.low == b.high || (d <= 0.0 && y[i] <= b.low) || (d >= 0.0 && y[i] >= b.high);
        const double slope = std::abs(g);
        if (!blocked && slope == slope && slope > pg) pg = slope;
    }

    state_.pending = false;
    state_.evaluation_count += values.size();
    for (std::size_t j = 0; j < values.size(); ++j) state_.points[j].fitness = values[j];
    const bool reevaluated = state_.restore;
    // The first tell leaves the generation at 0, and a re-evaluation does not advance it, though
    // both add to the evaluation count.
    if (!reevaluated && state_.started) ++state_.tell_count;
    state_.restore = false;
    state_.started = true;

    const bool valid = !values[0].is_invalid() && gradient_finite;
    // An invalid point ends the run or leads to a restart when there is no valid point to go back
    // to, or when the accepted point itself turned out invalid on re-evaluation.
    if (valid || !state_.can_backtrack || reevaluated) {
        // For a valid point this swaps points[0] with previous[0], so y names a different genome
        // afterwards and must not be read as the told point.
        record_best(valid, reevaluated);
        if (valid) {
            state_.can_backtrack = state_.step_due = true;
            state_.gradient_norm = pg;
            // Evaluating the accepted point again involved no move, so the flag from an earlier
            // step must not stop the run.
            if (reevaluated) state_.small_step = false;
            if (state_.gradient_tolerance >= pg) state_.converged = FirstOrderStop::Gradient;
            else if (state_.small_step) state_.converged = FirstOrderStop::Step;
            else state_.converged.reset();
        } else {
            state_.step_due = state_.can_backtrack = false;
            state_.converged = FirstOrderStop::Invalid;
        }
        return {};
    }
    // Invalid after a valid point: the next ask halves, unless that would move less
    // than the step tolerance.
    const Genome& a = state_.previous[0].genome;
    // Works out the move halve() would make. With a tolerance of 0.001, an accepted 0 and an
    // invalid 0.001 are 0.0005 apart after halving, so the run stops; can_backtrack stays set in
    // either case.
    bool stop = true;
    for (std::size_t i = 0; i < n; ++i)
        if (!(std::abs(((y[i] - a[i]) * 0.5 + a[i]) - a[i]) <= scale(a[i]) * state_.step_tolerance)) stop = false;
    record_best(false, false);
    state_.step_due = false;
    if (stop) state_.converged = FirstOrderStop::Step;
    else state_.converged.reset();
    return {};
}

// Updates the best and, for a valid round, makes point 0 the accepted one. The best is not copied
// while it is also the accepted point: best_in says whether it lives in previous[0] or in
// state_.best.
void FirstOrder::record_best(bool valid, bool reevaluated) {
    const Individual* reference = nullptr;
    // A re-evaluation starts without a reference, so the old best is dropped and rebuilt from this
    // round. The first point then becomes the candidate whatever its fitness, even NaN.
    if (!reevaluated && state_.best_in != 0) reference = state_.best_in == 1 ? &state_.previous[0] : &state_.best;
    // The points are offered in order to the best so far, as a population's members are;
    // only the position of the winner is kept until it is known where it will live.
    std::optional<std::size_t> candidate;
    for (std::size_t j = 0; j < state_.points.size(); ++j) {
        const Individual* against = candidate ? &state_.points[*candidate] : reference;
        if (against == nullptr ||
            population::displaces_best(state_.points[j].fitness, against->fitness, state_.minimize))
            candidate = j;
    }
    if (candidate) {
        state_.improved_at = state_.tell_count;
        if (valid && *candidate == 0) {
            std::swap(state_.previous[0], state_.points[0]);
            state_.best_in = 1;
        } else if (valid) {
            // A stencil point won, so it needs a copy of its own: the next ask overwrites the
            // points.
            state_.best = state_.points[*candidate];
            state_.best_in = 2;
            std::swap(state_.previous[0], state_.points[0]);
        } else {
            // Point 0 is not accepted here, so previous[0] stays as the place to halve back to and
            // the winner is copied out.
            state_.best = state_.points[*candidate];
            state_.best_in = 2;
        }
        return;
    }
    if (valid) {
        // The best is still the old accepted point, which the swap below would move into points[0]
        // for the next ask to overwrite; it must be copied out first.
        if (state_.best_in == 1) {
            state_.best = state_.previous[0];
            state_.best_in = 2;
        }
        std::swap(state_.previous[0], state_.points[0]);
    }
}

// The pointer leads into this object, and a later tell can change what it shows or move the best
// to the other place.
const FirstOrderIndividual* FirstOrder::best() const {
    if (state_.best_in == 1) return &state_.previous[0];
    if (state_.best_in == 2) return &state_.best;
    return nullptr;
}

bool FirstOrder::has_numeric_best() const {
    const Individual* b = best();
    return b != nullptr && !is_nan(*b);
}

}  // namespace quorlane::algorithm::first_order
