#pragma once
// The CEC 2006 problems G01 to G06: formula types for cec2006::Member.

#include "problems/cec2006/member.hpp"

namespace quorlane::problems::cec2006 {

QUORLANE_CEC2006_FORMULA(G01, 13, 9, 0);
QUORLANE_CEC2006_FORMULA(G02, 20, 2, 0);
QUORLANE_CEC2006_FORMULA(G03, 10, 0, 1);
QUORLANE_CEC2006_FORMULA(G04, 5, 6, 0);
QUORLANE_CEC2006_FORMULA(G05, 4, 2, 3);
QUORLANE_CEC2006_FORMULA(G06, 2, 2, 0);

extern template class Member<G01>;
extern template class Member<G02>;
extern template class Member<G03>;
extern template class Member<G04>;
extern template class Member<G05>;
extern template class Member<G06>;

}  // namespace quorlane::problems::cec2006
