// Which fused multiply-add the processor offers. FMA3 counts only when the
// operating system saves the AVX state (OSXSAVE and XCR0 bits 1 and 2); FMA4 only on
// the two vendors whose processors implement it as documented.

#include <cstring>

#include "math/fma_paths.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace quorlane::math {

std::uint32_t feature_word(const CpuidLeaves& leaves) {
    if (leaves.max_leaf == 0) return 0;
    std::uint32_t word = 0;
    const std::uint32_t ecx = leaves.leaf1_ecx;
    const bool fma = ecx & (1u << 12);
    const bool os_saves_vectors = (ecx & (1u << 26)) && (ecx & (1u << 27)) && (leaves.xcr0 & 0x6) == 0x6;
    if (fma && os_saves_vectors) word |= feature_fma3;
    if (leaves.max_leaf >= 7 && (leaves.leaf7_ebx & (1u << 5)) && os_saves_vectors) word |= feature_avx2;
    const bool vendor = std::strcmp(leaves.vendor, "AuthenticAMD") == 0 || std::strcmp(leaves.vendor, "HygonGenuine") == 0;
    if (vendor && leaves.max_extended != 0 && (leaves.ext1_ecx & (1u << 16))) word |= feature_fma4;
    return word;
}

#if defined(__x86_64__) || defined(__i386__)

std::uint32_t cpu_features() {
    CpuidLeaves leaves;
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid(0, a, b, c, d);
    leaves.max_leaf = a;
    std::memcpy(leaves.vendor, &b, 4);
    std::memcpy(leaves.vendor + 4, &d, 4);
    std::memcpy(leaves.vendor + 8, &c, 4);
    if (leaves.max_leaf == 0) return 0;
    __cpuid(1, a, b, c, d);
    leaves.leaf1_ecx = c;
    if ((c & (1u << 26)) && (c & (1u << 27))) {
        unsigned lo = 0, hi = 0;
        __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
        leaves.xcr0 = static_cast<std::uint64_t>(hi) << 32 | lo;
    }
    if (leaves.max_leaf >= 7) {
        __cpuid_count(7, 0, a, b, c, d);
        leaves.leaf7_ebx = b;
    }
    __cpuid(0x80000000, a, b, c, d);
    // A processor without extended leaves answers with a basic leaf; only values
    // above 0x80000000 name extended leaves.
    leaves.max_extended = a > 0x80000000u ? a : 0;
    if (leaves.max_extended != 0) {
        __cpuid(0x80000001, a, b, c, d);
        leaves.ext1_ecx = c;
    }
    return feature_word(leaves);
}

#else

std::uint32_t cpu_features() {
#if defined(__FP_FAST_FMA)
    return feature_fma3;
#else
    return 0;
#endif
}

#endif

}  // namespace quorlane::math
