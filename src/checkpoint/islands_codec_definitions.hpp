#pragma once
// The definitions of the island model's codec, for the units that instantiate it
// (islands_codec.cpp for the list genomes and DE, tree_codec.cpp for trees).

#include "checkpoint/islands_codec.hpp"

#include <utility>
#include <vector>

#include "checkpoint/records.hpp"

namespace quorlane::checkpoint {

#define TAKE QUORLANE_TAKE

namespace islands_codec_detail {

template <class Member>
const auto& kind_of(const Member& member) {
    if constexpr (requires { member.representation(); }) return member.representation();
    else return member.genome();
}

}  // namespace islands_codec_detail

template <class Member>
void Codec<algorithm::islands::Islands<Member>>::encode(PayloadWriter& out, const A& model) {
    using Individual = typename A::Individual;
    out.put_seq(model.islands().size());
    for (const Member& island : model.islands()) Codec<Member>::encode(out, island);
    out.put_variant(static_cast<std::uint32_t>(model.topology()));
    out.put_varint(model.interval());
    out.put_varint(model.migrants());
    out.put_varint(model.seed());
    Record<StreamRng>::put(out, model.rng());
    put_seq<Individual>(out, model.asked_individuals());
    put_counts(out, model.asked_counts());
    put_counts(out, model.pending());
    put_seq<Individual>(out, model.departed());
    out.put_bool(model.ask_pending());
    out.put_bool(model.started());
    out.put_bool(model.reevaluation_pending());
    out.put_varint(model.generation());
    out.put_varint(model.evaluations());
    out.put_option(model.best() != nullptr);
    if (model.best() != nullptr) Record<Individual>::put(out, *model.best());
    out.put_varint(model.last_improvement());
}

template <class Member>
auto Codec<algorithm::islands::Islands<Member>>::decode(PayloadReader& in) -> Decoded<A> {
    using Individual = typename A::Individual;
    using algorithm::islands::Topology;
    std::vector<Member> islands;
    if (auto ok = in.take_seq_into(islands, [](PayloadReader& r) { return Codec<Member>::decode(r); }); !ok)
        return reject(ok.error());
    TAKE(topology, in.take_variant());
    if (*topology > 3) return reject();
    TAKE(interval, in.take_varint(Width::U64));
    TAKE(migrants, in.take_varint(Width::U64));
    TAKE(seed, in.take_varint(Width::U64));
    TAKE(rng, Record<StreamRng>::take(in));
    std::vector<Individual> batch, displaced;
    std::vector<std::uint64_t> asked_counts, asked_indices;
    if (auto ok = take_seq(in, batch); !ok) return reject(ok.error());
    if (auto ok = take_counts(in, asked_counts); !ok) return reject(ok.error());
    if (auto ok = take_counts(in, asked_indices); !ok) return reject(ok.error());
    if (auto ok = take_seq(in, displaced); !ok) return reject(ok.error());
    TAKE(asked, in.take_bool());
    TAKE(started, in.take_bool());
    TAKE(reevaluating, in.take_bool());
    TAKE(generation, in.take_varint(Width::U64));
    TAKE(evaluations, in.take_varint(Width::U64));
    TAKE(best, take_option<Individual>(in));
    TAKE(best_generation, in.take_varint(Width::U64));
    // Refused only once the whole record has been read, so a later field's failure
    // is the one reported.
    if (islands.empty()) return reject();
    return A::from_state({
        .islands = std::move(islands),
        .topology = static_cast<Topology>(*topology),
        .interval = *interval,
        .migrants = *migrants,
        .seed = *seed,
        .rng = std::move(*rng),
        .asked_individuals = std::move(batch),
        .asked_counts = std::move(asked_counts),
        .pending = std::move(asked_indices),
        .departed = std::move(displaced),
        .ask_pending = *asked,
        .started = *started,
        .reevaluation_pending = *reevaluating,
        .generation = *generation,
        .evaluations = *evaluations,
        .best = std::move(*best),
        .last_improvement = *best_generation,
    });
}

template <class Member>
bool Codec<algorithm::islands::Islands<Member>>::validate(const A& model) {
    const std::span<const Member> islands = model.islands();
    if (islands.size() < 2) return false;
    using islands_codec_detail::kind_of;
    const auto& kind = kind_of(islands[0]);
    for (const Member& island : islands) {
        if (!Codec<Member>::validate(island)) return false;
        if (!(kind_of(island) == kind) || island.minimize() != islands[0].minimize()) return false;
        if (island.ask_pending() != model.ask_pending()) return false;
    }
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
            if (count > batch - total) return false;
            total += count;
        }
        if (total != batch || !all_below(model.pending(), batch)) return false;
    }
    return true;
}

}  // namespace quorlane::checkpoint
