#pragma once
// Folder python/src/tree_problems/ (layer 8): the fitness classes of trees (Sample,
// Dataset, Regression, RegressionProblem, BooleanProblem, WithSize) and the tree
// problem that a run over trees takes from one of them, evaluated without Python.

#include <Python.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gp/boolean.hpp"
#include "gp/regression.hpp"
#include "run/tree_problem.hpp"
#include "trees/trees.hpp"

namespace quorlane::py::tree_problems {

// A copy of a fitness object's problem, owned by whoever evaluates it (the run's copy
// is the core's built-in tree problem).
using TreeProblem = quorlane::run::TreeProblem;

// The tree problem of a Regression, RegressionProblem, BooleanProblem or WithSize (or a
// subclass); none for any other object.
std::optional<TreeProblem> fitness_of(PyObject* o);

}  // namespace quorlane::py::tree_problems
