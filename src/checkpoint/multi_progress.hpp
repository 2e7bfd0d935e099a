#pragma once
// What every multi-objective state saves alike, in one order, for the codec definition
// headers: the lists after the population and the run counters at the end.

#include <cstdint>
#include <vector>

#include "checkpoint/records.hpp"

namespace quorlane::checkpoint {

// The children of the last breeding, an open ask's positions, the front and the
// children the last selection discarded.
template <class Member>
void put_brood(PayloadWriter& out, const auto& children, const auto& pending, const auto& front,
               const auto& discarded) {
    put_seq<Member>(out, children);
    put_counts(out, pending);
    put_seq<Member>(out, front);
    put_seq<Member>(out, discarded);
}

template <class Member>
DecodeStatus take_brood(PayloadReader& in, std::vector<Member>& children, std::vector<std::uint64_t>& pending,
                        std::vector<Member>& front, std::vector<Member>& discarded) {
    if (auto ok = take_seq(in, children); !ok) return ok;
    if (auto ok = take_counts(in, pending); !ok) return ok;
    if (auto ok = take_seq(in, front); !ok) return ok;
    return take_seq(in, discarded);
}

struct SavedProgress {
    bool initialised;
    bool asked;
    std::uint64_t generation;
    std::uint64_t evaluations;
    std::uint64_t last_improvement;
};

// `started` is passed in: the algorithms name that flag differently.
template <class A>
void put_progress(PayloadWriter& out, const A& a, bool started) {
    out.put_bool(started);
    out.put_bool(a.asked());
    out.put_varint(a.generation());
    out.put_varint(a.evaluations());
    out.put_varint(a.last_improvement());
}

inline Decoded<SavedProgress> take_progress(PayloadReader& in) {
    QUORLANE_TAKE(initialised, in.take_bool());
    QUORLANE_TAKE(asked, in.take_bool());
    QUORLANE_TAKE(generation, in.take_varint(Width::U64));
    QUORLANE_TAKE(evaluations, in.take_varint(Width::U64));
    QUORLANE_TAKE(last_improvement, in.take_varint(Width::U64));
    return SavedProgress{*initialised, *asked, *generation, *evaluations, *last_improvement};
}

}  // namespace quorlane::checkpoint
