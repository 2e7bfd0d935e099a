// The multi-objective hooks of real genomes.

#include "run/python_front_hooks.hpp"

namespace quorlane::py::run {

QUORLANE_PY_FRONT_HOOKS_DEFINE(std::vector<double>)

}  // namespace quorlane::py::run
