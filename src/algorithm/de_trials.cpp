// What differential evolution asks for: the population, the slots a restart refilled,
// or one trial vector per slot.

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <tuple>

#include "algorithm/breeding_streams.hpp"
#include "algorithm/de.hpp"
#include "algorithm/de_rank.hpp"
#include "algorithm/de_rounding.hpp"
#include "internal_failure.hpp"
#include "pool.hpp"

namespace quorlane::algorithm::de {

struct De::TrialContext {
    std::span<const Individual> population;
    std::span<const Genome> archive;
    std::span<const std::uint64_t> pool;  // slots in rank order
};

namespace {

constexpr std::size_t no_gene = std::numeric_limits<std::size_t>::max();

// max(x, 0) that gives 0 for NaN.
double positive_part(double x) { return x > 0 ? x : 0; }

// The random p of a trial lies in [2/n, max(max_p, 2/n)).
double random_p_floor(std::uint64_t n) { return 2.0 / static_cast<double>(n); }

std::uint64_t draw_other(StreamRng& rng, std::uint64_t n, std::uint64_t a) {
    std::uint64_t r;
    do r = rng.below(n);
    while (r == a);
    return r;
}

std::uint64_t draw_other(StreamRng& rng, std::uint64_t n, std::uint64_t a, std::uint64_t b) {
    std::uint64_t r;
    do r = rng.below(n);
    while (r == a || r == b);
    return r;
}

std::uint64_t draw_other(StreamRng& rng, std::uint64_t n, std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    std::uint64_t r;
    do r = rng.below(n);
    while (r == a || r == b || r == c);
    return r;
}

// The rows a trial is made from; base is null for current-to-pbest, pbest for the others.
struct TrialRows {
    const double* target;
    const double* base;
    const double* pbest;
    const double* d1;
    const double* d2;
    const Bound* bounds;
    double* out;
    double f;
};

// Gene j of the trial: the target's gene unless taken and free to vary; a mutant gene
// out of bounds goes halfway between the target and the bound crossed, a NaN mutant
// gene keeps the target's.
inline double trial_gene(const TrialRows& r, std::size_t j, bool take) {
    const double x = r.target[j];
    const double lo = r.bounds[j].low, hi = r.bounds[j].high;
    if (!take || lo == hi) return x;
    double v;
    if (r.pbest == nullptr) {
        v = r.base[j] + (r.d1[j] - r.d2[j]) * r.f;
    } else {
        const double t = (r.pbest[j] - x) * r.f + x;
        v = (r.d1[j] - r.d2[j]) * r.f + t;
    }
    if (v < lo) {
        v = (x + lo) * 0.5;
        if (!std::isfinite(v)) v = x * 0.5 + lo * 0.5;
    } else if (v > hi) {
        v = (x + hi) * 0.5;
        if (!std::isfinite(v)) v = x * 0.5 + hi * 0.5;
    } else if (std::isnan(v)) {
        v = x;
    }
    return v;
}

typedef double TrialLanes __attribute__((vector_size(16)));
typedef std::int64_t TrialMask __attribute__((vector_size(16)));

inline TrialLanes trial_load(const double* p) {
    TrialLanes v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

// Finite in every lane: |v| at most the largest double (false for infinities and NaN).
inline TrialMask trial_finite(TrialLanes v) {
    const TrialMask magnitude = reinterpret_cast<TrialMask>(v) & 0x7fffffffffffffffLL;
    return reinterpret_cast<TrialLanes>(magnitude) <= std::numeric_limits<double>::max();
}

// Genes j and j + 1 side by side in 128-bit lanes (SSE2, Advanced SIMD): the operations
// of trial_gene in the same order, its branches as per-lane selections, so each lane has
// the bits trial_gene gives. take holds the two genes' masks (all ones: taken).
inline void trial_genes2(const TrialRows& r, std::size_t j, const std::int64_t* take) {
    const TrialLanes x = trial_load(r.target + j);
    const TrialLanes lo = {r.bounds[j].low, r.bounds[j + 1].low};
    const TrialLanes hi = {r.bounds[j].high, r.bounds[j + 1].high};
    TrialMask taken;
    __builtin_memcpy(&taken, take, sizeof taken);
    TrialLanes v;
    if (r.pbest == nullptr) {
        v = trial_load(r.base + j) + (trial_load(r.d1 + j) - trial_load(r.d2 + j)) * r.f;
    } else {
        const TrialLanes t = (trial_load(r.pbest + j) - x) * r.f + x;
        v = (trial_load(r.d1 + j) - trial_load(r.d2 + j)) * r.f + t;
    }
    TrialLanes to_low = (x + lo) * 0.5;
    to_low = trial_finite(to_low) ? to_low : x * 0.5 + lo * 0.5;
    TrialLanes to_high = (x + hi) * 0.5;
    to_high = trial_finite(to_high) ? to_high : x * 0.5 + hi * 0.5;
    const TrialLanes repaired = v < lo ? to_low : (v > hi ? to_high : (v != v ? x : v));
    const TrialLanes gene = (taken != 0) & (lo != hi) ? repaired : x;
    __builtin_memcpy(r.out + j, &gene, sizeof gene);
}

}  // namespace

std::uint64_t De::pool_size(const Strategy& strategy, std::uint64_t n) {
    if (std::holds_alternative<Rand1>(strategy)) return 0;
    if (std::holds_alternative<Best1>(strategy)) return 1;
    const double size = static_cast<double>(n);
    if (const auto* s = std::get_if<CurrentToPBest>(&strategy))
        return detail::clamp_count(detail::round_to_count(s->p * size), 1, n);
    const auto& s = std::get<CurrentToPBestRandomP>(strategy);
    const double floor = random_p_floor(n);
    const std::uint64_t r = detail::round_to_count((positive_part(s.max_p - floor) + floor) * size);
    // The draw of a trial's own p can round up to r; the extra slot keeps q in range.
    return std::min(std::min(r, n) + 1, n);
}

double De::sample_scale(double location, StreamRng& rng) {
    for (;;) {
        const double a = rng.standard_normal();
        const double b = rng.standard_normal();
        if (b == 0) continue;
        const double f = (a * 0.1) / b + location;
        if (f > 0) return f < 1 ? f : 1.0;
    }
}

double De::sample_crossover(double location, StreamRng& rng) {
    double x = location + rng.standard_normal() * 0.1;
    if (x < 0) x = 0;
    return x < 1 ? x : 1.0;
}

core::Ask<De::Individual> De::answer() const {
    const bool population_request = !state_.started || !state_.reinitialized.empty();
    const std::span<const Individual> listed = population_request ? std::span<const Individual>(state_.population)
                                                                  : std::span<const Individual>(state_.trials);
    return {listed, state_.pending};
}

core::Ask<De::Individual> De::ask() {
    if (state_.asked) return answer();
    state_.pending.clear();
    if (state_.started && state_.restart_pending) restart();
    if (!state_.started) {
        state_.pending.resize(state_.population.size());
        std::iota(state_.pending.begin(), state_.pending.end(), std::uint64_t{0});
    } else if (!state_.reinitialized.empty()) {
        state_.pending = state_.reinitialized;
    } else {
        const std::vector<std::uint64_t> pool = pbest_pool();
        const TrialContext context{state_.population, state_.archive, pool};
        state_.trials.clear();
        state_.trial_parameters.clear();
        if (state_.parallel_breeding) build_parallel(context);
        else
            build_trials(context, 0, state_.population.size(), state_.rng, spares_, state_.trials,
                         state_.trial_parameters);
        state_.pending.resize(state_.trials.size());
        std::iota(state_.pending.begin(), state_.pending.end(), std::uint64_t{0});
    }
    state_.asked = true;
    return answer();
}

std::vector<std::uint64_t> De::pbest_pool() const {
    const std::uint64_t n = state_.population.size();
    const auto k = static_cast<std::size_t>(pool_size(state_.strategy, n));
    if (k == 0) return {};
    // (violation, value, slot) keys: an invalid member has the largest violation key,
    // and maximising inverts the value key, so that ascending keys are the rank order
    // with ties to the lower slot.
    using Key = std::tuple<std::uint64_t, std::uint64_t, std::uint64_t>;
    std::vector<Key> keys;
    keys.reserve(state_.population.size());
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::optional<Fitness>& fitness = state_.population[i].fitness;
        if (!detail::valid(fitness)) {
            keys.emplace_back(std::numeric_limits<std::uint64_t>::max(), 0, i);
            continue;
        }
        const std::uint64_t value = detail::value_key(fitness->value);
        keys.emplace_back(std::bit_cast<std::uint64_t>(fitness->violation), state_.minimize ? value : ~value, i);
    }
    if (k < keys.size()) std::nth_element(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(k), keys.end());
    keys.resize(k);
    std::sort(keys.begin(), keys.end());
    std::vector<std::uint64_t> pool;
    pool.reserve(k);
    for (const Key& key : keys) pool.push_back(std::get<2>(key));
    return pool;
}

void De::build_trials(const TrialContext& context, std::size_t from, std::size_t to, StreamRng& rng,
                      std::vector<Genome>& spares, std::vector<Individual>& trials,
                      std::vector<TrialParameters>& parameters) const {
    for (std::size_t i = from; i < to; ++i) {
        Genome genome;
        if (!spares.empty()) {
            genome = std::move(spares.back());
            spares.pop_back();
        }
        TrialParameters used;
        breed_one(context, i, rng, genome, used);
        trials.emplace_back(std::move(genome));
        parameters.push_back(used);
    }
}

void De::build_parallel(const TrialContext& context) {
    const std::size_t n = state_.population.size();
    const StreamRng generation = generation_stream(state_.rng, BreedingBase::De, state_.generation);
    state_.trials.resize(n);
    state_.trial_parameters.resize(n);
    for (std::size_t i = 0; i < n && !spares_.empty(); ++i) {
        state_.trials[i].genome = std::move(spares_.back());
        spares_.pop_back();
    }
    pool::parallel_for(n, [&](std::size_t i) {
        StreamRng slot = generation.child_stream(i);
        breed_one(context, i, slot, state_.trials[i].genome, state_.trial_parameters[i]);
    });
}

void De::breed_one(const TrialContext& context, std::size_t i, StreamRng& rng, Genome& genome,
                   TrialParameters& parameters) const {
    const std::uint64_t n = context.population.size();
    const std::uint64_t archived = context.archive.size();

    // F and CR by the control scheme.
    if (const auto* c = std::get_if<Fixed>(&state_.control)) {
        parameters = {c->f, c->cr};
    } else if (const auto* c = std::get_if<Dither>(&state_.control)) {
        parameters = {rng.next_f64() * (c->max_f - c->min_f) + c->min_f, c->cr};
    } else if (std::holds_alternative<Jade>(state_.control)) {
        parameters.f = sample_scale(state_.means.f, rng);
        parameters.cr = sample_crossover(state_.means.cr, rng);
    } else {
        const MemorySlot& slot = state_.memory[static_cast<std::size_t>(rng.below(state_.memory.size()))];
        parameters.f = sample_scale(slot.f, rng);
        parameters.cr = std::isnan(slot.cr) ? 0.0 : sample_crossover(slot.cr, rng);
    }
    const double f = parameters.f, cr = parameters.cr;

    // The vectors of the mutant.
    auto member = [&](std::uint64_t slot) -> const Genome& {
        return slot < n ? context.population[slot].genome : context.archive[slot - n];
    };
    const Genome& target = context.population[i].genome;
    const Genome* base = nullptr;
    const Genome* pbest = nullptr;
    const Genome* d1 = nullptr;
    const Genome* d2 = nullptr;
    if (std::holds_alternative<Rand1>(state_.strategy)) {
        const std::uint64_t r1 = draw_other(rng, n, i);
        const std::uint64_t r2 = draw_other(rng, n, i, r1);
        const std::uint64_t r3 = draw_other(rng, n, r2, i, r1);
        base = &member(r1);
        d1 = &member(r2);
        d2 = &member(r3);
    } else if (std::holds_alternative<Best1>(state_.strategy)) {
        const std::uint64_t b = context.pool[0];
        const std::uint64_t r1 = draw_other(rng, n, i, b);
        const std::uint64_t r2 = draw_other(rng, n, r1, i, b);
        base = &member(b);
        d1 = &member(r1);
        d2 = &member(r2);
    } else {
        double p;
        if (const auto* s = std::get_if<CurrentToPBest>(&state_.strategy)) {
            p = s->p;
        } else {
            const double floor = random_p_floor(n);
            p = rng.next_f64() * positive_part(std::get<CurrentToPBestRandomP>(state_.strategy).max_p - floor) + floor;
        }
        const std::uint64_t k = detail::clamp_count(detail::round_to_count(p * static_cast<double>(n)), 1, n);
        const std::uint64_t q = rng.below(k);
        QUORLANE_ENSURE(q < context.pool.size(), "a p-best is drawn from within the pool");
        pbest = &member(context.pool[q]);
        const std::uint64_t r1 = draw_other(rng, n, i);
        const std::uint64_t r2 = draw_other(rng, n + archived, i, r1);
        d1 = &member(r1);
        d2 = &member(r2);
    }

    // The forced gene: one of the genes that can vary always takes the mutant.
    const std::vector<std::size_t>& free = state_.representation.free_genes();
    const std::size_t forced = free.empty() ? no_gene : free[static_cast<std::size_t>(rng.below(free.size()))];

    const Bounds& bounds = state_.representation.bounds();
    const std::size_t genes = bounds.size();
    genome.resize(genes);
    const TrialRows rows{
        .target = target.data(),
        .base = base ? base->data() : nullptr,
        .pbest = pbest ? pbest->data() : nullptr,
        .d1 = d1->data(),
        .d2 = d2->data(),
        .bounds = bounds.data(),
        .out = genome.data(),
        .f = f,
    };
    // Every gene but the forced one draws once, in gene order; the draws are taken from
    // the stream a block of genes at a time, the same values a draw per gene would give.
    constexpr std::size_t block = 64;
    double draws[block];
    std::int64_t take[block];
    for (std::size_t from = 0; from < genes; from += block) {
        const std::size_t to = std::min(genes, from + block);
        const bool forced_here = forced >= from && forced < to;
        rng.fill_f64(draws, to - from - (forced_here ? 1 : 0));
        // Gene from + k draws draws[k] before the forced gene and draws[k - 1] after it.
        const std::size_t count = to - from, split = forced_here ? forced - from : count;
        for (std::size_t k = 0; k < split; ++k) take[k] = -static_cast<std::int64_t>(cr > draws[k]);
        if (forced_here) {
            take[split] = -1;
            for (std::size_t k = split + 1; k < count; ++k) take[k] = -static_cast<std::int64_t>(cr > draws[k - 1]);
        }
        std::size_t j = from;
        for (; j + 2 <= to; j += 2) trial_genes2(rows, j, take + (j - from));
        for (; j < to; ++j) rows.out[j] = trial_gene(rows, j, take[j - from] != 0);
    }
}

}  // namespace quorlane::algorithm::de
