/*
 * Turns the object a Python fitness function returned into a FitnessOutcome, or throws PythonError
 * with a Python exception set. parser_for picks the parser from the gradient source and the
 * constraint count. The forms without constraints end in parse_score, which also accepts None;
 * those with constraints need a plain number as the value and reduce the constraint array to one
 * violation.
 */
#include "fitness/returns.hpp"

#include <fmt/format.h>

#include "lib/array.hpp"
#include "lib/convert.hpp"
#include "lib/errors.hpp"

namespace quorlane::py::fitness {
namespace {

// A number the way the interpreter's float conversion reads one; its exception
// travels unchanged.
double number(PyObject* o) {
    const double v = PyFloat_AsDouble(o);
    // -1.0 is both the error signal and a possible value, so only a pending exception makes it a
    // failure.
    if (v == -1.0 && PyErr_Occurred()) throw PythonError{};
    return v;
}

bool is_tuple_of(PyObject* o, Py_ssize_t n) { return PyTuple_Check(o) && PyTuple_Size(o) == n; }

// The violation of a 1-D float64 array of constraint values.
double violation_of(PyObject* o) {
    const ArrayView<double> values = f64_array(o, 1);
    return constraint_violation(values.data, values.rows, values.row_stride);
}

}  // namespace

[[noreturn]] void reword_type_error(const std::string& message) {
    // Only a TypeError is about the kind of value returned; a ValueError raised inside a
    // `__float__`, say, goes on as it is.
    if (!PyErr_ExceptionMatches(PyExc_TypeError)) throw PythonError{};
    // Fetched before the objects below are built, because they must not be created with an
    // exception pending.
    CaughtError cause = CaughtError::fetch();
    Ref text = Ref::steal(check(PyUnicode_FromStringAndSize(message.data(), static_cast<Py_ssize_t>(message.size()))));
    // The exception is instantiated here rather than by PyErr_SetObject, since the cause can only
    // be attached to an existing instance.
    Ref error = Ref::steal(check(PyObject_CallFunctionObjArgs(PyExc_TypeError, text.get(), nullptr)));
    PyException_SetCause(error.get(), cause.value.release());  // steals the reference
    PyErr_SetObject(PyExc_TypeError, error.get());
    throw PythonError{};
}

std::string describe_value(PyObject* o) { return type_name(o); }

// (1.0, "a") gives "(float, str)"; a one-item tuple gets no trailing comma.
std::string describe_tuple(PyObject* tuple) {
    std::string out = "(";
    const Py_ssize_t n = PyTuple_Size(tuple);
    for (Py_ssize_t i = 0; i < n; ++i) {
        if (i > 0) out += ", ";
        out += describe_value(PyTuple_GetItem(tuple, i));
    }
    return out + ")";
}

FitnessOutcome parse_score(PyObject* returned, std::uint64_t) {
    // Tested first, because the float conversion below would refuse None with a TypeError.
    if (returned == Py_None) return FitnessOutcome::invalid();
    if (!PyTuple_Check(returned)) {
        // Whatever converts to a float is a score, so True counts as 1.0.
        const double v = PyFloat_AsDouble(returned);
        if (v == -1.0 && PyErr_Occurred())
            reword_type_error(fmt::format("a fitness function returns a number, None (an invalid solution) or a "
                                          "tuple (score, constraint violation), not {}",
                                          describe_value(returned)));
        return FitnessOutcome::score(v);
    }
    const Py_ssize_t n = PyTuple_Size(returned);
    if (n != 2)
        raise_type_error(fmt::format(
            "a fitness function's tuple is (score, constraint violation), two numbers, not a tuple of length {}", n));
    double pair[2];
    for (Py_ssize_t i = 0; i < 2; ++i) {
        pair[i] = PyFloat_AsDouble(PyTuple_GetItem(returned, i));
        if (pair[i] == -1.0 && PyErr_Occurred())
            reword_type_error(fmt::format("a fitness function's tuple is (score, constraint violation), two numbers, "
                                          "not {}",
                                          describe_tuple(returned)));
    }
    return FitnessOutcome::constrained(pair[0], pair[1]);
}

FitnessOutcome parse_value_constraints(PyObject* returned, std::uint64_t) {
    // None is no tuple, so in this form it raises TypeError instead of marking the solution
    // invalid.
    if (!is_tuple_of(returned, 2))
        raise_type_error(fmt::format("with constraints, the fitness function returns a tuple (value, constraint "
                                     "values), not {}",
                                     describe_value(returned)));
    const double value = number(PyTuple_GetItem(returned, 0));
    return FitnessOutcome::constrained(value, violation_of(PyTuple_GetItem(returned, 1)));
}

FitnessOutcome parse_value_gradient(PyObject* returned, std::uint64_t constraint_count) {
    if (!is_tuple_of(returned, 2))
        raise_type_error(fmt::format("with gradient=True, the fitness function returns a tuple (value, gradient), "
                                     "not {}",
                                     describe_value(returned)));
    // The first item may take each form parse_score knows: (None, g) is an invalid solution, and
    // ((1.0, 0.5), g) has score 1.0 and violation 0.5.
    return parse_score(PyTuple_GetItem(returned, 0), constraint_count);
}

FitnessOutcome parse_value_gradient_constraints(PyObject* returned, std::uint64_t) {
    if (!is_tuple_of(returned, 4))
        raise_type_error(fmt::format("with gradient=True and constraints, the fitness function returns a tuple "
                                     "(value, gradient, constraint values, jacobian), not {}",
                                     describe_value(returned)));
    const double value = number(PyTuple_GetItem(returned, 0));
    return FitnessOutcome::constrained(value, violation_of(PyTuple_GetItem(returned, 2)));
}

Parser parser_for(GradientSource source, std::uint64_t constraint_count) {
    // Only Combined changes the shape of the return. With Callable the fitness returns the same as
    // with None, so both share the parsers below.
    if (source == GradientSource::Combined)
        return constraint_count == 0 ? &parse_value_gradient : &parse_value_gradient_constraints;
    return constraint_count == 0 ? &parse_score : &parse_value_constraints;
}

}  // namespace quorlane::py::fitness
