// The multi-objective hooks of real genomes for 2 to 6 objectives.

#include "run/python_front_hooks.hpp"

namespace quorlane::py::run {

QUORLANE_PY_FRONT_HOOKS_DEFINE_ALL(std::vector<double>)

}  // namespace quorlane::py::run
