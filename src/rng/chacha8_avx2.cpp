// The four-block refill with AVX2, chosen at run time only where the processor has it.
// Two blocks share each set of four 256-bit registers, one block per 128-bit half and
// one row of the 4x4 block per register: the column rounds work lane by lane, and the
// diagonal rounds rotate rows 1 to 3 within each half first and back after, as in the
// usual vector form of ChaCha. The operations on each word are those of the scalar
// block function, so the output is the same bits.
//
// Only <cstdint> and a header of declarations come before the target switch, so no
// inline function of another header is compiled for AVX2 here and shared by the linker
// with code that runs everywhere.

#include <cstdint>

#include "rng/chacha8_paths.hpp"

#if defined(__x86_64__)

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace quorlane::rng {
namespace {

typedef std::uint32_t Row __attribute__((vector_size(32)));
typedef std::uint8_t Bytes __attribute__((vector_size(32)));

inline Row rotl(Row v, int n) { return (v << n) | (v >> (32 - n)); }

// Rotations by whole bytes as byte shuffles within each 128-bit half.
inline Row rotl16(Row v) {
    const Bytes b = reinterpret_cast<Bytes>(v);
    return reinterpret_cast<Row>(__builtin_shufflevector(b, b, 2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13,
                                                         18, 19, 16, 17, 22, 23, 20, 21, 26, 27, 24, 25, 30, 31, 28, 29));
}
inline Row rotl8(Row v) {
    const Bytes b = reinterpret_cast<Bytes>(v);
    return reinterpret_cast<Row>(__builtin_shufflevector(b, b, 3, 0, 1, 2, 7, 4, 5, 6, 11, 8, 9, 10, 15, 12, 13, 14,
                                                         19, 16, 17, 18, 23, 20, 21, 22, 27, 24, 25, 26, 31, 28, 29, 30));
}

inline void quarter(Row& a, Row& b, Row& c, Row& d) {
    a += b; d ^= a; d = rotl16(d);
    c += d; b ^= c; b = rotl(b, 12);
    a += b; d ^= a; d = rotl8(d);
    c += d; b ^= c; b = rotl(b, 7);
}

// Moves word i of each row to the lane of its diagonal, and back.
inline void to_diagonals(Row& b, Row& c, Row& d) {
    b = __builtin_shufflevector(b, b, 1, 2, 3, 0, 5, 6, 7, 4);
    c = __builtin_shufflevector(c, c, 2, 3, 0, 1, 6, 7, 4, 5);
    d = __builtin_shufflevector(d, d, 3, 0, 1, 2, 7, 4, 5, 6);
}
inline void to_columns(Row& b, Row& c, Row& d) {
    b = __builtin_shufflevector(b, b, 3, 0, 1, 2, 7, 4, 5, 6);
    c = __builtin_shufflevector(c, c, 2, 3, 0, 1, 6, 7, 4, 5);
    d = __builtin_shufflevector(d, d, 1, 2, 3, 0, 5, 6, 7, 4);
}

// Counter and stream words of blocks `first` and `first + 1` (each its own carry).
inline Row last_row(std::uint64_t first, std::uint64_t stream) {
    const std::uint64_t second = first + 1;
    const auto s_low = static_cast<std::uint32_t>(stream), s_high = static_cast<std::uint32_t>(stream >> 32);
    return Row{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(first >> 32), s_low, s_high,
               static_cast<std::uint32_t>(second), static_cast<std::uint32_t>(second >> 32), s_low, s_high};
}

inline void store(Row row, std::uint32_t* first_block, std::uint32_t* second_block) {
    std::uint32_t words[8];
    __builtin_memcpy(words, &row, sizeof words);
    __builtin_memcpy(first_block, words, 16);
    __builtin_memcpy(second_block, words + 4, 16);
}

}  // namespace

void chacha8_blocks4_avx2(const std::uint32_t* key, std::uint64_t counter, std::uint64_t stream,
                          std::uint32_t* out) {
    const Row r0 = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574, 0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};
    const Row r1 = {key[0], key[1], key[2], key[3], key[0], key[1], key[2], key[3]};
    const Row r2 = {key[4], key[5], key[6], key[7], key[4], key[5], key[6], key[7]};
    const Row r3 = last_row(counter, stream), s3 = last_row(counter + 2, stream);
    // Blocks counter, counter + 1 in a*, counter + 2, counter + 3 in b*, interleaved so
    // the two chains of dependent operations overlap.
    Row a0 = r0, a1 = r1, a2 = r2, a3 = r3;
    Row b0 = r0, b1 = r1, b2 = r2, b3 = s3;
    for (int i = 0; i < 4; ++i) {
        quarter(a0, a1, a2, a3);
        quarter(b0, b1, b2, b3);
        to_diagonals(a1, a2, a3);
        to_diagonals(b1, b2, b3);
        quarter(a0, a1, a2, a3);
        quarter(b0, b1, b2, b3);
        to_columns(a1, a2, a3);
        to_columns(b1, b2, b3);
    }
    store(a0 + r0, out + 0, out + 16);
    store(a1 + r1, out + 4, out + 20);
    store(a2 + r2, out + 8, out + 24);
    store(a3 + r3, out + 12, out + 28);
    store(b0 + r0, out + 32, out + 48);
    store(b1 + r1, out + 36, out + 52);
    store(b2 + r2, out + 40, out + 56);
    store(b3 + s3, out + 44, out + 60);
}

}  // namespace quorlane::rng

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else

namespace quorlane::rng {

// Never chosen away from x86-64; kept so that every platform links the same names.
void chacha8_blocks4_avx2(const std::uint32_t* key, std::uint64_t counter, std::uint64_t stream,
                          std::uint32_t* out) {
    chacha8_blocks4_lanes(key, counter, stream, out);
}

}  // namespace quorlane::rng

#endif
