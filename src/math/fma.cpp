// x*y + z rounded once, through a routine slot that starts out naming a chooser: the
// first call detects the processor once and fixes the slot, later calls go straight
// to the chosen implementation. Racing first calls detect the same processor and
// store the same routine, so relaxed atomics suffice.

#include <atomic>

#include "math/fma_paths.hpp"
#include "math/portable.hpp"

namespace quorlane::math {

namespace {
double choose(double x, double y, double z);

std::atomic<std::uint32_t> feature_state{0};
std::atomic<FmaRoutine> slot{&choose};

FmaRoutine chosen() {
    std::uint32_t word = feature_state.load(std::memory_order_relaxed);
    if (!(word & feature_detected)) {
        word = cpu_features() | feature_detected;
        feature_state.store(word, std::memory_order_relaxed);
    }
    const FmaRoutine routine = fma_for(word);
    slot.store(routine, std::memory_order_relaxed);
    return routine;
}

double choose(double x, double y, double z) { return chosen()(x, y, z); }
}  // namespace

FmaRoutine fma_for(std::uint32_t features) {
    if (features & feature_fma3) return &fma_fma3;
    if (features & feature_fma4) return &fma_fma4;
    return &fma_soft;
}

FmaRoutine fma_routine() {
    const FmaRoutine routine = slot.load(std::memory_order_relaxed);
    return routine == &choose ? chosen() : routine;
}

double fma(double x, double y, double z) { return slot.load(std::memory_order_relaxed)(x, y, z); }

}  // namespace quorlane::math
