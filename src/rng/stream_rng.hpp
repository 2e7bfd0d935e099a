#pragma once
// Folder rng/ (layer 0, base): the seeded random streams and sampling helpers.
// Uses only the base layer.
//
// The library's random stream: the ChaCha8 keystream of a (key, stream id) pair read
// 64 bits at a time, plus one cached normal deviate. Every random decision of the
// library is drawn from one, so a seeded run repeats bit for bit on every machine;
// parallel work reads child streams derived from fixed ids, never a shared stream.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "rng/chacha8.hpp"

namespace quorlane {

__extension__ typedef unsigned __int128 u128;

// What a checkpoint keeps of a stream: enough to continue it exactly.
struct StreamState {
    std::array<std::uint8_t, 32> key{};  // the key bytes, key word i little-endian in bytes 4i..4i+3
    std::uint64_t stream = 0;            // the ChaCha stream id
    u128 word_position = 0;              // index of the next 32-bit word handed out
    std::optional<double> spare;         // the pending second deviate of a normal pair

    friend bool operator==(const StreamState&, const StreamState&) = default;
};

class StreamRng {
public:
    // Key from eight PCG32 steps of the seed; stream 0, position 0, no spare.
    static StreamRng seed_from_u64(std::uint64_t seed);
    // Key from the calling thread's generator, itself seeded from the operating
    // system's entropy source: for runs and constructors given no seed.
    static StreamRng from_thread_rng();
    // A stream at position 0 of stream id 0 of the given key.
    static StreamRng from_key(const rng::ChaChaKey& key);

    // An independent stream fixed by this stream's key and the id alone: its key is
    // the first 8 words of the block at counter 2^60 of stream `id`. Reads nothing
    // from this stream, so a child is the same however far the parent has been read.
    StreamRng child_stream(std::uint64_t id) const;

    // One keystream word. The library's own draws all go through next_u64.
    std::uint32_t next_u32();
    // Two words, the first the low half; a draw may straddle a refill.
    std::uint64_t next_u64() {
        if (pos_ < 63) [[likely]] {
            const std::uint64_t low = buffer_[pos_], high = buffer_[pos_ + 1];
            pos_ += 2;
            return low | high << 32;
        }
        return next_u64_slow();
    }
    // A multiple of 2^-53 in [0, 1): the top 53 bits of one 64-bit draw.
    double next_f64() { return static_cast<double>(next_u64() >> 11) * 0x1p-53; }
    // Uniform in [0, n) by the widening multiply with rejection; at least one draw,
    // also for n = 1. n = 0 has no value and is an internal failure.
    std::uint64_t below(std::uint64_t n) {
        if (n == 0) [[unlikely]] empty_range();
        u128 m = static_cast<u128>(next_u64()) * n;
        auto low = static_cast<std::uint64_t>(m);
        if (low < n) [[unlikely]] {
            const std::uint64_t threshold = (0 - n) % n;  // 2^64 mod n
            while (low < threshold) {
                m = static_cast<u128>(next_u64()) * n;
                low = static_cast<std::uint64_t>(m);
            }
        }
        return static_cast<std::uint64_t>(m >> 64);
    }
    // n unit draws into out, the same values in the same order as n calls of next_f64,
    // read straight from the buffer between refills.
    void fill_f64(double* out, std::size_t n);
    // (high - low) × u + low from one unit draw, kept at most high. low = high still draws.
    double uniform_in(double low, double high) {
        const double v = (high - low) * next_f64() + low;
        return v < high ? v : high;
    }

    // Marsaglia's polar method: a pending spare is returned first and draws nothing;
    // otherwise pairs u, v in (-1, 1) are drawn until 0 < u² + v² < 1, u is scaled and
    // returned and v, scaled alike, is kept as the spare.
    double standard_normal();

    // The checkpoint state; reads the stream without changing it.
    StreamState state() const;
    // Continues a saved stream exactly: the next word is the one at the saved position
    // (the block counter taken modulo 2^64), the spare deviate is restored as saved.
    static StreamRng from_state(const StreamState& state);

    const rng::ChaChaKey& key() const { return key_; }
    std::uint64_t stream() const { return stream_; }
    u128 word_position() const;
    const std::optional<double>& spare() const { return spare_; }

    // A zero key at word 0: only a place that a checkpoint reader fills; a run never starts from one.
    StreamRng() = default;

    // Equal streams hand out the same values from here on.
    friend bool operator==(const StreamRng& a, const StreamRng& b) { return a.state() == b.state(); }

private:
    void refill();
    std::uint64_t next_u64_slow();
    [[noreturn]] static void empty_range();

    std::array<std::uint32_t, 64> buffer_{};
    std::uint32_t pos_ = 64;   // next word of buffer_; 64 when it is used up
    rng::ChaChaKey key_{};
    std::uint64_t counter_ = 0;  // the block counter of the next refill
    std::uint64_t stream_ = 0;
    std::optional<double> spare_;
};

}  // namespace quorlane
