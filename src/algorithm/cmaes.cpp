// CMA-ES: settings, the start of a run, sampling within the unit box and restarts.
// The update that follows each tell is in cmaes_update.cpp.

#include "algorithm/cmaes.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "algorithm/nan_rules.hpp"
#include "algorithm/storage_limit.hpp"
#include "float_text.hpp"
#include "math/portable.hpp"
#include "settings.hpp"

namespace quorlane::algorithm::cmaes {
namespace {

// A candidate is redrawn at most this often before it is clamped into the box.
constexpr int max_sample_tries = 100;

// ln 10: a small run's σ is the initial step times 10^(−2u).
constexpr double ln_10 = 2.302585092994046;

// The negated test also rejects NaN, which would pass a check for v < 0 or v > 1.
bool inside_unit_box(std::span<const double> x) {
    for (double v : x)
        if (!(v >= 0 && v <= 1)) return false;
    return true;
}

// Saturating products of counts.
std::uint64_t saturating_product(std::uint64_t a, std::uint64_t b) {
    std::uint64_t out;
    if (__builtin_mul_overflow(a, b, &out)) return UINT64_MAX;
    return out;
}

std::vector<double> identity(std::size_t n) {
    std::vector<double> out(n * n, 0.0);
    for (std::size_t i = 0; i < n; ++i) out[i * n + i] = 1.0;
    return out;
}

}  // namespace

void decode(const Real& genome, std::span<const std::uint64_t> varying_genes, std::span<const double> x,
            Genome& out) {
    const Bounds& bounds = genome.bounds();
    out.resize(bounds.size());
    for (std::size_t j = 0; j < bounds.size(); ++j) out[j] = bounds[j].low;
    for (std::size_t i = 0; i < varying_genes.size(); ++i) {
        const auto j = static_cast<std::size_t>(varying_genes[i]);
        const Bound& b = bounds[j];
        out[j] = clamp_keeping_nan((b.high - b.low) * x[i] + b.low, b.low, b.high);
    }
}

void whiten(std::span<const double> eigenvectors, std::span<const double> scales, std::span<const double> y,
            std::span<double> out) {
    const std::size_t n = scales.size();
    for (std::size_t j = 0; j < n; ++j) {
        double sum = 0;
        // Reading down column j multiplies by the transpose of B, which is its inverse when the
        // columns are orthonormal. Applied to y = B·D·z this gives back z. A scale of zero would
        // divide by zero.
        for (std::size_t i = 0; i < n; ++i) sum += eigenvectors[i * n + j] * y[i];
        out[j] = sum / scales[j];
    }
}

Result<Cmaes> Cmaes::create(CmaesSettings settings) {
    const Real& genome = settings.genome;
    std::vector<std::uint64_t> varying(genome.free_genes().begin(), genome.free_genes().end());
    // Rejecting an empty list first keeps n at least 1, so the logarithm below is not negative and
    // later divisions by n are defined.
    if (varying.empty())
        return fail(Error::invalid_setting("real", "CMA-ES needs a gene with more than one value"));
    const std::uint64_t n = varying.size();

    // For 10 varying genes, 3 ln 10 is about 6.9, which truncates to 6 and gives λ = 10.
    const std::uint64_t lambda = settings.population_size
                                     ? *settings.population_size
                                     : 4 + saturating_count(3.0 * math::log(static_cast<double>(n)));
    // Half of λ become the weighted parents, so λ = 1 would leave no weights to normalise.
    if (lambda < 2)
        return fail(Error::invalid_setting("population_size",
                                           fmt::format("CMA-ES needs at least 2 samples, got {}", lambda)));
    if (auto ok = settings::check_at_most_2_24("population_size", lambda); !ok) return fail(ok.error());
    if (auto ok = check_table_size("population_size", lambda, "samples", genome.len()); !ok) return fail(ok.error());
    // A full covariance, its eigenvectors and the sampling matrix are n × n each.
    if (!settings.diagonal && n * n > max_table_values)
        return fail(Error::invalid_setting(
            "covariance", fmt::format("a full covariance over {} varying genes needs {} values, above the limit of {}",
                                      n, n * n, max_table_values)));

    const double step = settings.initial_step;
    if (auto ok = settings::check_above_0_at_most_1("initial_step", step); !ok) return fail(ok.error());
    const double min_step = settings.min_step;
    // Written as a negated range so that a NaN min_step is refused too.
    if (!(min_step >= 0 && min_step <= step))
        return fail(Error::invalid_setting(
            "min_step", fmt::format("must be at least 0 and at most the initial step size {}, got {}",
                                    float_display(step), float_display(min_step))));
    if (settings.initial_mean)
        if (auto ok = genome.check(*settings.initial_mean); !ok) return fail(ok.error());

    // The seed is kept in the state even when it was drawn here, so an unseeded run can be
    // repeated.
    const std::uint64_t seed = settings.seed ? *settings.seed : StreamRng::from_thread_rng().next_u64();
    StreamRng rng = StreamRng::seed_from_u64(seed);
    std::vector<double> mean(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < mean.size(); ++i) {
        if (settings.initial_mean) {
            const Bound& b = genome.bounds()[static_cast<std::size_t>(varying[i])];
            const double x = (*settings.initial_mean)[static_cast<std::size_t>(varying[i])];
            // Maps a gene value to its unit coordinate, the reverse of decode: 0 within [−2, 6]
            // becomes 0.25. The division needs high above low, so only varying genes may come
            // here.
            mean[i] = clamp_keeping_nan((x - b.low) / (b.high - b.low), 0.0, 1.0);
        } else {
            mean[i] = rng.next_f64();
        }
    }

    CmaesParams params = CmaesParams::create(n, lambda, settings.diagonal);
    // The local `genome` refers to the settings member moved from here, so it must not be read
    // after this point. The stream is copied after any mean draws, so sampling continues from
    // where they ended.
    Cmaes out(CmaesState{
        .genome = std::move(settings.genome),
        .varying_genes = std::move(varying),
        .restarts = settings.restarts,
        .diagonal = settings.diagonal,
        .initial_step = step,
        .min_step = min_step,
        .default_population = lambda,
        .minimize = settings.minimize,
        .seed = seed,
        .rng = rng,
        .params = std::move(params),
        .sigma = step,
        .run_sigma = step,
        .large_population = lambda,
    });
    // Order matters: sample reads the mean, scales and eigenvectors that reset fills in.
    out.reset(lambda, step, std::move(mean));
    out.sample();
    return out;
}

// Takes the state as it is, without checking or sampling, so its vectors must already agree in
// size.
Cmaes Cmaes::from_state(CmaesState state) { return Cmaes(std::move(state)); }

// Clears only what belongs to one run. The random stream, evaluation budgets, restart count, best
// individual and overall counters carry over. It leaves the old population in place, so sample
// must follow before the next candidates are handed out.
void Cmaes::reset(std::uint64_t lambda, double sigma, std::vector<double> mean) {
    CmaesState& s = state_;
    const std::size_t n = s.varying_genes.size();
    s.params = CmaesParams::create(n, lambda, s.diagonal);
    s.mean = std::move(mean);
    s.sigma = sigma;
    s.run_sigma = sigma;
    if (s.diagonal) {
        s.covariance.assign(n, 1.0);
        s.eigenvectors.clear();
    } else {
        // An identity covariance has identity eigenvectors and unit scales, so all three must be
        // set together for the first samples to be consistent.
        s.covariance = identity(n);
        s.eigenvectors = identity(n);
    }
    s.scales.assign(n, 1.0);
    s.path_sigma.assign(n, 0.0);
    s.path_c.assign(n, 0.0);
    s.decay_power = 1.0;
    s.run_generation = 0;
    s.last_eigen = 0;
    s.best_history.clear();
    s.flat_history.clear();
    // Without this, the next ask that follows an update would see the old reason and restart
    // again.
    s.termination.reset();
    s.run_evaluations = 0;
}

// Each candidate is x = m + σ·y with y = B·D·z, or y = D·z when diagonal, and z standard normal. z
// and y are stored in the state along with the decoded population.
void Cmaes::sample() {
    CmaesState& s = state_;
    const std::size_t n = s.varying_genes.size();
    const auto lambda = static_cast<std::size_t>(s.params.lambda);
    const std::vector<double>& d = s.scales;
    if (!s.diagonal) {
        // B·D is the same for the whole generation, so it is formed once instead of for each
        // candidate and retry.
        bd_.resize(n * n);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j) bd_[i * n + j] = s.eigenvectors[i * n + j] * d[j];
    }

    candidates_.resize(lambda);
    s.draws.resize(lambda);
    s.steps.resize(lambda);
    for (std::size_t k = 0; k < lambda; ++k) {
        std::vector<double>& x = candidates_[k];
        std::vector<double>& y = s.steps[k];
        std::vector<double>& z = s.draws[k];
        x.resize(n);
        y.resize(n);
        z.resize(n);
        bool accepted = false;
        for (int attempt = 0; attempt < max_sample_tries && !accepted; ++attempt) {
            // A rejected try redraws the whole vector, so the amount of the stream used depends on
            // how many tries fall outside the box.
            for (double& v : z) v = s.rng.standard_normal();
            if (s.diagonal) {
                for (std::size_t i = 0; i < n; ++i) y[i] = d[i] * z[i];
            } else {
                for (std::size_t i = 0; i < n; ++i) {
                    double sum = 0;
                    for (std::size_t j = 0; j < n; ++j) sum += bd_[i * n + j] * z[j];
                    y[i] = sum;
                }
            }
            for (std::size_t i = 0; i < n; ++i) x[i] = y[i] * s.sigma + s.mean[i];
            accepted = inside_unit_box(x);
        }
        if (!accepted) {
            // Clamp the last try into the box and recompute its step from it.
            for (std::size_t i = 0; i < n; ++i)
                x[i] = std::isnan(x[i]) ? s.mean[i] : clamp_keeping_nan(x[i], 0.0, 1.0);
            // Keeps y equal to (x − m)/σ for the clamped point: m = 0.9, σ = 0.3 and x = 1.2
            // clamped to 1 give y ≈ 0.33. The stored z stays that of the last try and no longer
            // matches y. A zero σ gives a zero step instead of a division by zero.
            for (std::size_t i = 0; i < n; ++i) y[i] = s.sigma > 0 ? (x[i] - s.mean[i]) / s.sigma : 0.0;
        }
    }

    if (s.population.size() != lambda) s.population.assign(lambda, Individual());
    for (std::size_t k = 0; k < lambda; ++k) {
        Individual& member = s.population[k];
        decode(s.genome, s.varying_genes, candidates_[k], member.genome);
        // The population's storage is reused, so the old score and age must be cleared or they
        // would pass for those of the new genome.
        member.fitness.reset();
        member.age = 0;
    }
}

core::Ask<Cmaes::Individual> Cmaes::ask() {
    CmaesState& s = state_;
    if (!s.ask_pending) {
        // The first ask hands out the population that create sampled, and a re-evaluation keeps
        // the current one. Otherwise a new population is drawn, after a restart if one is due.
        if (s.stepped && !s.reevaluating) {
            if (s.termination && (s.restarts == CmaesRestarts::Ipop || s.restarts == CmaesRestarts::Bipop)) restart();
            sample();
        }
        s.pending.clear();
        for (std::size_t k = 0; k < s.population.size(); ++k) s.pending.push_back(k);
        s.ask_pending = true;
    }
    return {s.population, s.pending};
}

void Cmaes::restart() {
    CmaesState& s = state_;
    // small_run still describes the run that just ended, so its evaluations are charged before the
    // flag changes and before the budgets are compared below.
    if (s.small_run) s.small_evaluations += s.run_evaluations;
    else s.large_evaluations += s.run_evaluations;
    ++s.restart_count;

    const double default_lambda = static_cast<double>(s.default_population);
    std::uint64_t lambda;
    double sigma;
    // The strict comparison makes the second BIPOP run a large one: after a first run of 500
    // evaluations the small budget is 500 and the large one 0.
    if (s.restarts == CmaesRestarts::Bipop && s.small_evaluations < s.large_evaluations) {
        // A small run: λ between the default and half the latest large one, spread
        // log-uniformly towards the default; σ between the initial step and 1/100 of it.
        const double u1 = s.rng.next_f64();
        const double ratio = static_cast<double>(s.large_population) * 0.5 / default_lambda;
        // Squaring u1 pulls λ towards the default. With default 10, latest large population 40 and
        // u1 = 0.5, the ratio is 2 and λ = 10 × 2^0.25 ≈ 11.9, truncated to 11.
        lambda = saturating_count(default_lambda * math::exp(math::log(ratio) * (u1 * u1)));
        // Truncation may go below 2, the least population create accepts.
        if (lambda < 3) lambda = 2;
        const double u2 = s.rng.next_f64();
        // With u2 = 0.5 and an initial step of 0.3, σ becomes 0.3 × 10^−1 = 0.03.
        sigma = math::exp(u2 * -2.0 * ln_10) * s.initial_step;
        s.small_run = true;
    } else {
        // A large run doubles the population, up to 1024 times the default, 2^24 and
        // what the population's table may hold.
        std::uint64_t grown = std::min(saturating_product(s.default_population, 1024),
                                       saturating_product(2, s.large_population));
        grown = std::min(grown, settings::max_count);
        grown = std::min(grown, max_table_rows(s.genome.len()));
        // Growth doubles the last large population, not the last run's λ, so small runs in between
        // do not slow it: a default of 10 goes to 20, then 40.
        s.large_population = grown;
        lambda = grown;
        sigma = s.initial_step;
        s.small_run = false;
    }
    std::vector<double> mean(s.varying_genes.size());
    // Each restart begins at a new uniform point, even when the settings gave an initial mean.
    for (double& m : mean) m = s.rng.next_f64();
    reset(lambda, sigma, std::move(mean));
}

Status Cmaes::reevaluate() {
    if (state_.ask_pending) return fail(Error::reevaluation_out_of_turn());
    // Before the first update the flag stays false, as the next ask returns the same population
    // anyway.
    state_.reevaluating = state_.stepped;
    return {};
}

}  // namespace quorlane::algorithm::cmaes
