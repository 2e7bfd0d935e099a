#pragma once
// The CEC 2006 problems G07 to G12: formula types for cec2006::Member.

#include "problems/cec2006/member.hpp"

namespace quorlane::problems::cec2006 {

QUORLANE_CEC2006_FORMULA(G07, 10, 8, 0);
QUORLANE_CEC2006_FORMULA(G08, 2, 2, 0);
QUORLANE_CEC2006_FORMULA(G09, 7, 4, 0);
QUORLANE_CEC2006_FORMULA(G10, 8, 6, 0);
QUORLANE_CEC2006_FORMULA(G11, 2, 0, 1);
QUORLANE_CEC2006_FORMULA(G12, 3, 1, 0);

extern template class Member<G07>;
extern template class Member<G08>;
extern template class Member<G09>;
extern template class Member<G10>;
extern template class Member<G11>;
extern template class Member<G12>;

}  // namespace quorlane::problems::cec2006
