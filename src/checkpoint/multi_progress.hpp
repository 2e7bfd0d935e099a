#pragma once
// The run counters every multi-objective state saves last, in one order, for the codec
// definition headers.

#include <cstdint>

#include "checkpoint/records.hpp"

namespace quorlane::checkpoint {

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
