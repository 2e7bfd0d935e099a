/*
 * Decides on each call whether the four-lane kernels may run, combining a processor test made
 * once, on first use, with an atomic switch that can hold them back.
 */
#include "linalg/lanes.hpp"

#include <atomic>

namespace quorlane::linalg::detail {
namespace {

bool processor_has_avx2() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

std::atomic<bool> narrow_only{false};

}  // namespace

bool wide_lanes() {
    static const bool available = processor_has_avx2();
    return available && !narrow_only.load(std::memory_order_relaxed);
}

void force_narrow_lanes(bool narrow) { narrow_only.store(narrow, std::memory_order_relaxed); }

}  // namespace quorlane::linalg::detail
