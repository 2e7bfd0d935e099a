// The array routines in two lanes (SSE2 on x86-64, Advanced SIMD on aarch64, both part
// of the baseline), and the choice of implementation by the processor.

#include "math/array.hpp"
#include "math/exp2_table.hpp"

#include <atomic>

#include "math/fma_paths.hpp"
#include "math/portable.hpp"

namespace quorlane::math {
namespace {

// The lane count and the vector types below must come before the two kernel headers, which are
// included inside this namespace and so are compiled against the definitions made here.
constexpr int N = 2;
// vector_size counts bytes, so 16 bytes hold two 8-byte doubles, matching N.
typedef double D __attribute__((vector_size(16)));
// Two 64-bit integers, the same width as the doubles, so a comparison or bit pattern of a double
// vector fits lane for lane.
typedef std::int64_t L __attribute__((vector_size(16)));
// Only 8 bytes wide: two 32-bit integers, keeping one per lane rather than filling a 16-byte
// register.
typedef std::int32_t I __attribute__((vector_size(8)));

// The square root of each lane, correctly rounded like the scalar routines' std::sqrt.
// clang's element-wise form is the same instruction (sqrtpd); clang 20 and later have no
// x86 builtin for it.
#if defined(__x86_64__) && defined(__clang__) && __has_builtin(__builtin_elementwise_sqrt)
inline D lane_sqrt(D v) { return __builtin_elementwise_sqrt(v); }
#elif defined(__x86_64__)
inline D lane_sqrt(D v) { return __builtin_ia32_sqrtpd(v); }
#elif defined(__aarch64__) && !defined(__clang__)
// Reached with compilers other than clang on aarch64; the builtin takes the root of both doubles
// at once.
inline D lane_sqrt(D v) { return __builtin_aarch64_sqrtv2df(v); }
#else
// The fallback, which clang on aarch64 also reaches, takes the roots one lane at a time. The
// vector arrives by value, so overwriting its lanes leaves the caller's copy alone.
inline D lane_sqrt(D v) {
    for (int lane = 0; lane < N; ++lane) v[lane] = __builtin_sqrt(v[lane]);
    return v;
}
#endif

#include "math/lane_kernels.hpp"
#include "math/lane_kernels_more.hpp"

// Set at the first call; racing first calls store the same pointer.
std::atomic<const ArrayRoutines*> chosen_routines{nullptr};

// Returns the table chosen for this processor, asking for the features only while the cached
// pointer is still null. Relaxed ordering is enough for the pointer itself, since racing threads
// derive the same value; the two-lane table it may point to is a compile-time constant, so no
// thread can see it half built.
const ArrayRoutines& routines() {
    const ArrayRoutines* r = chosen_routines.load(std::memory_order_relaxed);
    if (r == nullptr) {
        r = &array_routines_for(cpu_features());
        chosen_routines.store(r, std::memory_order_relaxed);
    }
    return *r;
}

}  // namespace

// Builds the two-lane table, pairing each lane kernel with the scalar function of the same name.
// The initialisers are positional, so their order has to follow the fields of ArrayRoutines;
// swapping two entries of the same function type would still compile and quietly compute the wrong
// function. Two-input functions go through over_arrays, the others through over_array, and N at
// the end records the lane count. Static storage keeps the returned reference valid after the
// call.
const ArrayRoutines& array_routines_2() {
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

// Takes the features as an argument and leaves the cached choice untouched, so a caller can ask
// for either table directly. Only the AVX2 bit matters: with it set the result is the four-lane
// table, otherwise the two-lane one.
const ArrayRoutines& array_routines_for(std::uint32_t features) {
    return (features & feature_avx2) ? array_routines_4() : array_routines_2();
}

// Like the wrappers that follow, this looks up the table once per call and makes one indirect call
// for the whole array, so the cost of dispatch does not grow with n.
void exp_array(const double* x, double* out, std::size_t n) { routines().exp(x, out, n); }
void log_array(const double* x, double* out, std::size_t n) { routines().log(x, out, n); }
void log2_array(const double* x, double* out, std::size_t n) { routines().log2(x, out, n); }
void sin_array(const double* x, double* out, std::size_t n) { routines().sin(x, out, n); }
void cos_array(const double* x, double* out, std::size_t n) { routines().cos(x, out, n); }
void pow_array(const double* a, const double* b, double* out, std::size_t n) { routines().pow(a, b, out, n); }
void tan_array(const double* x, double* out, std::size_t n) { routines().tan(x, out, n); }
void asin_array(const double* x, double* out, std::size_t n) { routines().asin(x, out, n); }
void acos_array(const double* x, double* out, std::size_t n) { routines().acos(x, out, n); }
void atan_array(const double* x, double* out, std::size_t n) { routines().atan(x, out, n); }
void sinh_array(const double* x, double* out, std::size_t n) { routines().sinh(x, out, n); }
void cosh_array(const double* x, double* out, std::size_t n) { routines().cosh(x, out, n); }
void tanh_array(const double* x, double* out, std::size_t n) { routines().tanh(x, out, n); }
void exp2_array(const double* x, double* out, std::size_t n) { routines().exp2(x, out, n); }
void expm1_array(const double* x, double* out, std::size_t n) { routines().expm1(x, out, n); }
void log10_array(const double* x, double* out, std::size_t n) { routines().log10(x, out, n); }
void log1p_array(const double* x, double* out, std::size_t n) { routines().log1p(x, out, n); }
void cbrt_array(const double* x, double* out, std::size_t n) { routines().cbrt(x, out, n); }
// The inputs are passed on in the order a, b, which matters here as it does for pow: swapping them
// gives a different angle.
void atan2_array(const double* a, const double* b, double* out, std::size_t n) { routines().atan2(a, b, out, n); }
void hypot_array(const double* a, const double* b, double* out, std::size_t n) { routines().hypot(a, b, out, n); }

}  // namespace quorlane::math
