// The multi-objective hooks of integer genomes.

#include "run/python_front_hooks.hpp"

namespace quorlane::py::run {

QUORLANE_PY_FRONT_HOOKS_DEFINE(std::vector<std::int64_t>)

}  // namespace quorlane::py::run
