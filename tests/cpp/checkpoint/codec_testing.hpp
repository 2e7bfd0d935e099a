#pragma once
// Encoding and decoding one state's payload, for the codec and golden-file tests.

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
template <class A>
Decoded<A> decoded(const Bytes& bytes) {
    PayloadReader in(bytes);
    Decoded<A> a = Codec<A>::decode(in);
    if (a && in.remaining() != 0) return reject(PayloadError::EndOfPayload);
    if (a && !Codec<A>::validate(*a)) return reject();
    return a;
}

}  // namespace quorlane::checkpoint
