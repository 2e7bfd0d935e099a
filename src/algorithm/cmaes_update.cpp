// CMA-ES: the update after each tell (ranking, recombination, the evolution paths,
// the covariance and step-size updates, the eigen decomposition on its schedule) and
// the tests that end a run.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "algorithm/cmaes.hpp"
#include "algorithm/nan_rules.hpp"
#include "algorithm/ranking.hpp"
#include "core/tell.hpp"
#include "linalg/eigen.hpp"
#include "math/portable.hpp"

namespace quorlane::algorithm::cmaes {
namespace {

constexpr double tolerance = 1e-12;
// The largest condition number of C that the decomposition accepts.
constexpr double max_condition = 1e14;
constexpr double smallest_normal = 2.2250738585072014e-308;

// What ranking reads of a member: its fitness, or an invalid one before evaluation.
Fitness told_fitness(const CmaesIndividual& member) {
    return member.fitness ? *member.fitness : Fitness::invalid();
}

bool same_in_total_order(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The spread of feasible number values, or none when one of them is not.
class Spread {
public:
    bool add(bool feasible, double value) {
        if (!feasible) return false;
        if (value < lo_) lo_ = value;
        if (value > hi_) hi_ = value;
        return true;
    }
    double width() const { return hi_ - lo_; }

private:
    double lo_ = std::numeric_limits<double>::infinity();
    double hi_ = -std::numeric_limits<double>::infinity();
};

// The best values of the whole history and the values of the current population,
// all feasible, each group within the tolerance.
bool recent_values_flat(const CmaesState& s) {
    Spread history;
    for (const BestRecord& record : s.best_history)
        if (!history.add(record.feasible, record.value)) return false;
    if (!(history.width() < tolerance)) return false;
    Spread current;
    for (const CmaesIndividual& member : s.population) {
        const Fitness f = told_fitness(member);
        if (!current.add(!std::isnan(f.value) && f.violation == 0, f.value)) return false;
    }
    return current.width() < tolerance;
}

}  // namespace

Status Cmaes::tell(std::span<const Fitness> values) {
    CmaesState& s = state_;
    if (Status ok = core::open_tell(s.ask_pending, s.pending.size(), values.size(), s.evaluations); !ok) return ok;
    s.run_evaluations += values.size();
    for (std::size_t k = 0; k < values.size(); ++k) s.population[k].fitness = values[k];

    if (s.reevaluating) {
        rescore();
        return {};
    }
    if (s.stepped) ++s.generation;
    if (population::track_best<Genome>(s.population, s.best, s.minimize)) s.last_improvement = s.generation;
    update();
    s.stepped = true;
    return {};
}

void Cmaes::rescore() {
    CmaesState& s = state_;
    s.best.reset();
    population::track_best<Genome>(s.population, s.best, s.minimize);
    s.last_improvement = s.generation;
    s.best_history.clear();
    s.flat_history.clear();
    // Fresh values may no longer be flat; a reason about the search distribution
    // itself still holds.
    if (s.termination == CmaesTermination::TolFun || s.termination == CmaesTermination::FlatFitness)
        s.termination.reset();
    s.reevaluating = false;
}

void Cmaes::update() {
    CmaesState& s = state_;
    const CmaesParams& p = s.params;
    const std::size_t n = s.varying_genes.size();
    const double n_f = static_cast<double>(n);
    const std::size_t mu = p.weights.size();

    rank_positions<Genome>(s.population, s.population.size(), s.minimize, order_);

    // The weighted recombination of the best μ steps.
    std::vector<double> y_w(n, 0.0);
    for (std::size_t r = 0; r < mu; ++r) {
        const std::vector<double>& y = s.steps[order_[r]];
        for (std::size_t i = 0; i < n; ++i) y_w[i] += y[i] * p.weights[r];
    }
    for (std::size_t i = 0; i < n; ++i) s.mean[i] = clamp_keeping_nan(y_w[i] * s.sigma + s.mean[i], 0.0, 1.0);

    // z_w = C^(−1/2) y_w.
    std::vector<double> z_w(n);
    if (s.diagonal) {
        for (std::size_t i = 0; i < n; ++i) z_w[i] = y_w[i] / s.scales[i];
    } else {
        std::vector<double> t(n);
        whiten(s.eigenvectors, s.scales, y_w, t);
        for (std::size_t i = 0; i < n; ++i) {
            double sum = 0;
            for (std::size_t j = 0; j < n; ++j) sum += s.eigenvectors[i * n + j] * t[j];
            z_w[i] = sum;
        }
    }

    const double path_scale = std::sqrt(((2.0 - p.c_sigma) * p.c_sigma) * p.mu_eff);
    double squares = 0;
    for (std::size_t i = 0; i < n; ++i) {
        s.path_sigma[i] = z_w[i] * path_scale + s.path_sigma[i] * (1.0 - p.c_sigma);
        squares += s.path_sigma[i] * s.path_sigma[i];
    }
    const double path_length = std::sqrt(squares);

    // h_σ stalls the covariance path while p_σ is long, so that a fast-growing σ does
    // not also stretch C.
    s.decay_power = ((1.0 - p.c_sigma) * (1.0 - p.c_sigma)) * s.decay_power;
    const bool h_sigma = path_length / std::sqrt(1.0 - s.decay_power) < (2.0 / (n_f + 1.0) + 1.4) * p.chi_n;

    const double path_c_scale = h_sigma ? std::sqrt(p.mu_eff * ((2.0 - p.c_c) * p.c_c)) : 0.0;
    for (std::size_t i = 0; i < n; ++i) s.path_c[i] = y_w[i] * path_c_scale + s.path_c[i] * (1.0 - p.c_c);

    const double a = ((h_sigma ? 0.0 : (2.0 - p.c_c) * p.c_c) * p.c1 + 1.0) - p.c1 - p.c_mu;
    // The best μ steps, each entry times its weight: the left factors of the rank-μ sums.
    std::vector<double> weighted(mu * n);
    for (std::size_t r = 0; r < mu; ++r) {
        const std::vector<double>& y = s.steps[order_[r]];
        for (std::size_t i = 0; i < n; ++i) weighted[r * n + i] = y[i] * p.weights[r];
    }
    if (s.diagonal) {
        for (std::size_t i = 0; i < n; ++i) {
            double rank_mu = 0;
            for (std::size_t r = 0; r < mu; ++r) rank_mu += weighted[r * n + i] * s.steps[order_[r]][i];
            s.covariance[i] = ((p.c1 * s.path_c[i]) * s.path_c[i] + s.covariance[i] * a) + rank_mu * p.c_mu;
        }
    } else {
        // The lower triangle, mirrored.
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = 0; j <= i; ++j) {
                double rank_mu = 0;
                for (std::size_t r = 0; r < mu; ++r) rank_mu += weighted[r * n + i] * s.steps[order_[r]][j];
                const double c = rank_mu * p.c_mu + ((s.path_c[i] * p.c1) * s.path_c[j] + s.covariance[i * n + j] * a);
                s.covariance[i * n + j] = c;
                s.covariance[j * n + i] = c;
            }
        }
    }

    // At most a factor e per generation; σ never falls below min_step.
    const double e = (p.c_sigma / p.d_sigma) * (path_length / p.chi_n - 1.0);
    s.sigma = at_least_nan_to_floor(math::exp(at_most_nan_to_ceiling(e, 1.0)) * s.sigma, s.min_step);

    ++s.run_generation;
    if (s.run_generation - s.last_eigen >= p.eigen_interval) decompose();
    record_histories();
    if (!s.termination) s.termination = termination_test();
}

void Cmaes::decompose() {
    CmaesState& s = state_;
    const std::size_t n = s.varying_genes.size();
    s.last_eigen = s.run_generation;

    std::vector<double> values;
    std::vector<double> vectors;
    if (s.diagonal) {
        values = s.covariance;
    } else {
        auto decomposition = linalg::symmetric_eigen(s.covariance, n);
        if (!decomposition) {
            // No reliable eigenpairs: keep sampling with the last good B and D and
            // report the covariance as broken.
            s.termination = CmaesTermination::ConditionCov;
            return;
        }
        values = std::move(decomposition->values);
        vectors = std::move(decomposition->vectors);
    }

    double hi = std::numeric_limits<double>::lowest();
    double lo = std::numeric_limits<double>::max();
    for (double v : values) {
        if (std::isnan(v)) continue;
        if (v > hi) hi = v;
        if (v < lo) lo = v;
    }
    if (!(lo > 0) || !(hi <= max_condition * lo)) {
        // Lift every eigenvalue by the same e so that the condition is at most 1e14.
        s.termination = CmaesTermination::ConditionCov;
        const double lift = at_least_nan_to_floor(hi / max_condition - lo, 0.0) + smallest_normal;
        if (s.diagonal) {
            for (double& c : s.covariance) c += lift;
        } else {
            for (std::size_t i = 0; i < n; ++i) s.covariance[i * n + i] += lift;
        }
        for (double& v : values) v += lift;
    }

    if (!s.diagonal) {
        // Row k of the decomposition is eigenvector k; B holds it as column k.
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t k = 0; k < n; ++k) s.eigenvectors[i * n + k] = vectors[k * n + i];
    }
    for (std::size_t k = 0; k < n; ++k) s.scales[k] = std::sqrt(at_least_nan_to_floor(values[k], 0.0));
}

void Cmaes::record_histories() {
    CmaesState& s = state_;
    const Fitness first = told_fitness(s.population[order_[0]]);
    // An infeasible record's value is never read; 0 keeps the saved form (absent) exact.
    const bool feasible = first.violation == 0 && !std::isnan(first.value);
    s.best_history.push_back({feasible, feasible ? first.value : 0.0});
    if (s.best_history.size() > s.params.history_length) s.best_history.pop_front();

    // The ranking is flat when the best and the member about a quarter down it tie.
    const std::uint64_t lambda = s.population.size();
    const std::uint64_t q = std::min(lambda - 1, saturating_count(std::ceil(static_cast<double>(lambda) * 0.25 + 0.1)));
    const Fitness other = told_fitness(s.population[order_[static_cast<std::size_t>(q)]]);
    const bool flat = (std::isnan(first.value) && std::isnan(other.value)) ||
                      (first.violation == other.violation && same_in_total_order(first.value, other.value));
    s.flat_history.push_back(flat);
    if (s.flat_history.size() > s.varying_genes.size()) s.flat_history.pop_front();
}

std::optional<CmaesTermination> Cmaes::termination_test() const {
    const CmaesState& s = state_;
    const std::size_t n = s.varying_genes.size();
    auto diagonal_entry = [&](std::size_t i) { return s.diagonal ? s.covariance[i] : s.covariance[i * n + i]; };

    if (s.best_history.size() == s.params.history_length && recent_values_flat(s)) {
        return CmaesTermination::TolFun;
    }

    if (s.flat_history.size() == n) {
        std::size_t flat = 0;
        for (bool f : s.flat_history) flat += f ? 1 : 0;
        if (n < 3 * flat) return CmaesTermination::FlatFitness;
    }

    const double small = tolerance * s.run_sigma;
    bool tiny = true;
    for (std::size_t i = 0; i < n && tiny; ++i)
        tiny = small > std::fabs(s.path_c[i]) * s.sigma && small > std::sqrt(diagonal_entry(i)) * s.sigma;
    if (tiny) return CmaesTermination::TolX;

    double max_scale = 0;
    for (double d : s.scales)
        if (d > max_scale) max_scale = d;  // NaN skipped
    if (max_scale * s.sigma > s.run_sigma * 1000.0) return CmaesTermination::TolUpSigma;

    const std::size_t axis = static_cast<std::size_t>(s.run_generation % n);
    const double axis_step = (0.1 * s.sigma) * s.scales[axis];
    bool no_effect = true;
    for (std::size_t i = 0; i < n && no_effect; ++i) {
        const double direction = s.diagonal ? (i == axis ? 1.0 : 0.0) : s.eigenvectors[i * n + axis];
        no_effect = direction * axis_step + s.mean[i] == s.mean[i];
    }
    if (no_effect) return CmaesTermination::NoEffectAxis;

    for (std::size_t i = 0; i < n; ++i)
        if (std::sqrt(diagonal_entry(i)) * (0.2 * s.sigma) + s.mean[i] == s.mean[i])
            return CmaesTermination::NoEffectCoord;
    return std::nullopt;
}

}  // namespace quorlane::algorithm::cmaes
