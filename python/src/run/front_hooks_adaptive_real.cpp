// The multi-objective hooks of adaptive real genomes.

#include "run/python_front_hooks.hpp"

namespace quorlane::py::run {

QUORLANE_PY_FRONT_HOOKS_DEFINE(AdaptiveRealGenome)

}  // namespace quorlane::py::run
