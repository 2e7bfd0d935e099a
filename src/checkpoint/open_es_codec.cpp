#include "checkpoint/open_es_codec.hpp"

#include <utility>
#include <variant>
#include <vector>

#include "algorithm/storage_limit.hpp"
#include "checkpoint/records.hpp"
#include "settings.hpp"

namespace quorlane::checkpoint {

#define TAKE QUORLANE_TAKE

namespace oes = algorithm::open_es;

namespace {

void put_optimizer(PayloadWriter& out, const oes::Optimizer& optimizer) {
    if (const auto* sgd = std::get_if<oes::Sgd>(&optimizer)) {
        out.put_variant(0);
        out.put_f64(sgd->learning_rate);
        out.put_f64(sgd->momentum);
    } else {
        const auto& adam = std::get<oes::Adam>(optimizer);
        out.put_variant(1);
        out.put_f64(adam.learning_rate);
        out.put_f64(adam.beta1);
        out.put_f64(adam.beta2);
    }
}

Decoded<oes::Optimizer> take_optimizer(PayloadReader& in) {
    static_assert(std::variant_size_v<oes::Optimizer> == 2, "the saved indices name two optimisers");
    TAKE(index, in.take_variant());
    if (*index > 1) return reject();
    TAKE(learning_rate, in.take_f64());
    TAKE(first, in.take_f64());
    if (*index == 0) return oes::Optimizer(oes::Sgd{*learning_rate, *first});
    TAKE(second, in.take_f64());
    return oes::Optimizer(oes::Adam{*learning_rate, *first, *second});
}

}  // namespace

void Codec<oes::OpenEs>::encode(PayloadWriter& out, const A& o) {
    using Individual = A::Individual;
    const oes::OpenEsState& s = o.state();
    Record<Real>::put(out, s.genome);
    out.put_varint(s.population_size);
    out.put_f64(s.sigma);
    put_optimizer(out, s.optimizer);
    out.put_f64(s.weight_decay);
    out.put_bool(s.evaluate_mean);
    out.put_bool(s.parallel_breeding);
    put_objective(out, s.minimize);
    out.put_varint(s.seed);
    Record<StreamRng>::put(out, s.rng);
    Record<Real::Genome>::put(out, s.mean);
    Record<Real::Genome>::put(out, s.first_moment);
    Record<Real::Genome>::put(out, s.second_moment);
    out.put_f64(s.beta1_power);
    out.put_f64(s.beta2_power);
    put_seq<Real::Genome>(out, s.noise);
    put_seq<Individual>(out, s.population);
    out.put_bool(s.reevaluating);
    out.put_bool(s.stepped);
    put_run_tail(out, s.ask_pending, s.pending, s.generation, s.evaluations,
                 s.best ? &*s.best : nullptr, s.last_improvement);
}

auto Codec<oes::OpenEs>::decode(PayloadReader& in) -> Decoded<A> {
    using Individual = A::Individual;
    TAKE(genome, Record<Real>::take(in));
    TAKE(population_size, in.take_varint(Width::U64));
    TAKE(sigma, in.take_f64());
    TAKE(optimizer, take_optimizer(in));
    TAKE(weight_decay, in.take_f64());
    TAKE(evaluate_mean, in.take_bool());
    TAKE(parallel_breeding, in.take_bool());
    TAKE(minimize, take_objective(in));
    TAKE(seed, in.take_varint(Width::U64));
    TAKE(rng, Record<StreamRng>::take(in));
    TAKE(mean, in.take_f64_seq());
    TAKE(first_moment, in.take_f64_seq());
    TAKE(second_moment, in.take_f64_seq());
    TAKE(beta1_power, in.take_f64());
    TAKE(beta2_power, in.take_f64());
    std::vector<std::vector<double>> noise;
    if (auto ok = take_seq(in, noise); !ok) return reject(ok.error());
    std::vector<Individual> population;
    if (auto ok = take_seq(in, population); !ok) return reject(ok.error());
    TAKE(reevaluating, in.take_bool());
    TAKE(stepped, in.take_bool());
    TAKE(tail, take_run_tail<Individual>(in));
    return A::from_state({
        .genome = std::move(*genome),
        .population_size = *population_size,
        .sigma = *sigma,
        .optimizer = *optimizer,
        .weight_decay = *weight_decay,
        .evaluate_mean = *evaluate_mean,
        .parallel_breeding = *parallel_breeding,
        .minimize = *minimize,
        .seed = *seed,
        .rng = std::move(*rng),
        .mean = std::move(*mean),
        .first_moment = std::move(*first_moment),
        .second_moment = std::move(*second_moment),
        .beta1_power = *beta1_power,
        .beta2_power = *beta2_power,
        .noise = std::move(noise),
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

bool Codec<oes::OpenEs>::validate(const A& o) {
    const oes::OpenEsState& s = o.state();
    const Real& kind = s.genome;
    const std::uint64_t n = kind.len();
    // The ranges the constructor admits, through its own checks.
    const std::uint64_t size = s.population_size;
    if (size < 2 || size % 2 != 0 || !settings::check_at_most_2_24("population_size", size)) return false;
    if (!algorithm::check_table_size("population_size", size, "samples", n)) return false;
    if (!settings::check_above_0_finite("sigma", s.sigma)) return false;
    if (!oes::check_optimizer(s.optimizer)) return false;
    if (!settings::check_0_or_more_finite("weight_decay", s.weight_decay)) return false;

    // The mean and the moments the optimiser steps with, one value per gene.
    if (s.mean.size() != n || s.first_moment.size() != n) return false;
    const bool adam = std::holds_alternative<oes::Adam>(s.optimizer);
    if (s.second_moment.size() != n && (adam || !s.second_moment.empty())) return false;

    // One noise vector per mirrored pair, each pair's two members, then the mean.
    if (s.noise.size() != size / 2) return false;
    for (const auto& vector : s.noise)
        if (vector.size() != n) return false;
    const std::uint64_t members = size + (s.evaluate_mean ? 1 : 0);
    if (s.population.size() != members) return false;
    for (const auto& member : s.population)
        if (!fits(kind, member.genome)) return false;
    if (s.best && !fits(kind, s.best->genome)) return false;

    // A tell takes one value per member the ask handed out.
    if (s.ask_pending && (s.pending.size() != members || !all_below(s.pending, members))) return false;
    return true;
}

}  // namespace quorlane::checkpoint
