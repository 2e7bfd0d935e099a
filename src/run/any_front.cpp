// The multi-objective driver and engine over every genome kind, 2 to 6 objectives (GP
// trees: two), compiled once here for every multi-objective algorithm.

#include "run/front_drive.hpp"

namespace quorlane::run {

QUORLANE_RUN_ANY_FRONT_ALL_K(, Real::Genome)
QUORLANE_RUN_ANY_FRONT_ALL_K(, Integer::Genome)
QUORLANE_RUN_ANY_FRONT_ALL_K(, Binary::Genome)
QUORLANE_RUN_ANY_FRONT_ALL_K(, Permutation::Genome)
QUORLANE_RUN_ANY_FRONT_ALL_K(, AdaptiveReal::Genome)
template Finished run_any_front<gp::Tree, 2>(AnyFront<gp::Tree, 2>, const Request&, Hooks&);

}  // namespace quorlane::run
