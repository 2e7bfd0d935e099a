/*
 * Writes an island model to a payload, rebuilds it from one, and checks that a built model holds
 * together. Encoding and decoding go through the field list of the model's state, so both follow
 * one order. Decoding turns down just a failed read or an empty island list and does not call the
 * validation itself; agreement between islands, genomes and the last ask's counts is tested
 * separately, on the finished model.
 */
#pragma once
// The definitions of the island model's codec, for the units that instantiate it
// (islands_codec.cpp for the list genomes and DE, tree_codec.cpp for trees).

#include "checkpoint/islands_codec.hpp"

#include <utility>
#include <vector>

#include "checkpoint/archive.hpp"
#include "checkpoint/records.hpp"

namespace quorlane::checkpoint {

namespace islands_codec_detail {

// Takes `representation()` where the member type has it and `genome()` otherwise, decided at
// compile time. The result is a reference, so the member must outlive it.
template <class Member>
const auto& kind_of(const Member& member) {
    if constexpr (requires { member.representation(); }) return member.representation();
    else return member.genome();
}

}  // namespace islands_codec_detail

template <class Member>
void Codec<algorithm::islands::Islands<Member>>::encode(PayloadWriter& out, const A& model) {
    write_fields(out, model.state());
}

template <class Member>
auto Codec<algorithm::islands::Islands<Member>>::decode(PayloadReader& in) -> Decoded<A> {
    algorithm::islands::IslandsState<Member> s{};
    if (auto ok = read_fields(in, s); !ok) return reject(ok.error());
    // Refused only once the whole record has been read, so a later field's failure
    // is the one reported.
    if (s.islands.empty()) return reject();
    return A::from_state(std::move(s));
}

template <class Member>
bool Codec<algorithm::islands::Islands<Member>>::validate(const A& model) {
    const std::span<const Member> islands = model.islands();
    // Stricter than decode, which refuses only zero islands: a record with one island decodes but
    // fails here. It also keeps `islands[0]` below in range.
    if (islands.size() < 2) return false;
    using islands_codec_detail::kind_of;
    const auto& kind = kind_of(islands[0]);
    for (const Member& island : islands) {
        if (!Codec<Member>::validate(island)) return false;
        if (!(kind_of(island) == kind) || island.minimize() != islands[0].minimize()) return false;
        // An ask must be open in the model and in every island, or in none of them.
        if (island.ask_pending() != model.ask_pending()) return false;
    }
    // A zero interval or zero migrants passes only under the Isolated topology.
    if (model.topology() != algorithm::islands::Topology::Isolated && (model.interval() == 0 || model.migrants() == 0))
        return false;
    if (!algorithm::islands::detail::check_combined_population<Member>(islands, kind)) return false;

    for (const auto& member : model.asked_individuals())
        if (!fits(kind, member.genome)) return false;
    for (const auto& member : model.departed())
        if (!fits(kind, member.genome)) return false;
    if (model.best() != nullptr && !fits(kind, model.best()->genome)) return false;

    if (model.ask_pending()) {
        const std::uint64_t batch = model.asked_individuals().size();
        if (model.asked_counts().size() != islands.size() || model.pending().size() != batch) return false;
        std::uint64_t total = 0;
        for (std::uint64_t count : model.asked_counts()) {
            // Compares with what is left of the batch instead of adding first, so the sum cannot
            // wrap; `total` never passes `batch`, so the subtraction cannot either. With a batch
            // of 10 and counts 4 and 7, the 7 exceeds the remaining 6 and is refused.
            if (count > batch - total) return false;
            total += count;
        }
        // The counts must use up the batch exactly: 4 and 5 of 10 get through the loop and fail
        // here.
        if (total != batch || !all_below(model.pending(), batch)) return false;
    }
    return true;
}

}  // namespace quorlane::checkpoint
