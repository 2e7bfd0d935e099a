#pragma once
// What a single-objective fitness function may return for one genome, and how it
// becomes an outcome. Each parser takes the returned object (borrowed) and the
// constraint count m, and gives the outcome or throws PythonError with the
// exception set; the caller records the exception for the run.
//
// These are the per-genome forms used while a generation is evaluated: they fill
// no extras buffer and do not hold the number of constraint values against m.

#include <Python.h>

#include <cstdint>
#include <string>

#include "fitness.hpp"
#include "fitness/python_fitness.hpp"

namespace quorlane::py::fitness {

using Parser = FitnessOutcome (*)(PyObject* returned, std::uint64_t constraint_count);

// None, a number, or (score, violation).
FitnessOutcome parse_score(PyObject* returned, std::uint64_t constraint_count);
// (value, constraint values as a 1-D float64 array).
FitnessOutcome parse_value_constraints(PyObject* returned, std::uint64_t constraint_count);
// (anything parse_score takes, gradient); the gradient is not looked at.
FitnessOutcome parse_value_gradient(PyObject* returned, std::uint64_t constraint_count);
// (value, gradient, constraint values, jacobian); only the value and the constraint
// values are read.
FitnessOutcome parse_value_gradient_constraints(PyObject* returned, std::uint64_t constraint_count);

// The parser of one genome's return for these settings.
Parser parser_for(GradientSource source, std::uint64_t constraint_count);

// Raises TypeError with the message, caused by the pending TypeError; a pending
// exception of another type is raised unchanged.
[[noreturn]] void reword_type_error(const std::string& message);

// The `__name__` of a value's type, or "?".
std::string describe_value(PyObject* o);
// "(str, float)": the type names of a tuple's items.
std::string describe_tuple(PyObject* tuple);

}  // namespace quorlane::py::fitness
