#include "errors.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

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

namespace {

// The message the error was made with: the base class's text would name the file.
PyObject* file_error_str(PyObject* self) {
    Ref base_str = Ref::steal(PyObject_GetAttrString(PyExc_BaseException, "__str__"));
    if (!base_str) return nullptr;
    return PyObject_CallFunctionObjArgs(base_str.get(), self, nullptr);
}

// Pickled as the interpreter's own class, which another process has without this
// module: (errno, strerror, filename), as its file functions make it.
PyObject* file_error_reduce(PyObject* self, PyObject*) {
    auto* base = static_cast<PyObject*>(PyType_GetSlot(Py_TYPE(self), Py_tp_base));
    Ref number = Ref::steal(PyObject_GetAttrString(self, "errno"));
    Ref description = number ? Ref::steal(PyObject_GetAttrString(self, "strerror")) : Ref();
    Ref filename = description ? Ref::steal(PyObject_GetAttrString(self, "filename")) : Ref();
    if (!filename) return nullptr;
    return Py_BuildValue("(O(OOO))", base, number.get(), description.get(), filename.get());
}

PyMethodDef file_error_methods[] = {
    {"__reduce__", file_error_reduce, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot file_error_slots[] = {
    {Py_tp_str, reinterpret_cast<void*>(file_error_str)},
    {Py_tp_methods, file_error_methods},
    {0, nullptr},
};

// The subclass of `base` for this module, made once. Its name is kept for the life
// of the process: the interpreter may keep a pointer to a class's name.
PyObject* file_error_class(PyObject* base) {
    ModuleState* state = current_state();
    if (state == nullptr || state->file_errors == nullptr) return nullptr;
    if (PyObject* made = PyDict_GetItemWithError(state->file_errors, base)) return made;
    if (PyErr_Occurred()) throw PythonError{};
    Ref base_name = Ref::steal(check(PyObject_GetAttrString(base, "__name__")));
    const char* name = PyUnicode_AsUTF8AndSize(base_name.get(), nullptr);
    if (name == nullptr) throw PythonError{};
    static std::mutex names_mutex;
    static std::set<std::string> names;
    const char* kept = nullptr;
    {
        std::lock_guard guard(names_mutex);
        kept = names.insert(std::string("quorlane._quorlane.") + name).first->c_str();
    }
    PyType_Spec spec{kept, 0, 0, Py_TPFLAGS_DEFAULT, file_error_slots};
    Ref made = Ref::steal(check(PyType_FromSpecWithBases(&spec, base)));
    if (PyDict_SetItem(state->file_errors, base, made.get()) != 0) throw PythonError{};
    return made.get();  // the dict holds it
}

}  // namespace

void raise_file_error(int error, const std::string& text, const std::string& path) {
    if (error == ENOMEM) raise(PyExc_MemoryError, text);
    // The interpreter's table picks the class from the number.
    Ref probe = Ref::steal(check(PyObject_CallFunction(PyExc_OSError, "is", error, "")));
    PyObject* base = reinterpret_cast<PyObject*>(Py_TYPE(probe.get()));
    PyObject* type = file_error_class(base);
    if (type == nullptr) type = base;  // no call of this library's module in scope (not so for run)
    auto utf8 = [](std::string_view s) {
        return Ref::steal(check(PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "replace")));
    };
    Ref message = utf8(text);
    Ref exception = Ref::steal(check(PyObject_CallFunctionObjArgs(type, message.get(), nullptr)));
    Ref number = Ref::steal(check(PyLong_FromLong(error)));
    Ref description = utf8(std::strerror(error));
    // The path as the caller's str had it (a byte the system's encoding lacks comes
    // back as the surrogate it went in as).
    Ref filename =
        Ref::steal(check(PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size()))));
    if (PyObject_SetAttrString(exception.get(), "errno", number.get()) != 0 ||
        PyObject_SetAttrString(exception.get(), "strerror", description.get()) != 0 ||
        PyObject_SetAttrString(exception.get(), "filename", filename.get()) != 0)
        throw PythonError{};
    PyErr_SetObject(type, exception.get());
    throw PythonError{};
}

void raise_run_error(const Error& error) {
    if (error.kind() == Error::Kind::Checkpoint) raise(PyExc_OSError, error.message());
    raise_value_error(error.message());
}

}  // namespace quorlane::py
