// The array routines in four lanes with AVX2, chosen at run time only where the
// processor has it. Only declarations come before the target switch, so no inline
// function of another header is compiled for AVX2 here and shared by the linker with
// code that runs everywhere; the lane kernels have internal linkage.

#include <cstddef>
#include <cstdint>

#include "math/array.hpp"
#include "math/exp2_table.hpp"
#include "math/portable.hpp"

#if defined(__x86_64__)

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace quorlane::math {
namespace {

constexpr int N = 4;
typedef double D __attribute__((vector_size(32)));
typedef std::int64_t L __attribute__((vector_size(32)));
typedef std::int32_t I __attribute__((vector_size(16)));

// clang's element-wise form is the same instruction (vsqrtpd); clang 20 and later have no
// x86 builtin for it.
#if defined(__clang__) && __has_builtin(__builtin_elementwise_sqrt)
inline D lane_sqrt(D v) { return __builtin_elementwise_sqrt(v); }
#else
inline D lane_sqrt(D v) { return __builtin_ia32_sqrtpd256(v); }
#endif

#include "math/lane_kernels.hpp"
#include "math/lane_kernels_more.hpp"

}  // namespace

const ArrayRoutines& array_routines_4() {
    static constexpr ArrayRoutines routines = {&over_array<&exp_lanes, &math::exp>, &over_array<&log_lanes, &math::log>,
                                               &over_array<&log2_lanes, &math::log2>,
                                               &over_array<&sin_lanes, &math::sin>, &over_array<&cos_lanes, &math::cos>,
                                               &over_arrays<&pow_lanes, &math::pow>,
                                               &over_array<&tan_lanes, &math::tan>,
                                               &over_array<&asin_lanes, &math::asin>,
                                               &over_array<&acos_lanes, &math::acos>,
                                               &over_array<&atan_lanes, &math::atan>,
                                               &over_array<&sinh_lanes, &math::sinh>,
                                               &over_array<&cosh_lanes, &math::cosh>,
                                               &over_array<&tanh_lanes, &math::tanh>,
                                               &over_array<&exp2_lanes, &math::exp2>,
                                               &over_array<&expm1_lanes, &math::expm1>,
                                               &over_array<&log10_lanes, &math::log10>,
                                               &over_array<&log1p_lanes, &math::log1p>,
                                               &over_array<&cbrt_lanes, &math::cbrt>,
                                               &over_arrays<&atan2_lanes, &math::atan2>,
                                               &over_arrays<&hypot_lanes, &math::hypot>,
                                               N};
    return routines;
}

}  // namespace quorlane::math

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else

namespace quorlane::math {

// Never chosen away from x86-64; the two-lane routines stand in.
const ArrayRoutines& array_routines_4() { return array_routines_2(); }

}  // namespace quorlane::math

#endif
