#pragma once
// The CEC 2006 problems G19 to G24: formula types for cec2006::Member.

#include "problems/cec2006/member.hpp"

namespace quorlane::problems::cec2006 {

QUORLANE_CEC2006_FORMULA(G19, 15, 5, 0);
QUORLANE_CEC2006_FORMULA(G20, 24, 6, 14);
QUORLANE_CEC2006_FORMULA(G21, 7, 1, 5);
QUORLANE_CEC2006_FORMULA(G22, 22, 1, 19);
QUORLANE_CEC2006_FORMULA(G23, 9, 2, 4);
QUORLANE_CEC2006_FORMULA(G24, 2, 2, 0);

extern template class Member<G19>;
extern template class Member<G20>;
extern template class Member<G21>;
extern template class Member<G22>;
extern template class Member<G23>;
extern template class Member<G24>;

}  // namespace quorlane::problems::cec2006
