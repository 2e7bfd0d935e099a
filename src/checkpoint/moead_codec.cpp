// The MOEA/D codec, instantiated below over every genome kind and over real genomes bred
// by differential evolution, for 2 to 6 objectives.

#include "checkpoint/moead_codec.hpp"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "checkpoint/archive.hpp"
#include "checkpoint/multi_codec_checks.hpp"

namespace quorlane::checkpoint {

template <class G, class C, class M>
void Codec<multi::moead::Moead<G, C, M>>::encode(PayloadWriter& out, const A& a) {
    write_fields(out, a.state());
}

template <class G, class C, class M>
auto Codec<multi::moead::Moead<G, C, M>>::decode(PayloadReader& in) -> Decoded<A> {
    // The senses, and every point after them, are as many as the count of the
    // saved-type name, which the reader was given.
    multi::moead::MoeadState<G, C, M> s{};
    if (auto ok = read_fields(in, s); !ok) return reject(ok.error());
    return A::from_state(std::move(s));
}

template <class G, class C, class M>
bool Codec<multi::moead::Moead<G, C, M>>::validate(const A& a) {
    const auto& kind = a.breeding().genome;
    const std::uint64_t n = a.weights().size();
    if (!member_count_fits("weights", n, 2, "individuals", kind)) return false;
    for (const auto& w : a.weights())
        if (!direction_ok(w.span())) return false;
    if (a.population().size() != n) return false;

    // n neighbourhoods of one size from 2 to n, each of distinct positions below n, its
    // own subproblem first.
    const std::uint64_t size = a.neighborhood_size();
    if (size < 2 || size > n || n * size > algorithm::max_table_values) return false;
    const std::span<const std::uint64_t> table = a.neighborhood_table();
    if (table.size() != n * size) return false;
    std::vector<std::uint64_t> seen(static_cast<std::size_t>(n), n);
    for (std::uint64_t i = 0; i < n; ++i) {
        const auto hood = table.subspan(static_cast<std::size_t>(i * size), static_cast<std::size_t>(size));
        if (hood[0] != i) return false;
        for (std::uint64_t p : hood) {
            if (p >= n || seen[static_cast<std::size_t>(p)] == i) return false;
            seen[static_cast<std::size_t>(p)] = i;
        }
    }

    if (!settings::check_between_0_and_1("neighbor_mating", a.neighbor_mating())) return false;
    if (!settings::check_at_least_1("max_replacements", a.max_replacements())) return false;
    const auto& decomposition = a.decomposition();
    if (decomposition.kind == multi::moead::Decomposition::Kind::Pbi &&
        !settings::check_0_or_more_finite("theta", decomposition.theta))
        return false;
    if constexpr (A::differential_evolution) {
        const auto& de = a.breeding().crossover;
        if (!multi::moead::DifferentialEvolutionCrossover::create(de.f, de.cr, de.repair)) return false;
        // One flag per child of the last ask, or none before the first breeding.
        if (!a.mating_scope().empty() && a.mating_scope().size() != n) return false;
    } else if (!a.mating_scope().empty()) {
        return false;
    }

    if (!members_fit(kind, a.population(), a.offspring(), a.front(), a.unplaced())) return false;
    if (a.started()) {
        if (!all_evaluated(a.population())) return false;
        if (a.asked() && a.offspring().size() != n) return false;
    } else if (!a.front().empty()) {
        return false;
    }
    return told_progress_fits(a.front(), a.asked(), a.pending(),
                              a.started() ? a.offspring().size() : a.population().size(), a.last_improvement(),
                              a.generation());
}

QUORLANE_MOEAD_CODEC_ALL()

}  // namespace quorlane::checkpoint
