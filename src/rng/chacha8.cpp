#include "rng/chacha8.hpp"

#include <atomic>

#include "math/fma_paths.hpp"
#include "rng/chacha8_paths.hpp"

namespace quorlane::rng {
namespace {

constexpr std::uint32_t sigma[4] = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};  // "expand 32-byte k"

// The block's 16 input words; T is a scalar word or a vector of lanes.
template <class T>
struct State {
    T x[16];
};

template <class T>
inline T rotl(T v, int n) {
    return (v << n) | (v >> (32 - n));
}

template <class T>
inline void quarter(T& a, T& b, T& c, T& d) {
    a += b; d ^= a; d = rotl(d, 16);
    c += d; b ^= c; b = rotl(b, 12);
    a += b; d ^= a; d = rotl(d, 8);
    c += d; b ^= c; b = rotl(b, 7);
}

template <class T>
inline void eight_rounds(T* x) {
    for (int i = 0; i < 4; ++i) {
        quarter(x[0], x[4], x[8], x[12]);
        quarter(x[1], x[5], x[9], x[13]);
        quarter(x[2], x[6], x[10], x[14]);
        quarter(x[3], x[7], x[11], x[15]);
        quarter(x[0], x[5], x[10], x[15]);
        quarter(x[1], x[6], x[11], x[12]);
        quarter(x[2], x[7], x[8], x[13]);
        quarter(x[3], x[4], x[9], x[14]);
    }
}

// Four 32-bit lanes: SSE2 on x86-64 and NEON on aarch64, both part of the baseline, so
// one implementation serves every machine and gives the same words as the scalar one.
typedef std::uint32_t Lanes __attribute__((vector_size(16)));

}  // namespace

ChaChaBlock chacha8_block(const ChaChaKey& key, std::uint64_t counter, std::uint64_t stream) {
    std::uint32_t in[16] = {sigma[0], sigma[1], sigma[2], sigma[3],
                            key[0], key[1], key[2], key[3], key[4], key[5], key[6], key[7],
                            static_cast<std::uint32_t>(counter), static_cast<std::uint32_t>(counter >> 32),
                            static_cast<std::uint32_t>(stream), static_cast<std::uint32_t>(stream >> 32)};
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = in[i];
    eight_rounds(x);
    ChaChaBlock out;
    for (int i = 0; i < 16; ++i) out[i] = x[i] + in[i];
    return out;
}

void chacha8_blocks4_lanes(const std::uint32_t* key, std::uint64_t counter, std::uint64_t stream,
                           std::uint32_t* out) {
    Lanes in[16];
    for (int i = 0; i < 4; ++i) in[i] = Lanes{sigma[i], sigma[i], sigma[i], sigma[i]};
    for (int i = 0; i < 8; ++i) in[4 + i] = Lanes{key[i], key[i], key[i], key[i]};
    // Each lane carries its own counter, so a carry into the high word stays exact.
    const std::uint64_t c[4] = {counter, counter + 1, counter + 2, counter + 3};
    in[12] = Lanes{static_cast<std::uint32_t>(c[0]), static_cast<std::uint32_t>(c[1]),
                   static_cast<std::uint32_t>(c[2]), static_cast<std::uint32_t>(c[3])};
    in[13] = Lanes{static_cast<std::uint32_t>(c[0] >> 32), static_cast<std::uint32_t>(c[1] >> 32),
                   static_cast<std::uint32_t>(c[2] >> 32), static_cast<std::uint32_t>(c[3] >> 32)};
    const auto s_low = static_cast<std::uint32_t>(stream), s_high = static_cast<std::uint32_t>(stream >> 32);
    in[14] = Lanes{s_low, s_low, s_low, s_low};
    in[15] = Lanes{s_high, s_high, s_high, s_high};
    Lanes x[16];
    for (int i = 0; i < 16; ++i) x[i] = in[i];
    eight_rounds(x);
    for (int i = 0; i < 16; ++i) {
        const Lanes sum = x[i] + in[i];
        for (int b = 0; b < 4; ++b) out[16 * b + i] = sum[b];
    }
}

namespace {

void choose(const std::uint32_t* key, std::uint64_t counter, std::uint64_t stream, std::uint32_t* out);

// Starts out naming a chooser that detects the processor once and fixes the slot;
// racing first refills store the same routine, so relaxed atomics suffice.
std::atomic<Blocks4Routine> slot{&choose};

void choose(const std::uint32_t* key, std::uint64_t counter, std::uint64_t stream, std::uint32_t* out) {
    chacha8_blocks4_routine()(key, counter, stream, out);
}

}  // namespace

Blocks4Routine chacha8_blocks4_for(std::uint32_t features) {
    return (features & math::feature_avx2) ? &chacha8_blocks4_avx2 : &chacha8_blocks4_lanes;
}

Blocks4Routine chacha8_blocks4_routine() {
    Blocks4Routine routine = slot.load(std::memory_order_relaxed);
    if (routine == &choose) {
        routine = chacha8_blocks4_for(math::cpu_features());
        slot.store(routine, std::memory_order_relaxed);
    }
    return routine;
}

void use_chacha8_blocks4(Blocks4Routine routine) { slot.store(routine, std::memory_order_relaxed); }

void chacha8_blocks4(const ChaChaKey& key, std::uint64_t counter, std::uint64_t stream, std::uint32_t* out) {
    slot.load(std::memory_order_relaxed)(key.data(), counter, stream, out);
}

}  // namespace quorlane::rng
