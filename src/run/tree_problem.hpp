#pragma once
// The built-in problem of a run over trees: a copy of a regression or Boolean problem
// that the host recognised as the run's fitness, its name for messages, the primitive
// set it evaluates trees of, and whether the size is a second objective. The run
// evaluates it without the host (on the worker pool when parallel).

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gp/boolean.hpp"
#include "gp/primitives.hpp"
#include "gp/regression.hpp"

namespace quorlane::run {

struct TreeProblem {
    std::variant<gp::Regression, gp::BooleanProblem> evaluator;
    std::string name;
    gp::PrimitiveSet<gp::trees::Op> set;
    bool with_size = false;

    std::size_t objectives() const { return with_size ? 2 : 1; }
    // The error (and the number of nodes with size), or none for an invalid solution.
    std::optional<std::vector<double>> evaluate(const gp::Tree& tree) const;
};

}  // namespace quorlane::run
