#pragma once
// The eight real-coded engineering design problems: formula types for
// engineering::Member, with the design formulas that other problems share.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "genome/real.hpp"
#include "problems/engineering/member.hpp"

namespace quorlane::problems::engineering {

#define QUORLANE_ENGINEERING_FORMULA_MEMBERS(NAME, GENES, INEQUALITIES) \
    static constexpr std::string_view name = #NAME;                     \
    static constexpr std::size_t genes = GENES;                         \
    static constexpr std::size_t inequalities = INEQUALITIES;           \
    static std::span<const Bound> ranges();                             \
    static double evaluate(const double* x, double* g);                 \
    static Optimum optimum();                                           \
    static Citation citation()

struct WeldedBeam {
    QUORLANE_ENGINEERING_FORMULA_MEMBERS(WeldedBeam, 4, 7);
};

struct WeldedBeamRagsdell {
    QUORLANE_ENGINEERING_FORMULA_MEMBERS(WeldedBeamRagsdell, 4, 5);
    // The five values (shear stress, bending stress, side, buckling, deflection) at a
    // point of at least four genes (h, l, t, b).
    static std::array<double, 5> constraints(const double* x);
};

struct PressureVessel {
    QUORLANE_ENGINEERING_FORMULA_MEMBERS(PressureVessel, 4, 4);
    // (T1, T2, R, L): the two thicknesses rounded to whole steps of 1/16.
    static std::array<double, 4> design(const double* x);
};

struct TensionCompressionSpring {
    QUORLANE_ENGINEERING_FORMULA_MEMBERS(TensionCompressionSpring, 3, 4);
};

struct SpeedReducer {
    QUORLANE_ENGINEERING_FORMULA_MEMBERS(SpeedReducer, 7, 11);
    // The seven design values, the third (a number of teeth) rounded to an integer.
    static std::array<double, 7> design(const double* x);
};

struct ThreeBarTruss {
    QUORLANE_ENGINEERING_FORMULA_MEMBERS(ThreeBarTruss, 2, 3);
};

struct CantileverBeam {
    QUORLANE_ENGINEERING_FORMULA_MEMBERS(CantileverBeam, 5, 1);
};

struct CarSideImpact {
    QUORLANE_ENGINEERING_FORMULA_MEMBERS(CarSideImpact, 7, 10);
    // The ten responses r1..r10 of the side-impact model at a point of at least seven
    // genes.
    static std::array<double, 10> responses(const double* x);
    static Real bounds();
};

#undef QUORLANE_ENGINEERING_FORMULA_MEMBERS

// Rounding to the nearest integer, halves away from zero; NaN stays NaN.
double round_half_away(double v);

extern template class Member<WeldedBeam>;
extern template class Member<WeldedBeamRagsdell>;
extern template class Member<PressureVessel>;
extern template class Member<TensionCompressionSpring>;
extern template class Member<SpeedReducer>;
extern template class Member<ThreeBarTruss>;
extern template class Member<CantileverBeam>;
extern template class Member<CarSideImpact>;

}  // namespace quorlane::problems::engineering
