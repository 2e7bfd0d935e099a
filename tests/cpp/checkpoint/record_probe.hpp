#pragma once
// The record tests' byte tables: each row decodes exactly a byte string as one record
// type, to the error kind, or to success with the bytes that re-encoding the value gives.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <span>

#include "checkpoint/records.hpp"

namespace quorlane::checkpoint::record_probe {

struct Outcome {
    std::optional<PayloadError> error;
    Bytes again;
};
using Probe = std::function<Outcome(const Bytes&)>;

// `objectives`: the count a multi-objective record holds, which the payload states
// before such records (0: none read).
template <class T>
Probe probe(std::size_t objectives = 0) {
    return [objectives](const Bytes& bytes) {
        PayloadReader in(bytes);
        if (objectives != 0) in.set_objectives(objectives);
        auto value = Record<T>::take(in);
        if (!value) return Outcome{value.error(), {}};
        EXPECT_EQ(in.remaining(), 0u) << "the record leaves bytes unread";
        PayloadWriter out;
        Record<T>::put(out, *value);
        return Outcome{std::nullopt, out.bytes()};
    };
}

// One byte example of a byte table: what decodes (and encodes back to the same bytes, or
// to `canonical` where reading normalises), or the refusal with its kind.
struct ByteRow {
    const char* why;
    Probe probe;
    Bytes bytes;
    std::optional<PayloadError> error;
    std::optional<Bytes> canonical = std::nullopt;
};

inline void check_byte_rows(std::span<const ByteRow> rows) {
    for (const ByteRow& row : rows) {
        SCOPED_TRACE(row.why);
        const Outcome got = row.probe(row.bytes);
        EXPECT_EQ(got.error, row.error);
        if (!row.error && !got.error) {
            EXPECT_EQ(got.again, row.canonical.value_or(row.bytes));
        }
    }
}

}  // namespace quorlane::checkpoint::record_probe
