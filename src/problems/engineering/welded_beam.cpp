// The welded beam in two forms: the textbook one with seven constraints (shear and
// bending stress, side, cost, weld size, deflection, buckling) and the original one
// with five. Products run left to right, coefficient first.

#include <cmath>

#include "problems/engineering/member_impl.hpp"
#include "problems/engineering/members.hpp"
#include "problems/engineering/support.hpp"

namespace quorlane::problems::engineering {

// ---- WeldedBeam ------------------------------------------------------------------

std::span<const Bound> WeldedBeam::ranges() {
    // The lower bounds are above zero, which keeps the divisors q, j and t * b * t nonzero for
    // genes within the ranges.
    static constexpr std::array<Bound, 4> r = {{{0.1, 2}, {0.1, 10}, {0.1, 10}, {0.1, 2}}};
    return r;
}

double WeldedBeam::evaluate(const double* x, double* g) {
    const double h = x[0], l = x[1], t = x[2], b = x[3];
    const double a = (h + t) * 0.5;
    const double q = sqrt2 * h * l;
    const double r = std::sqrt(0.25 * l * l + a * a);
    const double tau1 = 6000 / q;
    const double j = 2 * ((a * a + l * l / 12) * q);
    const double tau2 = (((0.5 * l + 14) * 6000) * r) / j;
    // l / (2 * r) is the cosine between the two shear stresses: r is the hypotenuse over l / 2 and
    // a, so the factor stays at most 1 for positive genes.
    const double tau = std::sqrt(tau1 * tau1 + 2 * tau1 * tau2 * l / (2 * r) + tau2 * tau2);
    // 504000 is 6 * 6000 * 14, using the same 6000 and 14 as tau2; a change to either has to be
    // carried into this product.
    const double sigma = 504000 / (t * b * t);
    const double delta = 65856000 / (cube(t) * 30000000 * b);
    // 0.79056... is sqrt(E / 4G) for steel's moduli.
    const double pc = (120390000 * std::sqrt(t * t * sixth(b) / 36) / 196) * (1 - t / 28 * 0.7905694150420949);
    g[0] = tau - 13600;
    g[1] = sigma - 30000;
    g[2] = h - b;
    g[3] = 0.10471 * h * h + 0.04811 * t * b * (14 + l) - 5;
    g[4] = 0.125 - h;
    g[5] = delta - 0.25;
    g[6] = 6000 - pc;
    return 1.10471 * h * h * l + 0.04811 * t * b * (14 + l);
}

Optimum WeldedBeam::optimum() {
    return Optimum{1.7248523085993899, {{0.205729639786, 3.470488665628, 9.03662391037356, 0.205729639786}}, false};
}

Citation WeldedBeam::citation() {
    return {"S. S. Rao (1996). Engineering Optimization. Wiley, third edition.", std::nullopt};
}

// ---- WeldedBeamRagsdell ----------------------------------------------------------

std::array<double, 5> WeldedBeamRagsdell::constraints(const double* x) {
    const double h = x[0], l = x[1], t = x[2], b = x[3];
    const double s = (h + t) * (h + t);
    const double r = std::sqrt((l * l + s) * 0.25);
    const double tau1 = 6000 / (l * (sqrt2 * h));
    // This uses 0.707 * h * l where WeldedBeam uses sqrt2 * h * l, so j is about half and tau2
    // about double for the same genes. The shear values of the two forms are therefore not
    // interchangeable.
    const double j = 2 * ((s * 0.25 + l * l / 12) * (0.707 * h * l));
    const double tau2 = (((0.5 * l + 14) * 6000) * r) / j;
    const double tau = std::sqrt(tau2 * (l * tau1) / r + (tau2 * tau2 + tau1 * tau1));
    const double sigma = 504000 / ((t * t) * b);
    const double pc = cube(b) * ((64746.022 * (1 - 0.0282346 * t)) * t);
    // 2.1952 is 65856000 / 30000000, the deflection quotient of WeldedBeam already divided out.
    const double delta = 2.1952 / (cube(t) * b);
    // Buckling precedes deflection here, at indices 3 and 4; WeldedBeam puts deflection at 5 and
    // buckling at 6.
    return {tau - 13600, sigma - 30000, h - b, 6000 - pc, delta - 0.25};
}

std::span<const Bound> WeldedBeamRagsdell::ranges() {
    // The minimum weld size 0.125 is a gene bound here; WeldedBeam starts h at 0.1 and enforces
    // the same minimum through g[4].
    static constexpr std::array<Bound, 4> r = {{{0.125, 10}, {0.1, 10}, {0.1, 10}, {0.1, 10}}};
    return r;
}

double WeldedBeamRagsdell::evaluate(const double* x, double* g) {
    const std::array<double, 5> values = constraints(x);
    // Writes five values, so g must have room for the five inequalities declared for this type.
    std::copy(values.begin(), values.end(), g);
    const double h = x[0], l = x[1], t = x[2], b = x[3];
    return 1.10471 * h * h * l + 0.04811 * t * b * (14 + l);
}

Optimum WeldedBeamRagsdell::optimum() {
    return Optimum{2.3811341169090015,
                   {{0.24436895344980142, 6.21860691844998, 8.29147176970237, 0.24436895344980142}},
                   false};
}

Citation WeldedBeamRagsdell::citation() {
    return {"K. M. Ragsdell and D. T. Phillips (1976). Optimal design of a class of welded structures using "
            "geometric programming. Journal of Engineering for Industry 98(3): 1021-1025.",
            "https://doi.org/10.1115/1.3438995"};
}

// members.hpp declares these instantiations extern, so this is where their code is emitted;
// without these lines, users of the two members would fail to link.
template class Member<WeldedBeam>;
template class Member<WeldedBeamRagsdell>;

}  // namespace quorlane::problems::engineering
