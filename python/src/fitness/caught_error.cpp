#include "fitness/caught_error.hpp"

namespace quorlane::py::fitness {

CaughtError CaughtError::fetch() {
    PyObject *type = nullptr, *value = nullptr, *traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    if (type == nullptr) {
        PyErr_SetString(PyExc_SystemError, "attempted to fetch exception but none was set");
        PyErr_Fetch(&type, &value, &traceback);
    }
    PyErr_NormalizeException(&type, &value, &traceback);
    // Raising the object later from C keeps the traceback only if the object holds it.
    if (value != nullptr && traceback != nullptr) PyException_SetTraceback(value, traceback);
    return {Ref::steal(type), Ref::steal(value), Ref::steal(traceback)};
}

void CaughtError::restore() { PyErr_Restore(type.release(), value.release(), traceback.release()); }

}  // namespace quorlane::py::fitness
