/*
 * Saves and restores an L-BFGS-B run. The state goes through its field list, while the line search
 * inside it has a hand-written layout whose put and take functions must name the same values in
 * the same order. Decoding reads the whole state, tests it with `lbfgsb_state_valid`, and only
 * then moves it into a method. Small helpers handle the optional values, writing a presence flag
 * ahead of the value.
 */
#include "checkpoint/lbfgsb_codec.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "checkpoint/archive.hpp"
#include "checkpoint/gradient_records.hpp"
#include "checkpoint/records.hpp"

namespace quorlane::checkpoint {

#define TAKE QUORLANE_TAKE

namespace lb = algorithm::lbfgsb;

namespace {

using Outcome = lb::LineSearchOutcome;

// An absent value costs only its flag; no placeholder number follows, so the reader must branch on
// the flag as well.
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

// Layout: presence flag, kind, step, and the end reason for Stopped alone. `take_outcome` makes
// the same choice from the kind it has just read.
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
    // Checked before the cast, so that only the kinds 0 to 2 ever become an enum value.
    if (*index > 2) return reject();
    TAKE(step, in.take_f64());
    // MaxStep here is a filler for the kinds that carry no end reason; a Stopped outcome
    // overwrites it below, and for the others it is never written out.
    Outcome outcome{static_cast<Outcome::Kind>(*index), *step, lb::LineSearchEnd::MaxStep};
    if (outcome.kind == Outcome::Kind::Stopped) {
        TAKE(reason, in.take_varint(Width::U32));
        // Same guard as for the kind: reasons 0 to 5 are cast, anything larger is refused.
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
    // Three points of step, value and derivative each: start, best, other. The start's step is not
    // a field of the state, so the constant stands in its slot.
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
    // Reads through pointers in the order `put_line_search` wrote; moving an entry would load one
    // setting's bytes into another without any error.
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
    // Compares bits because -0.0 == 0.0 holds for doubles: a stored -0.0 would pass a plain
    // comparison and then be written back as +0.0, which is different bytes.
    if (std::bit_cast<std::uint64_t>(start_step) != std::bit_cast<std::uint64_t>(origin)) return reject();
    // The reads below must keep the order of the writes; the assignments after them can stand in
    // any order.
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

// Checks run from sizes to contents: a list is indexed only after its length is known to be n, and
// products of sizes are formed only after they are known to fit.
bool lbfgsb_state_valid(const lb::LbfgsbState& s) {
    const Real& kind = s.real;
    const std::size_t n = kind.len();
    if (kind.free_genes().empty()) return false;
    // The bounds as the method keeps them, from the genome.
    if (s.lower.size() != n || s.upper.size() != n || s.fixed.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const Bound& b = kind.bounds()[i];
        // A gene must be flagged fixed exactly when its bounds coincide: bounds 2 and 2 need a
        // nonzero flag, bounds 0 and 1 need zero. The saved bounds must equal the genome's own,
        // and a NaN among them fails the comparison.
        if (!(s.lower[i] == b.low && s.upper[i] == b.high) || (s.fixed[i] != 0) != (b.low == b.high)) return false;
    }
    // The constructor's ranges.
    if (!gradients_valid(s.gradients) || !gradients_valid(s.resolved_gradients)) return false;
    // The resolved choice has to be a concrete one, so Auto is refused here.
    if (std::holds_alternative<Gradients::Auto>(s.resolved_gradients.variant())) return false;
    // Zero is an accepted tolerance; negative, infinite and NaN values are not.
    if (!(std::isfinite(s.gradient_tolerance) && s.gradient_tolerance >= 0.0)) return false;
    if (!(std::isfinite(s.function_tolerance) && s.function_tolerance >= 0.0)) return false;
    if (s.max_line_search == 0 || !restarts_valid(s.restarts)) return false;
    // The model: m·n and m·m values, without overflow.
    const lb::LbfgsbMemory& m = s.model;
    // Must come before the products below, which are multiplied without a check of their own.
    if (m.memory == 0 || m.dimension != n || !lb::memory_fits(m.memory, n)) return false;
    // `head` is a position and `count` a quantity: with a memory of 5, `head` runs from 0 to 4
    // while `count` may reach 5.
    if (m.head >= m.memory || m.count > m.memory) return false;
    // With a memory of 5 and 3 genes, `rows` is 15 and `square` is 25.
    const std::uint64_t rows = m.memory * n, square = m.memory * m.memory;
    if (m.steps.size() != rows || m.gradient_changes.size() != rows) return false;
    for (const std::vector<double>* products : {&m.step_gradient_products, &m.step_products, &m.gradient_change_products})
        if (products->size() != square) return false;
    // Every per-gene list of n values.
    for (const std::vector<double>* list : {&s.current.genome, &s.gradient, &s.direction, &s.target, &s.cauchy_point,
                                            &s.best_trial_point, &s.best_trial_gradient, &s.trial_gradient})
        if (list->size() != n) return false;
    // A state with no line search under way passes; one that is present must allow at least one
    // trial.
    if (s.line_search && s.line_search->settings.max_trials == 0) return false;
    if (s.best && !fits(kind, s.best->genome)) return false;
    return stencil_fits(s.stencil, s.resolved_gradients, kind);
}

void Codec<lb::Lbfgsb>::encode(PayloadWriter& out, const A& method) { write_fields(out, method.state()); }

// The validity test has to happen here, since this codec's `validate` accepts every method.
auto Codec<lb::Lbfgsb>::decode(PayloadReader& in) -> Decoded<A> {
    lb::LbfgsbState s{};
    if (auto ok = read_fields(in, s); !ok) return reject(ok.error());
    if (!lbfgsb_state_valid(s)) return reject();
    return A::from_state(std::move(s));
}

}  // namespace quorlane::checkpoint
