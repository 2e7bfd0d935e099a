#pragma once
// The CEC 2006 problems G13 to G18: formula types for cec2006::Member.

#include <array>

#include "problems/cec2006/member.hpp"

namespace quorlane::problems::cec2006 {

QUORLANE_CEC2006_FORMULA(G13, 5, 0, 3);
QUORLANE_CEC2006_FORMULA(G14, 10, 0, 3);
QUORLANE_CEC2006_FORMULA(G15, 3, 0, 2);
QUORLANE_CEC2006_FORMULA(G17, 6, 0, 4);
QUORLANE_CEC2006_FORMULA(G18, 9, 13, 0);

struct G16 {
    static constexpr std::string_view name = "G16";
    static constexpr std::size_t genes = 5;
    static constexpr std::size_t inequalities = 38;
    static constexpr std::size_t equalities = 0;
    static std::span<const Bound> ranges();
    static double evaluate(const double* x, double* g, double* h);
    static std::optional<Optimum> optimum(double tolerance);

    // The model's intermediate values y1..y17 and coefficients c1..c17 (index 0 is y1
    // and c1), computed from x1..x5 in one fixed order.
    struct Intermediates {
        std::array<double, 17> y;
        std::array<double, 17> c;
    };
    static Intermediates intermediates(const double* x);
};

extern template class Member<G13>;
extern template class Member<G14>;
extern template class Member<G15>;
extern template class Member<G16>;
extern template class Member<G17>;
extern template class Member<G18>;

}  // namespace quorlane::problems::cec2006
