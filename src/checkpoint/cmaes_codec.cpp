#include "checkpoint/cmaes_codec.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "algorithm/storage_limit.hpp"
#include "checkpoint/records.hpp"
#include "settings.hpp"

namespace quorlane::checkpoint {

#define TAKE QUORLANE_TAKE

namespace cmaes = algorithm::cmaes;

namespace {

void cmaes_put_f64s(PayloadWriter& out, const std::vector<double>& values) { Record<Real::Genome>::put(out, values); }

void put_params(PayloadWriter& out, const cmaes::CmaesParams& p) {
    out.put_varint(p.lambda);
    cmaes_put_f64s(out, p.weights);
    out.put_f64(p.mu_eff);
    out.put_f64(p.c_sigma);
    out.put_f64(p.d_sigma);
    out.put_f64(p.c_c);
    out.put_f64(p.c1);
    out.put_f64(p.c_mu);
    out.put_f64(p.chi_n);
    out.put_varint(p.eigen_interval);
    out.put_varint(p.history_length);
}

Decoded<cmaes::CmaesParams> take_params(PayloadReader& in) {
    TAKE(lambda, in.take_varint(Width::U64));
    TAKE(weights, in.take_f64_seq());
    TAKE(mu_eff, in.take_f64());
    TAKE(c_sigma, in.take_f64());
    TAKE(d_sigma, in.take_f64());
    TAKE(c_c, in.take_f64());
    TAKE(c1, in.take_f64());
    TAKE(c_mu, in.take_f64());
    TAKE(chi_n, in.take_f64());
    TAKE(eigen_interval, in.take_varint(Width::U64));
    TAKE(history_length, in.take_varint(Width::U64));
    return cmaes::CmaesParams{*lambda, std::move(*weights), *mu_eff,         *c_sigma,       *d_sigma, *c_c,
                              *c1,     *c_mu,               *chi_n,          *eigen_interval, *history_length};
}

}  // namespace

void Codec<cmaes::Cmaes>::encode(PayloadWriter& out, const A& c) {
    using Individual = A::Individual;
    const cmaes::CmaesState& s = c.state();
    Record<Real>::put(out, s.genome);
    put_counts(out, s.varying_genes);
    out.put_variant(static_cast<std::uint32_t>(s.restarts));
    out.put_variant(s.diagonal ? 1 : 0);
    out.put_f64(s.initial_step);
    out.put_f64(s.min_step);
    out.put_varint(s.default_population);
    put_objective(out, s.minimize);
    out.put_varint(s.seed);
    Record<StreamRng>::put(out, s.rng);
    put_params(out, s.params);
    cmaes_put_f64s(out, s.mean);
    out.put_f64(s.sigma);
    out.put_f64(s.run_sigma);
    cmaes_put_f64s(out, s.covariance);
    cmaes_put_f64s(out, s.eigenvectors);
    cmaes_put_f64s(out, s.scales);
    cmaes_put_f64s(out, s.path_sigma);
    cmaes_put_f64s(out, s.path_c);
    out.put_f64(s.decay_power);
    out.put_varint(s.run_generation);
    out.put_varint(s.last_eigen);
    put_seq<Real::Genome>(out, s.draws);
    put_seq<Real::Genome>(out, s.steps);
    // Oldest first; an infeasible generation's value is never read, so it is not kept.
    out.put_seq(s.best_history.size());
    for (const cmaes::BestRecord& record : s.best_history) {
        out.put_option(record.feasible);
        if (record.feasible) out.put_f64(record.value);
    }
    out.put_seq(s.flat_history.size());
    for (bool flat : s.flat_history) out.put_bool(flat);
    out.put_option(s.termination.has_value());
    if (s.termination) out.put_variant(static_cast<std::uint32_t>(*s.termination));
    out.put_varint(s.restart_count);
    out.put_varint(s.large_population);
    out.put_varint(s.large_evaluations);
    out.put_varint(s.small_evaluations);
    out.put_bool(s.small_run);
    out.put_varint(s.run_evaluations);
    put_seq<Individual>(out, s.population);
    out.put_bool(s.reevaluating);
    out.put_bool(s.stepped);
    put_run_tail(out, s.ask_pending, s.pending, s.generation, s.evaluations,
                 s.best ? &*s.best : nullptr, s.last_improvement);
}

auto Codec<cmaes::Cmaes>::decode(PayloadReader& in) -> Decoded<A> {
    using Individual = A::Individual;
    TAKE(genome, Record<Real>::take(in));
    std::vector<std::uint64_t> varying;
    if (auto ok = take_counts(in, varying); !ok) return reject(ok.error());
    TAKE(restarts, in.take_variant());
    if (*restarts > static_cast<std::uint32_t>(cmaes::CmaesRestarts::Stop)) return reject();
    TAKE(diagonal, take_choice(in));
    TAKE(initial_step, in.take_f64());
    TAKE(min_step, in.take_f64());
    TAKE(default_population, in.take_varint(Width::U64));
    TAKE(minimize, take_objective(in));
    TAKE(seed, in.take_varint(Width::U64));
    TAKE(rng, Record<StreamRng>::take(in));
    TAKE(params, take_params(in));
    TAKE(mean, in.take_f64_seq());
    TAKE(sigma, in.take_f64());
    TAKE(run_sigma, in.take_f64());
    TAKE(covariance, in.take_f64_seq());
    TAKE(eigenvectors, in.take_f64_seq());
    TAKE(scales, in.take_f64_seq());
    TAKE(path_sigma, in.take_f64_seq());
    TAKE(path_c, in.take_f64_seq());
    TAKE(decay_power, in.take_f64());
    TAKE(run_generation, in.take_varint(Width::U64));
    TAKE(last_eigen, in.take_varint(Width::U64));
    std::vector<std::vector<double>> draws, steps;
    if (auto ok = take_seq(in, draws); !ok) return reject(ok.error());
    if (auto ok = take_seq(in, steps); !ok) return reject(ok.error());
    // The queues are read through vectors, which reserve within the payload's bounds.
    std::vector<cmaes::BestRecord> best_history;
    if (auto ok = in.take_seq_into(best_history,
                                   [](PayloadReader& r) -> Decoded<cmaes::BestRecord> {
                                       TAKE(present, r.take_option());
                                       if (!*present) return cmaes::BestRecord{false, 0.0};
                                       TAKE(value, r.take_f64());
                                       return cmaes::BestRecord{true, *value};
                                   });
        !ok)
        return reject(ok.error());
    std::vector<std::uint8_t> flat_history;
    if (auto ok = in.take_seq_into(flat_history,
                                   [](PayloadReader& r) -> Decoded<std::uint8_t> {
                                       TAKE(flat, r.take_bool());
                                       return static_cast<std::uint8_t>(*flat);
                                   });
        !ok)
        return reject(ok.error());
    TAKE(termination_present, in.take_option());
    std::optional<cmaes::CmaesTermination> termination;
    if (*termination_present) {
        TAKE(reason, in.take_variant());
        if (*reason > static_cast<std::uint32_t>(cmaes::CmaesTermination::ConditionCov)) return reject();
        termination = static_cast<cmaes::CmaesTermination>(*reason);
    }
    TAKE(restart_count, in.take_varint(Width::U64));
    TAKE(large_population, in.take_varint(Width::U64));
    TAKE(large_evaluations, in.take_varint(Width::U64));
    TAKE(small_evaluations, in.take_varint(Width::U64));
    TAKE(small_run, in.take_bool());
    TAKE(run_evaluations, in.take_varint(Width::U64));
    std::vector<Individual> population;
    if (auto ok = take_seq(in, population); !ok) return reject(ok.error());
    TAKE(reevaluating, in.take_bool());
    TAKE(stepped, in.take_bool());
    TAKE(tail, take_run_tail<Individual>(in));
    return A::from_state({
        .genome = std::move(*genome),
        .varying_genes = std::move(varying),
        .restarts = static_cast<cmaes::CmaesRestarts>(*restarts),
        .diagonal = *diagonal,
        .initial_step = *initial_step,
        .min_step = *min_step,
        .default_population = *default_population,
        .minimize = *minimize,
        .seed = *seed,
        .rng = std::move(*rng),
        .params = std::move(*params),
        .mean = std::move(*mean),
        .sigma = *sigma,
        .run_sigma = *run_sigma,
        .covariance = std::move(*covariance),
        .eigenvectors = std::move(*eigenvectors),
        .scales = std::move(*scales),
        .path_sigma = std::move(*path_sigma),
        .path_c = std::move(*path_c),
        .decay_power = *decay_power,
        .run_generation = *run_generation,
        .last_eigen = *last_eigen,
        .draws = std::move(draws),
        .steps = std::move(steps),
        .best_history = std::deque<cmaes::BestRecord>(best_history.begin(), best_history.end()),
        .flat_history = std::deque<bool>(flat_history.begin(), flat_history.end()),
        .termination = termination,
        .restart_count = *restart_count,
        .large_population = *large_population,
        .large_evaluations = *large_evaluations,
        .small_evaluations = *small_evaluations,
        .small_run = *small_run,
        .run_evaluations = *run_evaluations,
        .population = std::move(population),
        .reevaluating = *reevaluating,
        .stepped = *stepped,
        .ask_pending = tail->asked,
        .pending = std::move(tail->pending),
        .generation = tail->generation,
        .evaluations = tail->evaluations,
        .best = std::move(tail->best),
        .last_improvement = tail->last_improvement,
    });
}

bool Codec<cmaes::Cmaes>::validate(const A& c) {
    const cmaes::CmaesState& s = c.state();
    const Real& kind = s.genome;
    // The distribution lives on exactly the genes the bounds let vary.
    const auto& free = kind.free_genes();
    if (free.empty() || s.varying_genes.size() != free.size()) return false;
    for (std::size_t i = 0; i < free.size(); ++i)
        if (s.varying_genes[i] != free[i]) return false;
    const std::uint64_t n = free.size();

    // The ranges the constructor admits, through its own checks; λ of the current run
    // and the base population alike.
    const std::uint64_t lambda = s.params.lambda;
    for (std::uint64_t size : {lambda, s.default_population}) {
        if (size < 2 || !settings::check_at_most_2_24("population_size", size)) return false;
        if (!algorithm::check_table_size("population_size", size, "samples", kind.len())) return false;
    }
    if (!s.diagonal && n * n > algorithm::max_table_values) return false;
    if (!settings::check_above_0_at_most_1("initial_step", s.initial_step)) return false;
    if (!(s.min_step >= 0 && s.min_step <= s.initial_step)) return false;
    const std::uint64_t largest = std::min<std::uint64_t>(1024 * s.default_population, settings::max_count);
    if (s.large_population > largest) return false;

    // Vectors of n values, matrices of n × n (n and none when diagonal), λ of each
    // per-individual list.
    if (s.mean.size() != n || s.scales.size() != n || s.path_sigma.size() != n || s.path_c.size() != n) return false;
    if (s.covariance.size() != (s.diagonal ? n : n * n)) return false;
    if (s.eigenvectors.size() != (s.diagonal ? 0 : n * n)) return false;
    if (s.params.weights.size() != lambda / 2) return false;
    if (s.draws.size() != lambda || s.steps.size() != lambda || s.population.size() != lambda) return false;
    for (std::size_t k = 0; k < lambda; ++k)
        if (s.draws[k].size() != n || s.steps[k].size() != n || !fits(kind, s.population[k].genome)) return false;
    if (s.best && !fits(kind, s.best->genome)) return false;
    if (s.best_history.size() > s.params.history_length || s.flat_history.size() > n) return false;

    // A tell takes one value per member the ask handed out.
    if (!all_below(s.pending, lambda)) return false;
    if (s.ask_pending && s.pending.size() != lambda) return false;
    return true;
}

}  // namespace quorlane::checkpoint
