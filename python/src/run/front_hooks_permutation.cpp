// The multi-objective hooks of permutation genomes for 2 to 6 objectives.

#include "run/python_front_hooks.hpp"

namespace quorlane::py::run {

QUORLANE_PY_FRONT_HOOKS_DEFINE_ALL(std::vector<std::uint64_t>)

}  // namespace quorlane::py::run
