#include "errors.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "module_state.hpp"
#include "ref.hpp"

namespace quorlane::py {

void raise(PyObject* type, const std::string& message) {
    // From the sized text: a message that quotes the user's text keeps what follows a
    // NUL in it. What is not UTF-8 shows as U+FFFD rather than replacing the exception.
    Ref text = Ref::steal(check(PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace")));
    PyErr_SetObject(type, text.get());
    throw PythonError{};
}

void raise_type_error(const std::string& message) { raise(PyExc_TypeError, message); }
void raise_value_error(const std::string& message) { raise(PyExc_ValueError, message); }

void check_python() {
    if (PyErr_Occurred()) throw PythonError{};
}

PyObject* check(PyObject* o) {
    if (o == nullptr) throw PythonError{};
    return o;
}

PyObject* internal_failure_type() {
    ModuleState* state = current_state();
    return state != nullptr ? state->internal_failure : nullptr;
}

void set_internal_failure(const char* message) noexcept {
    PyObject* type = internal_failure_type();
    // Outside any call of a module of this library there is no class to raise; the
    // interpreter's own exception for a failure inside it stands in.
    PyErr_SetString(type != nullptr ? type : PyExc_SystemError, message);
}

void add_parameter_note(const char* param) {
    PyObject *type, *value, *trace;
    PyErr_Fetch(&type, &value, &trace);
    if (type == nullptr) return;
    PyErr_NormalizeException(&type, &value, &trace);
    if (value != nullptr) {
        Ref note = Ref::steal(PyUnicode_FromFormat("while processing '%s'", param));
        if (note) {
            Ref method = Ref::steal(PyObject_GetAttrString(value, "add_note"));
            if (method) {
                Ref result = Ref::steal(PyObject_CallFunctionObjArgs(method.get(), note.get(), nullptr));
            }
        }
        PyErr_Clear();  // no add_note: the exception passes without the note
    }
    PyErr_Restore(type, value, trace);
}

void raise_run_error(const Error& error) {
    if (error.kind() == Error::Kind::Checkpoint) raise(PyExc_OSError, error.message());
    raise_value_error(error.message());
}

}  // namespace quorlane::py
