// MOEA/D over every genome family (real genomes bred by differential evolution among
// them) for 2 to 6 objectives, compiled once here.

#include "multi/moead/moead_definitions.hpp"

namespace quorlane::multi::moead {
QUORLANE_MULTI_MOEAD_FAMILIES()
}  // namespace quorlane::multi::moead
