// The multi-objective hooks of binary genomes.

#include "run/python_front_hooks.hpp"

namespace quorlane::py::run {

QUORLANE_PY_FRONT_HOOKS_DEFINE(BinaryGenome)

}  // namespace quorlane::py::run
