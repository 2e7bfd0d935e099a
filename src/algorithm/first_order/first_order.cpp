#include "algorithm/first_order/first_order.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "float_text.hpp"
#include "internal_failure.hpp"
#include "population.hpp"

namespace quorlane::algorithm::first_order {
namespace {

constexpr double canonical_nan = std::numeric_limits<double>::quiet_NaN();

bool finite(double v) { return std::isfinite(v); }

bool is_nan(const Individual<Genome>& x) { return !x.fitness || x.fitness->is_invalid(); }

// The larger of |x| and 1, the scale of the step tolerance.
double scale(double x) {
    const double a = std::abs(x);
    return a > 1.0 ? a : 1.0;
}

std::optional<double> difference_step(const Gradients& g) {
    if (const auto* f = std::get_if<Gradients::Forward>(&g.variant())) return f->step;
    if (const auto* c = std::get_if<Gradients::Central>(&g.variant())) return c->step;
    return std::nullopt;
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
        if (!(s.beta1 >= 0.0 && s.beta1 < 1.0))
            return fail(step_error(fmt::format("{} must be in 0..1, got {}", "beta1", float_display(s.beta1))));
        if (!(s.beta2 >= 0.0 && s.beta2 < 1.0))
            return fail(step_error(fmt::format("{} must be in 0..1, got {}", "beta2", float_display(s.beta2))));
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
    if (const std::optional<double> step = difference_step(s.gradients); step && !(finite(*step) && *step > 0.0))
        return fail(Error::invalid_setting(
            "gradients",
            fmt::format("a finite-difference step must be finite and above 0, got {}", float_display(*step))));
    if (s.restarts && *s.restarts == 0)
        return fail(Error::invalid_setting("restarts", "times must be at least 1 (`Restarts::Never` for none)"));
    for (const auto& [name, value] : {std::pair{"gradient_tolerance", s.gradient_tolerance},
                                      std::pair{"step_tolerance", s.step_tolerance}})
        if (!(finite(value) && value >= 0.0))
            return fail(Error::invalid_setting(
                name, fmt::format("must be 0 or more and finite, got {}", float_display(value))));
    if (s.initial_genome)
        if (Status ok = s.real.check(*s.initial_genome); !ok) return fail(std::move(ok).error());

    const std::uint64_t seed = s.seed ? *s.seed : StreamRng::from_thread_rng().next_u64();
    FirstOrder made(std::move(s), seed);
    auto stencil = made.build_stencil(made.gradient_source_);
    if (!stencil) return fail(std::move(stencil.error()));
    made.stencil_ = std::move(*stencil);
    made.asked_indices_.resize(made.count());
    for (std::size_t i = 0; i < made.asked_indices_.size(); ++i) made.asked_indices_[i] = i;
    return made;
}

FirstOrder::FirstOrder(FirstOrderSettings s, std::uint64_t seed)
    : real_(std::move(s.real)),
      step_(s.step),
      gradients_(s.gradients),
      gradient_source_(s.gradients),
      gradient_tolerance_(s.gradient_tolerance),
      step_tolerance_(s.step_tolerance),
      restarts_(s.restarts),
      minimize_(s.minimize),
      seed_(seed),
      rng_(StreamRng::seed_from_u64(seed)),
      gradient_norm_(std::numeric_limits<double>::infinity()) {
    point_ = s.initial_genome ? std::move(*s.initial_genome) : real_.random_genome(rng_);
    // Until the fitness says whether it supplies gradients, Auto takes forward
    // differences, or the supplied gradient when they would be too many.
    if (std::holds_alternative<Gradients::Auto>(gradients_.variant())) {
        auto resolved = gradients_.resolve(false, real_);
        gradient_source_ = resolved ? *resolved : Gradients(Gradients::Supplied{});
    }
    reset_moments();
    gradient_.assign(real_.len(), 0.0);
    accepted_.assign(1, Individual(point_));
    asked_points_.assign(1, Individual(point_));
    best_ = Individual(point_);
}

FirstOrderState FirstOrder::state() const {
    FirstOrderState s{.real = real_,
                      .step = step_,
                      .multiplier = multiplier_,
                      .gradients = gradients_,
                      .resolved_gradients = gradient_source_,
                      .stencil = std::nullopt,
                      .gradient_tolerance = gradient_tolerance_,
                      .step_tolerance = step_tolerance_,
                      .restarts = restarts_,
                      .minimize = minimize_,
                      .seed = seed_,
                      .rng = rng_,
                      .point = point_,
                      .velocity = first_moment_,
                      .second_moment = second_moment_,
                      .beta1_power = beta_power1_,
                      .beta2_power = beta_power2_,
                      .steps = steps_,
                      .previous = accepted_,
                      .gradient = gradient_,
                      .gradient_norm = gradient_norm_,
                      .small_step = small_step_,
                      .points = asked_points_,
                      .indices = asked_indices_,
                      .values = stencil_values_,
                      .can_backtrack = accepted_valid_,
                      .step_due = step_pending_,
                      .converged = converged_,
                      .restart_count = restart_count_,
                      .iterations = iterations_,
                      .restore = reevaluate_,
                      .started = evaluated_,
                      .pending = asked_,
                      .tell_count = generations_,
                      .evaluation_count = evaluations_,
                      .best = best_,
                      .best_in = best_location_,
                      .improved_at = best_generation_};
    if (stencil_) s.stencil = stencil_->state();
    return s;
}

FirstOrder FirstOrder::from_state(FirstOrderState state) { return FirstOrder(std::move(state)); }

FirstOrder::FirstOrder(FirstOrderState&& s)
    : real_(std::move(s.real)),
      step_(s.step),
      multiplier_(s.multiplier),
      gradients_(s.gradients),
      gradient_source_(s.resolved_gradients),
      gradient_tolerance_(s.gradient_tolerance),
      step_tolerance_(s.step_tolerance),
      restarts_(s.restarts),
      minimize_(s.minimize),
      seed_(s.seed),
      rng_(std::move(s.rng)),
      point_(std::move(s.point)),
      first_moment_(std::move(s.velocity)),
      second_moment_(std::move(s.second_moment)),
      beta_power1_(s.beta1_power),
      beta_power2_(s.beta2_power),
      steps_(s.steps),
      accepted_(std::move(s.previous)),
      gradient_(std::move(s.gradient)),
      gradient_norm_(s.gradient_norm),
      small_step_(s.small_step),
      asked_points_(std::move(s.points)),
      asked_indices_(std::move(s.indices)),
      stencil_values_(std::move(s.values)),
      accepted_valid_(s.can_backtrack),
      step_pending_(s.step_due),
      converged_(s.converged),
      restart_count_(s.restart_count),
      iterations_(s.iterations),
      reevaluate_(s.restore),
      evaluated_(s.started),
      asked_(s.pending),
      generations_(s.tell_count),
      evaluations_(s.evaluation_count),
      best_(std::move(s.best)),
      best_location_(s.best_in),
      best_generation_(s.improved_at) {
    if (s.stencil) stencil_ = Stencil::from_state(std::move(*s.stencil));
}

Result<std::optional<Stencil>> FirstOrder::build_stencil(const Gradients& source) const {
    if (std::holds_alternative<Gradients::Supplied>(source.variant())) return std::optional<Stencil>();
    auto stencil = Stencil::create(source, real_);
    if (!stencil) return fail(std::move(stencil.error()));
    const std::uint64_t n = real_.len(), count = 1 + stencil->count();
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
    auto resolved = gradients_.resolve(provides.gradient, real_);
    if (!resolved) return fail(std::move(resolved.error()));
    if (*resolved == gradient_source_) return {};
    auto stencil = build_stencil(*resolved);
    if (!stencil) return fail(std::move(stencil.error()));
    gradient_source_ = *resolved;
    stencil_ = std::move(*stencil);
    asked_indices_.resize(count());
    for (std::size_t i = 0; i < asked_indices_.size(); ++i) asked_indices_[i] = i;
    return {};
}

void FirstOrder::reset_moments() {
    const std::size_t n = real_.len();
    const FirstOrderStep::Kind k = step_.kind;
    first_moment_.assign(k == FirstOrderStep::Kind::Gradient ? 0 : n, 0.0);
    const bool adam = k == FirstOrderStep::Kind::Adam || k == FirstOrderStep::Kind::Adamw;
    second_moment_.assign(adam ? n : 0, 0.0);
    beta_power1_ = beta_power2_ = 1.0;
    steps_ = 0;
}

// Above the bound goes to high; below it, or NaN, to low.
double FirstOrder::clamp(std::size_t i, double u) const {
    const Bound& b = real_.bounds()[i];
    if (u > b.high) return b.high;
    if (u < b.low || u != u) return b.low;
    return u;
}

void FirstOrder::take_step(Genome& y) {
    ++steps_;
    ++iterations_;
    const std::size_t n = real_.len();
    const double c = minimize_ ? 1.0 : -1.0, m = multiplier_, a = step_.learning_rate;
    y.resize(n);
    bool small = true;
    using K = FirstOrderStep::Kind;
    if (step_.kind == K::Adam || step_.kind == K::Adamw) {
        beta_power1_ *= step_.beta1;
        beta_power2_ *= step_.beta2;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double x = point_[i], g = gradient_[i];
        double next = x, asked;
        switch (step_.kind) {
        case K::Gradient: next = clamp(i, x - c * g * (m * a)); break;
        case K::Momentum:
        case K::Nesterov: {
            double& v = first_moment_[i];
            v = step_.momentum * v - c * g * (m * a);
            const double u = x + v;
            next = clamp(i, u);
            if (next != u || u != u) v = next - x;
            break;
        }
        case K::Adam:
        case K::Adamw: {
            const double b1 = step_.beta1, b2 = step_.beta2;
            const double G = c * g;
            double& v = first_moment_[i];
            double& w = second_moment_[i];
            v = b1 * v + (1.0 - b1) * G;
            w = b2 * w + (1.0 - b2) * (G * G);
            double s = (v / (1.0 - beta_power1_)) * a / (std::sqrt(w / (1.0 - beta_power2_)) + step_.epsilon);
            if (step_.kind == K::Adamw && step_.weight_decay != 0.0) s = step_.weight_decay * x + s;
            next = clamp(i, x - s * m);
            break;
        }
        }
        asked = step_.kind == K::Nesterov ? clamp(i, next + step_.momentum * first_moment_[i]) : next;
        if (!(scale(x) * step_tolerance_ >= std::abs(next - x))) small = false;
        point_[i] = next;
        y[i] = asked;
    }
    small_step_ = small;
}

// Halfway back from the invalid point to the accepted one.
void FirstOrder::halve(Genome& y) {
    const std::size_t n = real_.len();
    const Genome& a = accepted_[0].genome;
    const Genome p = asked_points_[0].genome;
    y.resize(n);
    bool small = true;
    for (std::size_t i = 0; i < n; ++i) {
        y[i] = clamp(i, (p[i] - a[i]) * 0.5 + a[i]);
        if (!(scale(a[i]) * step_tolerance_ >= std::abs(y[i] - a[i]))) small = false;
    }
    point_ = y;
    if (step_.kind == FirstOrderStep::Kind::Momentum || step_.kind == FirstOrderStep::Kind::Nesterov)
        for (double& v : first_moment_) v *= 0.5;
    small_step_ = small;
}

// Brings the asked points to count and writes the stencil around point 0.
void FirstOrder::place_points() {
    const std::size_t total = count();
    if (asked_points_.size() > total) asked_points_.resize(total);
    while (asked_points_.size() < total) asked_points_.push_back(asked_points_[0]);
    if (!stencil_) return;
    Status placed = stencil_->points(asked_points_[0].genome);
    QUORLANE_ENSURE(placed.has_value(), "a stencil is placed around a point of the genome's length");
    for (std::size_t i = 1; i < total; ++i) {
        Individual& point = asked_points_[i];
        point.fitness.reset();
        point.age = 0;
        point.genome.resize(real_.len());
        Status written = stencil_->point(i - 1, point.genome);
        QUORLANE_ENSURE(written.has_value(), "every stencil point can be written");
    }
}

core::Ask<FirstOrderIndividual> FirstOrder::ask() {
    if (asked_) {
        if (asked_points_.size() != count()) place_points();
    } else {
        Genome y;
        if (reevaluate_) {
            y = accepted_[0].genome;
            point_ = y;
        } else if (!evaluated_) {
            y = point_;
        } else if (converged_ && restart_left()) {
            ++restart_count_;
            point_ = real_.random_genome(rng_);
            y = point_;
            reset_moments();
            converged_.reset();
            step_pending_ = small_step_ = accepted_valid_ = false;
        } else if (step_pending_) {
            take_step(y);
        } else if (accepted_valid_) {
            halve(y);
        } else {
            y = point_;
        }
        Individual& first = asked_points_[0];
        first.genome = std::move(y);
        first.fitness.reset();
        first.age = 0;
        asked_ = true;
        place_points();
    }
    return {std::span<const Individual>(asked_points_), asked_indices_};
}

Status FirstOrder::request_reevaluation() {
    if (asked_) return fail(Error::reevaluation_out_of_turn());
    reevaluate_ = accepted_valid_ && evaluated_;
    return {};
}

Status FirstOrder::set_multiplier(double multiplier) {
    if (!(multiplier > 0.0 && finite(multiplier)))
        return fail(Error::invalid_setting(
            "multiplier", fmt::format("must be greater than 0 and finite, got {}", float_display(multiplier))));
    multiplier_ = multiplier;
    return {};
}

Status FirstOrder::set_learning_rate(double learning_rate) {
    FirstOrderStep changed = step_;
    changed.learning_rate = learning_rate;
    if (Status ok = FirstOrderStep::check(changed); !ok) return ok;
    step_.learning_rate = learning_rate;
    return {};
}

void FirstOrder::begin_stage(bool restart) {
    reevaluate_ = accepted_valid_ && evaluated_;
    converged_.reset();
    if (restart) reset_moments();
}

Status FirstOrder::tell(std::span<const Fitness> values) { return advance(values, std::nullopt); }

Status FirstOrder::tell_evaluations(const Evaluations& evaluations) {
    const std::span<const Fitness> values(evaluations.fitness);
    if (stencil_ || values.empty()) return advance(values, std::nullopt);
    const ExtrasView row = evaluations.extras.row(0);
    if (!row.gradient) return advance(values, std::nullopt);
    return advance(values, *row.gradient);
}

Status FirstOrder::advance(std::span<const Fitness> values, std::optional<std::span<const double>> supplied) {
    if (!asked_) return fail(Error::tell_without_ask());
    if (values.size() != count()) return fail(Error::fitness_count(count(), values.size()));
    const std::size_t n = real_.len();
    if (!stencil_) {
        if (!supplied || supplied->size() != n)
            return fail(Error::invalid_fitness(fmt::format(
                "the method uses supplied gradients and needs one of {} values with the fitness: tell it with "
                "`tell_evaluations`, or use finite differences (`Gradients::Forward`)",
                n)));
        scratch_gradient_.assign(supplied->begin(), supplied->end());
    } else {
        stencil_values_.resize(values.size() - 1);
        for (std::size_t j = 1; j < values.size(); ++j) {
            const double v = values[j].value;
            stencil_values_[j - 1] = v != v ? canonical_nan : v;
        }
        scratch_gradient_.resize(n);
        if (Status estimated = stencil_->gradient(values[0].value, stencil_values_, scratch_gradient_); !estimated)
            return fail(std::move(estimated).error());
    }
    gradient_.swap(scratch_gradient_);

    // The largest slope over the genes the box leaves free to move downhill.
    const Genome& y = asked_points_[0].genome;
    double pg = 0.0;
    bool gradient_finite = true;
    for (std::size_t i = 0; i < n; ++i) {
        const double g = gradient_[i];
        if (!finite(g)) gradient_finite = false;
        const Bound& b = real_.bounds()[i];
        const double d = minimize_ ? -g : g;
        const bool blocked = b.low == b.high || (d <= 0.0 && y[i] <= b.low) || (d >= 0.0 && y[i] >= b.high);
        const double slope = std::abs(g);
        if (!blocked && slope == slope && slope > pg) pg = slope;
    }

    asked_ = false;
    evaluations_ += values.size();
    for (std::size_t j = 0; j < values.size(); ++j) asked_points_[j].fitness = values[j];
    const bool reevaluated = reevaluate_;
    if (!reevaluated && evaluated_) ++generations_;
    reevaluate_ = false;
    evaluated_ = true;

    const bool valid = !values[0].is_invalid() && gradient_finite;
    if (valid || !accepted_valid_ || reevaluated) {
        record_best(valid, reevaluated);
        if (valid) {
            accepted_valid_ = step_pending_ = true;
            gradient_norm_ = pg;
            if (reevaluated) small_step_ = false;
            if (gradient_tolerance_ >= pg) converged_ = FirstOrderStop::Gradient;
            else if (small_step_) converged_ = FirstOrderStop::Step;
            else converged_.reset();
        } else {
            step_pending_ = accepted_valid_ = false;
            converged_ = FirstOrderStop::Invalid;
        }
        return {};
    }
    // Invalid after a valid point: the next ask halves, unless that would move less
    // than the step tolerance.
    const Genome& a = accepted_[0].genome;
    bool stop = true;
    for (std::size_t i = 0; i < n; ++i)
        if (!(std::abs(((y[i] - a[i]) * 0.5 + a[i]) - a[i]) <= scale(a[i]) * step_tolerance_)) stop = false;
    record_best(false, false);
    step_pending_ = false;
    if (stop) converged_ = FirstOrderStop::Step;
    else converged_.reset();
    return {};
}

void FirstOrder::record_best(bool valid, bool reevaluated) {
    const Individual* reference = nullptr;
    if (!reevaluated && best_location_ != 0) reference = best_location_ == 1 ? &accepted_[0] : &best_;
    // The points are offered in order to the best so far, as a population's members are;
    // only the position of the winner is kept until it is known where it will live.
    std::optional<std::size_t> candidate;
    for (std::size_t j = 0; j < asked_points_.size(); ++j) {
        const Individual* against = candidate ? &asked_points_[*candidate] : reference;
        if (against == nullptr || population::displaces_best(asked_points_[j].fitness, against->fitness, minimize_))
            candidate = j;
    }
    if (candidate) {
        best_generation_ = generations_;
        if (valid && *candidate == 0) {
            std::swap(accepted_[0], asked_points_[0]);
            best_location_ = 1;
        } else if (valid) {
            best_ = asked_points_[*candidate];
            best_location_ = 2;
            std::swap(accepted_[0], asked_points_[0]);
        } else {
            best_ = asked_points_[*candidate];
            best_location_ = 2;
        }
        return;
    }
    if (valid) {
        if (best_location_ == 1) {
            best_ = accepted_[0];
            best_location_ = 2;
        }
        std::swap(accepted_[0], asked_points_[0]);
    }
}

const FirstOrderIndividual* FirstOrder::best() const {
    if (best_location_ == 1) return &accepted_[0];
    if (best_location_ == 2) return &best_;
    return nullptr;
}

bool FirstOrder::has_numeric_best() const {
    const Individual* b = best();
    return b != nullptr && !is_nan(*b);
}

}  // namespace quorlane::algorithm::first_order
