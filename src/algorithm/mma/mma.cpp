// MMA and GCMMA: construction, the ask/tell protocol, acceptance with the KKT and step
// tests, the moving asymptotes and the restoration points.

#include "algorithm/mma/mma.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "algorithm/nan_rules.hpp"
#include "core/tell.hpp"
#include "float_text.hpp"
#include "linalg/cholesky.hpp"
#include "linalg/triangular.hpp"
#include "rng/stream_rng.hpp"
#include "settings.hpp"

namespace quorlane::algorithm::mma {
namespace {

bool finite(double x) { return std::isfinite(x); }

bool all_finite(std::span<const double> values) {
    for (double v : values)
        if (!finite(v)) return false;
    return true;
}

Error range_error(const char* name, const char* rule, double value) {
    return Error::invalid_setting(name, fmt::format("must be {}, got {}", rule, float_display(value)));
}

Error missing_extra(const char* item) {
    return Error::invalid_setting(
        "fitness", fmt::format("MMA needs the {} of each evaluated point: tell it with `tell_evaluations`, from a "
                               "fitness function that provides it (e.g. `Constrained::differentiable`)",
                               item));
}

// Counts whose per-chunk or Jacobian storage cannot be sized are refused up front.
bool sizable(std::uint64_t m, std::uint64_t n) {
    // Dividing the maximum by 16 leaves headroom above the byte counts tested below. The limits
    // are compared by division, so the test itself cannot overflow.
    constexpr std::uint64_t cap = std::numeric_limits<std::uint64_t>::max() / 16;
    // With m below 2^31, (m + 1) * (m + 1) is at most 2^62 and fits in 64 bits, so this test must
    // come before the square is formed.
    if (m >= (std::uint64_t{1} << 31)) return false;
    const std::uint64_t square = (m + 1) * (m + 1);
    if (square > cap / sizeof(double)) return false;
    // The Jacobian holds m * n doubles. The n != 0 guard prevents a division by zero.
    if (n != 0 && m > cap / sizeof(double) / n) return false;
    return true;
}

}  // namespace

// Settings are checked in a fixed order and the first failure is returned; nothing is drawn until
// the checks have passed. The seed is settled even when an initial genome is given, because the
// state records it.
Result<Mma> Mma::create(MmaSettings s) {
    bool varies = false;
    // One gene with low < high is enough. Fixed genes are allowed and are skipped or held in place
    // by the later steps.
    for (const Bound& bound : s.real.bounds()) varies = varies || bound.low < bound.high;
    if (!varies) return fail(Error::invalid_setting("real", "MMA needs a gene with more than one value"));
    if (Status ok = settings::check_positive_finite("asymptote_initial", s.asymptote_initial); !ok)
        return fail(std::move(ok).error());
    // Written as a negated range so that NaN, which fails each comparison, is refused too.
    if (!(s.asymptote_decrease > 0.0 && s.asymptote_decrease <= 1.0))
        return fail(range_error("asymptote_decrease", "above 0 and at most 1", s.asymptote_decrease));
    if (!(finite(s.asymptote_increase) && s.asymptote_increase >= 1.0))
        return fail(range_error("asymptote_increase", "finite and at least 1", s.asymptote_increase));
    for (const auto& [name, value] :
         {std::pair{"move_limit", s.move_limit}, std::pair{"constraint_cost", s.constraint_cost}})
        if (Status ok = settings::check_positive_finite(name, value); !ok) return fail(std::move(ok).error());
    for (const auto& [name, value] :
         {std::pair{"kkt_tolerance", s.kkt_tolerance}, std::pair{"step_tolerance", s.step_tolerance}})
        if (Status ok = settings::check_finite_at_least_0(name, value); !ok) return fail(std::move(ok).error());
    if (s.initial_genome)
        if (Status ok = s.real.check(*s.initial_genome); !ok) return fail(std::move(ok).error());
    const std::uint64_t seed = s.seed ? *s.seed : StreamRng::from_thread_rng().next_u64();
    Genome start;
    if (s.initial_genome) {
        start = *s.initial_genome;
    } else {
        // The start point comes from a generator seeded with the recorded seed, so the same seed
        // and bounds give the same start.
        StreamRng rng = StreamRng::seed_from_u64(seed);
        start = s.real.random_genome(rng);
    }
    return Mma(std::move(s), seed, std::move(start));
}

Mma::Mma(MmaSettings s, std::uint64_t seed, Genome start) {
    state_.real = std::move(s.real);
    state_.method = s.method;
    state_.asymptote_initial = s.asymptote_initial;
    state_.asymptote_decrease = s.asymptote_decrease;
    state_.asymptote_increase = s.asymptote_increase;
    state_.move_limit = s.move_limit;
    state_.constraint_cost = s.constraint_cost;
    state_.kkt_tolerance = s.kkt_tolerance;
    state_.step_tolerance = s.step_tolerance;
    state_.restoration = s.restoration;
    state_.parallel_sums = s.parallel_sums;
    state_.minimize = s.minimize;
    state_.seed = seed;
    // NaN marks that no residual exists yet; accept_trial computes the first one.
    state_.kkt_residual = std::numeric_limits<double>::quiet_NaN();
    for (const Bound& bound : state_.real.bounds()) {
        low_.push_back(bound.low);
        high_.push_back(bound.high);
    }
    state_.current.genome = std::move(start);
    // The trial starts as a copy so that its genome has one value per gene before the first
    // subproblem is solved.
    state_.trial.genome = state_.current.genome;
}

Mma Mma::from_state(MmaState state) { return Mma(std::move(state)); }

// The bound arrays and ask_trial_ are not read from the state but derived from it again, so a
// restored run with an open ask hands out the same point as before.
Mma::Mma(MmaState&& s) : state_(std::move(s)) {
    for (const Bound& bound : state_.real.bounds()) {
        low_.push_back(bound.low);
        high_.push_back(bound.high);
    }
    // An open ask hands out the trial point, except a re-evaluation or the start.
    ask_trial_ = state_.pending && !state_.reevaluating && state_.phase != MmaPhase::Start;
}

bool Mma::state_sizable(std::uint64_t m, std::uint64_t n) { return sizable(m, n); }

std::size_t Mma::varying() const {
    std::size_t count = 0;
    for (std::size_t j = 0; j < low_.size(); ++j) count += low_[j] < high_[j] ? 1 : 0;
    // The count is used as a divisor in update_rho and accept_trial, so zero is replaced by 1.
    return count == 0 ? 1 : count;
}

// Sizes the per-function arrays. Index 0 is the objective and constraint i sits at i + 1, while
// multipliers and Jacobian rows have no objective entry and start at constraint 0. The size test
// precedes the first resize, so a refused count leaves the state as it was.
Status Mma::resize_for_constraints(std::uint64_t m) {
    const std::size_t n = low_.size();
    if (!sizable(m, n))
        return fail(Error::invalid_setting(
            "fitness", fmt::format("the fitness function provides {} constraints, more than MMA can hold", m)));
    state_.values.resize(m + 1, 0.0);
    state_.magnitudes.resize(m + 1, 0.0);
    state_.approximations.resize(m + 1, 0.0);
    state_.trial_magnitudes.resize(m + 1, 0.0);
    state_.rho.resize(m + 1, 1e-5);
    state_.multipliers.resize(m, 0.0);
    state_.jacobian.resize(m * n, 0.0);
    state_.gradient.resize(n, 0.0);
    for (std::vector<double>* list : {&state_.asymptotes.lower, &state_.asymptotes.upper, &state_.asymptotes.previous,
                                      &state_.asymptotes.before_previous})
        list->resize(n, 0.0);
    // A set count marks the run as sized; set_provides and tell_evaluations then compare against
    // it instead of resizing.
    state_.constraint_count = m;
    return {};
}

// The first successful call fixes the constraint count, and a later call must bring the same
// count, because the stored Jacobian, multipliers and rho are laid out for it.
Status Mma::set_provides(const Provides& provides) {
    if (!provides.gradient)
        return fail(Error::invalid_setting(
            "fitness", "MMA needs the gradient of the score: supply it with `Differentiable`, or with "
                       "`Constrained::differentiable` for a problem with constraints"));
    if (provides.constraints > 0 && !provides.jacobian)
        return fail(Error::invalid_setting(
            "fitness", fmt::format("the fitness function provides {} constraint values but not their Jacobian, "
                                   "which MMA needs: supply it with `Constrained::differentiable`",
                                   provides.constraints)));
    if (!state_.constraint_count) return resize_for_constraints(provides.constraints);
    if (*state_.constraint_count != provides.constraints)
        return fail(Error::invalid_setting(
            "fitness", fmt::format("the fitness function provides {} constraints, and the run so far has {}",
                                   provides.constraints, *state_.constraint_count)));
    return {};
}

// While the count is unknown, constraint values are requested in each case, since tell_evaluations
// learns the count from them. Once it is known to be zero, a gradient request drops the constraint
// items.
WantedExtras Mma::wanted_extras() const {
    const bool g = wants_gradient();
    if (state_.constraint_count) {
        if (!g) return {.constraint_values = true};
        if (*state_.constraint_count == 0) return {.gradient = true};
        return {.gradient = true, .constraint_values = true, .jacobian = true};
    }
    if (state_.reevaluating) return {.gradient = true, .constraint_values = true, .jacobian = true};
    return {.gradient = g, .constraint_values = true, .jacobian = g};
}

// Asking again before a tell repeats the same point: the choice and the subproblem solve happen
// only when no ask is pending. A re-evaluation takes precedence over the phase and hands out the
// current point.
core::Ask<MmaIndividual> Mma::ask() {
    if (!state_.pending) {
        if (state_.reevaluating) {
            ask_trial_ = false;
        } else {
            // Asking after the run has finished resumes iterating from the current point and
            // clears the convergence result.
            if (state_.phase == MmaPhase::Finished) {
                state_.phase = MmaPhase::Iterating;
                state_.converged.reset();
            }
            if (state_.phase == MmaPhase::Iterating) {
                solve_subproblem();
                ask_trial_ = true;
            } else {
                // In the Restoring phase the trial was already written by restoration_step, so
                // nothing is solved here. In the Start phase the current point is handed out.
                ask_trial_ = state_.phase == MmaPhase::Restoring;
            }
        }
        state_.pending = true;
    }
    // The span views the individual inside state_ rather than a copy, and a later accept_trial
    // swaps current and trial.
    const Individual* asked = ask_trial_ ? &state_.trial : &state_.current;
    return {std::span<const Individual>(asked, 1), std::span<const std::uint64_t>(position_zero_, 1)};
}

// Builds the subproblem around the current point and solves it into the trial buffers. The
// asymptotes, rho, gradient and values must already belong to the current genome, which is why
// they are updated on acceptance and not here.
void Mma::solve_subproblem() {
    const MmaSubproblem problem{
        .x = state_.current.genome,
        .lower = state_.asymptotes.lower,
        .upper = state_.asymptotes.upper,
        .low = low_,
        .high = high_,
        .gradient = state_.gradient,
        .jacobian = state_.jacobian,
        .values = state_.values,
        .rho = state_.rho,
        .move = state_.move_limit * state_.move_scale,
        .cost = state_.constraint_cost,
        .parallel_sums = state_.parallel_sums,
        .terms = {},
    };
    // The per-gene terms are computed from the problem while its own terms are still empty; the
    // copy below then views the filled workspace.
    problem.gene_terms(workspace_.terms);
    MmaSubproblem with_terms = problem;
    with_terms.terms = workspace_.terms;
    TrialPoint point{state_.trial.genome, state_.approximations, state_.trial_magnitudes};
    solve(with_terms, workspace_, state_.multipliers, point);
    // conservativeness_test divides by this distance when it raises rho, so it has to be kept
    // until the tell.
    state_.approximation_distance = point.distance;
    // The old fitness belonged to the previous trial genome.
    state_.trial.fitness.reset();
    state_.trial.age = 0;
}

// Checks that the extras wanted for this point are present and of the right size, without changing
// state. Later code indexes these lists directly and relies on this check.
Status Mma::check_evaluation(const Evaluation& evaluation, std::optional<std::uint64_t> count) const {
    const std::size_t n = low_.size();
    const std::uint64_t m = count.value_or(0);
    const bool gradient = wants_gradient();
    const bool constraints = !count || *count > 0;
    const ExtrasView& extras = evaluation.extras;
    if (gradient) {
        if (!extras.gradient || extras.gradient->size() != n) return fail(missing_extra("gradient"));
        if (!constraints) return {};
    }
    // Without a gradient request this is reached even for a count of zero, so an empty list must
    // then be present. That matches wanted_extras, which asks for constraint values in that case.
    if (!extras.constraints || extras.constraints->size() != m) return fail(missing_extra("values of the constraints"));
    if (!gradient) return {};
    if (!extras.jacobian || extras.jacobian->size() != m * n) return fail(missing_extra("constraint Jacobian"));
    return {};
}

Status Mma::check_evaluations(const Evaluations& evaluations) const {
    if (evaluations.size() == 0) return fail(Error::fitness_count(1, 0));
    return check_evaluation(evaluations[0], state_.constraint_count);
}

// Refuses each tell, because a bare fitness carries no extras; the error names the first item that
// is missing. The count check comes first, since values[0] is read next.
Status Mma::tell(std::span<const Fitness> values) {
    if (Status ok = core::check_tell(state_.pending, 1, values.size()); !ok) return ok;
    const Evaluation plain{values[0], {}};
    if (Status ok = check_evaluation(plain, state_.constraint_count); !ok) return ok;
    return fail(missing_extra("gradient"));
}

// Takes the one evaluated point and moves the run on by phase. The checks and the sizing come
// before the first state change, so after a refusal the ask is still open and can be told again.
Status Mma::tell_evaluations(const Evaluations& evaluations) {
    if (Status ok = core::check_tell(state_.pending, 1, evaluations.size()); !ok) return ok;
    const Evaluation evaluation = evaluations[0];
    const ExtrasView& extras = evaluation.extras;
    // The count an unsized run would take from this evaluation; set only once every
    // check has passed, so that a refused tell changes nothing.
    const std::uint64_t count =
        state_.constraint_count ? *state_.constraint_count : (extras.constraints ? extras.constraints->size() : 0);
    if (Status ok = check_evaluation(evaluation, count); !ok) return ok;
    const double v = evaluation.fitness.value, w = evaluation.fitness.violation;
    // The violation is only a total. Without separate constraint values there would be nothing to
    // put in the subproblem.
    if (w > 0.0 && count == 0)
        return fail(Error::invalid_setting(
            "fitness", "the fitness function returns a constraint violation, but provides no constraint values: "
                       "MMA needs each constraint's value and gradient, e.g. from `Constrained::differentiable`"));
    // An invalid trial is not an error: the run stays at the current point and tightens the
    // asymptotes. At the start or in a re-evaluation there is no earlier valid evaluation to fall
    // back on, so the tell is refused.
    bool valid = finite(v);
    if (extras.gradient) valid = valid && all_finite(*extras.gradient);
    if (extras.constraints) valid = valid && all_finite(*extras.constraints);
    if (extras.jacobian) valid = valid && all_finite(*extras.jacobian);
    if (!valid && (state_.reevaluating || state_.phase == MmaPhase::Start))
        return fail(Error::invalid_setting(
            "initial_genome", fmt::format("the fitness at the {} point is {}: MMA needs a valid score and finite "
                                          "derivatives there",
                                          state_.reevaluating ? "re-evaluated" : "initial",
                                          evaluation.fitness.debug())));
    if (!state_.constraint_count)
        if (Status sized = resize_for_constraints(count); !sized) return sized;

    state_.pending = false;
    state_.rejected = false;
    ++state_.evaluation_count;
    const Fitness told{v, w};
    if (state_.reevaluating) {
        state_.current.fitness = told;
        // Must precede update_rho, which reads the stored values, gradient and Jacobian.
        store_evaluation(v, evaluation);
        update_rho();
        // The best is replaced without a comparison, so a score from before the re-evaluation no
        // longer competes.
        state_.best = state_.current;
        state_.improved_at = state_.tell_count;
        // This also leaves the Finished and Restoring phases, so a pending restoration is dropped.
        state_.phase = MmaPhase::Iterating;
        state_.converged.reset();
        state_.inner_count = 0;
        state_.reevaluating = false;
        return {};
    }
    if (state_.phase == MmaPhase::Start) {
        state_.current.fitness = told;
        store_evaluation(v, evaluation);
        // One iterate makes update_asymptotes use the initial distance, as there are no earlier
        // moves to compare.
        state_.asymptotes.iterates = 1;
        update_asymptotes();
        update_rho();
        update_best(state_.current);
        state_.phase = MmaPhase::Iterating;
        return {};
    }
    // Only trial points advance tell_count; evaluation_count above also covers the start and
    // re-evaluations.
    ++state_.tell_count;
    state_.trial.fitness = told;
    // The best is updated before the acceptance decision, so a trial that the iteration rejects,
    // or a restoration point, can still be the best.
    update_best(state_.trial);
    if (state_.phase == MmaPhase::Restoring) {
        // A restoration point can become the best but never the current point, so each attempt
        // starts from the same converged genome.
        state_.rejected = true;
        const std::uint32_t next = state_.restoration_attempts + 1;
        // Restoration ends at the first point with zero violation and a score that is not NaN (v
        // == v), or when the attempts are used up. Otherwise the next attempt doubles the margin.
        if (next >= restoration_steps || (w == 0.0 && v == v)) {
            state_.phase = MmaPhase::Finished;
        } else if (restoration_step(next)) {
            state_.restoration_attempts = next;
        } else {
            state_.phase = MmaPhase::Finished;
        }
    } else if (!valid) {
        state_.rejected = true;
        shrink_asymptotes();
    } else if (state_.method == MmaMethod::Mma || state_.inner_count >= max_inner) {
        accept_trial(evaluation);
    } else {
        conservativeness_test(evaluation);
    }
    return {};
}

// Stores the evaluation in minimising form: objective and gradient change sign when maximising, so
// a score of 3 is kept as -3, while constraints stay as given. Absent extras leave the old arrays
// in place.
void Mma::store_evaluation(double v, const Evaluation& evaluation) {
    const double sigma = state_.minimize ? 1.0 : -1.0;
    const std::size_t n = low_.size();
    state_.values[0] = sigma * v;
    if (const auto& c = evaluation.extras.constraints) {
        QUORLANE_ENSURE(c->size() + 1 == state_.values.size(), "constraint values match the constraint count");
        for (std::size_t i = 0; i < c->size(); ++i) state_.values[i + 1] = (*c)[i];
    }
    if (const auto& g = evaluation.extras.gradient) {
        QUORLANE_ENSURE(g->size() >= n, "the gradient has a value per gene");
        for (std::size_t j = 0; j < n; ++j) state_.gradient[j] = sigma * (*g)[j];
    }
    if (const auto& jac = evaluation.extras.jacobian) {
        QUORLANE_ENSURE(jac->size() == state_.jacobian.size(), "the Jacobian has m·n values");
        state_.jacobian.assign(jac->begin(), jac->end());
    }
}

// Lower violation wins and the score decides only ties, so violation 0 with score 5 beats
// violation 0.1 with score 1 when minimising. The first point is taken whatever its fitness; after
// that a NaN score never replaces the best, and a best with a NaN score yields to any other.
void Mma::update_best(const Individual& source) {
    const Fitness f = source.fitness.value_or(Fitness::invalid());
    bool replace = false;
    if (!state_.best) {
        replace = true;
    } else if (f.value != f.value) {
        replace = false;
    } else {
        const Fitness b = state_.best->fitness.value_or(Fitness::invalid());
        using fitness_detail::total_order_key;
        if (b.value != b.value) {
            replace = true;
        } else if (total_order_key(f.violation) == total_order_key(b.violation)) {
            replace = state_.minimize ? total_order_key(f.value) < total_order_key(b.value)
                                : total_order_key(f.value) > total_order_key(b.value);
        } else {
            replace = total_order_key(f.violation) < total_order_key(b.violation);
        }
    }
    if (!replace) return;
    state_.best = source;
    state_.improved_at = state_.tell_count;
}

// Places the asymptotes around the new current point. The caller must already have shifted
// previous and before_previous and counted the iterate.
void Mma::update_asymptotes() {
    const std::vector<double>& x = state_.current.genome;
    MmaAsymptotes& s = state_.asymptotes;
    for (std::size_t j = 0; j < x.size(); ++j) {
        const double width = high_[j] - low_[j];
        // A fixed gene has zero width; a range of 1 keeps its asymptotes apart from x.
        const double range = width > 0.0 ? width : 1.0;
        // At the second iterate before_previous does not yet hold an earlier point of this
        // sequence, so the direction test needs at least three.
        if (s.iterates <= 2) {
            s.lower[j] = x[j] - state_.asymptote_initial * range;
            s.upper[j] = x[j] + state_.asymptote_initial * range;
            continue;
        }
        const double p = s.previous[j], q = s.before_previous[j];
        // Negative when the last two moves of the gene went opposite ways, positive when they
        // agreed, zero when one of them was nil.
        const double sign = (p - q) * (x[j] - p);
        const double gamma = sign < 0.0 ? state_.asymptote_decrease : sign > 0.0 ? state_.asymptote_increase : 1.0;
        // The old distance from the previous point is scaled by gamma and kept between 0.01 and 10
        // ranges. With range 1, p = 0.5, lower = 0.3, x = 0.6 and gamma = 1.2 the new lower
        // asymptote is 0.6 - 1.2 * 0.2 = 0.36.
        s.lower[j] = max_ignoring_nan(min_ignoring_nan(x[j] - gamma * (p - s.lower[j]), x[j] - 0.01 * range),
                                      x[j] - 10.0 * range);
        s.upper[j] = min_ignoring_nan(max_ignoring_nan(x[j] + gamma * (s.upper[j] - p), x[j] + 0.01 * range),
                                      x[j] + 10.0 * range);
    }
}

// Recomputes rho and the rounding scale of each function at the current point, which discards any
// increases made by conservativeness_test for the previous one.
void Mma::update_rho() {
    const std::size_t n = low_.size(), m = state_.values.size() - 1;
    const std::vector<double>& x = state_.current.genome;
    const double count = static_cast<double>(varying());
    for (std::size_t i = 0; i <= m; ++i) {
        const std::span<const double> row =
            i == 0 ? std::span<const double>(state_.gradient) : std::span<const double>(state_.jacobian).subspan((i - 1) * n, n);
        const std::size_t len = std::min({n, row.size(), x.size()});
        double scale = std::fabs(state_.values[i]), spread = 0.0;
        for (std::size_t j = 0; j < len; ++j) {
            scale += std::fabs(row[j] * x[j]);
            spread += (high_[j] - low_[j]) * std::fabs(row[j]);
        }
        state_.magnitudes[i] = scale;
        // For GCMMA this is a tenth of the mean of range times slope over the varying genes.
        // Ranges 1 and 2 with slopes 3 and 1 give 0.1 * 5 / 2 = 0.25. The floor keeps rho positive
        // where the slopes vanish.
        state_.rho[i] = state_.method == MmaMethod::Mma ? 1e-5 : max_ignoring_nan(0.1 * spread / count, 1e-6);
    }
}

// Makes the trial the current point, refreshes the model data around it and then tests for
// convergence. The history must shift oldest first and before the swap, or a point would be lost.
void Mma::accept_trial(const Evaluation& evaluation) {
    state_.asymptotes.before_previous = state_.asymptotes.previous;
    state_.asymptotes.previous = state_.current.genome;
    std::swap(state_.current, state_.trial);
    store_evaluation(evaluation.fitness.value, evaluation);
    ++state_.iterations;
    state_.inner_count = 0;
    state_.move_scale = 1.0;
    ++state_.asymptotes.iterates;
    update_asymptotes();
    update_rho();

    const std::size_t n = low_.size(), m = state_.multipliers.size();
    const std::vector<double>& x = state_.current.genome;
    double sum = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        const double range = high_[j] - low_[j];
        if (!(range > 0.0)) continue;
        // Slope of the Lagrangian at the new point, using the multipliers from the subproblem that
        // produced it.
        double slope = state_.gradient[j];
        for (std::size_t i = 0; i < m; ++i) slope += state_.multipliers[i] * state_.jacobian[i * n + j];
        // A positive slope matters only as far as the gene can still decrease, so it is weighted
        // by the relative distance to the low bound and vanishes on it. At a quarter of the range
        // a slope of 2 gives 0.5 and adds 0.25 to the sum.
        const double up = (x[j] - low_[j]) / range * (slope > 0.0 ? slope : 0.0);
        const double down = (high_[j] - x[j]) / range * (slope < 0.0 ? -slope : 0.0);
        sum += up * up + down * down;
    }
    for (std::size_t i = 0; i < m; ++i) {
        const double g = state_.values[i + 1];
        // A violated constraint contributes its excess; a satisfied one contributes its slack
        // times its multiplier, which is zero when the constraint has no pull.
        const double over = g > 0.0 ? g : 0.0, slack = state_.multipliers[i] * (g < 0.0 ? -g : 0.0);
        sum += over * over + slack * slack;
    }
    state_.kkt_residual = std::sqrt(sum / static_cast<double>(varying()));
    if (state_.kkt_residual <= state_.kkt_tolerance) {
        // The flag tells which test stopped the run: false for the KKT residual, true for a small
        // step, and unset while still iterating.
        state_.converged = false;
    } else {
        double step = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            const double range = high_[j] - low_[j];
            if (range > 0.0) step = max_ignoring_nan(step, std::fabs(x[j] - state_.asymptotes.previous[j]) / range);
        }
        // The step is the largest relative move of a single gene. The negated comparison keeps
        // iterating if the outcome is NaN.
        if (!(step <= state_.step_tolerance)) {
            state_.converged.reset();
            return;
        }
        state_.converged = true;
    }
    state_.restoration_attempts = 0;
    bool capped = false, violated = false;
    for (std::size_t i = 0; i < m; ++i) {
        capped = capped || state_.multipliers[i] >= state_.constraint_cost;
        violated = violated || state_.values[i + 1] > 0.0;
    }
    // restoration_step comes last because it overwrites the trial genome; it runs only when a
    // constraint is violated, no multiplier has reached constraint_cost and restoration is
    // enabled.
    if (!capped && violated && state_.restoration && restoration_step(0))
        state_.phase = MmaPhase::Restoring;
    else
        state_.phase = MmaPhase::Finished;
}

// Called after an invalid trial: the current point stays, and the tighter asymptotes make the next
// subproblem more cautious. A distance of 0.5 with a decrease of 0.7 becomes 0.35, but never less
// than 0.01 of the range.
void Mma::shrink_asymptotes() {
    const std::vector<double>& x = state_.current.genome;
    bool changed = false;
    for (std::size_t j = 0; j < x.size(); ++j) {
        const double range = high_[j] - low_[j];
        // A fixed gene would have a floor of zero, so its asymptotes could go on changing and hold
        // off the move_scale step below.
        if (!(range > 0.0)) continue;
        const double lower =
            min_ignoring_nan(x[j] - (x[j] - state_.asymptotes.lower[j]) * state_.asymptote_decrease, x[j] - 0.01 * range);
        const double upper =
            max_ignoring_nan(x[j] + (state_.asymptotes.upper[j] - x[j]) * state_.asymptote_decrease, x[j] + 0.01 * range);
        changed = changed || lower != state_.asymptotes.lower[j] || upper != state_.asymptotes.upper[j];
        state_.asymptotes.lower[j] = lower;
        state_.asymptotes.upper[j] = upper;
    }
    if (changed) return;
    // Nothing moved, so the next solve would repeat the same trial; the move limit is halved
    // instead. With move_limit 0.5 and step_tolerance 0.01 the sixth halving gives about 0.0078
    // and ends the run.
    state_.move_scale *= 0.5;
    if (state_.step_tolerance >= state_.move_scale * state_.move_limit) {
        state_.converged = true;
        state_.phase = MmaPhase::Finished;
    }
}

// Accepts the trial only if no function exceeds its approximation there. Otherwise rho is raised
// for the functions that did, and the next ask solves again from the same current point.
void Mma::conservativeness_test(const Evaluation& evaluation) {
    const std::size_t m = state_.values.size() - 1;
    const double sigma = state_.minimize ? 1.0 : -1.0;
    const double tolerance = std::sqrt(static_cast<double>(varying())) * 2.220446049250313e-14;
    const double d = state_.approximation_distance;
    bool conservative = true;
    for (std::size_t i = 0; i <= m; ++i) {
        const double f = i == 0 ? sigma * evaluation.fitness.value : (*evaluation.extras.constraints)[i - 1];
        const double excess = f - state_.approximations[i];
        // The allowance scales with the magnitudes at both points, so rounding differences do not
        // count as an excess.
        if (excess <= tolerance * (state_.trial_magnitudes[i] + state_.magnitudes[i])) continue;
        conservative = false;
        // Adding excess / d targets the gap seen at this trial, with a tenth on top and a cap of
        // ten times the old rho. For rho 0.2, excess 0.3 and d 0.5 the result is 1.1 * 0.8 = 0.88.
        if (d > 0.0) state_.rho[i] = min_ignoring_nan(1.1 * (state_.rho[i] + excess / d), 10.0 * state_.rho[i]);
    }
    // Without a positive distance rho was not raised, so another solve would give the same trial;
    // it is accepted instead.
    if (conservative || !(d > 0.0)) {
        accept_trial(evaluation);
        return;
    }
    ++state_.inner_count;
    ++state_.inner_iterations;
    state_.rejected = true;
}

// Writes a trial that should satisfy the constraints in their linear model, using a step weighted
// by the squared gene widths. Returns false if no constraint is chosen or the factorisation fails,
// in both cases before the trial is touched.
bool Mma::restoration_step(std::uint32_t k) {
    const std::size_t n = low_.size(), m = state_.multipliers.size();
    const std::vector<double>& x = state_.current.genome;
    std::vector<std::size_t>& chosen = workspace_.free;
    chosen.clear();
    for (std::size_t i = 0; i < m; ++i)
        if (state_.values[i + 1] > 0.0 || state_.multipliers[i] > 0.0) chosen.push_back(i);
    const std::size_t count = chosen.size();
    if (count == 0) return false;
    std::vector<double>& rhs = workspace_.rhs;
    rhs.resize(count);
    // Doubles with each attempt; k must stay below 64 for the shift.
    const double margin = static_cast<double>(std::uint64_t{1} << k);
    for (std::size_t a = 0; a < count; ++a) {
        const double* row = state_.jacobian.data() + chosen[a] * n;
        double noise = 0.0;
        for (std::size_t j = 0; j < n; ++j) noise += std::fabs(row[j] * x[j]);
        noise *= 16.0 * 2.220446049250313e-16;
        const double g = state_.values[chosen[a] + 1];
        // The linear model goes from g to minus the margin. For g = 0.01, attempt 0 asks for a
        // drop of 0.02 and attempt 1 for 0.03. The noise term gives a margin even where g is zero.
        rhs[a] = g + max_ignoring_nan(std::fabs(g), noise) * margin;
    }
    std::vector<double>& matrix = workspace_.reduced;
    matrix.assign(count * count, 0.0);
    for (std::size_t a = 0; a < count; ++a)
        for (std::size_t b = 0; b < count; ++b) {
            const double* ra = state_.jacobian.data() + chosen[a] * n;
            const double* rb = state_.jacobian.data() + chosen[b] * n;
            double sum = 0.0;
            for (std::size_t j = 0; j < n; ++j)
                if (low_[j] < x[j] && x[j] < high_[j]) {
                    const double width = high_[j] - low_[j];
                    sum += ra[j] * width * width * rb[j];
                }
            matrix[a * count + b] = sum;
        }
    // Fails when the matrix is not positive definite, for example when chosen constraints have
    // dependent gradients or no gene lies strictly inside its bounds.
    if (!linalg::cholesky(matrix, count)) return false;
    linalg::solve_lower(matrix, count, rhs);
    linalg::solve_lower_transposed(matrix, count, rhs);
    state_.trial.fitness.reset();
    state_.trial.age = 0;
    if (state_.trial.genome.size() != n) state_.trial.genome = x;
    for (std::size_t j = 0; j < n; ++j) {
        // Must be the same test as in the matrix sum, since genes on a bound took no part in the
        // solution.
        if (!(low_[j] < x[j] && x[j] < high_[j])) {
            state_.trial.genome[j] = x[j];
            continue;
        }
        const double width = high_[j] - low_[j];
        double shift = 0.0;
        for (std::size_t a = 0; a < count; ++a) shift += state_.jacobian[chosen[a] * n + j] * rhs[a];
        // Clamping can cut the step short of its target, which is one reason a further attempt may
        // be needed.
        state_.trial.genome[j] = clamp_keeping_nan(x[j] - width * width * shift, low_[j], high_[j]);
    }
    return true;
}

// Before the first tell there is nothing to repeat, as the next ask hands out the start point
// anyway. A restart also resets the asymptotes and move scale here, because the re-evaluation tell
// does not touch them.
void Mma::begin_stage(bool restart) {
    if (state_.phase == MmaPhase::Start) return;
    state_.reevaluating = true;
    if (restart) {
        state_.asymptotes.iterates = 1;
        update_asymptotes();
        state_.move_scale = 1.0;
    }
}

Status Mma::request_reevaluation() {
    if (state_.pending) return fail(Error::reevaluation_out_of_turn());
    begin_stage(false);
    return {};
}

}  // namespace quorlane::algorithm::mma
