#pragma once
// Vectors of doubles for the inner loops of the dense routines. Each lane does its own
// IEEE operations in the written order (no contraction into fused multiply-adds), so a
// loop over lanes gives the same bits as the scalar loop, whatever the lane count.
//
// Kernels are written once as templates over the vector type: `Narrow` (two lanes,
// one SSE2 or NEON register, the portable build) and, on x86-64 processors that have
// AVX2, `Wide` (four lanes) in functions compiled for that instruction set and chosen
// at run time. Both give the same results; the choice only changes the speed.

#include <cstddef>
#include <cstring>

// Wide vectors are passed by value only between inlined helpers, so the ABI note about
// them without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#if defined(__x86_64__)
#define QUORLANE_WIDE_TARGET __attribute__((target("avx2")))
#else
#define QUORLANE_WIDE_TARGET
#endif

#define QUORLANE_LANES_INLINE [[gnu::always_inline]] inline

namespace quorlane::linalg::detail {

using Narrow = double __attribute__((vector_size(16)));
using Wide = double __attribute__((vector_size(32)));

template <class V>
inline constexpr std::size_t lanes = sizeof(V) / sizeof(double);

template <class V>
QUORLANE_LANES_INLINE V load(const double* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class V>
QUORLANE_LANES_INLINE void store(double* p, V v) {
    std::memcpy(p, &v, sizeof v);
}

template <class V>
QUORLANE_LANES_INLINE V splat(double x) {
    if constexpr (lanes<V> == 2)
        return V{x, x};
    else
        return V{x, x, x, x};
}

// True when the wide kernels may run: the processor has AVX2 and no test has asked for
// the narrow ones.
bool wide_lanes();

// Test hook: run the narrow kernels even where the wide ones could run, to check that
// both give the same bits. Not for use while a computation is running.
void force_narrow_lanes(bool narrow);

}  // namespace quorlane::linalg::detail
