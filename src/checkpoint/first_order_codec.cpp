#include "checkpoint/first_order_codec.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "checkpoint/gradient_records.hpp"
#include "checkpoint/records.hpp"

namespace quorlane::checkpoint {

#define TAKE QUORLANE_TAKE

namespace fo = algorithm::first_order;

namespace {

using Kind = fo::FirstOrderStep::Kind;

void first_order_put_f64s(PayloadWriter& out, const std::vector<double>& values) {
    Record<Real::Genome>::put(out, values);
}

void put_first_order_step(PayloadWriter& out, const fo::FirstOrderStep& step) {
    out.put_variant(static_cast<std::uint32_t>(step.kind));
    out.put_f64(step.learning_rate);
    switch (step.kind) {
    case Kind::Gradient: break;
    case Kind::Momentum:
    case Kind::Nesterov: out.put_f64(step.momentum); break;
    case Kind::Adam:
    case Kind::Adamw:
        out.put_f64(step.beta1);
        out.put_f64(step.beta2);
        out.put_f64(step.epsilon);
        if (step.kind == Kind::Adamw) out.put_f64(step.weight_decay);
        break;
    }
}

Decoded<fo::FirstOrderStep> take_first_order_step(PayloadReader& in) {
    TAKE(index, in.take_variant());
    if (*index > 4) return reject();
    fo::FirstOrderStep step{.kind = static_cast<Kind>(*index)};
    std::vector<double*> fields{&step.learning_rate};
    if (step.kind == Kind::Momentum || step.kind == Kind::Nesterov) fields.push_back(&step.momentum);
    if (step.kind == Kind::Adam || step.kind == Kind::Adamw)
        fields.insert(fields.end(), {&step.beta1, &step.beta2, &step.epsilon});
    if (step.kind == Kind::Adamw) fields.push_back(&step.weight_decay);
    for (double* field : fields) {
        TAKE(value, in.take_f64());
        *field = *value;
    }
    return step;
}

}  // namespace

void put_first_order_state(PayloadWriter& out, const fo::FirstOrderState& s) {
    using Individual = fo::FirstOrderIndividual;
    Record<Real>::put(out, s.real);
    put_first_order_step(out, s.step);
    out.put_f64(s.multiplier);
    put_gradients(out, s.gradients);
    put_gradients(out, s.resolved_gradients);
    put_stencil_option(out, s.stencil);
    out.put_f64(s.gradient_tolerance);
    out.put_f64(s.step_tolerance);
    put_restarts(out, s.restarts);
    put_objective(out, s.minimize);
    out.put_varint(s.seed);
    Record<StreamRng>::put(out, s.rng);
    first_order_put_f64s(out, s.point);
    first_order_put_f64s(out, s.velocity);
    first_order_put_f64s(out, s.second_moment);
    out.put_f64(s.beta1_power);
    out.put_f64(s.beta2_power);
    out.put_varint(s.steps);
    put_seq<Individual>(out, s.previous);
    first_order_put_f64s(out, s.gradient);
    out.put_f64(s.gradient_norm);
    out.put_bool(s.small_step);
    put_seq<Individual>(out, s.points);
    put_counts(out, s.indices);
    first_order_put_f64s(out, s.values);
    out.put_bool(s.can_backtrack);
    out.put_bool(s.step_due);
    out.put_option(s.converged.has_value());
    if (s.converged) out.put_variant(static_cast<std::uint32_t>(*s.converged));
    out.put_varint(s.restart_count);
    out.put_varint(s.iterations);
    out.put_bool(s.restore);
    out.put_bool(s.started);
    out.put_bool(s.pending);
    out.put_varint(s.tell_count);
    out.put_varint(s.evaluation_count);
    Record<Individual>::put(out, s.best);
    out.put_variant(static_cast<std::uint32_t>(s.best_in));
    out.put_varint(s.improved_at);
}

Decoded<fo::FirstOrderState> take_first_order_state(PayloadReader& in) {
    using Individual = fo::FirstOrderIndividual;
    TAKE(real, Record<Real>::take(in));
    fo::FirstOrderState s{.real = std::move(*real)};
    TAKE(step, take_first_order_step(in));
    TAKE(multiplier, in.take_f64());
    TAKE(gradients, take_gradients(in));
    TAKE(resolved, take_gradients(in));
    TAKE(stencil, take_stencil_option(in));
    TAKE(gradient_tolerance, in.take_f64());
    TAKE(step_tolerance, in.take_f64());
    TAKE(restarts, take_restarts(in));
    TAKE(minimize, take_objective(in));
    TAKE(seed, in.take_varint(Width::U64));
    TAKE(rng, Record<StreamRng>::take(in));
    TAKE(point, in.take_f64_seq());
    TAKE(velocity, in.take_f64_seq());
    TAKE(second_moment, in.take_f64_seq());
    TAKE(beta1_power, in.take_f64());
    TAKE(beta2_power, in.take_f64());
    TAKE(steps, in.take_varint(Width::U64));
    if (auto ok = take_seq(in, s.previous); !ok) return reject(ok.error());
    TAKE(gradient, in.take_f64_seq());
    TAKE(gradient_norm, in.take_f64());
    TAKE(small_step, in.take_bool());
    if (auto ok = take_seq(in, s.points); !ok) return reject(ok.error());
    if (auto ok = take_counts(in, s.indices); !ok) return reject(ok.error());
    TAKE(values, in.take_f64_seq());
    TAKE(can_backtrack, in.take_bool());
    TAKE(step_due, in.take_bool());
    TAKE(stopped, in.take_option());
    if (*stopped) {
        TAKE(why, in.take_variant());
        if (*why > 2) return reject();
        s.converged = static_cast<fo::FirstOrderStop>(*why);
    }
    TAKE(restart_count, in.take_varint(Width::U64));
    TAKE(iterations, in.take_varint(Width::U64));
    TAKE(restore, in.take_bool());
    TAKE(started, in.take_bool());
    TAKE(pending, in.take_bool());
    TAKE(tell_count, in.take_varint(Width::U64));
    TAKE(evaluation_count, in.take_varint(Width::U64));
    TAKE(best, Record<Individual>::take(in));
    TAKE(best_in, in.take_variant());
    if (*best_in > 2) return reject();
    TAKE(improved_at, in.take_varint(Width::U64));

    s.step = *step;
    s.multiplier = *multiplier;
    s.gradients = *gradients;
    s.resolved_gradients = *resolved;
    s.stencil = std::move(*stencil);
    s.gradient_tolerance = *gradient_tolerance;
    s.step_tolerance = *step_tolerance;
    s.restarts = *restarts;
    s.minimize = *minimize;
    s.seed = *seed;
    s.rng = std::move(*rng);
    s.point = std::move(*point);
    s.velocity = std::move(*velocity);
    s.second_moment = std::move(*second_moment);
    s.beta1_power = *beta1_power;
    s.beta2_power = *beta2_power;
    s.steps = *steps;
    s.gradient = std::move(*gradient);
    s.gradient_norm = *gradient_norm;
    s.small_step = *small_step;
    s.values = std::move(*values);
    s.can_backtrack = *can_backtrack;
    s.step_due = *step_due;
    s.restart_count = *restart_count;
    s.iterations = *iterations;
    s.restore = *restore;
    s.started = *started;
    s.pending = *pending;
    s.tell_count = *tell_count;
    s.evaluation_count = *evaluation_count;
    s.best = std::move(*best);
    s.best_in = static_cast<int>(*best_in);
    s.improved_at = *improved_at;
    return s;
}

bool first_order_state_valid(const fo::FirstOrderState& s) {
    const Real& kind = s.real;
    const std::size_t n = kind.len();
    // The constructor's ranges.
    if (!fo::FirstOrderStep::check(s.step)) return false;
    if (!(std::isfinite(s.multiplier) && s.multiplier > 0.0)) return false;
    if (!gradients_valid(s.gradients) || !gradients_valid(s.resolved_gradients)) return false;
    if (std::holds_alternative<Gradients::Auto>(s.resolved_gradients.variant())) return false;
    for (double tolerance : {s.gradient_tolerance, s.step_tolerance})
        if (!(std::isfinite(tolerance) && tolerance >= 0.0)) return false;
    if (!restarts_valid(s.restarts)) return false;
    if (!stencil_fits(s.stencil, s.resolved_gradients, kind)) return false;
    const std::uint64_t count = 1 + (s.stencil ? (s.stencil->central ? 2 : 1) * s.stencil->genes.size() : 0);
    if (n * count > fo::max_round_values) return false;
    // The moments the step rule reads, and every per-gene list.
    const bool moving = s.step.kind != Kind::Gradient;
    const bool adam = s.step.kind == Kind::Adam || s.step.kind == Kind::Adamw;
    if (s.velocity.size() != (moving ? n : 0) || s.second_moment.size() != (adam ? n : 0)) return false;
    if (s.point.size() != n || s.gradient.size() != n) return false;
    if (s.previous.size() != 1 || !fits(kind, s.previous[0].genome) || !fits(kind, s.best.genome)) return false;
    // The ask's points: the trial point first, all of the stencil's count while an ask is out.
    if (s.points.empty() || s.points.size() > count || (s.pending && s.points.size() != count)) return false;
    for (const auto& point : s.points)
        if (!fits(kind, point.genome)) return false;
    if (s.indices.size() != count) return false;
    for (std::size_t i = 0; i < count; ++i)
        if (s.indices[i] != i) return false;
    return s.values.empty() || s.values.size() == count - 1;
}

void Codec<fo::FirstOrder>::encode(PayloadWriter& out, const A& method) { put_first_order_state(out, method.state()); }

auto Codec<fo::FirstOrder>::decode(PayloadReader& in) -> Decoded<A> {
    TAKE(state, take_first_order_state(in));
    if (!first_order_state_valid(*state)) return reject();
    return A::from_state(std::move(*state));
}

}  // namespace quorlane::checkpoint
