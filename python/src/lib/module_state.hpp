#pragma once
// The state of each module object of this library (the extension and the test-only
// probes share its layout): its class objects and its internal-failure exception
// class, made by the module's execution step. Every import that executes the module
// (in another interpreter, or after the module was removed from sys.modules) makes
// its own; objects of an earlier import keep their classes, which keep their module.
//
// A call reaches the state through the module it belongs to: a module function's
// bound object, or the module of the class of a method's instance. The entry guard
// keeps that module for the length of the call (ModuleScope), so that code deep
// inside it, such as an observer making a Snapshot, finds it; a path that moves work
// to other threads carries the scope with it.

#include <Python.h>

#include <cstddef>
#include <cstdint>

namespace quorlane::py {

struct ModuleState {
    static constexpr std::size_t max_classes = 32;
    std::uint64_t tag;  // marks a state laid out as this one
    PyObject* internal_failure;
    PyObject* classes[max_classes];  // by class slot (class_slot)
    // The subclasses of the interpreter's OSError classes that keep a message of their
    // own beside `filename` (errors.hpp, raise_file_error), made when first raised:
    // a dict from the base class to the subclass.
    PyObject* file_errors;
};

// The definition fields of a module with this state.
constexpr Py_ssize_t module_state_size = sizeof(ModuleState);
int traverse_module_state(PyObject* module, visitproc visit, void* arg);
int clear_module_state(PyObject* module);
void free_module_state(void* module);

// Marks the state as this library's and creates the internal-failure class. Called
// first by every execution step. Throws PythonError.
void init_module_state(PyObject* module);

// The state of a module of this library; null for any other object.
ModuleState* state_of(PyObject* module);

// The module a call on `origin` belongs to (borrowed): the module itself, or for an
// instance or a class, the module that made its class (or the nearest base class made
// by this library). Null when there is none.
PyObject* module_of(PyObject* origin);

// A class slot for each class description, and its destructor as the class's mark:
// a type whose destructor is a registered one (or that derives from such a type) was
// made by this library. Called once per description.
std::size_t register_class(destructor dealloc);
// The nearest type of the chain from `type` to its root bases whose destructor is
// `dealloc`; any registered one when `dealloc` is null. Null when there is none.
PyTypeObject* made_with(PyTypeObject* type, destructor dealloc);

// The module of the calls on this thread in its scope (see above).
class ModuleScope {
public:
    explicit ModuleScope(PyObject* origin);
    ~ModuleScope();
    ModuleScope(const ModuleScope&) = delete;
    ModuleScope& operator=(const ModuleScope&) = delete;

private:
    PyObject* saved_;
};

// The module of the innermost ModuleScope on this thread, or null (borrowed).
PyObject* current_module();
// Its state, or null.
ModuleState* current_state();

}  // namespace quorlane::py
