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
#include "trees/trees.hpp"

namespace quorlane::py::tree_problems {

// A copy of a fitness object's problem, owned by whoever evaluates it.
struct TreeProblem {
    std::variant<gp::Regression, gp::BooleanProblem> evaluator;
    std::string name;
    trees::Set set;
    bool with_size = false;

    std::size_t objectives() const { return with_size ? 2 : 1; }
    // The error (and the number of nodes with size), or none for an invalid solution.
    std::optional<std::vector<double>> evaluate(const gp::Tree& tree) const;
};

// The tree problem of a Regression, RegressionProblem, BooleanProblem or WithSize (or a
// subclass); none for any other object.
std::optional<TreeProblem> fitness_of(PyObject* o);

}  // namespace quorlane::py::tree_problems
