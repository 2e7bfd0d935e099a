#pragma once
// Python classes that embed one library value each. A class is described by a
// traits struct; its type object is made by each module's execution step (create)
// and kept in that module's state (module_state.hpp).
//
//   struct Traits {
//       using Value = ...;
//       static constexpr const char* name = "Snapshot";            // __name__
//       static constexpr const char* module = "quorlane._quorlane";
//       static constexpr const char* doc = "...";
//       static constexpr bool subclassable = false;
//       static void members(ClassMembers&);   // methods, properties, special slots
//   };
//
// A method's entry passes its instance to the entry guard (guarded(self, ...)), which
// finds the module of the instance's class from it.

#include <Python.h>

#include <new>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "convert.hpp"
#include "entry.hpp"
#include "module_state.hpp"

namespace quorlane::py {

struct ClassMembers {
    std::vector<PyMethodDef> methods;
    std::vector<PyGetSetDef> properties;
    std::vector<PyType_Slot> slots;  // constructor, __call__, __repr__, __hash__, ...
    bool has_constructor = false;
    // Takes part in cycle collection: the class adds its traverse and clear slots.
    bool collected = false;
};

// The interpreter's description of a class: kept for the life of the process, since
// every type made from it points into its tables.
PyType_Spec* make_spec(const char* name, const char* module, const char* doc, bool subclassable,
                       Py_ssize_t basicsize, destructor dealloc, ClassMembers& members);
// Makes the type for `module` and keeps it in the module's state at `slot`; returns it
// (borrowed), or null with RuntimeError "An error occurred while initializing class
// {}" whose cause is the interpreter's error.
PyObject* make_type(PyObject* module, std::size_t slot, const char* name, PyType_Spec* spec);

// Adds a static method to a made class. Its function is bound to the class (a static
// method of the method table would receive no object), so that its calls find their
// module; Python sees a static method as usual. Returns the class, or null with an
// exception set.
PyObject* add_static_method(PyObject* type, PyMethodDef* def);

// Exclusive or shared use of an instance's value, tracked with a counter: a
// conflicting access fails at once with RuntimeError instead of waiting.
struct AccessCounter {
    int count = 0;  // > 0: shared users; -1: one exclusive user
};
void take_shared(AccessCounter& c);
void take_exclusive(AccessCounter& c);

template <class Traits>
class ClassType {
public:
    using Value = typename Traits::Value;

    struct Instance {
        PyObject_HEAD
        AccessCounter access;
        bool alive;
        alignas(Value) unsigned char storage[sizeof(Value)];
        Value& value() { return *std::launder(reinterpret_cast<Value*>(storage)); }
    };

    // Makes the class for a module of this library, during its execution step, and
    // keeps it in the module's state. Borrowed; null with an exception on failure.
    static PyObject* create(PyObject* module) { return make_type(module, slot(), Traits::name, spec()); }

    // The class of the module of the current call; null when that module has none.
    static PyObject* type() {
        ModuleState* state = current_state();
        return state != nullptr ? state->classes[slot()] : nullptr;
    }

    // A new instance holding the value (of this class or a Python subclass).
    static Ref wrap(Value value, PyObject* cls = nullptr) {
        PyObject* tp = cls != nullptr ? cls : type();
        if (tp == nullptr) internal_failure(fmt::format("failed to create type object for `{}`", Traits::name));
        auto alloc = reinterpret_cast<allocfunc>(PyType_GetSlot(reinterpret_cast<PyTypeObject*>(tp), Py_tp_alloc));
        PyObject* self = check(alloc(reinterpret_cast<PyTypeObject*>(tp), 0));
        auto* inst = reinterpret_cast<Instance*>(self);
        inst->access = {};
        inst->alive = false;
        new (inst->storage) Value(std::move(value));
        inst->alive = true;
        return Ref::steal(self);
    }

    // An instance of this class or of a subclass, whichever import made the class.
    static bool is_instance(PyObject* o) { return made_with(Py_TYPE(o), &dealloc) != nullptr; }

    // The embedded value of an instance; TypeError for another object.
    static Instance& instance(PyObject* o) {
        if (!is_instance(o)) raise_wrong_type(o, Traits::name);
        return *reinterpret_cast<Instance*>(o);
    }

    // Shared access for the scope of a call.
    class Shared {
    public:
        explicit Shared(PyObject* o) : inst_(&instance(o)) { take_shared(inst_->access); }
        ~Shared() { --inst_->access.count; }
        Value& operator*() const { return inst_->value(); }
        Value* operator->() const { return &inst_->value(); }

    private:
        Instance* inst_;
    };

    class Exclusive {
    public:
        explicit Exclusive(PyObject* o) : inst_(&instance(o)) { take_exclusive(inst_->access); }
        ~Exclusive() { inst_->access.count = 0; }
        Value& operator*() const { return inst_->value(); }
        Value* operator->() const { return &inst_->value(); }

    private:
        Instance* inst_;
    };

private:
    static void dealloc(PyObject* self) {
        LockScope scope;
        auto* inst = reinterpret_cast<Instance*>(self);
        // A collected class, or a Python subclass (which carries a collector header for
        // its __dict__): the collector must not see the object while it is taken apart.
        if (PyType_IS_GC(Py_TYPE(self))) PyObject_GC_UnTrack(self);
        if (inst->alive) {
            inst->alive = false;
            inst->value().~Value();
        }
        PyTypeObject* tp = Py_TYPE(self);
        auto free_fn = reinterpret_cast<freefunc>(PyType_GetSlot(tp, Py_tp_free));
        free_fn(self);
        Py_DECREF(reinterpret_cast<PyObject*>(tp));
    }

    static std::size_t slot() {
        static const std::size_t index = register_class(&dealloc);
        return index;
    }

    static PyType_Spec* spec() {
        static PyType_Spec* const description = [] {
            ClassMembers members;
            Traits::members(members);
            return make_spec(Traits::name, Traits::module, Traits::doc, Traits::subclassable,
                             static_cast<Py_ssize_t>(sizeof(Instance)), &dealloc, members);
        }();
        return description;
    }
};

}  // namespace quorlane::py
