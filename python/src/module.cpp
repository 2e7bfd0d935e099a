// The module's start-up: multi-phase initialisation whose single execution step
// makes the module's state (its class objects, lib/module_state.hpp) and registers the
// module's members in a fixed order, each also appended to __all__.

#include <Python.h>

#include <cstdint>
#include <string_view>

#include "checkpoint/frame.hpp"
#include "lib/entry.hpp"
#include "lib/module_state.hpp"
#include "lib/registry.hpp"

namespace quorlane::py {
namespace {

// One version text: the module's __version__ is the one checkpoints carry.
constexpr std::string_view version = checkpoint::library_version;

// Tells populate_module where a row's value comes from: member looks the name up in the registry,
// integer uses the number in the row itself, and text uses the version constant above.
enum class Row { member, integer, text };

// One row of the registration table. The integer field is read for Row::integer rows alone; the
// other rows leave it at 0.
struct TableRow {
    const char* name;
    Row kind;
    std::uint64_t integer = 0;
};

// Registration order is part of the interface: __all__ lists the names in it.
constexpr TableRow table[] = {
    {"run", Row::member},
    {"Running", Row::member},
    {"Snapshot", Row::member},
    {"GaussianProcess", Row::member},
    {"das_dennis", Row::member},
    {"problem_info", Row::member},
    {"problem_optimum", Row::member},
    {"nk_tables", Row::member},
    {"evaluate", Row::member},
    {"constraints", Row::member},
    {"optimal_front", Row::member},
    {"problem_names", Row::member},
    {"design", Row::member},
    {"multi_problem_names", Row::member},
    {"indicator", Row::member},
    {"Network", Row::member},
    {"Policy", Row::member},
    {"NeatNetwork", Row::member},
    {"NodeGene", Row::member},
    {"ConnectionGene", Row::member},
    {"FeedForward", Row::member},
    {"Recurrent", Row::member},
    {"neat_network", Row::member},
    {"Task", Row::member},
    {"balance_evaluate", Row::member},
    {"SUCCESS_STEPS", Row::integer, 100000},
    {"DAMPING_STEPS", Row::integer, 1000},
    {"GENERALIZATION_THRESHOLD", Row::integer, 200},
    {"portable_math", Row::member},
    {"random_real", Row::member},
    {"PrimitiveSet", Row::member},
    {"Tree", Row::member},
    {"Node", Row::member},
    {"user_primitives", Row::member},
    {"gp_check", Row::member},
    {"gp_ramped_half_and_half", Row::member},
    {"gp_random_genome", Row::member},
    {"gp_validate", Row::member},
    {"gp_parse", Row::member},
    {"Sample", Row::member},
    {"Dataset", Row::member},
    {"Regression", Row::member},
    {"RegressionProblem", Row::member},
    {"BooleanProblem", Row::member},
    {"WithSize", Row::member},
    {"regression_primitives", Row::member},
    {"__version__", Row::text},
};

// Appends the name to __all__ (created on the first registration), then sets it.
void add_attribute(PyObject* module, const char* name, Ref value) {
    // A module without __all__ makes this lookup fail with an exception set. That exception has to
    // be cleared before the next Python call, and the failure then means that this is the first
    // registration.
    Ref all = Ref::steal(PyObject_GetAttrString(module, "__all__"));
    if (!all) {
        PyErr_Clear();
        all = Ref::steal(PyList_New(0));
        QUORLANE_ENSURE(all, "can't create __all__");
        // The module holds its own reference to the list, so later calls fetch this same list and
        // append to it in place; it isn't stored again.
        if (PyObject_SetAttrString(module, "__all__", all.get()) != 0) throw PythonError{};
    }
    Ref text = Ref::steal(PyUnicode_FromString(name));
    QUORLANE_ENSURE(text, "can't create an attribute name");
    QUORLANE_ENSURE(PyList_Append(all.get(), text.get()) == 0, "can't append to __all__");
    if (PyObject_SetAttrString(module, name, value.get()) != 0) throw PythonError{};
}

// Wraps a C method definition as a builtin function bound to the module, with the module's name as
// its __module__. The attribute name is read back from the function's own __name__, not from the
// table row, so the definition and its row have to be spelled alike.
void add_function(PyObject* module, PyMethodDef* def) {
    Ref module_name = Ref::steal(check(PyModule_GetNameObject(module)));
    Ref function = Ref::steal(check(PyCFunction_NewEx(def, module, module_name.get())));
    Ref name = Ref::steal(check(PyObject_GetAttrString(function.get(), "__name__")));
    // The UTF-8 text lives inside the string object, so name has to stay alive until add_attribute
    // has returned.
    const char* text = PyUnicode_AsUTF8AndSize(name.get(), nullptr);
    if (text == nullptr) throw PythonError{};
    add_attribute(module, text, function);
}

// Walks the table from top to bottom, which gives __all__ its order. The first failure throws, and
// the rows after it aren't registered.
void populate_module(PyObject* module) {
    for (const TableRow& row : table) {
        switch (row.kind) {
        case Row::integer: {
            Ref value = Ref::steal(PyLong_FromUnsignedLongLong(row.integer));
            QUORLANE_ENSURE(value, "can't create an integer constant");
            add_attribute(module, row.name, value);
            break;
        }
        case Row::text: {
            // The length is passed along because a string_view doesn't promise a terminating zero.
            Ref value = Ref::steal(PyUnicode_FromStringAndSize(version.data(), static_cast<Py_ssize_t>(version.size())));
            QUORLANE_ENSURE(value, "can't create the version string");
            add_attribute(module, row.name, value);
            break;
        }
        case Row::member: {
            const Member* member = find_member(row.name);
            if (member == nullptr) break;  // not part of this build
            if (member->function != nullptr) {
                add_function(module, member->function);
            } else {
                // The type object's creation failure already carries the RuntimeError.
                PyObject* type = member->type(module);
                if (type == nullptr) throw PythonError{};
                // A class appears under the row's name, which may differ from the class's own: the
                // NeatNetwork row holds a class that calls itself Network.
                add_attribute(module, row.name, Ref::borrow(type));
            }
            break;
        }
        }
    }
}

// Runs once for each module object that Python creates from the definition.
int exec_module(PyObject* module) {
    return guarded_int(module, [&]() -> int {
        if (module == nullptr) throw PythonError{};
        if (!PyModule_Check(module)) raise_type_error("the object is not an instance of the module type");
        // The state comes before the members because the class objects made during registration
        // are kept in it. The exit hook comes last, so it's installed only after the whole table
        // went through without an exception.
        init_module_state(module);
        ModuleScope scope(module);
        populate_module(module);
        install_exit_hook(module);
        return 0;
    });
}

// The zero entry ends the list. There is no creation slot, so Python makes an ordinary module
// object and then hands it to exec_module.
PyModuleDef_Slot slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&exec_module)},
    {0, nullptr},
};

// The state holds the module's class objects (lib/module_state.hpp).
PyModuleDef definition = {
    PyModuleDef_HEAD_INIT, "quorlane._quorlane", "", module_state_size, nullptr, slots,
    &traverse_module_state,  &clear_module_state, &free_module_state,
};

}  // namespace
}  // namespace quorlane::py

// With multi-phase initialisation this returns the definition, not a finished module; the import
// machinery creates the module and runs the slots afterwards. Python finds the function by name,
// PyInit_ and the last part of the module's name, so it needs C linkage and has to be exported.
extern "C" __attribute__((visibility("default"))) PyObject* PyInit__quorlane() {
    return PyModuleDef_Init(&quorlane::py::definition);
}
