#pragma once
// The portable elementary functions over arrays, computed in vector lanes: four lanes
// with AVX2 where the processor has it (chosen at the first call), two lanes otherwise
// (SSE2 on x86-64, Advanced SIMD on aarch64). Each lane performs the scalar routine's
// operations in the scalar routine's order, and a lane whose argument needs one of the
// routine's rarer branches (special values, subnormal results, extra reduction
// passes) is handed to the scalar routine itself, so every element has exactly the
// bits of the scalar routine.

#include <cstddef>
#include <cstdint>

namespace quorlane::math {

using ArrayRoutine = void (*)(const double* x, double* out, std::size_t n);
using ArrayRoutine2 = void (*)(const double* a, const double* b, double* out, std::size_t n);

// out[i] = f(x[i]) for i < n; out may be x.
void exp_array(const double* x, double* out, std::size_t n);
void log_array(const double* x, double* out, std::size_t n);
void log2_array(const double* x, double* out, std::size_t n);
void sin_array(const double* x, double* out, std::size_t n);
void cos_array(const double* x, double* out, std::size_t n);
// out[i] = pow(a[i], b[i]); out may be a or b.
void pow_array(const double* a, const double* b, double* out, std::size_t n);
void tan_array(const double* x, double* out, std::size_t n);
void asin_array(const double* x, double* out, std::size_t n);
void acos_array(const double* x, double* out, std::size_t n);
void atan_array(const double* x, double* out, std::size_t n);
void sinh_array(const double* x, double* out, std::size_t n);
void cosh_array(const double* x, double* out, std::size_t n);
void tanh_array(const double* x, double* out, std::size_t n);
void exp2_array(const double* x, double* out, std::size_t n);
void expm1_array(const double* x, double* out, std::size_t n);
void log10_array(const double* x, double* out, std::size_t n);
void log1p_array(const double* x, double* out, std::size_t n);
void cbrt_array(const double* x, double* out, std::size_t n);
// out[i] = atan2(a[i], b[i]) (a holds the ordinates), hypot(a[i], b[i]).
void atan2_array(const double* a, const double* b, double* out, std::size_t n);
void hypot_array(const double* a, const double* b, double* out, std::size_t n);

// One implementation of the array routines.
struct ArrayRoutines {
    ArrayRoutine exp, log, log2, sin, cos;
    ArrayRoutine2 pow;
    ArrayRoutine tan, asin, acos, atan, sinh, cosh, tanh, exp2, expm1, log10, log1p, cbrt;
    ArrayRoutine2 atan2, hypot;
    int lanes;
};
// The two-lane routines (every processor) and the four-lane ones (AVX2 only).
const ArrayRoutines& array_routines_2();
const ArrayRoutines& array_routines_4();
// The implementation a processor feature word (math/fma_paths.hpp) selects.
const ArrayRoutines& array_routines_for(std::uint32_t features);

}  // namespace quorlane::math
