/*
 * Saves and restores a particle swarm through the field list that its state type owns, and judges
 * whether a restored swarm can be stepped. Decoding reports only what the field reader rejects;
 * sizes and ranges across fields are left to validate, a separate call. That check runs from the
 * swarm's size to its genomes, then to the lists that must match them, and each step relies on the
 * ones before.
 */
#include "checkpoint/pso_codec.hpp"

#include <utility>
#include <vector>

#include "algorithm/storage_limit.hpp"
#include "checkpoint/archive.hpp"
#include "checkpoint/records.hpp"
#include "settings.hpp"

namespace quorlane::checkpoint {

namespace pso = algorithm::pso;

void Codec<pso::Pso>::encode(PayloadWriter& out, const A& p) { write_fields(out, p.state()); }

auto Codec<pso::Pso>::decode(PayloadReader& in) -> Decoded<A> {
    pso::PsoState s{};
    if (auto ok = read_fields(in, s); !ok) return reject(ok.error());
    return A::from_state(std::move(s));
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
    // Together with the size check above, this gives a re-evaluating swarm n personal bests, so
    // the loop below may index both lists by i.
    if (s.reevaluating && !s.started) return false;

    // A tell takes one value per position the ask handed out, in that list.
    if (s.asked) {
        // An ask lists the n positions and, when re-evaluating, also each personal best whose
        // genome differs from its particle's position. With 4 particles of which 3 have moved off
        // their best, both lists must hold 7 entries and each pending index must be below 7.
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
