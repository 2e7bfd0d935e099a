// A test-only extension module: probes of the entry layer that the real module's
// functions can't reach on purpose (argument shapes of every kind, internal failures).

#include <Python.h>

#include "lib/array.hpp"
#include "lib/class_type.hpp"
#include "lib/entry.hpp"

namespace quorlane::py {
namespace {

// echo(a, b=None, c=1, *, d, e=None): returns the matched values as a tuple, None for
// the ones not given.
const Signature echo_sig("echo()", {required("a"), optional("b", true), optional("c"), keyword("d", true),
                                    keyword("e", false, true)});
// Slots follow the order in echo_sig, so echo(1, d=2) gives (1, None, None, 2, None). The literal
// 5 must stay equal to the number of parameters declared there.
Ref echo(const Arguments& args) {
    Ref out = Ref::steal(check(PyTuple_New(5)));
    for (std::size_t i = 0; i < 5; ++i) {
        PyObject* v = args.get(i) ? args.get(i) : Py_None;
        // PyTuple_SetItem steals a reference, so each slot needs one of its own, None included.
        Py_INCREF(v);
        PyTuple_SetItem(out.get(), static_cast<Py_ssize_t>(i), v);
    }
    return out;
}

const Signature three_sig("three()", {required("x"), required("y"), required("z")});
// Ignores its arguments: a call exercises only the matching that fast_entry does against
// three_sig.
Ref three(const Arguments&) { return Ref::borrow(Py_None); }

// convert(kind, value): converts value as the named library type and returns it back.
const Signature convert_sig("convert()", {required("kind"), required("value")});
// Index 0 is kind and index 1 is value, as convert_sig orders them. The value is converted only
// inside the branch that matches, so an unknown kind is reported without looking at it.
Ref convert_value(const Arguments& args) {
    std::string kind = args.str(0);
    if (kind == "str") return from_string(args.str(1));
    if (kind == "bool") return from_bool(args.boolean(1));
    if (kind == "u64") return from_u64(args.u64(1));
    if (kind == "i64") return from_i64(args.i64(1));
    if (kind == "f64") return from_f64(args.f64(1));
    if (kind == "pairs") {
        auto pairs = args.convert(1, [](PyObject* o) { return to_pairs(o); });
        // Only the count goes back: three pairs give 3.
        return from_u64(pairs.size());
    }
    if (kind == "array1") {
        auto a = args.convert(1, [](PyObject* o) { return f64_array(o, 1); });
        // The sum shows that the elements were read, not just the length: [1.5, 2.0] gives 3.5 and
        // an empty array gives 0.0.
        double sum = 0;
        for (std::size_t i = 0; i < a.size(); ++i) sum += a[i];
        return from_f64(sum);
    }
    raise_value_error("unknown kind");
}

const Signature fail_sig("fail()", {required("how")});
// Each known word leaves by a different failure path for the entry wrapper to handle; any other
// word falls through and returns None.
Ref fail_with(const Arguments& args) {
    std::string how = args.str(0);
    if (how == "internal") internal_failure("a broken invariant, on purpose");
    if (how == "std") throw std::runtime_error("a standard exception, on purpose");
    // Thrown with no Python exception set beforehand, unlike the throws in exec_probe, which
    // follow a failed call.
    if (how == "unset") throw PythonError{};
    if (how == "setting") raise_value_error(error_message(Error::invalid_setting("tournament_size", "must be at least 1")));
    return Ref::borrow(Py_None);
}

// A class whose instances carry a counter, to probe the type-object factory.
struct Counter {
    long value = 0;
};
struct CounterClass {
    using Value = Counter;
    static constexpr const char* name = "Counter";
    static constexpr const char* module = "quorlane.probe";
    static constexpr const char* doc = "A counter, for tests.";
    static constexpr bool subclassable = false;
    static void members(ClassMembers& m);
};
using CounterType = ClassType<CounterClass>;

PyObject* counter_get(PyObject* self, void*) {
    return guarded(self, [&] {
        // Reading goes through Shared and the increment in counter_bump through Exclusive; each
        // stays in scope until its lambda returns.
        CounterType::Shared c(self);
        return from_i64(c->value);
    });
}
PyObject* counter_bump(PyObject* self, PyObject*) {
    return guarded(self, [&] {
        CounterType::Exclusive c(self);
        ++c->value;
        return Ref::borrow(Py_None);
    });
}
void CounterClass::members(ClassMembers& m) {
    m.methods.push_back({"bump", &counter_bump, METH_NOARGS, "bump()\n--\n\nAdds one."});
    // The null after the getter is the setter, which makes value read-only from Python.
    m.properties.push_back({"value", &counter_get, nullptr, nullptr, nullptr});
}

const Signature counter_sig("counter()", {required("start")});
// The start becomes the initial count: counter(5), then one bump(), reads back as 6.
Ref make_counter(const Arguments& args) { return CounterType::wrap(Counter{static_cast<long>(args.i64(0))}); }

// These functions take more parameters than PyCFunction, so the pointers are cast through void
// (*)() and the flags tell Python the real calling convention. The null entry ends the table. In
// each docstring, the text before "--" becomes the function's __text_signature__.
PyMethodDef defs[] = {
    {"echo", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fast_entry<echo_sig, echo>)),
     METH_FASTCALL | METH_KEYWORDS, "echo(a, b=None, c=1, *, d, e=None)\n--\n\n"},
    {"three", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fast_entry<three_sig, three>)),
     METH_FASTCALL | METH_KEYWORDS, "three(x, y, z)\n--\n\n"},
    {"convert", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fast_entry<convert_sig, convert_value>)),
     METH_FASTCALL | METH_KEYWORDS, "convert(kind, value)\n--\n\n"},
    {"fail", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fast_entry<fail_sig, fail_with>)),
     METH_FASTCALL | METH_KEYWORDS, "fail(how)\n--\n\n"},
    {"counter", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fast_entry<counter_sig, make_counter>)),
     METH_FASTCALL | METH_KEYWORDS, "counter(start)\n--\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

// Runs once for each module object created. The state is initialised before the scope opens, and
// both types are obtained while that scope is active.
int exec_probe(PyObject* module) {
    return guarded_int(module, [&]() -> int {
        init_module_state(module);
        ModuleScope scope(module);
        if (PyModule_AddFunctions(module, defs) != 0) throw PythonError{};
        PyObject* failure = internal_failure_type();
        // PyModule_AddObjectRef takes its own reference rather than stealing the one passed in.
        if (failure == nullptr || PyModule_AddObjectRef(module, "InternalFailure", failure) != 0) throw PythonError{};
        PyObject* counter = CounterType::create(module);
        if (counter == nullptr || PyModule_AddObjectRef(module, "Counter", counter) != 0) throw PythonError{};
        return 0;
    });
}

PyModuleDef_Slot slots[] = {{Py_mod_exec, reinterpret_cast<void*>(&exec_probe)}, {0, nullptr}};
// The method table is null here because exec_probe adds the functions itself.
PyModuleDef definition = {PyModuleDef_HEAD_INIT, "_quorlane_probe", "", module_state_size, nullptr, slots,
                          &traverse_module_state, &clear_module_state, &free_module_state};

}  // namespace
}  // namespace quorlane::py

// Returns the definition, not a finished module: the import machinery then creates the module and
// runs exec_probe. The suffix after PyInit_ must match the import name.
extern "C" __attribute__((visibility("default"))) PyObject* PyInit__quorlane_probe() {
    return PyModuleDef_Init(&quorlane::py::definition);
}
