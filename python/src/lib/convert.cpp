/*
 * Converts Python objects to C++ values and back. Each scalar conversion tests the Python type
 * first, then lets the interpreter convert and turns its error into a thrown PythonError.
 * Sequences are walked by for_each_item, which uses check_sequence, and new objects are returned
 * in owning references.
 */
#include "convert.hpp"

#include <fmt/format.h>

namespace quorlane::py {

// Runs while another error message is being built, so its own failures are cleared and shown as
// "?" instead of replacing that error.
std::string type_name(PyObject* o) {
    Ref name = Ref::steal(PyType_GetName(Py_TYPE(o)));
    if (!name) {
        PyErr_Clear();
        return "?";
    }
    const char* text = PyUnicode_AsUTF8AndSize(name.get(), nullptr);
    if (text == nullptr) {
        PyErr_Clear();
        return "?";
    }
    return text;
}

void raise_wrong_type(PyObject* o, const char* expected) {
    if (o == Py_None) raise_type_error(fmt::format("'None' is not an instance of '{}'", expected));
    raise_type_error(fmt::format("'{}' object is not an instance of '{}'", type_name(o), expected));
}

// The explicit size keeps embedded NULs: a str of 'a', NUL, 'b' gives 3 bytes. A lone surrogate
// has no UTF-8 form and raises.
std::string to_string(PyObject* o) {
    if (!PyUnicode_Check(o)) raise_wrong_type(o, "str");
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(o, &size);
    if (data == nullptr) throw PythonError{};
    return std::string(data, static_cast<std::size_t>(size));
}

bool to_bool(PyObject* o) {
    if (!PyBool_Check(o)) raise_wrong_type(o, "bool");
    return o == Py_True;
}

// bool is a subclass of int, so True gives 1. The largest 64-bit value equals the error marker, so
// only PyErr_Occurred tells them apart; negative or larger numbers raise OverflowError.
std::uint64_t to_u64(PyObject* o) {
    if (!PyLong_Check(o)) raise_wrong_type(o, "int");
    unsigned long long v = PyLong_AsUnsignedLongLong(o);
    if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) throw PythonError{};
    return v;
}

std::int64_t to_i64(PyObject* o) {
    if (!PyLong_Check(o)) raise_wrong_type(o, "int");
    long long v = PyLong_AsLongLong(o);
    if (v == -1 && PyErr_Occurred()) throw PythonError{};
    return v;
}

// Ints are accepted too; one beyond the range of a double, such as 10**400, raises OverflowError.
double to_f64(PyObject* o) {
    if (!PyFloat_Check(o) && !PyLong_Check(o)) raise_wrong_type(o, "float");
    double v = PyFloat_AsDouble(o);
    if (v == -1.0 && PyErr_Occurred()) throw PythonError{};
    return v;
}

// A str also passes PySequence_Check, so it has to be refused first.
void check_sequence(PyObject* o, const char* expected) {
    if (PyUnicode_Check(o)) raise_type_error("can't take a 'str' as a sequence");
    if (!PySequence_Check(o)) raise_wrong_type(o, expected);
}

// The returned pointers are borrowed from the tuple and valid only while the caller keeps it
// alive, as for_each_item does during its callback.
std::vector<PyObject*> tuple_items(PyObject* o, std::size_t n, const char* expected) {
    if (!PyTuple_Check(o)) raise_wrong_type(o, expected);
    const auto size = static_cast<std::size_t>(PyTuple_Size(o));
    if (size != n) raise_value_error(fmt::format("expected tuple of length {}, but got tuple of length {}", n, size));
    std::vector<PyObject*> items(n);
    for (std::size_t i = 0; i < n; ++i) items[i] = PyTuple_GetItem(o, static_cast<Py_ssize_t>(i));
    return items;
}

std::vector<std::pair<double, double>> to_pairs(PyObject* o) {
    std::vector<std::pair<double, double>> out;
    for_each_item(o, "Sequence", [&](PyObject* item) {
        auto pair = tuple_items(item, 2, "PyTuple");
        out.emplace_back(to_f64(pair[0]), to_f64(pair[1]));
    });
    return out;
}

Ref from_u64(std::uint64_t v) { return Ref::steal(check(PyLong_FromUnsignedLongLong(v))); }
Ref from_i64(std::int64_t v) { return Ref::steal(check(PyLong_FromLongLong(v))); }
Ref from_f64(double v) { return Ref::steal(check(PyFloat_FromDouble(v))); }
Ref from_string(std::string_view s) {
    return Ref::steal(check(PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()))));
}
// True and False are existing singletons, not new references like the results above, hence borrow
// instead of steal.
Ref from_bool(bool v) { return Ref::borrow(v ? Py_True : Py_False); }

}  // namespace quorlane::py
