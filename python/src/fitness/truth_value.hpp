#pragma once
// The truth values Python callers and callbacks may give: a Python bool, or a NumPy
// boolean scalar read through its __bool__. Integers and None are not truth values.

#include <Python.h>

namespace quorlane::py::fitness {

// TypeError (thrown as PythonError) for anything else.
bool truth_value(PyObject* o);

}  // namespace quorlane::py::fitness
