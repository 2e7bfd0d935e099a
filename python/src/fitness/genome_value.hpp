#pragma once
// The Python value of one genome: a new object that owns a copy, so that whatever
// Python does with it never reaches the run. The caller holds the interpreter lock.

#include <span>
#include <vector>

#include "lib/array.hpp"
#include "lib/ref.hpp"

namespace quorlane::py::fitness {

// Real genes as a new one-dimensional float64 array.
inline Ref genome_value(const std::vector<double>& genome) { return to_array(std::span<const double>(genome)); }

}  // namespace quorlane::py::fitness
