// The processor's fused multiply-add instructions. They are only called after
// detection has found them, so this file alone is built for those instruction sets.

#include "math/fma_paths.hpp"

namespace quorlane::math {

#if defined(__x86_64__)

__attribute__((target("fma"))) double fma_fma3(double x, double y, double z) {
    __asm__("vfmadd213sd %2, %1, %0" : "+x"(x) : "x"(y), "x"(z));  // x = x*y + z
    return x;
}

double fma_fma4(double x, double y, double z) {
    double r;
    __asm__("vfmaddsd %3, %2, %1, %0" : "=x"(r) : "x"(x), "x"(y), "x"(z));  // r = x*y + z
    return r;
}

#else

// Elsewhere the compiler's fused multiply-add is the native instruction where one
// exists (the only case in which the chooser takes this path).
double fma_fma3(double x, double y, double z) { return __builtin_fma(x, y, z); }
double fma_fma4(double x, double y, double z) { return fma_soft(x, y, z); }

#endif

}  // namespace quorlane::math
