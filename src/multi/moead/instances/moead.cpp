// MOEA/D over every genome family (real genomes bred by differential evolution among
// them), compiled once here.

#include "multi/moead/moead_definitions.hpp"

namespace quorlane::multi::moead {
QUORLANE_MULTI_MOEAD_FAMILIES()
}  // namespace quorlane::multi::moead
