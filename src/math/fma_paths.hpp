#pragma once
// The implementations behind math::fma and the processor detection that picks one.
// All three give the correctly rounded x*y + z; they differ only in speed.

#include <cstdint>

namespace quorlane::math {

// Bits of the processor feature word.
inline constexpr std::uint32_t feature_detected = 1u << 31;
inline constexpr std::uint32_t feature_fma3 = 1u << 6;  // three-operand FMA, vector state saved by the OS
inline constexpr std::uint32_t feature_fma4 = 1u << 7;  // AMD's four-operand FMA4
inline constexpr std::uint32_t feature_avx2 = 1u << 8;  // 256-bit integer vectors, vector state saved by the OS

// What the processor says about itself, by CPUID leaf, for the feature word.
struct CpuidLeaves {
    std::uint32_t max_leaf = 0;     // leaf 0, EAX
    char vendor[13] = {};           // leaf 0, EBX EDX ECX
    std::uint32_t leaf1_ecx = 0;    // leaf 1, ECX
    std::uint64_t xcr0 = 0;         // XGETBV(0), read only when OSXSAVE is set
    std::uint32_t max_extended = 0; // leaf 0x80000000, EAX
    std::uint32_t ext1_ecx = 0;     // leaf 0x80000001, ECX
    std::uint32_t leaf7_ebx = 0;    // leaf 7 subleaf 0, EBX
};

// The feature word (without feature_detected) that these answers give.
std::uint32_t feature_word(const CpuidLeaves& leaves);
// Asks the processor; on processors other than x86-64 the answer follows from the
// compiler's knowledge of a native fused multiply-add.
std::uint32_t cpu_features();

double fma_fma3(double x, double y, double z);
double fma_fma4(double x, double y, double z);
double fma_soft(double x, double y, double z);

using FmaRoutine = double (*)(double, double, double);
// The routine math::fma calls, choosing it first if no call has done so yet.
FmaRoutine fma_routine();
// The routine a feature word selects.
FmaRoutine fma_for(std::uint32_t features);

}  // namespace quorlane::math
