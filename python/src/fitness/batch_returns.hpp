#pragma once
// What a batch fitness function may return for the generation of N genomes it was
// given as one array: (scores, violations or None), or, when it supplies the
// gradient, (scores, gradients). Each parser takes the returned object (borrowed)
// and gives one outcome per genome in order, or throws PythonError with the
// exception set: the standard conversion TypeError for a value of the wrong type,
// ValueError for a wrong count or shape. The caller records it for the run.

#include <Python.h>

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "fitness.hpp"
#include "lib/array.hpp"
#include "lib/ref.hpp"

namespace quorlane::py::fitness {

// (scores, violations or None): N Scores, or N WithViolation when violations are given.
std::vector<FitnessOutcome> parse_batch_scores(PyObject* returned, std::size_t genomes);

// (scores, gradients): N Scores. With a buffer (N rows of n values, row after row)
// the gradients are copied into it; without one they are not looked at.
std::vector<FitnessOutcome> parse_batch_tuple(PyObject* returned, std::size_t genomes,
                                              std::optional<std::span<double>> gradients = std::nullopt);

// The pair (a 1-D float64 array, the second item, any object).
std::pair<ArrayView<double>, Ref> extract_batch_tuple(PyObject* returned);

// A generation's gradients, a 2-D float64 array of shape (N, buffer length / N), into
// the buffer row after row, whatever the array's strides.
void extract_gradients(PyObject* returned, std::span<double> buffer, std::size_t genomes);

}  // namespace quorlane::py::fitness
