#pragma once
// Conversions between Python values and the library's types. A value of the wrong
// Python type raises TypeError "'{}' object is not an instance of '{}'".

#include <Python.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "errors.hpp"
#include "ref.hpp"

namespace quorlane::py {

// The Python type name of a value, for messages.
std::string type_name(PyObject* o);
[[noreturn]] void raise_wrong_type(PyObject* o, const char* expected);

std::string to_string(PyObject* o);
bool to_bool(PyObject* o);
std::uint64_t to_u64(PyObject* o);
std::int64_t to_i64(PyObject* o);
double to_f64(PyObject* o);

// Calls f(item) for each item of a sequence (any sequence but a str).
template <class F>
void for_each_item(PyObject* o, const char* expected, F&& f);
// A tuple of exactly n items; another length is a ValueError.
std::vector<PyObject*> tuple_items(PyObject* o, std::size_t n, const char* expected);
std::vector<std::pair<double, double>> to_pairs(PyObject* o);

Ref from_u64(std::uint64_t v);
Ref from_i64(std::int64_t v);
Ref from_f64(double v);
Ref from_string(std::string_view s);
Ref from_bool(bool v);

// The sequence protocol with str refused rather than split into characters.
void check_sequence(PyObject* o, const char* expected);

template <class F>
void for_each_item(PyObject* o, const char* expected, F&& f) {
    check_sequence(o, expected);
    const Py_ssize_t n = PySequence_Size(o);
    if (n < 0) throw PythonError{};
    for (Py_ssize_t i = 0; i < n; ++i) {
        Ref item = Ref::steal(check(PySequence_GetItem(o, i)));
        f(item.get());
    }
}

}  // namespace quorlane::py
