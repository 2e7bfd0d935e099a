// The three-bar truss: two cross-section areas under stress limits, weight minimised.

#include "problems/engineering/member_impl.hpp"
#include "problems/engineering/members.hpp"
#include "problems/engineering/support.hpp"

namespace quorlane::problems::engineering {

std::span<const Bound> ThreeBarTruss::ranges() {
    static constexpr std::array<Bound, 2> r = {{{0, 1}, {0, 1}}};
    return r;
}

double ThreeBarTruss::evaluate(const double* x, double* g) {
    constexpr double two_sqrt2 = 2.8284271247461903;
    const double d = sqrt2 * x[0] * x[0] + 2 * x[0] * x[1];
    g[0] = 2 * (sqrt2 * x[0] + x[1]) / d - 2;
    g[1] = 2 * x[1] / d - 2;
    g[2] = 2 / (sqrt2 * x[1] + x[0]) - 2;
    return (two_sqrt2 * x[0] + x[1]) * 100;
}

// The optimum is known in closed form, x1 = (1 + 1/sqrt 3)/2 and x2 = 1/sqrt 6; both
// areas are raised until the rounded point meets the active stress limit.
Optimum ThreeBarTruss::optimum() {
    static constexpr std::array<std::size_t, 2> both = {0, 1};
    return Optimum{263.8958433764684,
                   {nudge_to_feasible<ThreeBarTruss>({0.7886751345948128, 0.4082482904638631}, both)},
                   true};
}

Citation ThreeBarTruss::citation() {
    return {"H. Nowacki (1974). Optimization in pre-contract ship design. In Computer Applications in the "
            "Automation of Shipyard Operation and Ship Design, North-Holland: 327-338.",
            std::nullopt};
}

template class Member<ThreeBarTruss>;

}  // namespace quorlane::problems::engineering
