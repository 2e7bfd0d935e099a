#include "checkpoint/open_es_codec.hpp"

#include <utility>
#include <variant>
#include <vector>

#include "algorithm/storage_limit.hpp"
#include "checkpoint/archive.hpp"
#include "checkpoint/records.hpp"
#include "settings.hpp"

namespace quorlane::checkpoint {

namespace oes = algorithm::open_es;

void Codec<oes::OpenEs>::encode(PayloadWriter& out, const A& o) { write_fields(out, o.state()); }

auto Codec<oes::OpenEs>::decode(PayloadReader& in) -> Decoded<A> {
    oes::OpenEsState s{};
    if (auto ok = read_fields(in, s); !ok) return reject(ok.error());
    return A::from_state(std::move(s));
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
