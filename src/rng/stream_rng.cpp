#include "rng/stream_rng.hpp"

#include <bit>
#include <cmath>
#include <random>

#include "internal_failure.hpp"
#include "math/fma_paths.hpp"
#include "math/portable.hpp"
#include "rng/unit_draws.hpp"

namespace quorlane {

namespace {

// The published PCG32 (XSH-RR) step; the state advances before the output.
std::uint32_t pcg32_step(std::uint64_t& s) {
    s = s * 6364136223846793005ULL + 0xa17654e46fbe17f3ULL;
    const auto xorshifted = static_cast<std::uint32_t>(((s >> 18) ^ s) >> 27);
    const auto rot = static_cast<std::uint32_t>(s >> 59);
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

constexpr std::uint64_t child_counter = 1ULL << 60;

static_assert(std::endian::native == std::endian::little, "draws read two buffer words as one 64-bit value");

typedef std::uint64_t Words2 __attribute__((vector_size(16)));
typedef double Units2 __attribute__((vector_size(16)));

// Two unit draws from four words in 128-bit lanes (SSE2 and Advanced SIMD have no exact
// 64-bit integer to double conversion). The top 53 bits m of a draw are split into
// h = m >> 32 and l = m mod 2^32; placed below the exponents of 2^84 and 2^52, they read
// as 2^84 + h 2^32 and 2^52 + l. Subtracting 2^84 + 2^52 from the first and adding the
// second gives m exactly (every step's result is representable), and the scaling by
// 2^-53 is exact: the same double as converting m.
inline void unit_draws2(const std::uint32_t* words, double* out) {
    Words2 x;
    __builtin_memcpy(&x, words, sizeof x);  // word 2k the low half of draw k (little-endian)
    const Words2 m = x >> 11;
    const Words2 high = (m >> 32) | 0x4530000000000000ULL;
    const Words2 low = (m & 0xffffffffULL) | 0x4330000000000000ULL;
    const Units2 value = (reinterpret_cast<Units2>(high) - 0x1.00000001p84) + reinterpret_cast<Units2>(low);
    const Units2 unit = value * 0x1p-53;
    __builtin_memcpy(out, &unit, sizeof unit);
}

StreamRng& thread_generator() {
    thread_local StreamRng generator = [] {
        std::random_device entropy;
        rng::ChaChaKey key;
        for (auto& word : key) word = static_cast<std::uint32_t>(entropy());
        return StreamRng::from_key(key);
    }();
    return generator;
}

// Four draws at a time where the processor has AVX2, checked once.
bool draws_in_avx2() {
    static const bool chosen = (math::cpu_features() & math::feature_avx2) != 0;
    return chosen;
}

}  // namespace

StreamRng StreamRng::from_key(const rng::ChaChaKey& key) {
    StreamRng out;
    out.key_ = key;
    return out;
}

StreamRng StreamRng::seed_from_u64(std::uint64_t seed) {
    rng::ChaChaKey key;
    std::uint64_t s = seed;
    for (auto& word : key) word = pcg32_step(s);
    return from_key(key);
}

StreamRng StreamRng::from_thread_rng() {
    StreamRng& source = thread_generator();
    rng::ChaChaKey key;
    for (std::size_t i = 0; i < key.size(); i += 2) {
        const std::uint64_t v = source.next_u64();
        key[i] = static_cast<std::uint32_t>(v);
        key[i + 1] = static_cast<std::uint32_t>(v >> 32);
    }
    return from_key(key);
}

StreamRng StreamRng::child_stream(std::uint64_t id) const {
    const rng::ChaChaBlock block = rng::chacha8_block(key_, child_counter, id);
    rng::ChaChaKey key;
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = block[i];
    return from_key(key);
}

void StreamRng::refill() {
    rng::chacha8_blocks4(key_, counter_, stream_, buffer_.data());
    counter_ += 4;
    pos_ = 0;
}

std::uint32_t StreamRng::next_u32() {
    if (pos_ == 64) refill();
    return buffer_[pos_++];
}

std::uint64_t StreamRng::next_u64_slow() {
    if (pos_ == 63) {
        const std::uint64_t low = buffer_[63];
        refill();
        pos_ = 1;
        return low | static_cast<std::uint64_t>(buffer_[0]) << 32;
    }
    refill();
    pos_ = 2;
    return buffer_[0] | static_cast<std::uint64_t>(buffer_[1]) << 32;
}

void StreamRng::fill_f64(double* out, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        // The whole pairs left in the buffer need no check; a draw that straddles a
        // refill, or an empty buffer, goes the usual way.
        const std::size_t pairs = pos_ < 63 ? (64 - pos_) / 2 : 0;
        const std::size_t take = pairs < n - i ? pairs : n - i;
        const std::uint32_t* words = buffer_.data() + pos_;
        std::size_t d = draws_in_avx2() ? rng::unit_draws_avx2(words, out + i, take) : 0;
        for (; d + 2 <= take; d += 2) unit_draws2(words + 2 * d, out + i + d);
        for (; d < take; ++d) {
            const std::uint64_t x = words[2 * d] | static_cast<std::uint64_t>(words[2 * d + 1]) << 32;
            out[i + d] = static_cast<double>(x >> 11) * 0x1p-53;
        }
        pos_ += static_cast<std::uint32_t>(2 * take);
        i += take;
        if (i < n) out[i++] = next_f64();
    }
}

void StreamRng::empty_range() { internal_failure("a random index was drawn from an empty range"); }

double StreamRng::standard_normal() {
    if (spare_) {
        const double value = *spare_;
        spare_.reset();
        return value;
    }
    double u, v, s;
    do {
        u = 2.0 * next_f64() - 1.0;
        v = 2.0 * next_f64() - 1.0;
        s = u * u + v * v;
    } while (!(s > 0 && s < 1));
    // The portable logarithm keeps the deviates the same bits on every platform.
    const double f = std::sqrt(math::log(s) * -2.0 / s);
    spare_ = v * f;
    return u * f;
}

u128 StreamRng::word_position() const {
    // A used-up buffer means the next word is the first of block counter_; otherwise
    // the buffer holds the four blocks from counter_ - 4 on.
    if (pos_ == 64) return static_cast<u128>(counter_) * 16;
    return static_cast<u128>(counter_ - 4) * 16 + pos_;
}

StreamState StreamRng::state() const {
    StreamState out;
    for (std::size_t i = 0; i < key_.size(); ++i)
        for (std::size_t b = 0; b < 4; ++b) out.key[4 * i + b] = static_cast<std::uint8_t>(key_[i] >> (8 * b));
    out.stream = stream_;
    out.word_position = word_position();
    out.spare = spare_;
    return out;
}

StreamRng StreamRng::from_state(const StreamState& state) {
    StreamRng out;
    for (std::size_t i = 0; i < out.key_.size(); ++i) {
        std::uint32_t word = 0;
        for (std::size_t b = 0; b < 4; ++b) word |= static_cast<std::uint32_t>(state.key[4 * i + b]) << (8 * b);
        out.key_[i] = word;
    }
    out.stream_ = state.stream;
    out.counter_ = static_cast<std::uint64_t>(state.word_position / 16);
    const auto within = static_cast<std::uint32_t>(state.word_position % 16);
    if (within != 0) {
        out.refill();
        out.pos_ = within;
    }
    out.spare_ = state.spare;
    return out;
}

}  // namespace quorlane
