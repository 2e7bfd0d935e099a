#pragma once
// Encoding and decoding one state's payload, for the codec and golden-file tests, and
// the round trips and refusals the codec tests check with them.

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <utility>

#include "checkpoint/payload.hpp"
#include "checkpoint/saved.hpp"

namespace quorlane::checkpoint {

template <class A>
Bytes encoded(const A& a) {
    PayloadWriter out;
    Codec<A>::encode(out, a);
    return out.take();
}

// Decodes exactly `bytes`; the error kind, or the decoded state after its checks.
// `objectives`: the count the saved-type name would give, for the types that take it.
template <class A>
Decoded<A> decoded(const Bytes& bytes, std::size_t objectives = 0) {
    PayloadReader in(bytes);
    in.set_objectives(objectives);
    Decoded<A> a = Codec<A>::decode(in);
    if (a && in.remaining() != 0) return reject(PayloadError::EndOfPayload);
    if (a && !Codec<A>::validate(*a)) return reject();
    return a;
}

// A state saved after any number of generations decodes to a state that encodes to
// the same bytes, and both go on to the same bytes again; `check` looks at each decoded
// state as well.
template <class A, class Step, class Check>
void check_round_trips(A a, Step step, int generations, Check check) {
    for (int g = 0; g <= generations; ++g) {
        const Bytes saved = encoded(a);
        Decoded<A> back = decoded<A>(saved, saved_objectives(a));
        ASSERT_TRUE(back) << "generation " << g << ": error " << static_cast<int>(back.error());
        ASSERT_EQ(encoded(*back), saved) << "generation " << g;
        check(*back);
        step(*back);
        step(a);
        ASSERT_EQ(encoded(*back), encoded(a)) << "generation " << g << " goes on otherwise";
    }
}

template <class A, class Step>
void check_round_trips(A a, Step step, int generations) {
    check_round_trips(std::move(a), step, generations, [](const A&) {});
}

// Decodes exactly `bytes`: the error kind, or none when the state passes its checks.
template <class A>
std::optional<PayloadError> refusal(const Bytes& bytes, std::size_t objectives = 0) {
    Decoded<A> a = decoded<A>(bytes, objectives);
    if (!a) return a.error();
    return std::nullopt;
}

}  // namespace quorlane::checkpoint
