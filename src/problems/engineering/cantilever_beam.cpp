// The stepped cantilever beam: five hollow square sections of equal wall thickness,
// weight minimised under one deflection limit.

#include "math/portable.hpp"
#include "problems/engineering/member_impl.hpp"
#include "problems/engineering/members.hpp"
#include "problems/engineering/support.hpp"

namespace quorlane::problems::engineering {

std::span<const Bound> CantileverBeam::ranges() {
    static constexpr std::array<Bound, 5> r = {{{0.01, 100}, {0.01, 100}, {0.01, 100}, {0.01, 100}, {0.01, 100}}};
    return r;
}

double CantileverBeam::evaluate(const double* x, double* g) {
    g[0] = 61 / cube(x[0]) + 37 / cube(x[1]) + 19 / cube(x[2]) + 7 / cube(x[3]) + 1 / cube(x[4]) - 1;
    return 0.0624 * (x[0] + x[1] + x[2] + x[3] + x[4]);
}

// Minimising the sum under sum(c_i / x_i^3) <= 1 gives x_i = S^(1/3) c_i^(1/4) with
// S = sum(c_i^(1/4)), and the value 0.0624 S^(4/3).
Optimum CantileverBeam::optimum() {
    static constexpr std::array<double, 5> c = {61, 37, 19, 7, 1};
    static constexpr std::array<std::size_t, 5> all = {0, 1, 2, 3, 4};
    double s = math::pow(c[0], 0.25);
    for (std::size_t i = 1; i < 5; ++i) s = s + math::pow(c[i], 0.25);
    const double scale = math::cbrt(s);
    std::vector<double> start(5);
    for (std::size_t i = 0; i < 5; ++i) start[i] = scale * math::pow(c[i], 0.25);
    return Optimum{math::pow(s, 1.3333333333333333) * 0.0624, {nudge_to_feasible<CantileverBeam>(start, all)}, true};
}

Citation CantileverBeam::citation() {
    return {"C. Fleury and V. Braibant (1986). Structural optimization: a new dual method using mixed variables. "
            "International Journal for Numerical Methods in Engineering 23(3): 409-428.",
            "https://doi.org/10.1002/nme.1620230307"};
}

template class Member<CantileverBeam>;

}  // namespace quorlane::problems::engineering
