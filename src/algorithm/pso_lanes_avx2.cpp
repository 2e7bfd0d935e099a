// The particle update four genes at a time with AVX2, chosen at run time only where the
// processor has it. Only a header of declarations comes before the target switch, so no
// inline function of another header is compiled for AVX2 here and shared by the linker
// with code that runs everywhere.

#include "algorithm/pso_lanes.hpp"

#if defined(__x86_64__)

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace quorlane::algorithm::pso {
namespace {

typedef double Lanes4 __attribute__((vector_size(32)));

inline Lanes4 load4(const double* p) {
    Lanes4 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

inline void store4(double* p, Lanes4 v) { __builtin_memcpy(p, &v, sizeof v); }

}  // namespace

// The operations of the one-gene update in the same order (no contraction into fused
// multiply-adds: the unit is built without them), its branches as per-lane selections.
std::size_t move_genes_avx2(const MoveRows& r, std::size_t genes, const MoveCoefficients& k) {
    // Locals, so that the stores through x and v need not reload the rows and coefficients.
    double* const xs = r.x;
    double* const vs = r.v;
    const double *const pb = r.pb, *const nb = r.nb, *const draws = r.draws;
    const double *const lows = r.low, *const highs = r.high, *const limits = r.limit;
    const double inertia = k.inertia, c1 = k.c1, c2 = k.c2;
    const Lanes4 zero = {0.0, 0.0, 0.0, 0.0};
    std::size_t j = 0;
    for (; j + 4 <= genes; j += 4) {
        const Lanes4 d0 = load4(draws + 2 * j), d1 = load4(draws + 2 * j + 4);
        const Lanes4 u1 = __builtin_shufflevector(d0, d1, 0, 2, 4, 6);
        const Lanes4 u2 = __builtin_shufflevector(d0, d1, 1, 3, 5, 7);
        const Lanes4 x = load4(xs + j);
        const Lanes4 a = (load4(pb + j) - x) * (u1 * c1);
        const Lanes4 b = (load4(nb + j) - x) * (u2 * c2);
        Lanes4 t = (load4(vs + j) * inertia + a) + b;
        t = t == t ? t : zero;
        const Lanes4 limit = load4(limits + j);
        const Lanes4 negative = -limit;
        const Lanes4 velocity = t < negative ? negative : (t > limit ? limit : t);
        const Lanes4 p = x + velocity;
        const Lanes4 low = load4(lows + j), high = load4(highs + j);
        const auto below = p < low, above = p > high;
        store4(xs + j, below ? low : (above ? high : p));
        store4(vs + j, (below | above) ? zero : velocity);
    }
    return j;
}

}  // namespace quorlane::algorithm::pso

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else

namespace quorlane::algorithm::pso {

// Never chosen away from x86-64; kept so that every platform links the same names.
std::size_t move_genes_avx2(const MoveRows&, std::size_t, const MoveCoefficients&) { return 0; }

}  // namespace quorlane::algorithm::pso

#endif
