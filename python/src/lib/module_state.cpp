/*
 * Keeps each module object's state and finds it again from the object a call starts at.
 * init_module_state fills the state, and the traverse and clear functions handle the references it
 * holds. Classes are recognised by their dealloc function: register_class records it in a
 * process-wide table, and made_with searches a type's base chain for it, which leads module_of
 * from an instance or class to its module. ModuleScope holds that module in a thread-local that
 * current_state reads.
 */
#include "module_state.hpp"

#include <array>
#include <atomic>
#include <mutex>

#include "errors.hpp"
#include "internal_failure.hpp"

namespace quorlane::py {
namespace {

constexpr std::uint64_t state_tag = 0x71756f726c616e65;  // "quorlane"

thread_local PyObject* scope_module = nullptr;

// Class descriptions are static: their marks are kept for the life of the process,
// like the descriptions themselves (no Python object is kept here).
std::mutex classes_mutex;
std::array<std::atomic<destructor>, ModuleState::max_classes> marks{};
std::atomic<std::size_t> class_count{0};

// Reads without the mutex: the acquire load pairs with the release store in register_class, so
// once the count is n, marks 0 to n-1 are already written.
bool registered(destructor d) {
    const std::size_t n = class_count.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < n; ++i)
        if (marks[i].load(std::memory_order_relaxed) == d) return true;
    return false;
}

}  // namespace

int traverse_module_state(PyObject* module, visitproc visit, void* arg) {
    ModuleState* state = state_of(module);
    // A state that init_module_state has not tagged yet also reads as null, so there is nothing to
    // visit.
    if (state == nullptr) return 0;
    Py_VISIT(state->internal_failure);
    for (PyObject* type : state->classes) Py_VISIT(type);
    Py_VISIT(state->file_errors);
    return 0;
}

int clear_module_state(PyObject* module) {
    ModuleState* state = state_of(module);
    if (state == nullptr) return 0;
    Py_CLEAR(state->internal_failure);
    for (PyObject*& type : state->classes) Py_CLEAR(type);
    Py_CLEAR(state->file_errors);
    return 0;
}

// Py_CLEAR leaves each field null, so running this after the collector has cleared the module
// releases nothing twice.
void free_module_state(void* module) { clear_module_state(static_cast<PyObject*>(module)); }

void init_module_state(PyObject* module) {
    auto* state = static_cast<ModuleState*>(PyModule_GetState(module));
    QUORLANE_ENSURE(state != nullptr, "a module of this library has no state");
    // Tagged before anything is created: state_of accepts the module from here on, so if a step
    // below throws, clear_module_state can still release what was made.
    state->tag = state_tag;
    state->internal_failure = PyErr_NewExceptionWithDoc(
        "quorlane._quorlane.InternalFailure",
        "Raised when the library's own code fails: a broken internal invariant, never a user error.",
        PyExc_BaseException, nullptr);
    if (state->internal_failure == nullptr) throw PythonError{};
    state->file_errors = PyDict_New();
    if (state->file_errors == nullptr) throw PythonError{};
}

ModuleState* state_of(PyObject* module) {
    if (module == nullptr || !PyModule_Check(module)) return nullptr;
    auto* state = static_cast<ModuleState*>(PyModule_GetState(module));
    return state != nullptr && state->tag == state_tag ? state : nullptr;
}

std::size_t register_class(destructor dealloc) {
    std::lock_guard guard(classes_mutex);
    const std::size_t slot = class_count.load(std::memory_order_relaxed);
    QUORLANE_ENSURE(slot < ModuleState::max_classes, "more class descriptions than module state slots");
    marks[slot].store(dealloc, std::memory_order_relaxed);
    class_count.store(slot + 1, std::memory_order_release);
    return slot;
}

PyTypeObject* made_with(PyTypeObject* type, destructor dealloc) {
    // A subclass written in Python has the interpreter's own dealloc, so the walk passes over it
    // and stops at the library class it derives from.
    for (; type != nullptr; type = static_cast<PyTypeObject*>(PyType_GetSlot(type, Py_tp_base))) {
        auto d = reinterpret_cast<destructor>(PyType_GetSlot(type, Py_tp_dealloc));
        if (dealloc != nullptr ? d == dealloc : registered(d)) return type;
    }
    return nullptr;
}

PyObject* module_of(PyObject* origin) {
    if (origin == nullptr) return nullptr;
    if (PyModule_Check(origin)) return state_of(origin) != nullptr ? origin : nullptr;
    PyTypeObject* type = PyType_Check(origin) ? reinterpret_cast<PyTypeObject*>(origin) : Py_TYPE(origin);
    PyTypeObject* ours = made_with(type, nullptr);
    // Every class of this library is made with its module, so this can't fail.
    return ours != nullptr ? PyType_GetModule(ours) : nullptr;
}

ModuleScope::ModuleScope(PyObject* origin) : saved_(scope_module) {
    // An origin that leads to no module of this library leaves the enclosing scope's module in
    // place.
    if (PyObject* module = module_of(origin)) scope_module = module;
}

ModuleScope::~ModuleScope() { scope_module = saved_; }

PyObject* current_module() { return scope_module; }

ModuleState* current_state() { return state_of(scope_module); }

}  // namespace quorlane::py
