// The multi-objective hooks of binary genomes for 2 to 6 objectives.

#include "run/python_front_hooks.hpp"

namespace quorlane::py::run {

QUORLANE_PY_FRONT_HOOKS_DEFINE_ALL(BinaryGenome)

}  // namespace quorlane::py::run
