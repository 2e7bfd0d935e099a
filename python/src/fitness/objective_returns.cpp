/*
 * Reads the scores of a multi-objective fitness function, for one genome or for a whole batch,
 * into plain structs that the header's inline functions turn into outcomes. Both paths check the
 * counts before they copy any scores into the result. Failures travel as PythonError with the
 * Python exception set, so each C API call that can fail is tested before the next one runs.
 */
#include "fitness/objective_returns.hpp"

#include <optional>

#include <fmt/format.h>

#include "fitness/returns.hpp"
#include "lib/array.hpp"
#include "lib/convert.hpp"
#include "lib/errors.hpp"
#include "lib/ref.hpp"

namespace quorlane::py::fitness {
namespace {

// K numbers read by iterating over a sequence (a str is no sequence of numbers).
void extract_objective_values(PyObject* value, std::size_t k, std::array<double, 6>& out) {
    std::vector<double> read;
    try {
        // A str passes PySequence_Check and would be iterated character by character, so it is
        // refused first.
        if (PyUnicode_Check(value)) raise_type_error("a string can't be read as a list of numbers");
        if (!PySequence_Check(value)) raise_type_error(fmt::format("'{}' object is not a sequence", type_name(value)));
        Ref iterator = Ref::steal(check(PyObject_GetIter(value)));
        while (PyObject* next = PyIter_Next(iterator.get())) {
            Ref item = Ref::steal(next);
            const double v = PyFloat_AsDouble(item.get());
            // PyFloat_AsDouble returns -1.0 both for a real score of -1.0 and on failure; only the
            // pending exception tells them apart.
            if (v == -1.0 && PyErr_Occurred()) throw PythonError{};
            read.push_back(v);
        }
        // PyIter_Next returns null at the end and on an error alike, so a sequence that raised
        // midway must not pass for a short one.
        if (PyErr_Occurred()) throw PythonError{};
    } catch (const PythonError&) {
        reword_type_error(fmt::format("a multi-objective fitness function returns a sequence of {} numbers, None (an "
                                      "invalid solution) or a tuple (scores, constraint violation), not {}",
                                      k, describe_value(value)));
    }
    if (read.size() != k)
        raise_value_error(fmt::format("the fitness function returned {} scores, for {} objectives", read.size(), k));
    // `out` is written only once the count matches, and it has six places, so k must not exceed 6.
    for (std::size_t i = 0; i < k; ++i) out[i] = read[i];
}

std::size_t check_rows(std::size_t rows, std::size_t genomes) {
    if (rows != genomes)
        raise_value_error(fmt::format("the batch fitness function returned {} scores for {} genomes", rows, genomes));
    return rows;
}

}  // namespace

ParsedObjectives parse_objectives_of(PyObject* returned, std::size_t k) {
    ParsedObjectives parsed;
    // The default kind is Invalid, so None needs no further marking.
    if (returned == Py_None) return parsed;
    // A pair is ambiguous when k is 2: (1.0, 2.0) is two scores, while ([1.0, 2.0], 0.5) is scores
    // with a violation. The first item decides: if it converts to a number, the pair is read as a
    // plain sequence below.
    if (PyTuple_Check(returned) && PyTuple_Size(returned) == 2) {
        PyObject* first = PyTuple_GetItem(returned, 0);
        const double v = PyFloat_AsDouble(first);
        if (v == -1.0 && PyErr_Occurred()) {
            // Not a number: the tuple is (scores, violation), the violation read first.
            if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw PythonError{};
            // The TypeError has served as the answer to a question and must go before the next
            // conversion, or a violation of -1.0 would be taken for a failure.
            PyErr_Clear();
            const double violation = PyFloat_AsDouble(PyTuple_GetItem(returned, 1));
            if (violation == -1.0 && PyErr_Occurred())
                reword_type_error(fmt::format("a multi-objective fitness function's tuple is (scores, constraint "
                                              "violation), the violation a number, not {}",
                                              describe_tuple(returned)));
            extract_objective_values(first, k, parsed.values);
            parsed.kind = ParsedObjectives::Kind::Constrained;
            parsed.violation = violation;
            return parsed;
        }
    }
    extract_objective_values(returned, k, parsed.values);
    parsed.kind = ParsedObjectives::Kind::Score;
    return parsed;
}

ParsedBatch parse_batch_objectives_of(PyObject* returned, std::size_t genomes, std::size_t k) {
    const std::vector<PyObject*> items = tuple_items(returned, 2, "tuple");
    const ArrayView<double> objectives = f64_array(items[0], 2);
    std::optional<ArrayView<double>> violations;
    if (items[1] != Py_None) violations = f64_array(items[1], 1);
    check_rows(objectives.rows, genomes);
    if (objectives.cols != k)
        raise_value_error(fmt::format("the batch fitness function returned {} scores per genome, for {} objectives",
                                      objectives.cols, k));
    // With None as the second item there is nothing to count, and the batch is unconstrained.
    if (violations) check_rows(violations->size(), genomes);
    ParsedBatch parsed;
    parsed.objectives.resize(genomes * k);
    // Genome r's scores lie side by side: for k = 3, score 1 of genome 2 is at 2 * 3 + 1 = 7.
    for (std::size_t r = 0; r < genomes; ++r)
        for (std::size_t c = 0; c < k; ++c) parsed.objectives[r * k + c] = objectives.at(r, c);
    if (violations) {
        // The flag, not the vector's size, records that violations were given, since an empty
        // batch has none in either case.
        parsed.constrained = true;
        parsed.violations.resize(genomes);
        for (std::size_t r = 0; r < genomes; ++r) parsed.violations[r] = (*violations)[r];
    }
    return parsed;
}

}  // namespace quorlane::py::fitness
