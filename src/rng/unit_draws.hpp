#pragma once
// Unit draws converted from buffered keystream words in vector lanes; plain pointers keep
// the AVX2 unit free of library headers.

#include <cstddef>
#include <cstdint>

namespace quorlane::rng {

// Converts the first draws of n (draw d from words 2d, low half, and 2d + 1) into out,
// four at a time with AVX2, and returns how many (a multiple of 4; 0 away from x86-64).
// Each is the top 53 bits of its 64-bit draw times 2^-53. Only for processors with AVX2.
std::size_t unit_draws_avx2(const std::uint32_t* words, double* out, std::size_t n);

}  // namespace quorlane::rng
