#include "checkpoint/pso_codec.hpp"

#include <utility>
#include <vector>

#include "algorithm/storage_limit.hpp"
#include "checkpoint/records.hpp"
#include "settings.hpp"

namespace quorlane::checkpoint {

#define TAKE QUORLANE_TAKE

namespace pso = algorithm::pso;

void Codec<pso::Pso>::encode(PayloadWriter& out, const A& p) {
    using Individual = A::Individual;
    const pso::PsoState& s = p.state();
    Record<Real>::put(out, s.representation);
    out.put_variant(s.ring ? 1 : 0);
    if (s.ring) out.put_varint(*s.ring);
    out.put_f64(s.inertia);
    out.put_f64(s.acceleration.first);
    out.put_f64(s.acceleration.second);
    out.put_f64(s.max_velocity);
    put_objective(out, s.minimize);
    out.put_varint(s.seed);
    Record<StreamRng>::put(out, s.rng);
    put_seq<Individual>(out, s.positions);
    put_seq<Real::Genome>(out, s.velocities);
    put_seq<Individual>(out, s.personal_bests);
    out.put_bool(s.reevaluating);
    put_seq<Individual>(out, s.reevaluation);
    out.put_bool(s.started);
    put_run_tail(out, s.asked, s.pending, s.generation, s.evaluation_count,
                 s.best ? &*s.best : nullptr, s.last_improvement);
}

auto Codec<pso::Pso>::decode(PayloadReader& in) -> Decoded<A> {
    using Individual = A::Individual;
    TAKE(representation, Record<Real>::take(in));
    TAKE(topology, in.take_variant());
    std::optional<std::uint64_t> ring;
    if (*topology == 1) {
        TAKE(neighbors, in.take_varint(Width::U64));
        ring = *neighbors;
    } else if (*topology != 0) {
        return reject();
    }
    TAKE(inertia, in.take_f64());
    TAKE(cognitive, in.take_f64());
    TAKE(social, in.take_f64());
    TAKE(max_velocity, in.take_f64());
    TAKE(minimize, take_objective(in));
    TAKE(seed, in.take_varint(Width::U64));
    TAKE(rng, Record<StreamRng>::take(in));
    std::vector<Individual> positions, personal_bests, reevaluation;
    std::vector<std::vector<double>> velocities;
    if (auto ok = take_seq(in, positions); !ok) return reject(ok.error());
    if (auto ok = take_seq(in, velocities); !ok) return reject(ok.error());
    if (auto ok = take_seq(in, personal_bests); !ok) return reject(ok.error());
    TAKE(reevaluating, in.take_bool());
    if (auto ok = take_seq(in, reevaluation); !ok) return reject(ok.error());
    TAKE(started, in.take_bool());
    TAKE(tail, take_run_tail<Individual>(in));
    return A::from_state({
        .representation = std::move(*representation),
        .ring = ring,
        .inertia = *inertia,
        .acceleration = {*cognitive, *social},
        .max_velocity = *max_velocity,
        .minimize = *minimize,
        .seed = *seed,
        .rng = std::move(*rng),
        .positions = std::move(positions),
        .velocities = std::move(velocities),
        .personal_bests = std::move(personal_bests),
        .reevaluating = *reevaluating,
        .reevaluation = std::move(reevaluation),
        .started = *started,
        .asked = tail->asked,
        .pending = std::move(tail->pending),
        .generation = tail->generation,
        .evaluation_count = tail->evaluations,
        .best = std::move(tail->best),
        .last_improvement = tail->last_improvement,
    });
}

bool Codec<pso::Pso>::validate(const A& p) {
    const pso::PsoState& s = p.state();
    const Real& kind = s.representation;
    // The ranges the constructor admits, through its own checks.
    const std::uint64_t n = s.positions.size();
    if (n < 2 || !settings::check_at_most_2_24("population_size", n)) return false;
    if (!algorithm::check_table_size("population_size", n, "particles", kind.len())) return false;
    if (!settings::check_0_or_more_finite("inertia", s.inertia)) return false;
    if (!settings::check_0_or_more_finite("acceleration", s.acceleration.first, s.acceleration.second)) return false;
    if (!settings::check_above_0_finite("max_velocity", s.max_velocity)) return false;

    auto all_fit = [&](std::span<const A::Individual> members) {
        for (const auto& member : members)
            if (!fits(kind, member.genome)) return false;
        return true;
    };
    if (!all_fit(s.positions) || !all_fit(s.personal_bests) || !all_fit(s.reevaluation)) return false;
    if (s.best && !fits(kind, s.best->genome)) return false;
    if (s.velocities.size() != n) return false;
    for (const auto& velocity : s.velocities)
        if (velocity.size() != kind.len()) return false;
    // The first tell appends the personal bests; every later step reads one per particle.
    if (s.personal_bests.size() != (s.started ? n : 0)) return false;
    if (s.reevaluating && !s.started) return false;

    // A tell takes one value per position the ask handed out, in that list.
    if (s.asked) {
        std::size_t listed = n;
        if (s.reevaluating) {
            for (std::size_t i = 0; i < n; ++i)
                if (!pso::same_genome(s.personal_bests[i].genome, s.positions[i].genome)) ++listed;
            if (s.reevaluation.size() != listed) return false;
        }
        if (s.pending.size() != listed || !all_below(s.pending, listed)) return false;
    }
    return true;
}

}  // namespace quorlane::checkpoint
