#include "algorithm/lbfgsb/lbfgsb.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <fmt/format.h>

#include "algorithm/storage_limit.hpp"
#include "float_text.hpp"
#include "internal_failure.hpp"
#include "population.hpp"

namespace quorlane::algorithm::lbfgsb {
namespace {

constexpr double canonical_nan = std::numeric_limits<double>::quiet_NaN();

double clamp_to(double v, double lo, double hi) {
    if (v != v) return v;
    return v < lo ? lo : (v > hi ? hi : v);
}

bool finite(double v) { return std::isfinite(v); }

}  // namespace

const char* stop_name(LbfgsbStop stop) {
    switch (stop) {
    case LbfgsbStop::ProjectedGradient: return "projected_gradient";
    case LbfgsbStop::RelativeDecrease: return "relative_decrease";
    case LbfgsbStop::LineSearch: return "line_search";
    case LbfgsbStop::NotFinite: return "not_finite";
    }
    return "";
}

Result<Lbfgsb> Lbfgsb::create(LbfgsbSettings s) {
    if (s.real.free_genes().empty())
        return fail(Error::invalid_setting("real", "L-BFGS-B needs a gene with more than one value"));
    if (s.memory == 0) return fail(Error::invalid_setting("memory", "must be at least 1 correction pair, got 0"));
    if (!memory_fits(s.memory, s.real.len()))
        return fail(Error::invalid_setting(
            "memory", fmt::format("{} correction pairs of {} genes don't fit in memory", s.memory, s.real.len())));
    const auto step_of = [](const Gradients& g) -> std::optional<double> {
        if (const auto* f = std::get_if<Gradients::Forward>(&g.variant())) return f->step;
        if (const auto* c = std::get_if<Gradients::Central>(&g.variant())) return c->step;
        return std::nullopt;
    };
    if (const std::optional<double> step = step_of(s.gradients); step && !(finite(*step) && *step > 0.0))
        return fail(Error::invalid_setting(
            "gradients", fmt::format("a finite-difference step must be finite and above 0, got {}", float_display(*step))));
    if (!finite(s.gradient_tolerance) || s.gradient_tolerance < 0.0)
        return fail(Error::invalid_setting("gradient_tolerance", fmt::format("must be finite and at least 0, got {}",
                                                                             float_display(s.gradient_tolerance))));
    if (!finite(s.function_tolerance) || s.function_tolerance < 0.0)
        return fail(Error::invalid_setting("function_tolerance", fmt::format("must be finite and at least 0, got {}",
                                                                             float_display(s.function_tolerance))));
    if (s.max_line_search == 0)
        return fail(Error::invalid_setting("max_line_search", "must be at least 1 trial, got 0"));
    if (s.restarts && *s.restarts == 0)
        return fail(Error::invalid_setting("restarts", "times must be at least 1 (`Restarts::Never` for none)"));
    if (s.initial_genome)
        if (Status ok = s.real.check(*s.initial_genome); !ok) return fail(std::move(ok).error());

    const std::uint64_t seed = s.seed ? *s.seed : StreamRng::from_thread_rng().next_u64();
    const std::size_t n = s.real.len();
    LbfgsbModel model(n, static_cast<std::size_t>(s.memory));
    Lbfgsb made(std::move(s), seed, std::move(model));
    if (!std::holds_alternative<Gradients::Supplied>(made.gradient_source_.variant())) {
        auto stencil = Stencil::create(made.gradient_source_, made.real_);
        if (!stencil) return fail(std::move(stencil.error()));
        made.stencil_ = std::move(*stencil);
    }
    return made;
}

Lbfgsb::Lbfgsb(LbfgsbSettings s, std::uint64_t seed, LbfgsbModel model)
    : real_(std::move(s.real)),
      gradients_(s.gradients),
      gradient_source_(std::holds_alternative<Gradients::Auto>(s.gradients.variant())
                           ? Gradients(Gradients::Forward{})
                           : s.gradients),
      gradient_tolerance_(s.gradient_tolerance),
      function_tolerance_(s.function_tolerance),
      max_line_search_(s.max_line_search),
      restarts_(s.restarts),
      keep_pairs_(s.keep_pairs),
      minimize_(s.minimize),
      seed_(seed),
      rng_(StreamRng::seed_from_u64(seed)),
      model_(std::move(model)),
      iterate_value_(canonical_nan),
      trial_value_(canonical_nan) {
    const std::size_t n = real_.len();
    Genome start = s.initial_genome ? std::move(*s.initial_genome) : real_.random_genome(rng_);
    lower_.resize(n);
    upper_.resize(n);
    fixed_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        lower_[i] = real_.bounds()[i].low;
        upper_[i] = real_.bounds()[i].high;
        fixed_[i] = lower_[i] == upper_[i] ? 1 : 0;
    }
    iterate_ = Individual(std::move(start));
    for (std::vector<double>* list :
         {&iterate_gradient_, &search_direction_, &subspace_point_, &cauchy_point_, &trial_point_, &trial_gradient_,
          &gradient_buffer_})
        list->assign(n, 0.0);
    (void)keep_pairs_;
}

LbfgsbState Lbfgsb::state() const {
    LbfgsbState s{.real = real_,
                  .lower = lower_,
                  .upper = upper_,
                  .fixed = fixed_,
                  .gradients = gradients_,
                  .resolved_gradients = gradient_source_,
                  .gradient_tolerance = gradient_tolerance_,
                  .function_tolerance = function_tolerance_,
                  .max_line_search = max_line_search_,
                  .restarts = restarts_,
                  .keep_pairs = keep_pairs_,
                  .minimize = minimize_,
                  .seed = seed_,
                  .rng = rng_,
                  .model = model_.record(),
                  .current = iterate_,
                  .value = iterate_value_,
                  .gradient = iterate_gradient_,
                  .direction = search_direction_,
                  .target = subspace_point_,
                  .cauchy_point = cauchy_point_,
                  .line_search = std::nullopt,
                  .step_length = step_,
                  .new_direction = fresh_start_,
                  .best_step = trial_step_,
                  .best_trial_point = trial_point_,
                  .best_step_value = trial_value_,
                  .best_trial_gradient = trial_gradient_,
                  .best_trial_fitness = trial_fitness_,
                  .trial_gradient = gradient_buffer_,
                  .stencil = std::nullopt,
                  .phase = phase_,
                  .converged = stopped_by_,
                  .restart_count = restart_count_,
                  .iterations = iterations_,
                  .skipped_pairs = skipped_pairs_,
                  .memory_resets = memory_resets_,
                  .gradient_evaluations = gradient_evaluations_,
                  .stencil_evaluations = stencil_evaluations_,
                  .restore = restart_pending_,
                  .started = evaluated_,
                  .pending = asked_,
                  .tell_count = generations_,
                  .evaluation_count = evaluations_,
                  .best = best_,
                  .improved_at = best_generation_};
    if (line_search_) s.line_search = line_search_->state();
    if (stencil_) s.stencil = stencil_->state();
    return s;
}

Lbfgsb Lbfgsb::from_state(LbfgsbState state) { return Lbfgsb(std::move(state)); }

Lbfgsb::Lbfgsb(LbfgsbState&& s)
    : real_(std::move(s.real)),
      lower_(std::move(s.lower)),
      upper_(std::move(s.upper)),
      fixed_(std::move(s.fixed)),
      gradients_(s.gradients),
      gradient_source_(s.resolved_gradients),
      gradient_tolerance_(s.gradient_tolerance),
      function_tolerance_(s.function_tolerance),
      max_line_search_(s.max_line_search),
      restarts_(s.restarts),
      keep_pairs_(s.keep_pairs),
      minimize_(s.minimize),
      seed_(s.seed),
      rng_(std::move(s.rng)),
      model_(LbfgsbModel::from_record(std::move(s.model))),
      iterate_(std::move(s.current)),
      iterate_value_(s.value),
      iterate_gradient_(std::move(s.gradient)),
      search_direction_(std::move(s.direction)),
      subspace_point_(std::move(s.target)),
      cauchy_point_(std::move(s.cauchy_point)),
      step_(s.step_length),
      fresh_start_(s.new_direction),
      trial_step_(s.best_step),
      trial_point_(std::move(s.best_trial_point)),
      trial_value_(s.best_step_value),
      trial_gradient_(std::move(s.best_trial_gradient)),
      trial_fitness_(s.best_trial_fitness),
      gradient_buffer_(std::move(s.trial_gradient)),
      phase_(s.phase),
      stopped_by_(s.converged),
      restart_count_(s.restart_count),
      iterations_(s.iterations),
      skipped_pairs_(s.skipped_pairs),
      memory_resets_(s.memory_resets),
      gradient_evaluations_(s.gradient_evaluations),
      stencil_evaluations_(s.stencil_evaluations),
      restart_pending_(s.restore),
      evaluated_(s.started),
      asked_(s.pending),
      generations_(s.tell_count),
      evaluations_(s.evaluation_count),
      best_(std::move(s.best)),
      best_generation_(s.improved_at) {
    if (s.line_search) line_search_ = LineSearch::from_state(*s.line_search);
    if (s.stencil) stencil_ = Stencil::from_state(std::move(*s.stencil));
}

Status Lbfgsb::set_provides(const Provides& provides) {
    auto resolved = gradients_.resolve(provides.gradient, real_);
    if (!resolved) return fail(std::move(resolved.error()));
    const Gradients& r = *resolved;
    if (r == gradient_source_) return {};
    std::optional<Stencil> stencil;
    if (!std::holds_alternative<Gradients::Supplied>(r.variant()) && !std::holds_alternative<Gradients::Auto>(r.variant())) {
        auto made = Stencil::create(r, real_);
        if (!made) return fail(std::move(made.error()));
        stencil = std::move(*made);
    }
    gradient_source_ = r;
    stencil_ = std::move(stencil);
    asked_ = prepared_ = false;
    return {};
}

void Lbfgsb::prepare_points() {
    const std::size_t n = real_.len();
    const std::size_t p = stencil_ ? stencil_->count() : 0;
    const std::size_t count = phase_ == LbfgsbPhase::Finished && !restart_pending_ ? 0 : p + 1;
    while (asked_points_.size() < count) asked_points_.emplace_back(Genome(n, 0.0));
    asked_indices_.resize(count);
    for (std::size_t i = 0; i < count; ++i) asked_indices_[i] = i;
    prepared_ = true;
    if (count == 0) return;
    Individual& first = asked_points_[0];
    first.fitness.reset();
    first.age = 0;
    if (restart_pending_ || phase_ == LbfgsbPhase::Start) {
        first.genome = iterate_.genome;
    } else if (step_ == 1.0) {
        first.genome = subspace_point_;
    } else {
        first.genome.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            first.genome[i] = clamp_to(iterate_.genome[i] + step_ * search_direction_[i], lower_[i], upper_[i]);
    }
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

core::Ask<LbfgsbIndividual> Lbfgsb::ask() {
    if (!asked_) {
        if (phase_ == LbfgsbPhase::Start && evaluated_ && !restart_pending_) {
            ++restart_count_;
            iterate_ = Individual(real_.random_genome(rng_));
            model_.clear();
            stopped_by_.reset();
            fresh_start_ = true;
            line_search_.reset();
        }
        prepare_points();
        asked_ = true;
    } else if (!prepared_) {
        prepare_points();
    }
    return {std::span<const Individual>(asked_points_).first(asked_indices_.size()), asked_indices_};
}

void Lbfgsb::begin_stage(bool restart) {
    if (evaluated_) {
        restart_pending_ = true;
        prepared_ = false;
    }
    if (!restart_pending_) return;
    stopped_by_.reset();
    if ((restart || !keep_pairs_) && model_.count() > 0) {
        model_.clear();
        ++memory_resets_;
    }
}

Status Lbfgsb::tell(std::span<const Fitness> values) {
    if (asked_ && !values.empty() && supplied())
        return fail(Error::invalid_setting("gradients", "the gradients are supplied: tell them with `tell_evaluations`"));
    return advance(values, std::nullopt);
}

Status Lbfgsb::tell_evaluations(const Evaluations& evaluations) {
    const std::span<const Fitness> values(evaluations.fitness);
    if (!supplied()) return advance(values, std::nullopt);
    if (values.empty()) {
        if (!asked_) return fail(Error::tell_without_ask());
        if (!prepared_) prepare_points();
        if (!asked_indices_.empty()) return fail(Error::fitness_count(asked_indices_.size(), 0));
        asked_ = prepared_ = false;
        ++generations_;
        recent_start_ = recent_end_ = 0;
        return {};
    }
    const std::size_t n = real_.len();
    const auto& gradient = evaluations.extras.gradient;
    if (!gradient || evaluations.extras.n != n || gradient->size() < n)
        return fail(Error::invalid_setting(
            "gradients", fmt::format("the gradients are supplied, but the evaluations have no gradient of {} values", n)));
    return advance(values, std::span<const double>(*gradient).first(n));
}

Status Lbfgsb::advance(std::span<const Fitness> values, std::optional<std::span<const double>> gradient) {
    if (!asked_) return fail(Error::tell_without_ask());
    if (!prepared_) prepare_points();
    if (values.size() != asked_indices_.size()) return fail(Error::fitness_count(asked_indices_.size(), values.size()));
    asked_ = prepared_ = false;
    const std::size_t count = values.size();
    evaluations_ += count;
    if (count == 0) {
        ++generations_;
        recent_start_ = recent_end_ = 0;
        return {};
    }
    ++gradient_evaluations_;
    stencil_evaluations_ += count - 1;
    for (std::size_t j = 0; j < count; ++j) asked_points_[j].fitness = values[j];
    if (!restart_pending_ && evaluated_) ++generations_;
    recent_start_ = 0;
    recent_end_ = count;

    const double sign = minimize_ ? 1.0 : -1.0;
    double v = values[0].value;
    if (v != v) v = canonical_nan;
    const std::size_t n = real_.len();
    if (!stencil_) {
        if (gradient) {
            const std::size_t upto = std::min(n, gradient->size());
            for (std::size_t i = 0; i < upto; ++i) gradient_buffer_[i] = sign * (*gradient)[i];
        } else {
            std::fill(gradient_buffer_.begin(), gradient_buffer_.end(), canonical_nan);
        }
    } else {
        stencil_values_.resize(count - 1);
        for (std::size_t j = 1; j < count; ++j) {
            const double value = values[j].value;
            stencil_values_[j - 1] = value != value ? canonical_nan : value;
        }
        Status estimated = stencil_->gradient(v, stencil_values_, gradient_buffer_);
        QUORLANE_ENSURE(estimated.has_value(), "the stencil estimates a gradient from its own points");
        for (double& entry : gradient_buffer_) entry *= sign;
    }
    for (std::size_t i = 0; i < n; ++i)
        if (fixed_[i] != 0) gradient_buffer_[i] = 0.0;
    bool all_finite = finite(v);
    for (double entry : gradient_buffer_) all_finite = all_finite && finite(entry);
    const double f = sign * v;

    if (restart_pending_ || phase_ == LbfgsbPhase::Start) {
        start_step(values[0], all_finite, f, count);
    } else {
        update_best(count);
        search_step(f, all_finite);
    }
    return {};
}

void Lbfgsb::update_best(std::size_t count) {
    for (std::size_t j = 0; j < count; ++j)
        if (population::offer_best(best_, asked_points_[j], minimize_)) best_generation_ = generations_;
}

void Lbfgsb::start_step(const Fitness& first, bool all_finite, double f, std::size_t count) {
    iterate_.fitness = first;
    recent_start_ = 1;
    if (restart_pending_) {
        best_.reset();
        best_generation_ = generations_;
    }
    update_best(count);
    evaluated_ = true;
    iterate_value_ = f;
    iterate_gradient_.swap(gradient_buffer_);
    restart_pending_ = false;
    line_search_.reset();
    fresh_start_ = true;
    if (all_finite) {
        if (projected_gradient_norm(iterate_.genome, iterate_gradient_, lower_, upper_) > gradient_tolerance_) {
            stopped_by_.reset();
            start_line_search();
            return;
        }
        stopped_by_ = LbfgsbStop::ProjectedGradient;
    } else {
        stopped_by_ = LbfgsbStop::NotFinite;
    }
    stop();
}

void Lbfgsb::stop() {
    line_search_.reset();
    phase_ = restarts_ && restart_count_ < *restarts_ ? LbfgsbPhase::Start : LbfgsbPhase::Finished;
}

void Lbfgsb::search_step(double f, bool all_finite) {
    if (!line_search_) return;
    const std::size_t n = real_.len();
    double phi = canonical_nan, dphi = canonical_nan;
    if (all_finite) {
        phi = f;
        dphi = 0.0;
        for (std::size_t i = 0; i < n; ++i) dphi += gradient_buffer_[i] * search_direction_[i];
    }
    const double t = step_;
    const LineSearchOutcome outcome = line_search_->observe(phi, dphi);
    if (all_finite && ((outcome.is_final() && outcome.step == t) || line_search_->best_step() == t)) {
        trial_step_ = t;
        trial_value_ = f;
        trial_fitness_ = asked_points_[0].fitness.value_or(Fitness::invalid());
        trial_point_ = asked_points_[0].genome;
        trial_gradient_.swap(gradient_buffer_);
    }
    if (!outcome.is_final()) {
        step_ = outcome.step;
        return;
    }
    const double e = outcome.step;
    if (e > 0.0 && e == trial_step_ && trial_value_ < iterate_value_) {
        ++iterations_;
        line_search_.reset();
        if (!model_.update(trial_point_, iterate_.genome, trial_gradient_, iterate_gradient_, 0x1p-52))
            ++skipped_pairs_;
        const double f_old = iterate_value_;
        iterate_ = Individual(trial_point_, trial_fitness_);
        iterate_gradient_.swap(trial_gradient_);
        iterate_value_ = trial_value_;
        if (e == t) recent_start_ = 1;
        fresh_start_ = false;
        check_progress(f_old);
        return;
    }
    if (model_.count() == 0) {
        stopped_by_ = LbfgsbStop::LineSearch;
        stop();
        return;
    }
    model_.clear();
    ++memory_resets_;
    fresh_start_ = true;
    line_search_.reset();
    start_line_search();
}

void Lbfgsb::check_progress(double f_old) {
    if (projected_gradient_norm(iterate_.genome, iterate_gradient_, lower_, upper_) <= gradient_tolerance_) {
        stopped_by_ = LbfgsbStop::ProjectedGradient;
        stop();
        return;
    }
    const double f = iterate_value_;
    const double scale = std::max({std::fabs(f_old), std::fabs(f), 1.0});
    if (scale * function_tolerance_ >= f_old - f) {
        stopped_by_ = LbfgsbStop::RelativeDecrease;
        stop();
        return;
    }
    stopped_by_.reset();
    start_line_search();
}

void Lbfgsb::start_line_search() {
    const std::size_t n = real_.len();
    const Genome& x = iterate_.genome;
    double derivative = 0.0;
    for (;;) {
        workspace_.reserve(n, model_.memory());
        bool found = false;
        if (model_.count() == 0 || model_.factor_middle(workspace_.middle_factor)) {
            workspace_.cauchy_point(model_, x, iterate_gradient_, lower_, upper_, fixed_, cauchy_point_);
            if (workspace_.subspace_step(model_, x, iterate_gradient_, lower_, upper_, fixed_, cauchy_point_,
                                         subspace_point_)) {
                derivative = 0.0;
                for (std::size_t i = 0; i < n; ++i) {
                    search_direction_[i] = subspace_point_[i] - x[i];
                    derivative += search_direction_[i] * iterate_gradient_[i];
                }
                found = finite(derivative) && derivative < 0.0;
            }
        }
        if (found) break;
        if (model_.count() == 0) {
            stopped_by_ = LbfgsbStop::LineSearch;
            stop();
            return;
        }
        model_.clear();
        ++memory_resets_;
        fresh_start_ = true;
    }
    double max_step, initial;
    if (fresh_start_) {
        double sum = 0.0;
        for (double di : search_direction_) sum += di * di;
        const double norm = std::sqrt(sum);
        max_step = 1.0;
        initial = std::min(1.0 / norm, 1.0);
    } else {
        max_step = std::numeric_limits<double>::max();
        for (std::size_t i = 0; i < n; ++i) {
            const double di = search_direction_[i];
            double q;
            if (di > 0.0) q = (upper_[i] - x[i]) / di;
            else if (di < 0.0) q = (lower_[i] - x[i]) / di;
            else continue;
            if (q < max_step) max_step = q;
        }
        if (!(max_step >= 0x1p-1022)) max_step = 0x1p-1022;
        initial = std::min(max_step, 1.0);
    }
    LineSearchSettings settings{.ftol = 1e-4,
                                .gtol = 0.9,
                                .xtol = 1e-10,
                                .min_step = 0.0,
                                .max_step = max_step,
                                .max_trials = max_line_search_};
    auto made = LineSearch::create(settings, iterate_value_, derivative, initial);
    if (!made) {
        stopped_by_ = LbfgsbStop::LineSearch;
        stop();
        return;
    }
    line_search_ = std::move(*made);
    step_ = initial;
    trial_step_ = 0.0;
    phase_ = LbfgsbPhase::Search;
}

Status Lbfgsb::set_memory(std::uint64_t memory) {
    if (memory == 0) return fail(Error::invalid_setting("memory", "must be at least 1 correction pair, got 0"));
    if (!memory_fits(memory, real_.len()))
        return fail(Error::invalid_setting(
            "memory", fmt::format("{} correction pairs of {} genes don't fit in memory", memory, real_.len())));
    if (memory == model_.memory()) return {};
    const std::uint64_t n = real_.len();
    // The model's five tables and the direction's eight m × m scratch lists.
    require_allocatable(memory, memory);
    require_allocatable(1, 2 * memory * n + 11 * memory * memory);
    LbfgsbModel resized = model_.with_memory(static_cast<std::size_t>(memory));
    workspace_.reserve(static_cast<std::size_t>(n), static_cast<std::size_t>(memory));
    model_ = std::move(resized);
    return {};
}

Status Lbfgsb::request_reevaluation() {
    if (asked_) return fail(Error::reevaluation_out_of_turn());
    begin_stage(true);
    return {};
}

Result<json::Value> Lbfgsb::setting(std::string_view name) const {
    if (name == "memory") return json::Value(std::uint64_t{model_.memory()});
    if (name == "pairs") return json::Value(std::uint64_t{model_.count()});
    if (name == "gradients") {
        switch (gradient_source_.variant().index()) {
        case 0: return json::Value("auto");
        case 1: return json::Value("supplied");
        case 2: return json::Value("forward");
        default: return json::Value("central");
        }
    }
    if (name == "converged") return stopped_by_ ? json::Value(stop_name(*stopped_by_)) : json::Value(nullptr);
    if (name == "iterations") return json::Value(iterations_);
    if (name == "restart_count") return json::Value(restart_count_);
    if (name == "skipped_pairs") return json::Value(skipped_pairs_);
    if (name == "memory_resets") return json::Value(memory_resets_);
    if (name == "gradient_evaluations") return json::Value(gradient_evaluations_);
    if (name == "stencil_evaluations") return json::Value(stencil_evaluations_);
    if (name == "projected_gradient") {
        if (!evaluated_) return json::Value(nullptr);
        const double norm = projected_gradient_norm(iterate_.genome, iterate_gradient_, lower_, upper_);
        return finite(norm) ? json::Value(norm) : json::Value(nullptr);
    }
    return fail(Error::invalid_setting("control", fmt::format("the algorithm has no setting `{}` to control", name)));
}

}  // namespace quorlane::algorithm::lbfgsb
