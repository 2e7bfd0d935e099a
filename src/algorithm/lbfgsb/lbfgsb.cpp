/*
 * Runs a bounded quasi-Newton search as a state machine driven by ask and tell. An ask hands out
 * one point, followed by its stencil points when the gradient is estimated, and the told values
 * pass through advance to start_step or search_step. start_step takes the value and gradient at
 * the iterate and opens a line search. search_step feeds it one trial per tell, then moves the
 * iterate, retries without correction pairs, or stops. The phase, the restore flag and the pending
 * flag decide what the next ask hands out, so they must change together with the points they
 * describe.
 */
#include "algorithm/lbfgsb/lbfgsb.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <fmt/format.h>

#include "algorithm/storage_limit.hpp"
#include "core/tell.hpp"
#include "internal_failure.hpp"
#include "population.hpp"
#include "settings.hpp"

namespace quorlane::algorithm::lbfgsb {
namespace {

// Stands for a value not known yet, and replaces a NaN among the told values whatever its bits
// were.
constexpr double canonical_nan = std::numeric_limits<double>::quiet_NaN();

// Expects lo <= hi. With bounds 0 and 1, 1.2 becomes 1 and 0.4 stays; a NaN passes through, so the
// caller still sees it.
double clamp_to(double v, double lo, double hi) {
    if (v != v) return v;
    return v < lo ? lo : (v > hi ? hi : v);
}

bool finite(double v) { return std::isfinite(v); }

// The constructor and a control's change of memory refuse the same counts.
Status check_memory(std::uint64_t memory, std::uint64_t genes) {
    if (memory == 0) return fail(Error::invalid_setting("memory", "must be at least 1 correction pair, got 0"));
    if (!memory_fits(memory, genes))
        return fail(Error::invalid_setting(
            "memory", fmt::format("{} correction pairs of {} genes don't fit in memory", memory, genes)));
    return {};
}

}  // namespace

const char* stop_name(LbfgsbStop stop) {
    switch (stop) {
    case LbfgsbStop::ProjectedGradient: return "projected_gradient";
    case LbfgsbStop::RelativeDecrease: return "relative_decrease";
    case LbfgsbStop::LineSearch: return "line_search";
    case LbfgsbStop::NotFinite: return "not_finite";
    }
    // Reached only by a value outside the four enumerators, since each of them returns above.
    return "";
}

Result<Lbfgsb> Lbfgsb::create(LbfgsbSettings s) {
    // With all genes fixed the direction would be zero everywhere, and no line search could start.
    if (s.real.free_genes().empty())
        return fail(Error::invalid_setting("real", "L-BFGS-B needs a gene with more than one value"));
    if (Status ok = check_memory(s.memory, s.real.len()); !ok) return fail(std::move(ok).error());
    if (Status ok = s.gradients.check_step(); !ok) return fail(std::move(ok).error());
    for (const auto& [name, value] : {std::pair{"gradient_tolerance", s.gradient_tolerance},
                                      std::pair{"function_tolerance", s.function_tolerance}})
        if (Status ok = settings::check_finite_at_least_0(name, value); !ok) return fail(std::move(ok).error());
    if (s.max_line_search == 0)
        return fail(Error::invalid_setting("max_line_search", "must be at least 1 trial, got 0"));
    if (Status ok = settings::check_restart_times(s.restarts); !ok) return fail(std::move(ok).error());
    if (s.initial_genome)
        if (Status ok = s.real.check(*s.initial_genome); !ok) return fail(std::move(ok).error());

    // A drawn seed is kept in the state like a given one, so seed() can report it and the run can
    // be repeated.
    const std::uint64_t seed = s.seed ? *s.seed : StreamRng::from_thread_rng().next_u64();
    // Read before `s` is moved into the constructor below.
    const std::size_t n = s.real.len();
    LbfgsbModel model(n, static_cast<std::size_t>(s.memory));
    Lbfgsb made(std::move(s), seed, std::move(model));
    // The constructor has already turned Auto into forward differences, so a stencil is built here
    // unless the gradients are supplied; set_provides may replace it later.
    if (!std::holds_alternative<Gradients::Supplied>(made.state_.resolved_gradients.variant())) {
        auto stencil = Stencil::create(made.state_.resolved_gradients, made.state_.real);
        if (!stencil) return fail(std::move(stencil.error()));
        made.stencil_ = std::move(*stencil);
    }
    return made;
}

// state_.real and state_.rng must be set before the starting genome is drawn, because the draw
// uses both. A given initial genome takes nothing from the generator, so later restarts then draw
// from its beginning.
Lbfgsb::Lbfgsb(LbfgsbSettings s, std::uint64_t seed, LbfgsbModel model) : model_(std::move(model)) {
    state_.real = std::move(s.real);
    state_.gradients = s.gradients;
    state_.resolved_gradients =
        std::holds_alternative<Gradients::Auto>(s.gradients.variant()) ? Gradients(Gradients::Forward{}) : s.gradients;
    state_.gradient_tolerance = s.gradient_tolerance;
    state_.function_tolerance = s.function_tolerance;
    state_.max_line_search = s.max_line_search;
    state_.restarts = s.restarts;
    state_.keep_pairs = s.keep_pairs;
    state_.minimize = s.minimize;
    state_.seed = seed;
    state_.rng = StreamRng::seed_from_u64(seed);
    state_.value = canonical_nan;
    state_.best_step_value = canonical_nan;
    const std::size_t n = state_.real.len();
    Genome start = s.initial_genome ? std::move(*s.initial_genome) : state_.real.random_genome(state_.rng);
    state_.lower.resize(n);
    state_.upper.resize(n);
    state_.fixed.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        state_.lower[i] = state_.real.bounds()[i].low;
        state_.upper[i] = state_.real.bounds()[i].high;
        // A gene whose bounds coincide can't move; advance zeroes its gradient entry so that it
        // has no part in the tests or the direction.
        state_.fixed[i] = state_.lower[i] == state_.upper[i] ? 1 : 0;
    }
    state_.current = Individual(std::move(start));
    // Every list gets one entry per gene now: advance writes trial_gradient by index, and later
    // swaps exchange these buffers, so a shorter one would turn up in another's place.
    for (std::vector<double>* list :
         {&state_.gradient, &state_.direction, &state_.target, &state_.cauchy_point, &state_.best_trial_point,
          &state_.best_trial_gradient, &state_.trial_gradient})
        list->assign(n, 0.0);
    (void)state_.keep_pairs;
}

// While the method runs, the model, line search and stencil fields of state_ are empty; the live
// objects fill them in the copy alone.
LbfgsbState Lbfgsb::state() const {
    LbfgsbState s = state_;
    s.model = model_.record();
    if (line_search_) s.line_search = line_search_->state();
    if (stencil_) s.stencil = stencil_->state();
    return s;
}

Lbfgsb Lbfgsb::from_state(LbfgsbState state) { return Lbfgsb(std::move(state)); }

// Members are initialised in the order they are declared, so state_ is in place when model_ takes
// its record out of it. Declaring model_ first would read a state not yet built.
Lbfgsb::Lbfgsb(LbfgsbState&& s) : state_(std::move(s)), model_(LbfgsbModel::from_record(std::move(state_.model))) {
    if (state_.line_search) line_search_ = LineSearch::from_state(*state_.line_search);
    if (state_.stencil) stencil_ = Stencil::from_state(std::move(*state_.stencil));
    state_.model = {};
    state_.line_search.reset();
    state_.stencil.reset();
}

// Whatever can fail runs before the first assignment, so a refused policy leaves the old gradients
// and stencil in use.
Status Lbfgsb::set_provides(const Provides& provides) {
    auto resolved = state_.gradients.resolve(provides.gradient, state_.real);
    if (!resolved) return fail(std::move(resolved.error()));
    const Gradients& r = *resolved;
    // An unchanged policy returns early and so keeps an ask that is already out.
    if (r == state_.resolved_gradients) return {};
    std::optional<Stencil> stencil;
    if (!std::holds_alternative<Gradients::Supplied>(r.variant()) && !std::holds_alternative<Gradients::Auto>(r.variant())) {
        auto made = Stencil::create(r, state_.real);
        if (!made) return fail(std::move(made.error()));
        stencil = std::move(*made);
    }
    state_.resolved_gradients = r;
    stencil_ = std::move(stencil);
    // Another policy can ask for another number of points, so the ask that is out is dropped and
    // the next one prepares its points afresh.
    state_.pending = prepared_ = false;
    return {};
}

// Builds the asked points from the state alone, with no random draw, so the same points can be
// made again for an ask that was out when the state was saved.
void Lbfgsb::prepare_points() {
    const std::size_t n = state_.real.len();
    const std::size_t p = stencil_ ? stencil_->count() : 0;
    // The point itself plus its stencil: 4 stencil points give 5. A finished search asks for
    // nothing, unless the iterate is to be evaluated again.
    const std::size_t count = state_.phase == LbfgsbPhase::Finished && !state_.restore ? 0 : p + 1;
    while (asked_points_.size() < count) asked_points_.emplace_back(Genome(n, 0.0));
    asked_indices_.resize(count);
    for (std::size_t i = 0; i < count; ++i) asked_indices_[i] = i;
    prepared_ = true;
    if (count == 0) return;
    Individual& first = asked_points_[0];
    first.fitness.reset();
    first.age = 0;
    if (state_.restore || state_.phase == LbfgsbPhase::Start) {
        first.genome = state_.current.genome;
    } else if (state_.step_length == 1.0) {
        // Copied, because x + 1.0 * (target - x) can differ from the target by rounding.
        first.genome = state_.target;
    } else {
        first.genome.resize(n);
        // With x = 0.5, direction 2 and step 0.25 the gene becomes 1.0. The clamp catches a
        // rounding error that would carry it past a bound.
        for (std::size_t i = 0; i < n; ++i)
            first.genome[i] = clamp_to(state_.current.genome[i] + state_.step_length * state_.direction[i],
                                       state_.lower[i], state_.upper[i]);
    }
    // The stencil is placed around the first point, so that genome must be complete by now.
    if (stencil_) {
        Status placed = stencil_->points(first.genome);
        QUORLANE_ENSURE(placed.has_value(), "a stencil is placed around a point of the genome's length");
        for (std::size_t k = 0; k < p; ++k) {
            Individual& point = asked_points_[k + 1];
            point.fitness.reset();
            point.age = 0;
            point.genome.resize(n);
            Status written = stencil_->point(k, point.genome);
            QUORLANE_ENSURE(written.has_value(), "every stencil point can be written");
        }
    }
}

// Asking again before a tell returns the same points and draws nothing.
core::Ask<LbfgsbIndividual> Lbfgsb::ask() {
    if (!state_.pending) {
        // Phase Start with `started` set means that stop() granted a restart. The first start
        // keeps the genome from the constructor, and a re-evaluation keeps the iterate, so neither
        // uses up a restart.
        if (state_.phase == LbfgsbPhase::Start && state_.started && !state_.restore) {
            ++state_.restart_count;
            state_.current = Individual(state_.real.random_genome(state_.rng));
            model_.clear();
            state_.converged.reset();
            state_.new_direction = true;
            line_search_.reset();
        }
        prepare_points();
        state_.pending = true;
    } else if (!prepared_) {
        // The ask was out when the state was saved: its points are rebuilt, while any restart it
        // made is already in the state.
        prepare_points();
    }
    // The point list doesn't shrink, so it can be longer than this ask; the index list has the
    // true count.
    return {std::span<const Individual>(asked_points_).first(asked_indices_.size()), asked_indices_};
}

// Before the first tell there is nothing to evaluate again, as the coming ask hands out the start
// anyway. Otherwise the next tell goes to start_step, which also drops the old best.
void Lbfgsb::begin_stage(bool restart) {
    if (state_.started) {
        state_.restore = true;
        prepared_ = false;
    }
    if (!state_.restore) return;
    state_.converged.reset();
    if ((restart || !state_.keep_pairs) && model_.count() > 0) {
        model_.clear();
        ++state_.memory_resets;
    }
}

// The refusal applies only to values for an ask that is out; other calls go on to advance, which
// judges them by the usual rules.
Status Lbfgsb::tell(std::span<const Fitness> values) {
    if (state_.pending && !values.empty() && supplied())
        return fail(Error::invalid_setting("gradients", "the gradients are supplied: tell them with `tell_evaluations`"));
    return advance(values, std::nullopt);
}

Status Lbfgsb::tell_evaluations(const Evaluations& evaluations) {
    const std::span<const Fitness> values(evaluations.fitness);
    // An empty tell has no gradient to check: it is taken or refused as any other.
    if (!supplied() || values.empty()) return advance(values, std::nullopt);
    const std::size_t n = state_.real.len();
    const auto& gradient = evaluations.extras.gradient;
    // One point is asked when gradients are supplied, so the first n entries are its gradient; n
    // must match the gene count even if the list is longer.
    if (!gradient || evaluations.extras.n != n || gradient->size() < n)
        return fail(Error::invalid_setting(
            "gradients", fmt::format("the gradients are supplied, but the evaluations have no gradient of {} values", n)));
    return advance(values, std::span<const double>(*gradient).first(n));
}

Status Lbfgsb::advance(std::span<const Fitness> values, std::optional<std::span<const double>> gradient) {
    // The asked points are known once prepared, and only an ask out prepares them.
    if (state_.pending && !prepared_) prepare_points();
    // A refused tell returns before prepared_ is cleared, so the asked points remain for another
    // attempt.
    if (Status ok = core::open_tell(state_.pending, asked_indices_.size(), values.size(), state_.evaluation_count); !ok)
        return ok;
    prepared_ = false;
    const std::size_t count = values.size();
    // An empty tell, as after an ask from a finished search, counts as a generation but leaves the
    // search where it was.
    if (count == 0) {
        ++state_.tell_count;
        recent_start_ = recent_end_ = 0;
        return {};
    }
    ++state_.gradient_evaluations;
    state_.stencil_evaluations += count - 1;
    for (std::size_t j = 0; j < count; ++j) asked_points_[j].fitness = values[j];
    // The first tell and a re-evaluation don't count as generations, so generation() is still 0
    // after the starting point is told. This must run before start_step changes both flags.
    if (!state_.restore && state_.started) ++state_.tell_count;
    recent_start_ = 0;
    recent_end_ = count;

    const double sign = state_.minimize ? 1.0 : -1.0;
    double v = values[0].value;
    if (v != v) v = canonical_nan;
    const std::size_t n = state_.real.len();
    if (!stencil_) {
        if (gradient) {
            const std::size_t upto = std::min(n, gradient->size());
            for (std::size_t i = 0; i < upto; ++i) state_.trial_gradient[i] = sign * (*gradient)[i];
        } else {
            // With neither a gradient nor a stencil the entries become NaN. At least one gene is
            // free, so all_finite turns out false and the point is handled as not finite.
            std::fill(state_.trial_gradient.begin(), state_.trial_gradient.end(), canonical_nan);
        }
    } else {
        stencil_values_.resize(count - 1);
        for (std::size_t j = 1; j < count; ++j) {
            const double value = values[j].value;
            stencil_values_[j - 1] = value != value ? canonical_nan : value;
        }
        // The stencil works on the values as told; the sign is applied to its result afterwards,
        // once.
        Status estimated = stencil_->gradient(v, stencil_values_, state_.trial_gradient);
        QUORLANE_ENSURE(estimated.has_value(), "the stencil estimates a gradient from its own points");
        for (double& entry : state_.trial_gradient) entry *= sign;
    }
    // Comes before the finiteness test, so a NaN for a gene that can't move doesn't spoil the
    // point.
    for (std::size_t i = 0; i < n; ++i)
        if (state_.fixed[i] != 0) state_.trial_gradient[i] = 0.0;
    bool all_finite = finite(v);
    for (double entry : state_.trial_gradient) all_finite = all_finite && finite(entry);
    // When maximising, a told 3 becomes -3, so a decrease of f is an improvement in both senses.
    const double f = sign * v;

    if (state_.restore || state_.phase == LbfgsbPhase::Start) {
        start_step(values[0], all_finite, f, count);
    } else {
        update_best(count);
        search_step(f, all_finite);
    }
    return {};
}

// Stencil points are offered too, so the best can be a point that was never an iterate. tell_count
// already includes this tell where it counts.
void Lbfgsb::update_best(std::size_t count) {
    for (std::size_t j = 0; j < count; ++j)
        if (population::offer_best(state_.best, asked_points_[j], state_.minimize))
            state_.improved_at = state_.tell_count;
}

// Makes the told point the base of a new search: its value and gradient replace the old ones
// before the stopping test and the line search read them.
void Lbfgsb::start_step(const Fitness& first, bool all_finite, double f, std::size_t count) {
    state_.current.fitness = first;
    // Point 0 is now the iterate that population() shows, so the recent range begins after it.
    recent_start_ = 1;
    // The old best was measured before the re-evaluation; it goes before update_best, or it could
    // outrank the new values.
    if (state_.restore) {
        state_.best.reset();
        state_.improved_at = state_.tell_count;
    }
    update_best(count);
    state_.started = true;
    state_.value = f;
    state_.gradient.swap(state_.trial_gradient);
    state_.restore = false;
    line_search_.reset();
    state_.new_direction = true;
    if (all_finite) {
        const double norm = projected_gradient_norm(state_.current.genome, state_.gradient, state_.lower, state_.upper);
        // A norm equal to the tolerance counts as converged, as in check_progress.
        if (norm > state_.gradient_tolerance) {
            state_.converged.reset();
            start_line_search();
            return;
        }
        state_.converged = LbfgsbStop::ProjectedGradient;
    } else {
        state_.converged = LbfgsbStop::NotFinite;
    }
    stop();
}

// With `restarts` at 2, stops at restart counts 0 and 1 lead back to Start and the stop at 2
// finishes. The count itself grows in ask, when the new start is drawn.
void Lbfgsb::stop() {
    line_search_.reset();
    const bool restart_left = state_.restarts && state_.restart_count < *state_.restarts;
    state_.phase = restart_left ? LbfgsbPhase::Start : LbfgsbPhase::Finished;
}

// Reports the trial to the line search as its value and its slope along the direction. A point
// that isn't finite is reported as NaN for both.
void Lbfgsb::search_step(double f, bool all_finite) {
    if (!line_search_) return;
    const std::size_t n = state_.real.len();
    double phi = canonical_nan, dphi = canonical_nan;
    if (all_finite) {
        phi = f;
        dphi = 0.0;
        // For gradient (2, -1) and direction (-1, 3) the slope is -2 - 3 = -5.
        for (std::size_t i = 0; i < n; ++i) dphi += state_.trial_gradient[i] * state_.direction[i];
    }
    const double t = state_.step_length;
    const LineSearchOutcome outcome = line_search_->observe(phi, dphi);
    // The line search may end on an earlier trial than the last, so the point, value and gradient
    // of its best step are kept as they arrive; they couldn't be recovered later.
    if (all_finite && ((outcome.is_final() && outcome.step == t) || line_search_->best_step() == t)) {
        state_.best_step = t;
        state_.best_step_value = f;
        state_.best_trial_fitness = asked_points_[0].fitness.value_or(Fitness::invalid());
        state_.best_trial_point = asked_points_[0].genome;
        state_.best_trial_gradient.swap(state_.trial_gradient);
    }
    if (!outcome.is_final()) {
        state_.step_length = outcome.step;
        return;
    }
    const double e = outcome.step;
    // The final step is taken only if its trial was kept and its value is strictly below the
    // iterate's; a step of 0 means no progress.
    if (e > 0.0 && e == state_.best_step && state_.best_step_value < state_.value) {
        ++state_.iterations;
        line_search_.reset();
        // The pair comes from the differences between new and old point and gradient, so this must
        // run before the iterate is overwritten. A pair the model turns down is counted, and the
        // step is still taken.
        if (!model_.update(state_.best_trial_point, state_.current.genome, state_.best_trial_gradient, state_.gradient,
                           0x1p-52))
            ++state_.skipped_pairs;
        const double f_old = state_.value;
        state_.current = Individual(state_.best_trial_point, state_.best_trial_fitness);
        state_.gradient.swap(state_.best_trial_gradient);
        state_.value = state_.best_step_value;
        // An accepted earlier trial isn't among the points just told, so the range then stays
        // whole.
        if (e == t) recent_start_ = 1;
        state_.new_direction = false;
        check_progress(f_old);
        return;
    }
    // The line search failed and the iterate is unchanged. Without pairs the retry would repeat
    // the same direction, so the search stops; with pairs, they are dropped and a fresh direction
    // is tried from the same point.
    if (model_.count() == 0) {
        state_.converged = LbfgsbStop::LineSearch;
        stop();
        return;
    }
    model_.clear();
    ++state_.memory_resets;
    state_.new_direction = true;
    line_search_.reset();
    start_line_search();
}

void Lbfgsb::check_progress(double f_old) {
    if (projected_gradient_norm(state_.current.genome, state_.gradient, state_.lower, state_.upper) <=
        state_.gradient_tolerance) {
        state_.converged = LbfgsbStop::ProjectedGradient;
        stop();
        return;
    }
    const double f = state_.value;
    const double scale = std::max({std::fabs(f_old), std::fabs(f), 1.0});
    // The decrease is measured against the larger value, but at least 1. With tolerance 2.22e-9,
    // going from 1000 to 999.999999 gains 1e-6, below 2.22e-6, and stops. With tolerance 0 this
    // test doesn't fire, since accepted steps strictly decrease the value.
    if (scale * state_.function_tolerance >= f_old - f) {
        state_.converged = LbfgsbStop::RelativeDecrease;
        stop();
        return;
    }
    // Cleared before the call, because start_line_search records its own reason if it finds no
    // direction.
    state_.converged.reset();
    start_line_search();
}

// Finds a descent direction from the iterate and opens a line search along it, or stops. The loop
// runs at most twice: a failed first pass clears the pairs, and a failure without pairs stops.
void Lbfgsb::start_line_search() {
    const std::size_t n = state_.real.len();
    const Genome& x = state_.current.genome;
    double derivative = 0.0;
    for (;;) {
        workspace_.reserve(n, model_.memory());
        bool found = false;
        // An empty model has no middle matrix to factor. If factoring fails, the pairs are dropped
        // below.
        if (model_.count() == 0 || model_.factor_middle(workspace_.middle_factor)) {
            workspace_.cauchy_point(model_, x, state_.gradient, state_.lower, state_.upper, state_.fixed,
                                    state_.cauchy_point);
            if (workspace_.subspace_step(model_, x, state_.gradient, state_.lower, state_.upper, state_.fixed, state_.cauchy_point,
                                         state_.target)) {
                derivative = 0.0;
                for (std::size_t i = 0; i < n; ++i) {
                    // Measured from x to the target, so step 1 lands on the target; prepare_points
                    // relies on this.
                    state_.direction[i] = state_.target[i] - x[i];
                    derivative += state_.direction[i] * state_.gradient[i];
                }
                // Zero, positive and NaN slopes are all refused, since the line search needs a
                // value that falls at first.
                found = finite(derivative) && derivative < 0.0;
            }
        }
        if (found) break;
        if (model_.count() == 0) {
            state_.converged = LbfgsbStop::LineSearch;
            stop();
            return;
        }
        model_.clear();
        ++state_.memory_resets;
        state_.new_direction = true;
    }
    double max_step, initial;
    if (state_.new_direction) {
        double sum = 0.0;
        for (double di : state_.direction) sum += di * di;
        const double norm = std::sqrt(sum);
        max_step = 1.0;
        // The first trial moves at most a distance of 1: a direction of length 4 starts at 0.25,
        // one of length 0.5 at 1. The length isn't 0 here, as the slope is negative.
        initial = std::min(1.0 / norm, 1.0);
    } else {
        // The step may go past the target up to the first bound. A gene at 0.5 moving by 0.25
        // towards 1 allows 2, one at 0.5 moving by -0.4 towards 0 allows 1.25; max_step is 1.25
        // and the first trial 1.
        max_step = std::numeric_limits<double>::max();
        for (std::size_t i = 0; i < n; ++i) {
            const double di = state_.direction[i];
            double q;
            if (di > 0.0) q = (state_.upper[i] - x[i]) / di;
            else if (di < 0.0) q = (state_.lower[i] - x[i]) / di;
            else continue;
            if (q < max_step) max_step = q;
        }
        // Keeps the limit positive, at the smallest normal double, when a gene moving outwards
        // already sits on its bound.
        if (!(max_step >= 0x1p-1022)) max_step = 0x1p-1022;
        initial = std::min(max_step, 1.0);
    }
    LineSearchSettings settings{.ftol = 1e-4,
                                .gtol = 0.9,
                                .xtol = 1e-10,
                                .min_step = 0.0,
                                .max_step = max_step,
                                .max_trials = state_.max_line_search};
    auto made = LineSearch::create(settings, state_.value, derivative, initial);
    if (!made) {
        state_.converged = LbfgsbStop::LineSearch;
        stop();
        return;
    }
    line_search_ = std::move(*made);
    state_.step_length = initial;
    // Marks that no trial of this search is kept yet; a step left from the previous search could
    // otherwise match the final one in search_step.
    state_.best_step = 0.0;
    state_.phase = LbfgsbPhase::Search;
}

// The same size returns early and keeps the model as it is, pairs included.
Status Lbfgsb::set_memory(std::uint64_t memory) {
    if (Status ok = check_memory(memory, state_.real.len()); !ok) return ok;
    if (memory == model_.memory()) return {};
    const std::uint64_t n = state_.real.len();
    // The model's five tables and the direction's eight m × m scratch lists.
    require_allocatable(memory, memory);
    // Two of the five tables are m × n and three are m × m, which with the eight scratch lists
    // makes 11 m². For m = 10 and n = 100 that is 2000 + 1100 = 3100 entries.
    require_allocatable(1, 2 * memory * n + 11 * memory * memory);
    LbfgsbModel resized = model_.with_memory(static_cast<std::size_t>(memory));
    workspace_.reserve(static_cast<std::size_t>(n), static_cast<std::size_t>(memory));
    model_ = std::move(resized);
    return {};
}

Status Lbfgsb::request_reevaluation() {
    if (state_.pending) return fail(Error::reevaluation_out_of_turn());
    begin_stage(true);
    return {};
}

std::optional<double> Lbfgsb::projected_gradient() const {
    if (!state_.started) return std::nullopt;
    // Uses the gradient in the minimisation sense, the same figure that the stopping tests compare
    // with the tolerance.
    return projected_gradient_norm(state_.current.genome, state_.gradient, state_.lower, state_.upper);
}

}  // namespace quorlane::algorithm::lbfgsb
