/*
 * Searches by moving a mean genome along a gradient estimated from mirrored random samples.
 * create() draws the first population; after that, ask() draws a new one from the moved mean, and
 * tell() stores the values, updates the best and takes one optimizer step. The noise vectors stay
 * in the state between sample() and step(), which pairs them with the population by position. A
 * reevaluation scores the same population again without moving the mean.
 */
#include "algorithm/open_es.hpp"

#include <fmt/format.h>

#include <cmath>

#include "algorithm/nan_rules.hpp"
#include "algorithm/ranking.hpp"
#include "algorithm/storage_limit.hpp"
#include "core/tell.hpp"
#include "float_text.hpp"
#include "pool.hpp"
#include "settings.hpp"

namespace quorlane::algorithm::open_es {
namespace {

// Stream number of the search-gradient strategy's parallel sampling under the main stream.
constexpr std::uint64_t sampling_stream = 3;

Error bad_learning_rate(double rate) {
    return Error::invalid_setting(
        "optimizer", fmt::format("the learning rate must be greater than 0 and finite, got {}", float_display(rate)));
}

Status check_learning_rate(double rate) {
    // Negating the comparison also refuses NaN, for which rate > 0 is false.
    if (!(rate > 0) || !std::isfinite(rate)) return fail(bad_learning_rate(rate));
    return {};
}

Status check_fraction(const char* name, double x) {
    // The range includes 0 but not 1: a factor of 1 would give each new gradient a weight of 0, so
    // the running average could not change. NaN is refused too.
    if (!(x >= 0 && x < 1))
        return fail(
            Error::invalid_setting("optimizer", fmt::format("{} must be in 0..1, got {}", name, float_display(x))));
    return {};
}

Status check_sigma(double sigma) { return settings::check_above_0_finite("sigma", sigma); }

double learning_rate_of(const Optimizer& optimizer) {
    return std::visit([](const auto& o) { return o.learning_rate; }, optimizer);
}

}  // namespace

Status check_optimizer(const Optimizer& optimizer) {
    if (auto ok = check_learning_rate(learning_rate_of(optimizer)); !ok) return ok;
    if (const auto* adam = std::get_if<Adam>(&optimizer)) {
        if (auto ok = check_fraction("beta1", adam->beta1); !ok) return ok;
        return check_fraction("beta2", adam->beta2);
    }
    // std::get throws for another alternative, so a third optimizer type would need its own branch
    // before this line.
    return check_fraction("momentum", std::get<Sgd>(optimizer).momentum);
}

Result<OpenEs> OpenEs::create(OpenEsSettings settings) {
    if (!settings.population_size) return fail(Error::missing_setting("population_size"));
    const std::uint64_t size = *settings.population_size;
    // Each noise vector yields two samples, so an odd size would leave one without its mirror.
    if (size < 2 || size % 2 != 0)
        return fail(Error::invalid_setting("population_size",
                                           fmt::format("must be even and at least 2 (mirrored pairs), got {}", size)));
    if (auto ok = settings::check_at_most_2_24("population_size", size); !ok) return fail(ok.error());
    const std::uint64_t genes = settings.genome.len();
    if (auto ok = check_table_size("population_size", size, "samples", genes); !ok) return fail(ok.error());
    if (auto ok = check_sigma(settings.sigma); !ok) return fail(ok.error());
    if (auto ok = check_optimizer(settings.optimizer); !ok) return fail(ok.error());
    const double decay = settings.weight_decay;
    if (auto ok = settings::check_0_or_more_finite("weight_decay", decay); !ok) return fail(ok.error());
    if (settings.initial_mean)
        if (auto ok = settings.genome.check(*settings.initial_mean); !ok) return fail(ok.error());

    const std::uint64_t seed = settings.seed ? *settings.seed : StreamRng::from_thread_rng().next_u64();
    StreamRng rng = StreamRng::seed_from_u64(seed);
    // Only a random start draws from the generator. The generator is copied into the state after
    // that draw, so sampling carries on from there.
    std::vector<double> mean =
        settings.initial_mean ? std::move(*settings.initial_mean) : settings.genome.random_genome(rng);
    const std::size_t n = mean.size();

    OpenEs out(OpenEsState{
        .genome = std::move(settings.genome),
        .population_size = size,
        .sigma = settings.sigma,
        .optimizer = settings.optimizer,
        .weight_decay = decay,
        .evaluate_mean = settings.evaluate_mean,
        .parallel_breeding = settings.parallel_breeding,
        .minimize = settings.minimize,
        .seed = seed,
        .rng = rng,
        .mean = std::move(mean),
        .first_moment = std::vector<double>(n, 0.0),
        .second_moment = std::vector<double>(n, 0.0),
    });
    // The first population is drawn here, which is why ask() does not sample until a step has been
    // made.
    out.sample();
    return out;
}

// Draws nothing: the population and noise in the given state are used as they are, so a population
// waiting for its values can still be told.
OpenEs OpenEs::from_state(OpenEsState state) { return OpenEs(std::move(state)); }

// Fills the population from the current mean and sigma. Pair j sits at positions 2j and 2j + 1,
// the plus side first, and step() relies on that layout.
void OpenEs::sample() {
    OpenEsState& s = state_;
    const std::size_t n = s.mean.size();
    const auto pairs = static_cast<std::size_t>(s.population_size / 2);
    s.noise.resize(pairs);
    // The serial branch advances the main generator with each draw, so its result depends on the
    // order of the loops.
    if (!s.parallel_breeding) {
        for (auto& vector : s.noise) {
            vector.resize(n);
            for (double& e : vector) e = s.rng.standard_normal();
        }
    } else {
        // The number of gradient steps made so far fixes the sample stream, so a
        // re-run draws the same noise whatever the number of workers.
        const std::uint64_t k = s.stepped ? s.generation + 1 : 0;
        // Deriving child streams leaves the main generator where it is, so k has to change from
        // one sample to the next: 0 for the first, 1 after the first step, then 2. Each pair has
        // its own stream, so workers share no generator.
        const StreamRng sample_stream = s.rng.child_stream(sampling_stream).child_stream(k);
        pool::parallel_for(pairs, [&](std::size_t j) {
            StreamRng rng = sample_stream.child_stream(j);
            auto& vector = s.noise[j];
            vector.resize(n);
            for (double& e : vector) e = rng.standard_normal();
        });
    }

    const Bounds& bounds = s.genome.bounds();
    const std::size_t members = 2 * pairs + (s.evaluate_mean ? 1 : 0);
    s.population.resize(members);
    for (std::size_t j = 0; j < pairs; ++j) {
        for (int side = 0; side < 2; ++side) {
            const double signed_sigma = (side == 0 ? 1.0 : -1.0) * s.sigma;
            Individual& member = s.population[2 * j + static_cast<std::size_t>(side)];
            member.fitness.reset();
            member.age = 0;
            member.genome.resize(n);
            for (std::size_t i = 0; i < n; ++i) {
                const double width = bounds[i].high - bounds[i].low;
                // Noise is in units of the gene's width: width 10, sigma 0.1, noise 0.5 and mean 3
                // give 3.5 and 2.5. A gene of zero width stays at the mean.
                const double x = width * signed_sigma * s.noise[j][i] + s.mean[i];
                // Only the genome is clamped. The noise keeps its full length, and that is what
                // step() uses.
                member.genome[i] = clamp_keeping_nan(x, bounds[i].low, bounds[i].high);
            }
        }
    }
    // The mean goes last, behind the paired samples, so their positions hold and ranking the first
    // population_size members leaves it out.
    if (s.evaluate_mean) {
        Individual& member = s.population.back();
        member.fitness.reset();
        member.age = 0;
        member.genome = s.mean;
    }
}

core::Ask<OpenEs::Individual> OpenEs::ask() {
    OpenEsState& s = state_;
    if (!s.ask_pending) {
        // Sampling waits until the ask, so after a tell the population still shows the points just
        // evaluated, and a sigma set in between applies to the new samples.
        if (s.stepped && !s.reevaluating) sample();
        s.pending.clear();
        for (std::size_t k = 0; k < s.population.size(); ++k) s.pending.push_back(k);
        s.ask_pending = true;
    }
    return {s.population, s.pending};
}

Status OpenEs::tell(std::span<const Fitness> values) {
    OpenEsState& s = state_;
    if (Status ok = core::open_tell(s.ask_pending, s.pending.size(), values.size(), s.evaluations); !ok) return ok;
    for (std::size_t k = 0; k < values.size(); ++k) s.population[k].fitness = values[k];

    // The population's best, the mean included.
    const Individual* leader = s.population.empty() ? nullptr : &s.population[0];
    // The mean takes part here although it has no share in the gradient, so it can become the
    // best.
    for (std::size_t k = 1; k < s.population.size(); ++k)
        if (population::displaces_best(s.population[k].fitness, leader->fitness, s.minimize))
            leader = &s.population[k];

    // Values from before the reevaluation no longer count, so the best is replaced even by a worse
    // one. Returning before step() keeps the mean from moving twice on the same samples.
    if (s.reevaluating) {
        if (leader) s.best = *leader;
        else s.best.reset();
        s.last_improvement = s.generation;
        s.reevaluating = false;
        return {};
    }
    // The first population counts as generation 0. The counter advances before the offer so that
    // last_improvement records the generation just told.
    if (s.stepped) ++s.generation;
    if (leader && population::offer_best(s.best, *leader, s.minimize)) s.last_improvement = s.generation;
    step();
    s.stepped = true;
    return {};
}

void OpenEs::step() {
    OpenEsState& s = state_;
    const std::size_t n = s.mean.size();
    const auto size = static_cast<std::size_t>(s.population_size);

    // Utilities fall linearly with rank: 0.5 for the best sample, -0.5 for the worst.
    rank_positions<Genome>(s.population, size, s.minimize, order_);
    // For four samples the utilities are 0.5, 1/6, -1/6 and -0.5. Only ranks enter, so the scale
    // of the fitness values has no effect. The size is at least 2, which keeps last_rank above
    // zero.
    std::vector<double> utility(size);
    const double last_rank = static_cast<double>(size - 1);
    for (std::size_t r = 0; r < size; ++r) utility[order_[r]] = 0.5 - static_cast<double>(r) / last_rank;

    std::vector<double> gradient(n, 0.0);
    for (std::size_t j = 0; j < s.noise.size(); ++j) {
        // The sign tells which side of the pair did better: the best sample on the plus side and
        // the worst on the minus side give 1 and pull the mean along the noise vector.
        const double delta = utility[2 * j] - utility[2 * j + 1];
        if (delta == 0) continue;
        for (std::size_t i = 0; i < n; ++i) gradient[i] += s.noise[j][i] * delta;
    }

    const Bounds& bounds = s.genome.bounds();
    const double scale = 1.0 / (static_cast<double>(s.population_size) * s.sigma);
    for (std::size_t i = 0; i < n; ++i) {
        const double width = bounds[i].high - bounds[i].low;
        // Decay pulls the mean towards zero. It is divided by the width because the gradient is in
        // widths: mean 4, decay 0.01 and width 10 take off 0.004. The width test avoids dividing
        // by zero.
        if (s.weight_decay > 0 && width > 0)
            gradient[i] = gradient[i] * scale - (s.mean[i] * s.weight_decay) / width;
        else
            gradient[i] = gradient[i] * scale;
    }

    std::vector<double>& m = s.first_moment;
    std::vector<double>& h = gradient;  // the step replaces the gradient entry by entry
    if (const auto* adam = std::get_if<Adam>(&s.optimizer)) {
        s.beta1_power *= adam->beta1;
        s.beta2_power *= adam->beta2;
        // Folds the correction for both averages starting at zero into the step length. With
        // powers 0.9 and 0.999 it is about 0.316 times the learning rate.
        const double a = adam->learning_rate * std::sqrt(1.0 - s.beta2_power) / (1.0 - s.beta1_power);
        std::vector<double>& v = s.second_moment;
        for (std::size_t i = 0; i < n; ++i) {
            const double g = gradient[i];
            m[i] = (1.0 - adam->beta1) * g + adam->beta1 * m[i];
            v[i] = (1.0 - adam->beta2) * g * g + adam->beta2 * v[i];
            // The small addend keeps the division defined while v[i] is 0, as for a gene with no
            // gradient so far.
            h[i] = (a * m[i]) / (std::sqrt(v[i]) + 1e-8);
        }
    } else {
        const Sgd& sgd = std::get<Sgd>(s.optimizer);
        for (std::size_t i = 0; i < n; ++i) {
            // The new gradient is weighted by 1 - momentum: momentum 0.9, an average of 0 and a
            // gradient of 1 give 0.1. It must be read before h[i] is written, as both name the
            // same storage.
            m[i] = m[i] * sgd.momentum + gradient[i] * (1.0 - sgd.momentum);
            h[i] = m[i] * sgd.learning_rate;
        }
    }

    for (std::size_t i = 0; i < n; ++i) {
        const double width = bounds[i].high - bounds[i].low;
        // Multiplying by the width turns the step back into gene units. It is added for minimising
        // and maximising alike, because the ranking already gives better samples the higher
        // utility.
        const double y = width * h[i] + s.mean[i];
        // A step that overflowed or turned NaN leaves the gene where it was.
        if (std::isfinite(y)) s.mean[i] = clamp_keeping_nan(y, bounds[i].low, bounds[i].high);
    }
}

Status OpenEs::reevaluate() {
    if (state_.ask_pending) return fail(Error::reevaluation_out_of_turn());
    // Before the first step the flag stays off, since the first ask evaluates the waiting
    // population anyway.
    state_.reevaluating = state_.stepped;
    return {};
}

Status OpenEs::set_sigma(double sigma) {
    if (auto ok = check_sigma(sigma); !ok) return ok;
    state_.sigma = sigma;
    return {};
}

Status OpenEs::set_learning_rate(double learning_rate) {
    // The change is made on a copy and checked there, so a refused rate leaves the optimizer as it
    // was. The moments and beta powers carry over to the new rate.
    Optimizer changed = state_.optimizer;
    std::visit([&](auto& o) { o.learning_rate = learning_rate; }, changed);
    if (auto ok = check_optimizer(changed); !ok) return ok;
    state_.optimizer = changed;
    return {};
}

}  // namespace quorlane::algorithm::open_es
