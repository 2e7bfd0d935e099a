// The multi-objective hooks of adaptive real genomes for 2 to 6 objectives.

#include "run/python_front_hooks.hpp"

namespace quorlane::py::run {
namespace {
using Genes = AdaptiveRealGenome;
}  // namespace

QUORLANE_PY_FRONT_HOOKS_DEFINE_ALL()

}  // namespace quorlane::py::run
