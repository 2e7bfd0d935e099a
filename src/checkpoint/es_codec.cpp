/*
 * Writes an evolution strategy's state out field by field, reads it back, and tests whether a
 * strategy holds a state it can run. Decoding rejects only when the fields can't be read. Ranges,
 * list lengths and positions are left to validate, which takes the strategy already built from
 * them.
 */
#include "checkpoint/es_codec.hpp"

#include <utility>
#include <vector>

#include "algorithm/storage_limit.hpp"
#include "checkpoint/archive.hpp"
#include "checkpoint/records.hpp"
#include "settings.hpp"

namespace quorlane::checkpoint {

namespace es = algorithm::es;

void Codec<es::Es>::encode(PayloadWriter& out, const A& e) { write_fields(out, e.state()); }

auto Codec<es::Es>::decode(PayloadReader& in) -> Decoded<A> {
    es::EsState s{};
    if (auto ok = read_fields(in, s); !ok) return reject(ok.error());
    return A::from_state(std::move(s));
}

bool Codec<es::Es>::validate(const A& e) {
    const es::EsState& s = e.state();
    const Real& kind = s.genome;
    // The ranges the constructor admits, through its own checks.
    const std::uint64_t mu = s.parents, lambda = s.offspring;
    if (mu < 1 || !settings::check_at_most_2_24("parents", mu)) return false;
    if (lambda < 1 || !settings::check_at_most_2_24("offspring", lambda)) return false;
    // Comma selection takes the next parents from the children alone, so 20 children could not
    // fill 30 parent places; other selections may have fewer children than parents.
    if (s.selection == es::EsSelection::Comma && lambda < mu) return false;
    if (!algorithm::check_table_size("parents", mu, "parents", kind.len())) return false;
    if (!algorithm::check_table_size("offspring", lambda, "children", kind.len())) return false;
    if (s.rho < 1 || s.rho > mu) return false;
    if (kind.free_genes().empty()) return false;

    // Every member has a step list of the configured form.
    const std::size_t steps = s.step_sizes == es::StepSizes::One ? 1 : kind.free_genes().size();
    auto members_fit = [&](std::span<const A::Individual> members, std::span<const es::Steps> lists) {
        if (members.size() != lists.size()) return false;
        for (const auto& member : members)
            if (!fits(kind, member.genome)) return false;
        for (const es::Steps& list : lists)
            if (list.size() != steps) return false;
        return true;
    };
    if (s.population.size() != mu || !members_fit(s.population, s.population_steps)) return false;
    // Having no children is valid, a partial list is not; with no children, the next check demands
    // that their step lists be empty too.
    if (!s.children.empty() && s.children.size() != lambda) return false;
    if (!members_fit(s.children, s.children_steps)) return false;
    for (const auto& member : s.discarded)
        if (!fits(kind, member.genome)) return false;
    if (s.best && !fits(kind, s.best->genome)) return false;

    // A tell takes one value per position the ask handed out, in that list.
    if (s.ask_pending) {
        // The flag picks the list the positions refer to: with 5 parents and 20 children, an
        // evaluated state needs 20 positions, each below 20, an unevaluated one 5, each below 5.
        const std::size_t listed = s.evaluated ? s.children.size() : s.population.size();
        if (listed == 0 || s.pending.size() != listed || !all_below(s.pending, listed)) return false;
    }
    return true;
}

}  // namespace quorlane::checkpoint
