// The array routines in two lanes (SSE2 on x86-64, Advanced SIMD on aarch64, both part
// of the baseline), and the choice of implementation by the processor.

#include "math/array.hpp"

#include <atomic>

#include "math/fma_paths.hpp"
#include "math/portable.hpp"

namespace quorlane::math {
namespace {

constexpr int N = 2;
typedef double D __attribute__((vector_size(16)));
typedef std::int64_t L __attribute__((vector_size(16)));
typedef std::int32_t I __attribute__((vector_size(8)));

#include "math/lane_kernels.hpp"

// Set at the first call; racing first calls store the same pointer.
std::atomic<const ArrayRoutines*> chosen_routines{nullptr};

const ArrayRoutines& routines() {
    const ArrayRoutines* r = chosen_routines.load(std::memory_order_relaxed);
    if (r == nullptr) {
        r = &array_routines_for(cpu_features());
        chosen_routines.store(r, std::memory_order_relaxed);
    }
    return *r;
}

}  // namespace

const ArrayRoutines& array_routines_2() {
    static constexpr ArrayRoutines routines = {&over_array<&exp_lanes, &math::exp>, &over_array<&log_lanes, &math::log>,
                                               &over_array<&log2_lanes, &math::log2>,
                                               &over_array<&sin_lanes, &math::sin>, &over_array<&cos_lanes, &math::cos>,
                                               &over_arrays<&pow_lanes, &math::pow>, N};
    return routines;
}

const ArrayRoutines& array_routines_for(std::uint32_t features) {
    return (features & feature_avx2) ? array_routines_4() : array_routines_2();
}

void exp_array(const double* x, double* out, std::size_t n) { routines().exp(x, out, n); }
void log_array(const double* x, double* out, std::size_t n) { routines().log(x, out, n); }
void log2_array(const double* x, double* out, std::size_t n) { routines().log2(x, out, n); }
void sin_array(const double* x, double* out, std::size_t n) { routines().sin(x, out, n); }
void cos_array(const double* x, double* out, std::size_t n) { routines().cos(x, out, n); }
void pow_array(const double* a, const double* b, double* out, std::size_t n) { routines().pow(a, b, out, n); }

}  // namespace quorlane::math
