// The tension/compression spring: wire diameter d, coil diameter D and number of
// active coils N, with deflection, shear stress, surge frequency and diameter limits.

#include "problems/engineering/member_impl.hpp"
#include "problems/engineering/members.hpp"
#include "problems/engineering/support.hpp"

namespace quorlane::problems::engineering {

std::span<const Bound> TensionCompressionSpring::ranges() {
    static constexpr std::array<Bound, 3> r = {{{0.05, 2}, {0.25, 1.3}, {2, 15}}};
    return r;
}

double TensionCompressionSpring::evaluate(const double* x, double* g) {
    const double d = x[0], coil = x[1], n = x[2];
    g[0] = 1 - cube(coil) * n / (71785 * fourth(d));
    g[1] = 1 / (5108 * d * d) + (4 * coil * coil - d * coil) / (12566 * (cube(d) * coil - fourth(d))) - 1;
    g[2] = 1 - 140.45 * d / (coil * coil * n);
    g[3] = (d + coil) / 1.5 - 1;
    return (n + 2) * coil * d * d;
}

Optimum TensionCompressionSpring::optimum() {
    return Optimum{0.01266523278831971, {{0.051689057348001326, 0.3567176499508918, 11.288971019155943}}, false};
}

Citation TensionCompressionSpring::citation() {
    return {"A. D. Belegundu (1982). A Study of Mathematical Programming Methods for Structural Optimization. "
            "PhD thesis, University of Iowa.",
            std::nullopt};
}

template class Member<TensionCompressionSpring>;

}  // namespace quorlane::problems::engineering
