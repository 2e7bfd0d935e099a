/*
 * Builds Python classes from their descriptions, stores them in module state, and counts the users
 * of each instance's value. ClassType calls make_spec once per class and make_type for each module
 * that creates it, so several types can share one spec. Static methods are attached afterwards,
 * because their functions are bound to the finished type.
 */
#include "class_type.hpp"

namespace quorlane::py {

PyType_Spec* make_spec(const char* name, const char* module, const char* doc, bool subclassable,
                       Py_ssize_t basicsize, destructor dealloc, ClassMembers& members) {
    // The spec and its tables must outlive every type made from it: the interpreter
    // keeps pointers to the method and property tables. One per class description.
    auto* qualified = new std::string(fmt::format("{}.{}", module, name));
    // The tables are copied because the caller's members is a local that dies after this call.
    // Each pointer from data() is taken only after the vector's last push_back, since growth would
    // move the elements.
    auto* methods = new std::vector<PyMethodDef>(members.methods);
    methods->push_back({nullptr, nullptr, 0, nullptr});
    auto* properties = new std::vector<PyGetSetDef>(members.properties);
    properties->push_back({nullptr, nullptr, nullptr, nullptr, nullptr});
    auto* slots = new std::vector<PyType_Slot>(members.slots);
    slots->push_back({Py_tp_dealloc, reinterpret_cast<void*>(dealloc)});
    slots->push_back({Py_tp_methods, methods->data()});
    slots->push_back({Py_tp_getset, properties->data()});
    if (doc != nullptr && doc[0] != '\0') slots->push_back({Py_tp_doc, const_cast<char*>(doc)});
    slots->push_back({0, nullptr});
    unsigned int flags = Py_TPFLAGS_DEFAULT;
    if (subclassable) flags |= Py_TPFLAGS_BASETYPE;
    if (members.collected) flags |= Py_TPFLAGS_HAVE_GC;
    // Python code calling such a class gets a TypeError; instances come from wrap, which goes
    // straight to the allocator.
    if (!members.has_constructor) flags |= Py_TPFLAGS_DISALLOW_INSTANTIATION;
    return new PyType_Spec{qualified->c_str(), static_cast<int>(basicsize), 0, flags, slots->data()};
}

PyObject* make_type(PyObject* module, std::size_t slot, const char* name, PyType_Spec* spec) {
    ModuleState* state = state_of(module);
    QUORLANE_ENSURE(state != nullptr, "a class made for a module without this library's state");
    PyObject* type = PyType_FromModuleAndSpec(module, spec, nullptr);
    if (type == nullptr) {
        // The first error has to be taken off the indicator before PyErr_Format sets the second,
        // and both are normalized so that they are real exception objects that can be linked.
        PyObject *t, *v, *tb;
        PyErr_Fetch(&t, &v, &tb);
        PyErr_NormalizeException(&t, &v, &tb);
        PyErr_Format(PyExc_RuntimeError, "An error occurred while initializing class %s", name);
        PyObject *t2, *v2, *tb2;
        PyErr_Fetch(&t2, &v2, &tb2);
        PyErr_NormalizeException(&t2, &v2, &tb2);
        if (v != nullptr) PyException_SetCause(v2, v);  // steals v
        Py_XDECREF(t);
        Py_XDECREF(tb);
        PyErr_Restore(t2, v2, tb2);
        return nullptr;
    }
    // The slot is updated before the old type is released, as releasing it can run code that looks
    // the class up again. The state owns the new reference.
    PyObject* earlier = state->classes[slot];
    state->classes[slot] = type;
    Py_XDECREF(earlier);
    return type;
}

// A null type passes through, so the result of make_type can be handed in directly. The function
// object keeps a pointer to def, which must therefore outlive it.
PyObject* add_static_method(PyObject* type, PyMethodDef* def) {
    if (type == nullptr) return nullptr;
    PyObject* function = PyCFunction_NewEx(def, type, nullptr);
    if (function == nullptr) return nullptr;
    // The limited API has no constructor of static methods: the builtin makes one.
    PyObject* builtins = PyImport_ImportModule("builtins");
    PyObject* staticmethod = builtins != nullptr ? PyObject_GetAttrString(builtins, "staticmethod") : nullptr;
    Py_XDECREF(builtins);
    PyObject* method = staticmethod != nullptr ? PyObject_CallFunctionObjArgs(staticmethod, function, nullptr) : nullptr;
    Py_XDECREF(staticmethod);
    Py_DECREF(function);
    if (method == nullptr) return nullptr;
    const int failed = PyObject_SetAttrString(type, def->ml_name, method);
    Py_DECREF(method);
    return failed != 0 ? nullptr : type;
}

// The test precedes the increment because a throw here leaves Shared's constructor, whose
// destructor then doesn't run to undo the count.
void take_shared(AccessCounter& c) {
    if (c.count < 0) raise(PyExc_RuntimeError, "the object is in use and can't be read now");
    ++c.count;
}

// Two readers make the count 2 and this fails; once both are gone it is 0 and becomes -1, which
// turns away readers and writers alike.
void take_exclusive(AccessCounter& c) {
    if (c.count != 0) raise(PyExc_RuntimeError, "the object is in use and can't be changed now");
    c.count = -1;
}

}  // namespace quorlane::py
