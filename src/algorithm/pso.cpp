/*
 * Runs a particle swarm through an ask/tell cycle. The first ask lists the positions as created,
 * and the first tell turns them into personal bests; a later ask moves the swarm before listing
 * it. Three flags in the state steer this: asked keeps a batch fixed while it is out, started
 * marks that personal bests exist, and reevaluating swaps the move for a refresh of known values.
 * The gene update exists in several lane widths with the same order of operations, so results do
 * not depend on the processor.
 */
#include "algorithm/pso.hpp"

#include <fmt/format.h>

#include <bit>
#include <cmath>

#include "algorithm/nan_rules.hpp"
#include "algorithm/pso_lanes.hpp"
#include "algorithm/storage_limit.hpp"
#include "core/tell.hpp"
#include "math/fma_paths.hpp"
#include "population.hpp"
#include "settings.hpp"

namespace quorlane::algorithm::pso {
namespace {

bool valid(const Particle& p) { return p.fitness && !p.fitness->is_invalid(); }

Status check_inertia(double inertia) { return settings::check_0_or_more_finite("inertia", inertia); }

Status check_acceleration(double c1, double c2) { return settings::check_0_or_more_finite("acceleration", c1, c2); }

using Rows = MoveRows;
using Coefficients = MoveCoefficients;

// Four genes at a time where the processor has AVX2, checked once.
bool move_in_avx2() {
    static const bool chosen = (math::cpu_features() & math::feature_avx2) != 0;
    return chosen;
}

// The update of gene j: velocity from inertia and the two pulls, a NaN velocity made 0,
// held within the limit; a particle that would leave the range stops on its bound.
inline void move_gene(const Rows& r, std::size_t j, const Coefficients& k) {
    // Both pulls start from the old position, read before it is overwritten. With x = 1, v = 0.5,
    // inertia 0.5, pb = 3, nb = 2, c1 = c2 = 2 and draws 0.5 and 0.25, a = 2, b = 0.5 and the
    // velocity is 2.75; a limit of 2 cuts it to 2, and a high bound of 2.5 then stops x at 2.5
    // with velocity 0.
    const double x = r.x[j];
    // The parentheses are part of the result: regrouping the factors or the sum below rounds
    // differently, and the gene would no longer match the vector versions bit for bit.
    const double a = (r.pb[j] - x) * (r.draws[2 * j] * k.c1);
    const double b = (r.nb[j] - x) * (r.draws[2 * j + 1] * k.c2);
    const double velocity = clamp_keeping_nan(nan_to((r.v[j] * k.inertia + a) + b, 0.0), -r.limit[j], r.limit[j]);
    const double p = x + velocity;
    // The comparisons are strict, so a particle landing exactly on a bound keeps its velocity.
    // Zeroing it past the bound stops inertia from pushing outwards again in the next move.
    if (p < r.low[j]) {
        r.x[j] = r.low[j];
        r.v[j] = 0;
    } else if (p > r.high[j]) {
        r.x[j] = r.high[j];
        r.v[j] = 0;
    } else {
        r.x[j] = p;
        r.v[j] = velocity;
    }
}

typedef double Lanes2 __attribute__((vector_size(16)));

// Copies instead of casting the pointer because a row need not be 16-byte aligned: with 3 genes
// the row of high bounds starts 24 bytes after that of the low bounds.
inline Lanes2 load2(const double* p) {
    Lanes2 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

inline void store2(double* p, Lanes2 v) { __builtin_memcpy(p, &v, sizeof v); }

// Genes j and j + 1 side by side in 128-bit lanes (SSE2, Advanced SIMD): the operations
// of move_gene in the same order, its branches as per-lane selections, so each lane has
// the bits move_gene gives.
inline void move_genes2(const Rows& r, std::size_t j, const Coefficients& k) {
    const Lanes2 zero = {0.0, 0.0};
    // The draws alternate u1, u2 per gene, so the shuffles sort them by kind: for j = 2, draws 4
    // to 7 are loaded, u1 takes 4 and 6, and u2 takes 5 and 7.
    const Lanes2 d0 = load2(r.draws + 2 * j), d1 = load2(r.draws + 2 * j + 2);
    const Lanes2 u1 = __builtin_shufflevector(d0, d1, 0, 2);
    const Lanes2 u2 = __builtin_shufflevector(d0, d1, 1, 3);
    const Lanes2 x = load2(r.x + j);
    const Lanes2 a = (load2(r.pb + j) - x) * (u1 * k.c1);
    const Lanes2 b = (load2(r.nb + j) - x) * (u2 * k.c2);
    Lanes2 t = (load2(r.v + j) * k.inertia + a) + b;
    // NaN is the one value unequal to itself. It has to go before the limit selections, whose
    // comparisons are false for NaN and would let it through into x.
    t = t == t ? t : zero;
    const Lanes2 limit = load2(r.limit + j);
    const Lanes2 negative = -limit;
    const Lanes2 velocity = t < negative ? negative : (t > limit ? limit : t);
    const Lanes2 p = x + velocity;
    const Lanes2 low = load2(r.low + j), high = load2(r.high + j);
    // Vector comparisons give a mask per lane, so the two can be joined with | and one lane can
    // stop on its bound while the other moves on.
    const auto below = p < low, above = p > high;
    store2(r.x + j, below ? low : (above ? high : p));
    store2(r.v + j, (below | above) ? zero : velocity);
}

}  // namespace

// Two invalid particles rank before each other in neither direction, which callers see as a tie.
// The fitness values are dereferenced only once both are known to exist.
bool ranks_before(const Particle& a, const Particle& b, bool minimize) {
    const bool a_valid = valid(a), b_valid = valid(b);
    if (!a_valid || !b_valid) return a_valid && !b_valid;
    return fitness_before(*a.fitness, *b.fitness, minimize);
}

std::vector<double> initial_velocity(const Real& representation, double max_velocity, std::span<const double> x,
                                     std::span<const double> y) {
    const Bounds& bounds = representation.bounds();
    std::vector<double> v(x.size());
    // Halving before subtracting keeps the difference finite even for ends near the largest
    // double. With x = 2, y = 8, a range of 0 to 10 and max_velocity 0.2, the half step of 3 is
    // cut to the limit of 2.
    for (std::size_t j = 0; j < x.size(); ++j) {
        const double limit = (bounds[j].high - bounds[j].low) * max_velocity;
        v[j] = clamp_keeping_nan(y[j] * 0.5 - x[j] * 0.5, -limit, limit);
    }
    return v;
}

Result<Pso> Pso::create(PsoSettings settings) {
    if (!settings.population_size) return fail(Error::missing_setting("population_size"));
    const std::uint64_t size = *settings.population_size;
    if (size < 2)
        return fail(Error::invalid_setting("population_size",
                                           fmt::format("a swarm needs at least 2 particles, got {}", size)));
    if (auto ok = settings::check_at_most_2_24("population_size", size); !ok) return fail(ok.error());
    const Real& representation = settings.representation;
    // Comes after the cap on the size, because the check multiplies its factors without testing
    // for overflow.
    if (auto ok = check_table_size("population_size", size, "particles", representation.len()); !ok)
        return fail(ok.error());
    if (settings.topology.ring && *settings.topology.ring == 0)
        return fail(Error::invalid_setting("topology", "a ring needs at least 1 neighbor"));
    if (auto ok = check_inertia(settings.inertia); !ok) return fail(ok.error());
    if (auto ok = check_acceleration(settings.acceleration.first, settings.acceleration.second); !ok)
        return fail(ok.error());
    const double max_velocity = settings.max_velocity;
    if (auto ok = settings::check_above_0_finite("max_velocity", max_velocity); !ok) return fail(ok.error());
    if (settings.initial_genomes.size() > size)
        return fail(Error::invalid_setting(
            "initial_genomes",
            fmt::format("at most the population size {}, got {}", size, settings.initial_genomes.size())));
    for (const auto& genome : settings.initial_genomes)
        if (auto ok = representation.check(genome); !ok) return fail(ok.error());

    // A seed picked here is stored in the state too, so a run started without one can be repeated.
    const std::uint64_t seed = settings.seed ? *settings.seed : StreamRng::from_thread_rng().next_u64();
    StreamRng rng = StreamRng::seed_from_u64(seed);
    std::vector<Genome> genomes = std::move(settings.initial_genomes);
    representation.extend_random(genomes, genomes.size(), size, rng);
    std::vector<Particle> positions;
    std::vector<std::vector<double>> velocities;
    positions.reserve(genomes.size());
    velocities.reserve(genomes.size());
    // Velocities are drawn after the positions are complete, one random point per particle;
    // another order would change what a seed yields. The velocity must be computed before the
    // genome is moved away.
    for (auto& genome : genomes) {
        const Genome towards = representation.random_genome(rng);
        velocities.push_back(initial_velocity(representation, max_velocity, genome, towards));
        positions.emplace_back(std::move(genome));
    }

    return Pso(PsoState{
        .representation = std::move(settings.representation),
        .ring = settings.topology.ring,
        .inertia = settings.inertia,
        .acceleration = settings.acceleration,
        .max_velocity = max_velocity,
        .minimize = settings.minimize,
        .seed = seed,
        .rng = rng,
        .positions = std::move(positions),
        .velocities = std::move(velocities),
    });
}

bool same_genome(const Genome& a, const Genome& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::bit_cast<std::uint64_t>(a[i]) != std::bit_cast<std::uint64_t>(b[i])) return false;
    return true;
}

Pso Pso::from_state(PsoState state) { return Pso(std::move(state)); }

std::size_t Pso::neighbourhood_best(std::size_t i, std::size_t global) const {
    const PsoState& s = state_;
    const std::size_t n = s.positions.size();
    // A ring of k per side covers 2k + 1 particles, which reaches the whole swarm once k >= n / 2:
    // 5 of 5 for k = 2, 11 of 10 for k = 5. Below that, the scan meets no particle twice.
    if (!s.ring || *s.ring >= n / 2) return global;
    const auto k = static_cast<std::size_t>(*s.ring);
    // Among the 2k + 1 particles of the ring, the best personal best; equals go to the
    // smaller index.
    std::size_t leader = i;
    auto consider = [&](std::size_t j) {
        const bool better = ranks_before(s.personal_bests[j], s.personal_bests[leader], s.minimize);
        const bool tie = !better && !ranks_before(s.personal_bests[leader], s.personal_bests[j], s.minimize);
        if (better || (tie && j < leader)) leader = j;
    };
    for (std::size_t d = 1; d <= k; ++d) {
        consider((i + d) % n);
        // Adding n before subtracting keeps the unsigned index from wrapping: i = 0, d = 1, n = 10
        // gives 9.
        consider((i + n - d) % n);
    }
    return leader;
}

// Needs the personal bests filled by a first tell. They stay unchanged throughout, so the order in
// which particles move affects their draws but not their leaders.
void Pso::move() {
    PsoState& s = state_;
    const std::size_t n = s.positions.size();
    std::size_t global = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (ranks_before(s.personal_bests[i], s.personal_bests[global], s.minimize)) global = i;
    leaders_.resize(n);
    for (std::size_t i = 0; i < n; ++i) leaders_[i] = neighbourhood_best(i, global);

    const Bounds& bounds = s.representation.bounds();
    const std::size_t genes = bounds.size();
    gene_limits_.resize(3 * genes);
    // The row pointers are taken after the resize, which may move the buffer.
    double* const lows = gene_limits_.data();
    double* const highs = lows + genes;
    double* const limits = highs + genes;
    for (std::size_t j = 0; j < genes; ++j) {
        lows[j] = bounds[j].low;
        highs[j] = bounds[j].high;
        limits[j] = (bounds[j].high - bounds[j].low) * s.max_velocity;
    }
    const Coefficients k{s.inertia, s.acceleration.first, s.acceleration.second};
    const bool avx2 = move_in_avx2();
    for (std::size_t i = 0; i < n; ++i) {
        Particle& particle = s.positions[i];
        particle.fitness.reset();
        particle.age = 0;
        Genome& x = particle.genome;
        std::vector<double>& v = s.velocities[i];
        const Genome& pb = s.personal_bests[i].genome;
        const Genome& nb = s.personal_bests[leaders_[i]].genome;
        // The draws of gene j are u1 = draws_[2j] and u2 = draws_[2j + 1], as one call
        // after the other per gene would take them.
        draws_.resize(2 * genes);
        // Drawing a particle's whole row up front makes the stream advance equally whichever lane
        // width follows.
        s.rng.fill_f64(draws_.data(), draws_.size());
        const Rows rows{x.data(), v.data(), pb.data(), nb.data(), draws_.data(), lows, highs, limits};
        // With 7 genes, AVX2 moves genes 0 to 3, the pair loop 4 and 5, and the last loop gene 6.
        std::size_t j = avx2 ? move_genes_avx2(rows, genes, k) : 0;
        for (; j + 2 <= genes; j += 2) move_genes2(rows, j, k);
        for (; j < genes; ++j) move_gene(rows, j, k);
    }
}

core::Ask<Pso::Individual> Pso::ask() {
    PsoState& s = state_;
    // A repeated ask before the tell skips this block, so the swarm does not move twice.
    if (!s.asked) {
        s.pending.clear();
        if (s.reevaluating) {
            s.reevaluation = s.positions;
            // Tell_reevaluation walks these extras in the same order with the same genome test. If
            // particles 1 and 3 of 4 differ from their bests, entries 4 and 5 are those bests.
            for (std::size_t i = 0; i < s.positions.size(); ++i)
                if (!same_genome(s.personal_bests[i].genome, s.positions[i].genome))
                    s.reevaluation.push_back(s.personal_bests[i]);
        } else if (s.started) {
            move();
        }
        const std::size_t size = s.reevaluating ? s.reevaluation.size() : s.positions.size();
        for (std::size_t k = 0; k < size; ++k) s.pending.push_back(k);
        s.asked = true;
    }
    const std::vector<Particle>& list = s.reevaluating ? s.reevaluation : s.positions;
    return {list, s.pending};
}

Status Pso::tell(std::span<const Fitness> values) {
    PsoState& s = state_;
    if (Status ok = core::open_tell(s.asked, s.pending.size(), values.size(), s.evaluation_count); !ok) return ok;
    if (s.reevaluating) tell_reevaluation(values);
    else tell_positions(values);
    // Set last, since tell_positions reads the old value to recognise the first tell, when there
    // are no personal bests to index yet.
    s.started = true;
    return {};
}

void Pso::tell_positions(std::span<const Fitness> values) {
    PsoState& s = state_;
    // The first tell scores the initial positions and leaves the generation at 0.
    if (s.started) ++s.generation;
    const std::size_t n = s.positions.size();
    for (std::size_t i = 0; i < n; ++i) s.positions[i].fitness = values[i];
    bool improved = false;
    for (std::size_t i = 0; i < n; ++i) {
        const Particle& position = s.positions[i];
        if (!s.started) {
            s.personal_bests.push_back(position);
        } else {
            Particle& personal = s.personal_bests[i];
            // A tie goes to the new position, so the swarm can drift along plateaus.
            if (population::equal_or_better_replaces(position.fitness, personal.fitness, s.minimize)) {
                personal.genome = position.genome;
                personal.fitness = position.fitness;
                personal.age = 0;
            }
        }
        if (population::offer_best(s.best, position, s.minimize)) improved = true;
    }
    if (improved) s.last_improvement = s.generation;
}

void Pso::tell_reevaluation(std::span<const Fitness> values) {
    PsoState& s = state_;
    const std::size_t n = s.positions.size();
    for (std::size_t i = 0; i < n; ++i) s.positions[i].fitness = values[i];
    std::size_t next = n;
    for (std::size_t i = 0; i < n; ++i) {
        const Particle& position = s.positions[i];
        Particle& personal = s.personal_bests[i];
        // One value serves both when the genomes match. Otherwise the next extra value is
        // consumed, and the refreshed position may then take over the personal best.
        if (same_genome(personal.genome, position.genome)) {
            personal.fitness = values[i];
            continue;
        }
        personal.fitness = values[next++];
        if (population::equal_or_better_replaces(position.fitness, personal.fitness, s.minimize)) personal = position;
    }
    // The old best carries a value from before the refresh, so it is dropped and found anew among
    // the personal bests.
    s.best.reset();
    population::track_best<Genome>(s.personal_bests, s.best, s.minimize);
    s.last_improvement = s.generation;
    s.reevaluation.clear();
    s.reevaluating = false;
}

Status Pso::reevaluate() {
    if (state_.asked) return fail(Error::reevaluation_out_of_turn());
    // Before the first tell there is nothing to refresh, so the call succeeds without effect.
    state_.reevaluating = state_.started;
    return {};
}

Status Pso::set_inertia(double inertia) {
    if (auto ok = check_inertia(inertia); !ok) return ok;
    // Takes effect at the next move, which reads the coefficients afresh.
    state_.inertia = inertia;
    return {};
}

Status Pso::set_acceleration(double c1, double c2) {
    if (auto ok = check_acceleration(c1, c2); !ok) return ok;
    state_.acceleration = {c1, c2};
    return {};
}

}  // namespace quorlane::algorithm::pso
