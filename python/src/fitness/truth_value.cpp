/*
 * Reads a Python answer as a C++ bool, accepting Python's own bool and NumPy's boolean scalar. The
 * scalar is recognised by its type's module and name, without NumPy's headers, and then converted
 * by its type's `__bool__`.
 */
#include "fitness/truth_value.hpp"

#include <string>

#include <fmt/format.h>

#include "lib/convert.hpp"
#include "lib/errors.hpp"
#include "lib/ref.hpp"

namespace quorlane::py::fitness {
namespace {

// A missing or non-string attribute gives empty text with the exception cleared, so the
// comparisons in is_numpy_bool simply fail.
std::string type_attribute(PyObject* type, const char* name) {
    Ref value = Ref::steal(PyObject_GetAttrString(type, name));
    if (!value || !PyUnicode_Check(value.get())) {
        PyErr_Clear();
        return {};
    }
    const char* text = PyUnicode_AsUTF8AndSize(value.get(), nullptr);
    if (text == nullptr) {
        PyErr_Clear();
        return {};
    }
    return text;
}

bool is_numpy_bool(PyObject* o) {
    auto* type = reinterpret_cast<PyObject*>(Py_TYPE(o));
    if (type_attribute(type, "__module__") != "numpy") return false;
    const std::string name = type_attribute(type, "__name__");
    // NumPy 1 names the type `bool_`, NumPy 2 `bool`.
    return name == "bool_" || name == "bool";
}

}  // namespace

bool truth_value(PyObject* answer) {
    if (PyBool_Check(answer)) return answer == Py_True;
    if (!is_numpy_bool(answer)) raise_wrong_type(answer, "bool");
    // Looked up on the type, so the method is unbound and needs `answer` as its argument.
    Ref method = Ref::steal(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(answer)), "__bool__"));
    if (!method) {
        PyErr_Clear();
        raise_type_error(fmt::format("object of type '{}' does not define a '__bool__' conversion", type_name(answer)));
    }
    Ref result = Ref::steal(check(PyObject_CallFunctionObjArgs(method.get(), answer, nullptr)));
    if (!PyBool_Check(result.get())) raise_wrong_type(result.get(), "bool");
    return result.get() == Py_True;
}


}  // namespace quorlane::py::fitness
