#include "class_type.hpp"

namespace quorlane::py {

PyObject* make_type(const char* name, const char* module, const char* doc, bool subclassable,
                    Py_ssize_t basicsize, destructor dealloc, ClassMembers& members) {
    // The spec and its tables must outlive the type: the interpreter keeps pointers
    // to the method and property tables. Types are never released, so they leak by design.
    auto* qualified = new std::string(fmt::format("{}.{}", module, name));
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
    if (!members.has_constructor) flags |= Py_TPFLAGS_DISALLOW_INSTANTIATION;
    auto* spec = new PyType_Spec{qualified->c_str(), static_cast<int>(basicsize), 0, flags, slots->data()};
    PyObject* type = PyType_FromSpec(spec);
    if (type == nullptr) {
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
    }
    return type;
}

void take_shared(AccessCounter& c) {
    if (c.count < 0) raise(PyExc_RuntimeError, "the object is in use and can't be read now");
    ++c.count;
}

void take_exclusive(AccessCounter& c) {
    if (c.count != 0) raise(PyExc_RuntimeError, "the object is in use and can't be changed now");
    c.count = -1;
}

}  // namespace quorlane::py
