// MMA and GCMMA: construction, the ask/tell protocol, acceptance with the KKT and step
// tests, the moving asymptotes and the restoration points.

#include "algorithm/mma/mma.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "algorithm/nan_rules.hpp"
#include "float_text.hpp"
#include "linalg/cholesky.hpp"
#include "linalg/triangular.hpp"
#include "rng/stream_rng.hpp"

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
    constexpr std::uint64_t cap = std::numeric_limits<std::uint64_t>::max() / 16;
    if (m >= (std::uint64_t{1} << 31)) return false;
    const std::uint64_t square = (m + 1) * (m + 1);
    if (square > cap / sizeof(double)) return false;
    if (n != 0 && m > cap / sizeof(double) / n) return false;
    return true;
}

}  // namespace

Result<Mma> Mma::create(MmaSettings s) {
    bool varies = false;
    for (const Bound& bound : s.real.bounds()) varies = varies || bound.low < bound.high;
    if (!varies) return fail(Error::invalid_setting("real", "MMA needs a gene with more than one value"));
    if (!(s.asymptote_initial > 0.0 && finite(s.asymptote_initial)))
        return fail(range_error("asymptote_initial", "positive and finite", s.asymptote_initial));
    if (!(s.asymptote_decrease > 0.0 && s.asymptote_decrease <= 1.0))
        return fail(range_error("asymptote_decrease", "above 0 and at most 1", s.asymptote_decrease));
    if (!(finite(s.asymptote_increase) && s.asymptote_increase >= 1.0))
        return fail(range_error("asymptote_increase", "finite and at least 1", s.asymptote_increase));
    if (!(s.move_limit > 0.0 && finite(s.move_limit)))
        return fail(range_error("move_limit", "positive and finite", s.move_limit));
    if (!(s.constraint_cost > 0.0 && finite(s.constraint_cost)))
        return fail(range_error("constraint_cost", "positive and finite", s.constraint_cost));
    if (!(finite(s.kkt_tolerance) && s.kkt_tolerance >= 0.0))
        return fail(range_error("kkt_tolerance", "finite and at least 0", s.kkt_tolerance));
    if (!(finite(s.step_tolerance) && s.step_tolerance >= 0.0))
        return fail(range_error("step_tolerance", "finite and at least 0", s.step_tolerance));
    if (s.initial_genome)
        if (Status ok = s.real.check(*s.initial_genome); !ok) return fail(std::move(ok).error());
    const std::uint64_t seed = s.seed ? *s.seed : StreamRng::from_thread_rng().next_u64();
    Genome start;
    if (s.initial_genome) {
        start = *s.initial_genome;
    } else {
        StreamRng rng = StreamRng::seed_from_u64(seed);
        start = s.real.random_genome(rng);
    }
    return Mma(std::move(s), seed, std::move(start));
}

Mma::Mma(MmaSettings s, std::uint64_t seed, Genome start)
    : real_(std::move(s.real)),
      method_(s.method),
      asymptote_initial_(s.asymptote_initial),
      asymptote_decrease_(s.asymptote_decrease),
      asymptote_increase_(s.asymptote_increase),
      move_limit_(s.move_limit),
      constraint_cost_(s.constraint_cost),
      kkt_tolerance_(s.kkt_tolerance),
      step_tolerance_(s.step_tolerance),
      restoration_(s.restoration),
      parallel_sums_(s.parallel_sums),
      minimize_(s.minimize),
      seed_(seed),
      kkt_residual_(std::numeric_limits<double>::quiet_NaN()) {
    for (const Bound& bound : real_.bounds()) {
        low_.push_back(bound.low);
        high_.push_back(bound.high);
    }
    current_.genome = std::move(start);
    trial_.genome = current_.genome;
}

MmaState Mma::state() const {
    return {.real = real_,
            .method = method_,
            .asymptote_initial = asymptote_initial_,
            .asymptote_decrease = asymptote_decrease_,
            .asymptote_increase = asymptote_increase_,
            .move_limit = move_limit_,
            .constraint_cost = constraint_cost_,
            .kkt_tolerance = kkt_tolerance_,
            .step_tolerance = step_tolerance_,
            .restoration = restoration_,
            .parallel_sums = parallel_sums_,
            .minimize = minimize_,
            .seed = seed_,
            .constraint_count = constraint_count_,
            .trial = trial_,
            .values = values_,
            .gradient = gradient_,
            .jacobian = jacobian_,
            .asymptotes = asymptotes_,
            .rho = rho_,
            .magnitudes = scales_,
            .multipliers = multipliers_,
            .current = current_,
            .approximations = trial_values_,
            .trial_magnitudes = trial_magnitudes_,
            .approximation_distance = trial_distance_,
            .move_scale = move_scale_,
            .phase = phase_,
            .restoration_attempts = restoring_step_,
            .converged = converged_,
            .kkt_residual = kkt_residual_,
            .iterations = iterations_,
            .inner_count = inner_this_iteration_,
            .inner_iterations = inner_iterations_,
            .reevaluating = reevaluate_,
            .pending = asked_,
            .rejected = trial_evaluated_,
            .tell_count = trials_,
            .evaluation_count = tells_,
            .best = best_,
            .improved_at = best_trial_};
}

Mma Mma::from_state(MmaState state) { return Mma(std::move(state)); }

Mma::Mma(MmaState&& s)
    : real_(std::move(s.real)),
      method_(s.method),
      asymptote_initial_(s.asymptote_initial),
      asymptote_decrease_(s.asymptote_decrease),
      asymptote_increase_(s.asymptote_increase),
      move_limit_(s.move_limit),
      constraint_cost_(s.constraint_cost),
      kkt_tolerance_(s.kkt_tolerance),
      step_tolerance_(s.step_tolerance),
      restoration_(s.restoration),
      parallel_sums_(s.parallel_sums),
      minimize_(s.minimize),
      seed_(s.seed),
      constraint_count_(s.constraint_count),
      current_(std::move(s.current)),
      values_(std::move(s.values)),
      gradient_(std::move(s.gradient)),
      jacobian_(std::move(s.jacobian)),
      asymptotes_(std::move(s.asymptotes)),
      rho_(std::move(s.rho)),
      scales_(std::move(s.magnitudes)),
      multipliers_(std::move(s.multipliers)),
      trial_(std::move(s.trial)),
      trial_values_(std::move(s.approximations)),
      trial_magnitudes_(std::move(s.trial_magnitudes)),
      trial_distance_(s.approximation_distance),
      move_scale_(s.move_scale),
      phase_(s.phase),
      restoring_step_(s.restoration_attempts),
      converged_(s.converged),
      kkt_residual_(s.kkt_residual),
      iterations_(s.iterations),
      inner_this_iteration_(s.inner_count),
      inner_iterations_(s.inner_iterations),
      reevaluate_(s.reevaluating),
      asked_(s.pending),
      trial_evaluated_(s.rejected),
      trials_(s.tell_count),
      tells_(s.evaluation_count),
      best_(std::move(s.best)),
      best_trial_(s.improved_at) {
    for (const Bound& bound : real_.bounds()) {
        low_.push_back(bound.low);
        high_.push_back(bound.high);
    }
    // An open ask hands out the trial point, except a re-evaluation or the start.
    ask_trial_ = asked_ && !reevaluate_ && phase_ != MmaPhase::Start;
}

bool Mma::state_sizable(std::uint64_t m, std::uint64_t n) { return sizable(m, n); }

std::size_t Mma::varying() const {
    std::size_t count = 0;
    for (std::size_t j = 0; j < low_.size(); ++j) count += low_[j] < high_[j] ? 1 : 0;
    return count == 0 ? 1 : count;
}

Status Mma::resize_for_constraints(std::uint64_t m) {
    const std::size_t n = low_.size();
    if (!sizable(m, n))
        return fail(Error::invalid_setting(
            "fitness", fmt::format("the fitness function provides {} constraints, more than MMA can hold", m)));
    values_.resize(m + 1, 0.0);
    scales_.resize(m + 1, 0.0);
    trial_values_.resize(m + 1, 0.0);
    trial_magnitudes_.resize(m + 1, 0.0);
    rho_.resize(m + 1, 1e-5);
    multipliers_.resize(m, 0.0);
    jacobian_.resize(m * n, 0.0);
    gradient_.resize(n, 0.0);
    for (std::vector<double>* list : {&asymptotes_.lower, &asymptotes_.upper, &asymptotes_.previous,
                                      &asymptotes_.before_previous})
        list->resize(n, 0.0);
    constraint_count_ = m;
    return {};
}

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
    if (!constraint_count_) return resize_for_constraints(provides.constraints);
    if (*constraint_count_ != provides.constraints)
        return fail(Error::invalid_setting(
            "fitness", fmt::format("the fitness function provides {} constraints, and the run so far has {}",
                                   provides.constraints, *constraint_count_)));
    return {};
}

WantedExtras Mma::wanted_extras() const {
    const bool g = wants_gradient();
    if (constraint_count_) {
        if (!g) return {.constraint_values = true};
        if (*constraint_count_ == 0) return {.gradient = true};
        return {.gradient = true, .constraint_values = true, .jacobian = true};
    }
    if (reevaluate_) return {.gradient = true, .constraint_values = true, .jacobian = true};
    return {.gradient = g, .constraint_values = true, .jacobian = g};
}

core::Ask<MmaIndividual> Mma::ask() {
    if (!asked_) {
        if (reevaluate_) {
            ask_trial_ = false;
        } else {
            if (phase_ == MmaPhase::Finished) {
                phase_ = MmaPhase::Iterating;
                converged_.reset();
            }
            if (phase_ == MmaPhase::Iterating) {
                solve_subproblem();
                ask_trial_ = true;
            } else {
                ask_trial_ = phase_ == MmaPhase::Restoring;
            }
        }
        asked_ = true;
    }
    const Individual* asked = ask_trial_ ? &trial_ : &current_;
    return {std::span<const Individual>(asked, 1), std::span<const std::uint64_t>(position_zero_, 1)};
}

void Mma::solve_subproblem() {
    const MmaSubproblem problem{
        .x = current_.genome,
        .lower = asymptotes_.lower,
        .upper = asymptotes_.upper,
        .low = low_,
        .high = high_,
        .gradient = gradient_,
        .jacobian = jacobian_,
        .values = values_,
        .rho = rho_,
        .move = move_limit_ * move_scale_,
        .cost = constraint_cost_,
        .parallel_sums = parallel_sums_,
        .terms = {},
    };
    problem.gene_terms(workspace_.terms);
    MmaSubproblem with_terms = problem;
    with_terms.terms = workspace_.terms;
    TrialPoint point{trial_.genome, trial_values_, trial_magnitudes_};
    solve(with_terms, workspace_, multipliers_, point);
    trial_distance_ = point.distance;
    trial_.fitness.reset();
    trial_.age = 0;
}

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
    if (!extras.constraints || extras.constraints->size() != m) return fail(missing_extra("values of the constraints"));
    if (!gradient) return {};
    if (!extras.jacobian || extras.jacobian->size() != m * n) return fail(missing_extra("constraint Jacobian"));
    return {};
}

Status Mma::check_evaluations(const Evaluations& evaluations) const {
    if (evaluations.size() == 0) return fail(Error::fitness_count(1, 0));
    return check_evaluation(evaluations[0], constraint_count_);
}

Status Mma::tell(std::span<const Fitness> values) {
    if (!asked_) return fail(Error::tell_without_ask());
    if (values.size() != 1) return fail(Error::fitness_count(1, values.size()));
    const Evaluation plain{values[0], {}};
    if (Status ok = check_evaluation(plain, constraint_count_); !ok) return ok;
    return fail(missing_extra("gradient"));
}

Status Mma::tell_evaluations(const Evaluations& evaluations) {
    if (!asked_) return fail(Error::tell_without_ask());
    if (evaluations.size() != 1) return fail(Error::fitness_count(1, evaluations.size()));
    const Evaluation evaluation = evaluations[0];
    const ExtrasView& extras = evaluation.extras;
    // The count an unsized run would take from this evaluation; set only once every
    // check has passed, so that a refused tell changes nothing.
    const std::uint64_t count =
        constraint_count_ ? *constraint_count_ : (extras.constraints ? extras.constraints->size() : 0);
    if (Status ok = check_evaluation(evaluation, count); !ok) return ok;
    const double v = evaluation.fitness.value, w = evaluation.fitness.violation;
    if (w > 0.0 && count == 0)
        return fail(Error::invalid_setting(
            "fitness", "the fitness function returns a constraint violation, but provides no constraint values: "
                       "MMA needs each constraint's value and gradient, e.g. from `Constrained::differentiable`"));
    bool valid = finite(v);
    if (extras.gradient) valid = valid && all_finite(*extras.gradient);
    if (extras.constraints) valid = valid && all_finite(*extras.constraints);
    if (extras.jacobian) valid = valid && all_finite(*extras.jacobian);
    if (!valid && (reevaluate_ || phase_ == MmaPhase::Start))
        return fail(Error::invalid_setting(
            "initial_genome", fmt::format("the fitness at the {} point is {}: MMA needs a valid score and finite "
                                          "derivatives there",
                                          reevaluate_ ? "re-evaluated" : "initial", evaluation.fitness.debug())));
    if (!constraint_count_)
        if (Status sized = resize_for_constraints(count); !sized) return sized;

    asked_ = false;
    trial_evaluated_ = false;
    ++tells_;
    const Fitness told{v, w};
    if (reevaluate_) {
        current_.fitness = told;
        store_evaluation(v, evaluation);
        update_rho();
        best_ = current_;
        best_trial_ = trials_;
        phase_ = MmaPhase::Iterating;
        converged_.reset();
        inner_this_iteration_ = 0;
        reevaluate_ = false;
        return {};
    }
    if (phase_ == MmaPhase::Start) {
        current_.fitness = told;
        store_evaluation(v, evaluation);
        asymptotes_.iterates = 1;
        update_asymptotes();
        update_rho();
        update_best(current_);
        phase_ = MmaPhase::Iterating;
        return {};
    }
    ++trials_;
    trial_.fitness = told;
    update_best(trial_);
    if (phase_ == MmaPhase::Restoring) {
        trial_evaluated_ = true;
        const std::uint32_t next = restoring_step_ + 1;
        if (next >= restoration_steps || (w == 0.0 && v == v)) {
            phase_ = MmaPhase::Finished;
        } else if (restoration_step(next)) {
            restoring_step_ = next;
        } else {
            phase_ = MmaPhase::Finished;
        }
    } else if (!valid) {
        trial_evaluated_ = true;
        shrink_asymptotes();
    } else if (method_ == MmaMethod::Mma || inner_this_iteration_ >= max_inner) {
        accept_trial(evaluation);
    } else {
        conservativeness_test(evaluation);
    }
    return {};
}

void Mma::store_evaluation(double v, const Evaluation& evaluation) {
    const double sigma = minimize_ ? 1.0 : -1.0;
    const std::size_t n = low_.size();
    values_[0] = sigma * v;
    if (const auto& c = evaluation.extras.constraints) {
        QUORLANE_ENSURE(c->size() + 1 == values_.size(), "constraint values match the constraint count");
        for (std::size_t i = 0; i < c->size(); ++i) values_[i + 1] = (*c)[i];
    }
    if (const auto& g = evaluation.extras.gradient) {
        QUORLANE_ENSURE(g->size() >= n, "the gradient has a value per gene");
        for (std::size_t j = 0; j < n; ++j) gradient_[j] = sigma * (*g)[j];
    }
    if (const auto& jac = evaluation.extras.jacobian) {
        QUORLANE_ENSURE(jac->size() == jacobian_.size(), "the Jacobian has m·n values");
        jacobian_.assign(jac->begin(), jac->end());
    }
}

void Mma::update_best(const Individual& source) {
    const Fitness f = source.fitness.value_or(Fitness::invalid());
    bool replace = false;
    if (!best_) {
        replace = true;
    } else if (f.value != f.value) {
        replace = false;
    } else {
        const Fitness b = best_->fitness.value_or(Fitness::invalid());
        using fitness_detail::total_order_key;
        if (b.value != b.value) {
            replace = true;
        } else if (total_order_key(f.violation) == total_order_key(b.violation)) {
            replace = minimize_ ? total_order_key(f.value) < total_order_key(b.value)
                                : total_order_key(f.value) > total_order_key(b.value);
        } else {
            replace = total_order_key(f.violation) < total_order_key(b.violation);
        }
    }
    if (!replace) return;
    best_ = source;
    best_trial_ = trials_;
}

void Mma::update_asymptotes() {
    const std::vector<double>& x = current_.genome;
    MmaAsymptotes& s = asymptotes_;
    for (std::size_t j = 0; j < x.size(); ++j) {
        const double width = high_[j] - low_[j];
        const double range = width > 0.0 ? width : 1.0;
        if (s.iterates <= 2) {
            s.lower[j] = x[j] - asymptote_initial_ * range;
            s.upper[j] = x[j] + asymptote_initial_ * range;
            continue;
        }
        const double p = s.previous[j], q = s.before_previous[j];
        const double sign = (p - q) * (x[j] - p);
        const double gamma = sign < 0.0 ? asymptote_decrease_ : sign > 0.0 ? asymptote_increase_ : 1.0;
        s.lower[j] = max_ignoring_nan(min_ignoring_nan(x[j] - gamma * (p - s.lower[j]), x[j] - 0.01 * range),
                                      x[j] - 10.0 * range);
        s.upper[j] = min_ignoring_nan(max_ignoring_nan(x[j] + gamma * (s.upper[j] - p), x[j] + 0.01 * range),
                                      x[j] + 10.0 * range);
    }
}

void Mma::update_rho() {
    const std::size_t n = low_.size(), m = values_.size() - 1;
    const std::vector<double>& x = current_.genome;
    const double count = static_cast<double>(varying());
    for (std::size_t i = 0; i <= m; ++i) {
        const std::span<const double> row =
            i == 0 ? std::span<const double>(gradient_) : std::span<const double>(jacobian_).subspan((i - 1) * n, n);
        const std::size_t len = std::min({n, row.size(), x.size()});
        double scale = std::fabs(values_[i]), spread = 0.0;
        for (std::size_t j = 0; j < len; ++j) {
            scale += std::fabs(row[j] * x[j]);
            spread += (high_[j] - low_[j]) * std::fabs(row[j]);
        }
        scales_[i] = scale;
        rho_[i] = method_ == MmaMethod::Mma ? 1e-5 : max_ignoring_nan(0.1 * spread / count, 1e-6);
    }
}

void Mma::accept_trial(const Evaluation& evaluation) {
    asymptotes_.before_previous = asymptotes_.previous;
    asymptotes_.previous = current_.genome;
    std::swap(current_, trial_);
    store_evaluation(evaluation.fitness.value, evaluation);
    ++iterations_;
    inner_this_iteration_ = 0;
    move_scale_ = 1.0;
    ++asymptotes_.iterates;
    update_asymptotes();
    update_rho();

    const std::size_t n = low_.size(), m = multipliers_.size();
    const std::vector<double>& x = current_.genome;
    double sum = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
        const double range = high_[j] - low_[j];
        if (!(range > 0.0)) continue;
        double slope = gradient_[j];
        for (std::size_t i = 0; i < m; ++i) slope += multipliers_[i] * jacobian_[i * n + j];
        const double up = (x[j] - low_[j]) / range * (slope > 0.0 ? slope : 0.0);
        const double down = (high_[j] - x[j]) / range * (slope < 0.0 ? -slope : 0.0);
        sum += up * up + down * down;
    }
    for (std::size_t i = 0; i < m; ++i) {
        const double g = values_[i + 1];
        const double over = g > 0.0 ? g : 0.0, slack = multipliers_[i] * (g < 0.0 ? -g : 0.0);
        sum += over * over + slack * slack;
    }
    kkt_residual_ = std::sqrt(sum / static_cast<double>(varying()));
    if (kkt_residual_ <= kkt_tolerance_) {
        converged_ = false;
    } else {
        double step = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            const double range = high_[j] - low_[j];
            if (range > 0.0) step = max_ignoring_nan(step, std::fabs(x[j] - asymptotes_.previous[j]) / range);
        }
        if (!(step <= step_tolerance_)) {
            converged_.reset();
            return;
        }
        converged_ = true;
    }
    restoring_step_ = 0;
    bool capped = false, violated = false;
    for (std::size_t i = 0; i < m; ++i) {
        capped = capped || multipliers_[i] >= constraint_cost_;
        violated = violated || values_[i + 1] > 0.0;
    }
    if (!capped && violated && restoration_ && restoration_step(0))
        phase_ = MmaPhase::Restoring;
    else
        phase_ = MmaPhase::Finished;
}

void Mma::shrink_asymptotes() {
    const std::vector<double>& x = current_.genome;
    bool changed = false;
    for (std::size_t j = 0; j < x.size(); ++j) {
        const double range = high_[j] - low_[j];
        if (!(range > 0.0)) continue;
        const double lower =
            min_ignoring_nan(x[j] - (x[j] - asymptotes_.lower[j]) * asymptote_decrease_, x[j] - 0.01 * range);
        const double upper =
            max_ignoring_nan(x[j] + (asymptotes_.upper[j] - x[j]) * asymptote_decrease_, x[j] + 0.01 * range);
        changed = changed || lower != asymptotes_.lower[j] || upper != asymptotes_.upper[j];
        asymptotes_.lower[j] = lower;
        asymptotes_.upper[j] = upper;
    }
    if (changed) return;
    move_scale_ *= 0.5;
    if (step_tolerance_ >= move_scale_ * move_limit_) {
        converged_ = true;
        phase_ = MmaPhase::Finished;
    }
}

void Mma::conservativeness_test(const Evaluation& evaluation) {
    const std::size_t m = values_.size() - 1;
    const double sigma = minimize_ ? 1.0 : -1.0;
    const double tolerance = std::sqrt(static_cast<double>(varying())) * 2.220446049250313e-14;
    const double d = trial_distance_;
    bool conservative = true;
    for (std::size_t i = 0; i <= m; ++i) {
        const double f = i == 0 ? sigma * evaluation.fitness.value : (*evaluation.extras.constraints)[i - 1];
        const double excess = f - trial_values_[i];
        if (excess <= tolerance * (trial_magnitudes_[i] + scales_[i])) continue;
        conservative = false;
        if (d > 0.0) rho_[i] = min_ignoring_nan(1.1 * (rho_[i] + excess / d), 10.0 * rho_[i]);
    }
    if (conservative || !(d > 0.0)) {
        accept_trial(evaluation);
        return;
    }
    ++inner_this_iteration_;
    ++inner_iterations_;
    trial_evaluated_ = true;
}

bool Mma::restoration_step(std::uint32_t k) {
    const std::size_t n = low_.size(), m = multipliers_.size();
    const std::vector<double>& x = current_.genome;
    std::vector<std::size_t>& chosen = workspace_.free;
    chosen.clear();
    for (std::size_t i = 0; i < m; ++i)
        if (values_[i + 1] > 0.0 || multipliers_[i] > 0.0) chosen.push_back(i);
    const std::size_t count = chosen.size();
    if (count == 0) return false;
    std::vector<double>& rhs = workspace_.rhs;
    rhs.resize(count);
    const double margin = static_cast<double>(std::uint64_t{1} << k);
    for (std::size_t a = 0; a < count; ++a) {
        const double* row = jacobian_.data() + chosen[a] * n;
        double noise = 0.0;
        for (std::size_t j = 0; j < n; ++j) noise += std::fabs(row[j] * x[j]);
        noise *= 16.0 * 2.220446049250313e-16;
        const double g = values_[chosen[a] + 1];
        rhs[a] = g + max_ignoring_nan(std::fabs(g), noise) * margin;
    }
    std::vector<double>& matrix = workspace_.reduced;
    matrix.assign(count * count, 0.0);
    for (std::size_t a = 0; a < count; ++a)
        for (std::size_t b = 0; b < count; ++b) {
            const double* ra = jacobian_.data() + chosen[a] * n;
            const double* rb = jacobian_.data() + chosen[b] * n;
            double sum = 0.0;
            for (std::size_t j = 0; j < n; ++j)
                if (low_[j] < x[j] && x[j] < high_[j]) {
                    const double width = high_[j] - low_[j];
                    sum += ra[j] * width * width * rb[j];
                }
            matrix[a * count + b] = sum;
        }
    if (!linalg::cholesky(matrix, count)) return false;
    linalg::solve_lower(matrix, count, rhs);
    linalg::solve_lower_transposed(matrix, count, rhs);
    trial_.fitness.reset();
    trial_.age = 0;
    if (trial_.genome.size() != n) trial_.genome = x;
    for (std::size_t j = 0; j < n; ++j) {
        if (!(low_[j] < x[j] && x[j] < high_[j])) {
            trial_.genome[j] = x[j];
            continue;
        }
        const double width = high_[j] - low_[j];
        double shift = 0.0;
        for (std::size_t a = 0; a < count; ++a) shift += jacobian_[chosen[a] * n + j] * rhs[a];
        trial_.genome[j] = clamp_keeping_nan(x[j] - width * width * shift, low_[j], high_[j]);
    }
    return true;
}

void Mma::begin_stage(bool restart) {
    if (phase_ == MmaPhase::Start) return;
    reevaluate_ = true;
    if (restart) {
        asymptotes_.iterates = 1;
        update_asymptotes();
        move_scale_ = 1.0;
    }
}

Status Mma::request_reevaluation() {
    if (asked_) return fail(Error::reevaluation_out_of_turn());
    begin_stage(false);
    return {};
}

}  // namespace quorlane::algorithm::mma
