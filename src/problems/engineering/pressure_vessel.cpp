// The cylindrical pressure vessel: shell and head thicknesses come in steps of 1/16
// inch, so the formulas round the two thickness genes before using them.

#include <cmath>

#include "problems/engineering/member_impl.hpp"
#include "problems/engineering/members.hpp"
#include "problems/engineering/support.hpp"

namespace quorlane::problems::engineering {

double round_half_away(double v) { return std::round(v); }

std::array<double, 4> PressureVessel::design(const double* x) {
    return {round_half_away(16 * x[0]) * 0.0625, round_half_away(16 * x[1]) * 0.0625, x[2], x[3]};
}

std::span<const Bound> PressureVessel::ranges() {
    static constexpr std::array<Bound, 4> r = {{{0.0625, 6.1875}, {0.0625, 6.1875}, {10, 200}, {10, 200}}};
    return r;
}

double PressureVessel::evaluate(const double* x, double* g) {
    const std::array<double, 4> d = design(x);
    const double t1 = d[0], t2 = d[1], r = d[2], l = d[3];
    constexpr double four_thirds_pi = 4.1887902047863905;
    g[0] = 0.0193 * r - t1;
    g[1] = 0.00954 * r - t2;
    g[2] = -pi * r * r * l - four_thirds_pi * cube(r) + 1296000;
    g[3] = l - 240;
    return 0.6224 * t1 * r * l + 1.7781 * t2 * r * r + 3.1661 * t1 * t1 * l + 19.84 * t1 * t1 * r;
}

// The volume constraint is active at the optimum; only the length is raised to meet it.
Optimum PressureVessel::optimum() {
    static constexpr std::array<std::size_t, 1> length = {3};
    return Optimum{6059.714335048436,
                   {nudge_to_feasible<PressureVessel>({0.8125, 0.4375, 42.0984455958549, 176.6365958424394}, length)},
                   true};
}

Citation PressureVessel::citation() {
    return {"E. Sandgren (1990). Nonlinear integer and discrete programming in mechanical design optimization. "
            "Journal of Mechanical Design 112(2): 223-229.",
            "https://doi.org/10.1115/1.2912596"};
}

template class Member<PressureVessel>;

}  // namespace quorlane::problems::engineering
