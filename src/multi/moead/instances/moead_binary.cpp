// MOEA/D over the binary family for 2 to 6 objectives.

#include "multi/moead/moead_definitions.hpp"

namespace quorlane::multi::moead {
QUORLANE_MULTI_MOEAD_ALL_K(, Binary, op::ListCrossover, op::BitFlip)
}  // namespace quorlane::multi::moead
