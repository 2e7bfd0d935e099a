// The multi-objective driver and engine for SPEA2 and SMS-EMOA over real genomes,
// 2 to 6 objectives, compiled once here.

#include "run/any_front_definitions.hpp"

namespace quorlane::run {

QUORLANE_RUN_ANY_FRONT_ALL_K(, Real::Genome)

}  // namespace quorlane::run
