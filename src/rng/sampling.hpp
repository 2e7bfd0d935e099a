#pragma once
// Index samplers and integer draws built on StreamRng::below and next_u64. Their
// exact draw sequences are part of reproducibility: operators and genomes rely on them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "rng/stream_rng.hpp"

namespace quorlane::rng {

// Two distinct indices below n, ascending, each unordered pair equally likely:
// a = below(n - 1), then b = below(n), b = n - 1 when it equals a. n = 1 gives (0, 0)
// after the same two draws; n = 0 is an internal failure.
std::pair<std::uint64_t, std::uint64_t> distinct_pair(StreamRng& rng, std::uint64_t n);

// k distinct indices, ascending. Up to 8 live inline, so the common small samples
// (cut points, gene choices) allocate nothing.
class DistinctIndices {
public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const std::uint64_t* begin() const { return data(); }
    const std::uint64_t* end() const { return data() + size_; }
    std::uint64_t operator[](std::size_t i) const { return data()[i]; }
    std::span<const std::uint64_t> view() const { return {data(), size_}; }
    std::vector<std::uint64_t> to_vector() const { return {begin(), end()}; }

private:
    friend DistinctIndices sample_distinct(StreamRng&, std::uint64_t, std::uint64_t);
    const std::uint64_t* data() const { return size_ <= inline_capacity ? small_.data() : large_.data(); }

    static constexpr std::size_t inline_capacity = 8;
    std::array<std::uint64_t, inline_capacity> small_{};
    std::vector<std::uint64_t> large_;
    std::size_t size_ = 0;
};

// Floyd's algorithm: for j = n - k .. n - 1, t = below(j + 1), and j is taken instead
// when t already is; exactly k bounded draws. k > n is an internal failure.
DistinctIndices sample_distinct(StreamRng& rng, std::uint64_t k, std::uint64_t n);

// Uniform in [low, high] (low <= high): low plus below(high - low + 1), or plus a raw
// 64-bit draw when the range spans all 2^64 values. Always at least one draw.
std::int64_t integer_between(StreamRng& rng, std::int64_t low, std::int64_t high);

// Uniform among the values of [low, high] other than x, for a range of at least two
// values: l = below(high - low), then low + l, skipping x. A one-value range has no
// such value and is an internal failure.
std::int64_t integer_other_than(StreamRng& rng, std::int64_t low, std::int64_t high, std::int64_t x);

}  // namespace quorlane::rng
