// Unit draws from buffered words four at a time with AVX2, chosen at run time only where
// the processor has it. Only a header of declarations comes before the target switch, so
// no inline function of another header is compiled for AVX2 here and shared by the linker
// with code that runs everywhere.

#include "rng/unit_draws.hpp"

#if defined(__x86_64__)

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace quorlane::rng {
namespace {

typedef std::uint64_t Words4 __attribute__((vector_size(32)));
typedef double Units4 __attribute__((vector_size(32)));

}  // namespace

// The conversion of the two-lane form (stream_rng.cpp), four draws a step.
std::size_t unit_draws_avx2(const std::uint32_t* words, double* out, std::size_t n) {
    std::size_t d = 0;
    for (; d + 4 <= n; d += 4) {
        Words4 x;
        __builtin_memcpy(&x, words + 2 * d, sizeof x);
        const Words4 m = x >> 11;
        const Words4 high = (m >> 32) | 0x4530000000000000ULL;
        const Words4 low = (m & 0xffffffffULL) | 0x4330000000000000ULL;
        const Units4 value = (reinterpret_cast<Units4>(high) - 0x1.00000001p84) + reinterpret_cast<Units4>(low);
        const Units4 unit = value * 0x1p-53;
        __builtin_memcpy(out + d, &unit, sizeof unit);
    }
    return d;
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
std::size_t unit_draws_avx2(const std::uint32_t*, double*, std::size_t) { return 0; }

}  // namespace quorlane::rng

#endif
