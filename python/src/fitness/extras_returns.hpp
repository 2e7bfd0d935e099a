#pragma once
// The checking forms of the returns that carry extras: besides the outcome, they
// hold the number of constraint values against m and copy the gradient, the
// constraint values and the Jacobian into the buffers the engine asked for. The
// value and the types are read as the per-genome forms of returns.hpp read them, so
// the two forms refuse a wrong type alike. Each throws PythonError with the exception
// set; the caller records it.

#include <Python.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "fitness.hpp"
#include "lib/array.hpp"

namespace quorlane::py::fitness {

// (value, constraint values): exactly m values, copied into `constraints` if given.
FitnessOutcome parse_value_constraints_checked(PyObject* returned, std::uint64_t constraint_count,
                                               std::optional<std::span<double>> constraints);
// (value, gradient): the gradient copied into the buffer if given.
FitnessOutcome parse_value_gradient_checked(PyObject* returned, std::optional<std::span<double>> gradient);
// (value, gradient, constraint values, jacobian): exactly m constraint values; each
// buffer given is filled, in the order gradient, constraint values, Jacobian.
FitnessOutcome parse_value_gradient_constraints_checked(PyObject* returned, std::uint64_t constraint_count,
                                                        const Extras& extras);

// A separately returned gradient: a 1-D float64 array of the buffer's length.
void extract_gradient(PyObject* returned, std::span<double> gradient);
// Copies a 1-D array of the buffer's length, whatever its stride; ValueError "{label}
// has {} values, for {}" otherwise.
void check_extra_length(std::string_view label, std::span<double> buffer, const ArrayView<double>& array);
// Copies a 2-D array row after row, whatever its strides; ValueError when it has
// another number of entries than the buffer.
void parse_jacobian(std::span<double> buffer, const ArrayView<double>& array);

}  // namespace quorlane::py::fitness
