// The multi-objective driver and engine over real genomes, 2 to 6 objectives, compiled
// once here for every multi-objective algorithm.

#include "run/front_drive.hpp"

namespace quorlane::run {

QUORLANE_RUN_ANY_FRONT_ALL_K(, Real::Genome)

}  // namespace quorlane::run
