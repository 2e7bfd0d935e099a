#include "algorithm/nelder_mead/nelder_mead.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "algorithm/storage_limit.hpp"
#include "float_text.hpp"
#include "internal_failure.hpp"
#include "population.hpp"
#include "settings.hpp"

namespace quorlane::algorithm::nelder_mead {
namespace {

bool finite(double v) { return std::isfinite(v); }

// Reflected once at the bound it crosses, then held within the bound; NaN goes low.
double into_bound(double t, double low, double high) {
    if (t > high) t = high - (t - high);
    else if (t < low) t = low + (low - t);
    if (t != t) return low;
    return t < low ? low : (t > high ? high : t);
}

// Only clamped: a NaN stays NaN, and the shrink keeps it so.
double clamped(double t, double low, double high) {
    if (t != t) return t;
    return t < low ? low : (t > high ? high : t);
}

}  // namespace

Result<NelderMead> NelderMead::create(NelderMeadSettings s) {
    const std::size_t n = s.real.free_genes().size();
    if (n == 0) return fail(Error::invalid_setting("real", "Nelder-Mead needs a gene with more than one value"));
    if (s.coefficients.kind == NelderMeadCoefficients::Kind::Custom) {
        const NelderMeadCoefficients& c = s.coefficients;
        const bool ok = c.reflection > 0.0 && finite(c.expansion) && c.expansion > 1.0 && c.expansion > c.reflection &&
                        c.contraction > 0.0 && c.contraction < 1.0 && c.shrink > 0.0 && c.shrink < 1.0;
        if (!ok)
            return fail(Error::invalid_setting(
                "coefficients",
                fmt::format("need reflection > 0, finite expansion > 1 and > reflection, and contraction and shrink "
                            "between 0 and 1 (exclusive); got {}, {}, {} and {}",
                            float_display(c.reflection), float_display(c.expansion), float_display(c.contraction),
                            float_display(c.shrink))));
    }
    if (Status ok = settings::check_restart_times(s.restarts); !ok) return fail(std::move(ok).error());
    const double step = s.initial_step.value;
    if (Status ok = s.initial_step.absolute ? settings::check_positive_finite("initial_step_absolute", step)
                                            : settings::check_above_0_at_most_1("initial_step", step);
        !ok)
        return fail(std::move(ok).error());
    if (!(s.tolerance > 0.0 && s.tolerance < 1.0))
        return fail(Error::invalid_setting(
            "tolerance", fmt::format("must be greater than 0 and smaller than 1, got {}", float_display(s.tolerance))));
    if (s.initial_genome)
        if (Status ok = s.real.check(*s.initial_genome); !ok) return fail(std::move(ok).error());
    require_allocatable(n + 1, s.real.len());

    const std::uint64_t seed = s.seed ? *s.seed : StreamRng::from_thread_rng().next_u64();
    return NelderMead(std::move(s), seed);
}

NelderMeadState NelderMead::state() const {
    return {.real = real_,
            .free_genes = free_genes_,
            .coefficients = coefficients_,
            .reflection = reflection_,
            .expansion = expansion_,
            .contraction = contraction_,
            .shrink = shrink_,
            .step_sizes = step_sizes_,
            .tolerance = tolerance_,
            .restarts = restarts_,
            .speculative = speculative_,
            .minimize = minimize_,
            .seed = seed_,
            .rng = rng_,
            .simplex = simplex_,
            .operation = operation_,
            .trials = trials_,
            .discarded = retired_,
            .converged = converged_,
            .restart_count = restart_count_,
            .iterations = iterations_,
            .reevaluating = reevaluate_,
            .initialised = evaluated_,
            .asked = asked_,
            .pending = asked_indices_,
            .generation = generations_,
            .evaluations = evaluations_,
            .best = best_,
            .last_improvement = best_generation_};
}

NelderMead NelderMead::from_state(NelderMeadState state) { return NelderMead(std::move(state)); }

NelderMead::NelderMead(NelderMeadState&& s)
    : real_(std::move(s.real)),
      free_genes_(std::move(s.free_genes)),
      coefficients_(s.coefficients),
      reflection_(s.reflection),
      expansion_(s.expansion),
      contraction_(s.contraction),
      shrink_(s.shrink),
      step_sizes_(std::move(s.step_sizes)),
      tolerance_(s.tolerance),
      restarts_(s.restarts),
      speculative_(s.speculative),
      minimize_(s.minimize),
      seed_(s.seed),
      rng_(std::move(s.rng)),
      simplex_(std::move(s.simplex)),
      operation_(s.operation),
      trials_(std::move(s.trials)),
      retired_(std::move(s.discarded)),
      converged_(s.converged),
      restart_count_(s.restart_count),
      iterations_(s.iterations),
      reevaluate_(s.reevaluating),
      evaluated_(s.initialised),
      asked_(s.asked),
      asked_indices_(std::move(s.pending)),
      generations_(s.generation),
      evaluations_(s.evaluations),
      best_(std::move(s.best)),
      best_generation_(s.last_improvement) {}

NelderMead::NelderMead(NelderMeadSettings s, std::uint64_t seed)
    : real_(std::move(s.real)),
      free_genes_(real_.free_genes()),
      coefficients_(s.coefficients),
      tolerance_(s.tolerance),
      restarts_(s.restarts),
      speculative_(s.speculative),
      minimize_(s.minimize),
      seed_(seed),
      rng_(StreamRng::seed_from_u64(seed)) {
    const std::size_t n = free_genes_.size();
    const auto dn = static_cast<double>(n);
    switch (coefficients_.kind) {
    case NelderMeadCoefficients::Kind::Adaptive:
        if (n >= 2) {
            expansion_ = 1.0 + 2.0 / dn;
            contraction_ = 0.75 - 1.0 / (2.0 * dn);
            shrink_ = 1.0 - 1.0 / dn;
        }
        break;
    case NelderMeadCoefficients::Kind::Standard: break;
    case NelderMeadCoefficients::Kind::Custom:
        reflection_ = coefficients_.reflection;
        expansion_ = coefficients_.expansion;
        contraction_ = coefficients_.contraction;
        shrink_ = coefficients_.shrink;
        break;
    }
    step_sizes_.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        const Bound& b = real_.bounds()[free_genes_[k]];
        step_sizes_[k] = s.initial_step.absolute ? s.initial_step.value : (b.high - b.low) * s.initial_step.value;
    }
    const Genome start = s.initial_genome ? std::move(*s.initial_genome) : real_.random_genome(rng_);
    build_simplex(start);
}

// Vertex k + 1 moves free gene k by its step: up when that stays within the bound,
// else down, else to the farther bound.
void NelderMead::build_simplex(const Genome& start) {
    const std::size_t n = free_genes_.size();
    simplex_.assign(n + 1, Individual(start));
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t g = free_genes_[k];
        const Bound& b = real_.bounds()[g];
        const double x = start[g], s = step_sizes_[k];
        double& v = simplex_[k + 1].genome[g];
        if (x + s <= b.high) v = x + s;
        else if (x - s >= b.low) v = x - s;
        else v = x - b.low <= b.high - x ? b.high : b.low;
    }
}

bool NelderMead::better(const Individual& a, const Individual& b) const {
    return population::compare(a, b, minimize_) < 0;
}

void NelderMead::sort_simplex() {
    std::stable_sort(simplex_.begin(), simplex_.end(),
                     [this](const Individual& a, const Individual& b) { return better(a, b); });
}

// Each term is divided before it is added, over all genes, leaving out the worst.
void NelderMead::centroid() {
    const std::size_t n = free_genes_.size(), len = real_.len();
    const auto dn = static_cast<double>(n);
    centroid_.assign(len, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < len; ++j) centroid_[j] += simplex_[i].genome[j] / dn;
}

double NelderMead::trial_coordinate(std::size_t j, double t) const {
    const Bound& b = real_.bounds()[j];
    return into_bound(t, b.low, b.high);
}

// Appends c + k·(c − w) with the centroid c and the worst vertex w.
void NelderMead::push_trial(double k) {
    const std::size_t len = real_.len();
    const Genome& w = simplex_.back().genome;
    Genome point(len);
    for (std::size_t j = 0; j < len; ++j) {
        const double c = centroid_[j];
        point[j] = trial_coordinate(j, c + k * (c - w[j]));
    }
    trials_.emplace_back(std::move(point));
}

core::Ask<NelderMeadIndividual> NelderMead::ask() {
    const auto all = [this](std::size_t count) {
        asked_indices_.resize(count);
        for (std::size_t i = 0; i < count; ++i) asked_indices_[i] = i;
    };
    if (!asked_) {
        asked_indices_.clear();
        const std::size_t n = free_genes_.size();
        if (reevaluate_) {
            all(n + 1);
        } else {
            switch (operation_) {
            case NelderMeadOperation::EvaluateSimplex:
                if (evaluated_) {
                    ++restart_count_;
                    build_simplex(real_.random_genome(rng_));
                    converged_ = false;
                    trials_.clear();
                }
                all(n + 1);
                break;
            case NelderMeadOperation::Reflect:
                centroid();
                trials_.clear();
                push_trial(reflection_);
                if (speculative_) {
                    push_trial(reflection_ * expansion_);
                    push_trial(reflection_ * contraction_);
                    push_trial(-contraction_);
                }
                all(trials_.size());
                break;
            case NelderMeadOperation::Expand:
            case NelderMeadOperation::ContractOutside:
            case NelderMeadOperation::ContractInside: {
                centroid();
                trials_.resize(1);
                const double k = operation_ == NelderMeadOperation::Expand            ? reflection_ * expansion_
                                 : operation_ == NelderMeadOperation::ContractOutside ? reflection_ * contraction_
                                                                                      : -contraction_;
                push_trial(k);
                asked_indices_.assign(1, 1);
                break;
            }
            case NelderMeadOperation::Shrink: {
                trials_.clear();
                const Genome& b = simplex_[0].genome;
                for (std::size_t v = 1; v <= n; ++v) {
                    Genome point = simplex_[v].genome;
                    for (std::size_t j = 0; j < point.size(); ++j) {
                        const Bound& bound = real_.bounds()[j];
                        point[j] = clamped(b[j] + shrink_ * (point[j] - b[j]), bound.low, bound.high);
                    }
                    trials_.emplace_back(std::move(point));
                }
                all(n);
                break;
            }
            }
        }
        asked_ = true;
    }
    const bool on_simplex = reevaluate_ || operation_ == NelderMeadOperation::EvaluateSimplex;
    return {on_simplex ? std::span<const Individual>(simplex_) : std::span<const Individual>(trials_), asked_indices_};
}

Status NelderMead::request_reevaluation() {
    if (asked_) return fail(Error::reevaluation_out_of_turn());
    reevaluate_ = evaluated_;
    return {};
}

void NelderMead::offer(const Individual& point) {
    if (population::offer_best(best_, point, minimize_)) best_generation_ = generations_;
}

void NelderMead::retire_trials() {
    for (Individual& trial : trials_) retired_.push_back(std::move(trial));
    trials_.clear();
}

void NelderMead::convergence_test() {
    converged_ = simplex_size() <= tolerance_;
    if (converged_ && restarts_ && restart_count_ < *restarts_) operation_ = NelderMeadOperation::EvaluateSimplex;
}

// The trial goes after every vertex that is not worse than it: after its equals,
// before every NaN.
void NelderMead::accept(std::size_t trial) {
    Individual chosen = std::move(trials_[trial]);
    trials_.erase(trials_.begin() + static_cast<std::ptrdiff_t>(trial));
    retire_trials();
    simplex_.pop_back();
    const auto at = std::upper_bound(simplex_.begin(), simplex_.end(), chosen,
                                     [this](const Individual& x, const Individual& v) { return better(x, v); });
    simplex_.insert(at, std::move(chosen));
    ++iterations_;
    operation_ = NelderMeadOperation::Reflect;
    convergence_test();
}

void NelderMead::decide() {
    const std::size_t n = free_genes_.size();
    const Individual& b = simplex_[0];
    const Individual& s = simplex_[n - 1];
    const Individual& w = simplex_[n];
    const Individual& r = trials_[0];
    const auto nan_value = [](const Individual& x) { return !x.fitness || x.fitness->is_invalid(); };

    NelderMeadOperation chosen;
    std::size_t position;
    if (nan_value(r)) {
        chosen = NelderMeadOperation::ContractInside;
        position = 3;
    } else if (nan_value(b) || better(r, b)) {
        chosen = NelderMeadOperation::Expand;
        position = 1;
    } else if (nan_value(s) || better(r, s)) {
        accept(0);
        return;
    } else if (nan_value(w) || better(r, w)) {
        chosen = NelderMeadOperation::ContractOutside;
        position = 2;
    } else {
        chosen = NelderMeadOperation::ContractInside;
        position = 3;
    }
    const std::size_t at = speculative_ ? position : 1;
    if (at >= trials_.size() || !trials_[at].fitness) {
        operation_ = chosen;
        return;
    }
    const Individual& p = trials_[at];
    bool take = false;
    switch (chosen) {
    case NelderMeadOperation::Expand:
        accept(!nan_value(p) && better(p, r) ? at : 0);
        return;
    case NelderMeadOperation::ContractOutside: take = !nan_value(p) && !better(r, p); break;
    default: take = !nan_value(p) && (nan_value(w) || better(p, w)); break;
    }
    if (take) {
        accept(at);
        return;
    }
    retire_trials();
    operation_ = NelderMeadOperation::Shrink;
}

Status NelderMead::tell(std::span<const Fitness> values) {
    if (!asked_) return fail(Error::tell_without_ask());
    if (values.size() != asked_indices_.size()) return fail(Error::fitness_count(asked_indices_.size(), values.size()));
    asked_ = false;
    evaluations_ += values.size();
    retired_.clear();
    const std::size_t n = free_genes_.size();

    if (reevaluate_) {
        for (std::size_t i = 0; i < values.size(); ++i) simplex_[asked_indices_[i]].fitness = values[i];
        sort_simplex();
        best_ = simplex_[0];
        best_generation_ = generations_;
        trials_.clear();
        if (operation_ != NelderMeadOperation::EvaluateSimplex) operation_ = NelderMeadOperation::Reflect;
        reevaluate_ = false;
        return {};
    }
    if (evaluated_) ++generations_;

    if (operation_ == NelderMeadOperation::EvaluateSimplex) {
        for (std::size_t i = 0; i < values.size(); ++i) simplex_[asked_indices_[i]].fitness = values[i];
        evaluated_ = true;
        for (const Individual& vertex : simplex_) offer(vertex);
        sort_simplex();
        operation_ = NelderMeadOperation::Reflect;
        convergence_test();
        return {};
    }
    for (std::size_t i = 0; i < values.size(); ++i) trials_[asked_indices_[i]].fitness = values[i];
    for (const std::uint64_t i : asked_indices_) offer(trials_[i]);
    if (operation_ == NelderMeadOperation::Shrink) {
        QUORLANE_ENSURE(trials_.size() == n, "a shrink replaces every vertex but the best");
        for (std::size_t v = 0; v < n; ++v) simplex_[v + 1] = std::move(trials_[v]);
        trials_.clear();
        sort_simplex();
        ++iterations_;
        operation_ = NelderMeadOperation::Reflect;
        convergence_test();
        return {};
    }
    decide();
    return {};
}

double NelderMead::simplex_size() const {
    if (simplex_.size() < 2) return 0.0;
    const Genome& b = simplex_[0].genome;
    double size = 0.0;
    const std::size_t k_end = std::min(free_genes_.size(), step_sizes_.size());
    for (std::size_t v = 1; v < simplex_.size(); ++v)
        for (std::size_t k = 0; k < k_end; ++k) {
            const std::size_t g = free_genes_[k];
            const double term = std::abs(simplex_[v].genome[g] - b[g]) / step_sizes_[k];
            if (term == term && term > size) size = term;
        }
    return size;
}

}  // namespace quorlane::algorithm::nelder_mead
