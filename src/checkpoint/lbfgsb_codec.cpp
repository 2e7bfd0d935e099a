#include "checkpoint/lbfgsb_codec.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "checkpoint/gradient_records.hpp"
#include "checkpoint/records.hpp"

namespace quorlane::checkpoint {

#define TAKE QUORLANE_TAKE

namespace lb = algorithm::lbfgsb;

namespace {

using Outcome = lb::LineSearchOutcome;

void lbfgsb_put_f64s(PayloadWriter& out, const std::vector<double>& values) { Record<Real::Genome>::put(out, values); }

void put_option_f64(PayloadWriter& out, const std::optional<double>& value) {
    out.put_option(value.has_value());
    if (value) out.put_f64(*value);
}

Decoded<std::optional<double>> take_option_f64(PayloadReader& in) {
    TAKE(present, in.take_option());
    if (!*present) return std::optional<double>{};
    TAKE(value, in.take_f64());
    return std::optional<double>(*value);
}

void put_outcome(PayloadWriter& out, const std::optional<Outcome>& outcome) {
    out.put_option(outcome.has_value());
    if (!outcome) return;
    out.put_variant(static_cast<std::uint32_t>(outcome->kind));
    out.put_f64(outcome->step);
    if (outcome->kind == Outcome::Kind::Stopped) out.put_varint(static_cast<std::uint32_t>(outcome->end));
}

Decoded<std::optional<Outcome>> take_outcome(PayloadReader& in) {
    TAKE(present, in.take_option());
    if (!*present) return std::optional<Outcome>{};
    TAKE(index, in.take_variant());
    if (*index > 2) return reject();
    TAKE(step, in.take_f64());
    Outcome outcome{static_cast<Outcome::Kind>(*index), *step, lb::LineSearchEnd::MaxStep};
    if (outcome.kind == Outcome::Kind::Stopped) {
        TAKE(reason, in.take_varint(Width::U32));
        if (*reason > 5) return reject();
        outcome.end = static_cast<lb::LineSearchEnd>(*reason);
    }
    return std::optional<Outcome>(outcome);
}

// The search's origin is its step 0 by definition: another step is refused, so
// that what is read is written again as the same bytes.
constexpr double origin = 0.0;

}  // namespace

void put_line_search(PayloadWriter& out, const lb::LineSearchState& s) {
    out.put_f64(s.settings.ftol);
    out.put_f64(s.settings.gtol);
    out.put_f64(s.settings.xtol);
    out.put_f64(s.settings.min_step);
    out.put_f64(s.settings.max_step);
    out.put_varint(s.settings.max_trials);
    for (double v : {origin, s.start_value, s.start_derivative, s.best_step, s.best_value, s.best_derivative,
                     s.other_step, s.other_value, s.other_derivative})
        out.put_f64(v);
    out.put_bool(s.bracketed);
    out.put_bool(s.second_stage);
    put_option_f64(out, s.width);
    put_option_f64(out, s.previous_width);
    out.put_f64(s.interval_low);
    out.put_f64(s.interval_high);
    out.put_f64(s.step);
    out.put_varint(s.trials);
    put_option_f64(out, s.too_long);
    put_option_f64(out, s.too_short);
    put_outcome(out, s.outcome);
}

Decoded<lb::LineSearchState> take_line_search(PayloadReader& in) {
    lb::LineSearchState s;
    for (double* v : {&s.settings.ftol, &s.settings.gtol, &s.settings.xtol, &s.settings.min_step, &s.settings.max_step}) {
        TAKE(read, in.take_f64());
        *v = *read;
    }
    TAKE(max_trials, in.take_varint(Width::U64));
    s.settings.max_trials = *max_trials;
    double start_step = 0;
    for (double* v : {&start_step, &s.start_value, &s.start_derivative, &s.best_step, &s.best_value, &s.best_derivative,
                      &s.other_step, &s.other_value, &s.other_derivative}) {
        TAKE(read, in.take_f64());
        *v = *read;
    }
    if (std::bit_cast<std::uint64_t>(start_step) != std::bit_cast<std::uint64_t>(origin)) return reject();
    TAKE(bracketed, in.take_bool());
    TAKE(second_stage, in.take_bool());
    TAKE(width, take_option_f64(in));
    TAKE(previous_width, take_option_f64(in));
    TAKE(low, in.take_f64());
    TAKE(high, in.take_f64());
    TAKE(step, in.take_f64());
    TAKE(trials, in.take_varint(Width::U64));
    TAKE(too_long, take_option_f64(in));
    TAKE(too_short, take_option_f64(in));
    TAKE(outcome, take_outcome(in));
    s.bracketed = *bracketed;
    s.second_stage = *second_stage;
    s.width = *width;
    s.previous_width = *previous_width;
    s.interval_low = *low;
    s.interval_high = *high;
    s.step = *step;
    s.trials = *trials;
    s.too_long = *too_long;
    s.too_short = *too_short;
    s.outcome = *outcome;
    return s;
}

void put_lbfgsb_memory(PayloadWriter& out, const lb::LbfgsbMemory& m) {
    out.put_varint(m.dimension);
    out.put_varint(m.memory);
    lbfgsb_put_f64s(out, m.steps);
    lbfgsb_put_f64s(out, m.gradient_changes);
    out.put_varint(m.head);
    out.put_varint(m.count);
    lbfgsb_put_f64s(out, m.step_gradient_products);
    lbfgsb_put_f64s(out, m.step_products);
    lbfgsb_put_f64s(out, m.gradient_change_products);
    out.put_f64(m.theta);
}

Decoded<lb::LbfgsbMemory> take_lbfgsb_memory(PayloadReader& in) {
    TAKE(dimension, in.take_varint(Width::U64));
    TAKE(memory, in.take_varint(Width::U64));
    TAKE(steps, in.take_f64_seq());
    TAKE(changes, in.take_f64_seq());
    TAKE(head, in.take_varint(Width::U64));
    TAKE(count, in.take_varint(Width::U64));
    TAKE(sy, in.take_f64_seq());
    TAKE(ss, in.take_f64_seq());
    TAKE(yy, in.take_f64_seq());
    TAKE(theta, in.take_f64());
    return lb::LbfgsbMemory{.dimension = *dimension,
                            .memory = *memory,
                            .steps = std::move(*steps),
                            .gradient_changes = std::move(*changes),
                            .head = *head,
                            .count = *count,
                            .step_gradient_products = std::move(*sy),
                            .step_products = std::move(*ss),
                            .gradient_change_products = std::move(*yy),
                            .theta = *theta};
}

void put_lbfgsb_state(PayloadWriter& out, const lb::LbfgsbState& s) {
    using Individual = lb::LbfgsbIndividual;
    Record<Real>::put(out, s.real);
    lbfgsb_put_f64s(out, s.lower);
    lbfgsb_put_f64s(out, s.upper);
    out.put_seq(s.fixed.size());
    for (std::uint8_t f : s.fixed) out.put_bool(f != 0);
    put_gradients(out, s.gradients);
    put_gradients(out, s.resolved_gradients);
    out.put_f64(s.gradient_tolerance);
    out.put_f64(s.function_tolerance);
    out.put_varint(s.max_line_search);
    put_restarts(out, s.restarts);
    out.put_bool(s.keep_pairs);
    put_objective(out, s.minimize);
    out.put_varint(s.seed);
    Record<StreamRng>::put(out, s.rng);
    put_lbfgsb_memory(out, s.model);
    out.put_seq(1);
    Record<Individual>::put(out, s.current);
    out.put_f64(s.value);
    lbfgsb_put_f64s(out, s.gradient);
    lbfgsb_put_f64s(out, s.direction);
    lbfgsb_put_f64s(out, s.target);
    lbfgsb_put_f64s(out, s.cauchy_point);
    out.put_option(s.line_search.has_value());
    if (s.line_search) put_line_search(out, *s.line_search);
    out.put_f64(s.step_length);
    out.put_bool(s.new_direction);
    out.put_f64(s.best_step);
    lbfgsb_put_f64s(out, s.best_trial_point);
    out.put_f64(s.best_step_value);
    lbfgsb_put_f64s(out, s.best_trial_gradient);
    Record<Fitness>::put(out, s.best_trial_fitness);
    lbfgsb_put_f64s(out, s.trial_gradient);
    put_stencil_option(out, s.stencil);
    out.put_variant(static_cast<std::uint32_t>(s.phase));
    out.put_option(s.converged.has_value());
    if (s.converged) out.put_variant(static_cast<std::uint32_t>(*s.converged));
    for (std::uint64_t count : {s.restart_count, s.iterations, s.skipped_pairs, s.memory_resets,
                                s.gradient_evaluations, s.stencil_evaluations})
        out.put_varint(count);
    out.put_bool(s.restore);
    out.put_bool(s.started);
    out.put_bool(s.pending);
    out.put_varint(s.tell_count);
    out.put_varint(s.evaluation_count);
    out.put_option(s.best.has_value());
    if (s.best) Record<Individual>::put(out, *s.best);
    out.put_varint(s.improved_at);
}

Decoded<lb::LbfgsbState> take_lbfgsb_state(PayloadReader& in) {
    using Individual = lb::LbfgsbIndividual;
    TAKE(real, Record<Real>::take(in));
    TAKE(lower, in.take_f64_seq());
    TAKE(upper, in.take_f64_seq());
    lb::LbfgsbState s{.real = std::move(*real)};
    s.lower = std::move(*lower);
    s.upper = std::move(*upper);
    auto fixed = in.take_seq_into(s.fixed, [](PayloadReader& r) -> Decoded<std::uint8_t> {
        TAKE(bit, r.take_bool());
        return static_cast<std::uint8_t>(*bit ? 1 : 0);
    });
    if (!fixed) return reject(fixed.error());
    TAKE(gradients, take_gradients(in));
    TAKE(resolved, take_gradients(in));
    TAKE(gradient_tolerance, in.take_f64());
    TAKE(function_tolerance, in.take_f64());
    TAKE(max_line_search, in.take_varint(Width::U64));
    TAKE(restarts, take_restarts(in));
    TAKE(keep_pairs, in.take_bool());
    TAKE(minimize, take_objective(in));
    TAKE(seed, in.take_varint(Width::U64));
    TAKE(rng, Record<StreamRng>::take(in));
    TAKE(model, take_lbfgsb_memory(in));
    std::vector<Individual> current;
    if (auto ok = take_seq(in, current); !ok) return reject(ok.error());
    if (current.size() != 1) return reject();
    TAKE(value, in.take_f64());
    TAKE(gradient, in.take_f64_seq());
    TAKE(direction, in.take_f64_seq());
    TAKE(target, in.take_f64_seq());
    TAKE(cauchy_point, in.take_f64_seq());
    TAKE(searching, in.take_option());
    if (*searching) {
        TAKE(search, take_line_search(in));
        s.line_search = std::move(*search);
    }
    TAKE(step_length, in.take_f64());
    TAKE(new_direction, in.take_bool());
    TAKE(best_step, in.take_f64());
    TAKE(best_trial_point, in.take_f64_seq());
    TAKE(best_step_value, in.take_f64());
    TAKE(best_trial_gradient, in.take_f64_seq());
    TAKE(best_trial_fitness, Record<Fitness>::take(in));
    TAKE(trial_gradient, in.take_f64_seq());
    TAKE(stencil, take_stencil_option(in));
    TAKE(phase, in.take_variant());
    if (*phase > 2) return reject();
    TAKE(stopped, in.take_option());
    if (*stopped) {
        TAKE(why, in.take_variant());
        if (*why > 3) return reject();
        s.converged = static_cast<lb::LbfgsbStop>(*why);
    }
    std::uint64_t counts[6];
    for (std::uint64_t& count : counts) {
        TAKE(read, in.take_varint(Width::U64));
        count = *read;
    }
    TAKE(restore, in.take_bool());
    TAKE(started, in.take_bool());
    TAKE(pending, in.take_bool());
    TAKE(tell_count, in.take_varint(Width::U64));
    TAKE(evaluation_count, in.take_varint(Width::U64));
    TAKE(best, take_option<Individual>(in));
    TAKE(improved_at, in.take_varint(Width::U64));

    s.gradients = *gradients;
    s.resolved_gradients = *resolved;
    s.gradient_tolerance = *gradient_tolerance;
    s.function_tolerance = *function_tolerance;
    s.max_line_search = *max_line_search;
    s.restarts = *restarts;
    s.keep_pairs = *keep_pairs;
    s.minimize = *minimize;
    s.seed = *seed;
    s.rng = std::move(*rng);
    s.model = std::move(*model);
    s.current = std::move(current[0]);
    s.value = *value;
    s.gradient = std::move(*gradient);
    s.direction = std::move(*direction);
    s.target = std::move(*target);
    s.cauchy_point = std::move(*cauchy_point);
    s.step_length = *step_length;
    s.new_direction = *new_direction;
    s.best_step = *best_step;
    s.best_trial_point = std::move(*best_trial_point);
    s.best_step_value = *best_step_value;
    s.best_trial_gradient = std::move(*best_trial_gradient);
    s.best_trial_fitness = *best_trial_fitness;
    s.trial_gradient = std::move(*trial_gradient);
    s.stencil = std::move(*stencil);
    s.phase = static_cast<lb::LbfgsbPhase>(*phase);
    s.restart_count = counts[0];
    s.iterations = counts[1];
    s.skipped_pairs = counts[2];
    s.memory_resets = counts[3];
    s.gradient_evaluations = counts[4];
    s.stencil_evaluations = counts[5];
    s.restore = *restore;
    s.started = *started;
    s.pending = *pending;
    s.tell_count = *tell_count;
    s.evaluation_count = *evaluation_count;
    s.best = std::move(*best);
    s.improved_at = *improved_at;
    return s;
}

bool lbfgsb_state_valid(const lb::LbfgsbState& s) {
    const Real& kind = s.real;
    const std::size_t n = kind.len();
    if (kind.free_genes().empty()) return false;
    // The bounds as the method keeps them, from the genome.
    if (s.lower.size() != n || s.upper.size() != n || s.fixed.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const Bound& b = kind.bounds()[i];
        if (!(s.lower[i] == b.low && s.upper[i] == b.high) || (s.fixed[i] != 0) != (b.low == b.high)) return false;
    }
    // The constructor's ranges.
    if (!gradients_valid(s.gradients) || !gradients_valid(s.resolved_gradients)) return false;
    if (std::holds_alternative<Gradients::Auto>(s.resolved_gradients.variant())) return false;
    if (!(std::isfinite(s.gradient_tolerance) && s.gradient_tolerance >= 0.0)) return false;
    if (!(std::isfinite(s.function_tolerance) && s.function_tolerance >= 0.0)) return false;
    if (s.max_line_search == 0 || !restarts_valid(s.restarts)) return false;
    // The model: m·n and m·m values, without overflow.
    const lb::LbfgsbMemory& m = s.model;
    if (m.memory == 0 || m.dimension != n || !lb::memory_fits(m.memory, n)) return false;
    if (m.head >= m.memory || m.count > m.memory) return false;
    const std::uint64_t rows = m.memory * n, square = m.memory * m.memory;
    if (m.steps.size() != rows || m.gradient_changes.size() != rows) return false;
    for (const std::vector<double>* products : {&m.step_gradient_products, &m.step_products, &m.gradient_change_products})
        if (products->size() != square) return false;
    // Every per-gene list of n values.
    for (const std::vector<double>* list : {&s.current.genome, &s.gradient, &s.direction, &s.target, &s.cauchy_point,
                                            &s.best_trial_point, &s.best_trial_gradient, &s.trial_gradient})
        if (list->size() != n) return false;
    if (s.line_search && s.line_search->settings.max_trials == 0) return false;
    if (s.best && !fits(kind, s.best->genome)) return false;
    return stencil_fits(s.stencil, s.resolved_gradients, kind);
}

void Codec<lb::Lbfgsb>::encode(PayloadWriter& out, const A& method) { put_lbfgsb_state(out, method.state()); }

auto Codec<lb::Lbfgsb>::decode(PayloadReader& in) -> Decoded<A> {
    TAKE(state, take_lbfgsb_state(in));
    if (!lbfgsb_state_valid(*state)) return reject();
    return A::from_state(std::move(*state));
}

}  // namespace quorlane::checkpoint
