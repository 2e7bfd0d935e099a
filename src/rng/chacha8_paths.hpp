#pragma once
// The implementations of the four-block refill and the choice between them. Every one
// computes the same integer operations, so they give the same words; they differ only
// in speed. Plain pointers keep the AVX2 unit free of library headers.

#include <cstdint>

namespace quorlane::rng {

using Blocks4Routine = void (*)(const std::uint32_t* key, std::uint64_t counter, std::uint64_t stream,
                                std::uint32_t* out);

// Four blocks side by side in 128-bit lanes (SSE2 on x86-64, Advanced SIMD on aarch64).
void chacha8_blocks4_lanes(const std::uint32_t* key, std::uint64_t counter, std::uint64_t stream,
                           std::uint32_t* out);
// Two blocks per 256-bit register, rows in lanes; x86-64 processors with AVX2 only.
void chacha8_blocks4_avx2(const std::uint32_t* key, std::uint64_t counter, std::uint64_t stream,
                          std::uint32_t* out);

// The routine a processor feature word (math/fma_paths.hpp) selects.
Blocks4Routine chacha8_blocks4_for(std::uint32_t features);
// The routine in use: chosen from the processor's features at the first refill.
Blocks4Routine chacha8_blocks4_routine();
// Makes every later refill use `routine`; for tests that compare the implementations.
void use_chacha8_blocks4(Blocks4Routine routine);

}  // namespace quorlane::rng
