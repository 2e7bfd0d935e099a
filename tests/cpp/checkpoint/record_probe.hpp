#pragma once
// Decoding exactly a byte string as one record type, for the record tests' byte tables:
// the error kind, or success with the bytes that re-encoding the value gives.

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "checkpoint/records.hpp"

namespace quorlane::checkpoint::record_probe {

struct Outcome {
    std::optional<PayloadError> error;
    Bytes again;
};
using Probe = std::function<Outcome(const Bytes&)>;

template <class T>
Probe probe() {
    return [](const Bytes& bytes) {
        PayloadReader in(bytes);
        auto value = Record<T>::take(in);
        if (!value) return Outcome{value.error(), {}};
        EXPECT_EQ(in.remaining(), 0u) << "the record leaves bytes unread";
        PayloadWriter out;
        Record<T>::put(out, *value);
        return Outcome{std::nullopt, out.bytes()};
    };
}

}  // namespace quorlane::checkpoint::record_probe
