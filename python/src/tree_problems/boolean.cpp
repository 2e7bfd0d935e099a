// The BooleanProblem and WithSize classes, and the tree problem a run takes from a
// fitness object of trees.

#include <Python.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "lib/entry.hpp"
#include "lib/lock.hpp"
#include "lib/registry.hpp"
#include "tree_problems/classes.hpp"

namespace quorlane::py::tree_problems {

// Tests the classes one after another and builds a TreeProblem from the first that fits: the core
// that scores, a name for it and the primitive set its trees must belong to. An object of none of
// the four classes gives nullopt and raises nothing here, so the caller words its own message, as
// with_size_new does.
std::optional<TreeProblem> fitness_of(PyObject* o) {
    if (RegressionType::is_instance(o)) {
        RegressionType::Shared r(o);
        return TreeProblem{r->core, "Regression", r->set, false};
    }
    if (RegressionProblemType::is_instance(o)) {
        RegressionProblemType::Shared p(o);
        return TreeProblem{p->problem.regression, std::string(p->problem.benchmark->name), p->set, false};
    }
    if (BooleanProblemType::is_instance(o)) {
        BooleanProblemType::Shared b(o);
        // The kind isn't stored beside the core but read back from it: a multiplexer has address
        // bits, even parity has none. The test asks whether a value is there, as
        // boolean_address_bits does.
        return TreeProblem{b->core, b->core.address_bits() ? "Multiplexer" : "EvenParity", b->set, false};
    }
    // The stored problem already has with_size set by with_size_new, which is how a WithSize
    // inside another one is recognized there.
    if (WithSizeType::is_instance(o)) return WithSizeType::Shared(o)->problem;
    return std::nullopt;
}

namespace {

const Signature boolean_signature("BooleanProblem.__new__()", {required("kind"), required("size")});

// Picks the core's factory by `kind`, turns a failure into a ValueError that names the setting,
// and wraps the core together with the set made from its primitives. Both arguments are converted
// before `kind` is looked at, so a size of the wrong type is reported even when the kind is
// unknown too.
PyObject* boolean_new(PyTypeObject* cls, PyObject* args, PyObject* kwargs) {
    return guarded(reinterpret_cast<PyObject*>(cls), [&] {
        const Arguments a = boolean_signature.match(args, kwargs);
        const std::string kind = a.str(0);
        const std::uint64_t size = a.u64(1);
        // Only gives `made` a value to start from: each branch below either assigns a real result
        // or raises, so this error doesn't reach the caller.
        Result<gp::BooleanProblem> made = fail(Error::missing_setting("kind"));
        // `setting` is the name the core gives the size in its errors, `shown` the name the
        // message gives it. For "multiplexer" an invalid `address_bits` is reported as
        // `Multiplexer.address_bits`.
        const char* shown = nullptr;
        const char* setting = nullptr;
        if (kind == "multiplexer") {
            made = gp::BooleanProblem::multiplexer(size);
            shown = "Multiplexer.address_bits";
            setting = "address_bits";
        } else if (kind == "even_parity") {
            made = gp::BooleanProblem::even_parity(size);
            shown = "EvenParity.inputs";
            setting = "inputs";
        } else {
            raise_value_error(fmt::format("no Boolean problem {}", quoted(kind)));
        }
        if (!made) {
            const Error& e = made.error();
            // Only an invalid size is reworded with `shown`; any other error keeps the text of
            // error_message.
            if (e.kind() == Error::Kind::InvalidSetting && e.setting() == setting)
                raise_value_error(fmt::format("invalid setting `{}`: {}", shown, e.text()));
            raise_value_error(error_message(e));
        }
        // Must come before the return: the next statement moves the core out of `made`, whose
        // primitives are read here.
        trees::Set set = trees::op_set(made->primitives());
        return BooleanProblemType::wrap(BooleanProblemValue{std::move(*made), std::move(set)},
                                        reinterpret_cast<PyObject*>(cls));
    });
}

// Turns the core's 64-bit words into a Python list of ints, in the same order; no words give an
// empty list. PyList_Append takes a reference of its own, so `item` can drop its one at the end of
// each round. On failure the Python exception is already set, and PythonError only carries the
// control flow out.
Ref words(const std::vector<std::uint64_t>& values) {
    Ref list = Ref::steal(check(PyList_New(0)));
    for (std::uint64_t w : values) {
        Ref item = from_u64(w);
        if (PyList_Append(list.get(), item.get()) != 0) throw PythonError{};
    }
    return list;
}

PyObject* boolean_inputs(PyObject* self, void*) {
    return guarded(self, [&] { return from_u64(BooleanProblemType::Shared(self)->core.inputs()); });
}
PyObject* boolean_cases(PyObject* self, void*) {
    return guarded(self, [&] { return from_u64(BooleanProblemType::Shared(self)->core.cases()); });
}
PyObject* boolean_address_bits(PyObject* self, void*) {
    return guarded(self, [&] {
        // `auto` copies the optional, so it outlives the temporary Shared handle, which ends with
        // this statement.
        const auto bits = BooleanProblemType::Shared(self)->core.address_bits();
        return bits ? from_u64(*bits) : Ref::borrow(Py_None);
    });
}
// The text is the same for both kinds: the handle on self is made and dropped, and nothing is read
// from the value.
PyObject* boolean_reference(PyObject* self, void*) {
    return guarded(self, [&] {
        (void)BooleanProblemType::Shared(self);
        return from_string("Koza, J. R. (1992). Genetic Programming: On the Programming of Computers by Means of "
                           "Natural Selection. MIT Press.");
    });
}
PyObject* boolean_primitives(PyObject* self, PyObject*) {
    return guarded(self, [&] { return trees::PrimitiveSetType::wrap(BooleanProblemType::Shared(self)->set); });
}
// Hands out the packed truth table as it is, not one entry per case. With 10 inputs there are 1024
// cases in 16 words, and case 100 is bit 36 of word 1.
PyObject* boolean_targets(PyObject* self, PyObject*) {
    return guarded(self, [&] { return words(BooleanProblemType::Shared(self)->core.targets()); });
}

// Lays the results out as boolean_targets does, so the two lists can be compared word by word.
// Unlike boolean_errors, this runs the tree without releasing the interpreter lock.
PyObject* boolean_outputs(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature signature("BooleanProblem.outputs()", {required("tree")});
    return guarded(self, [&] {
        const Arguments a = signature.match(args, nargs, kwnames);
        BooleanProblemType::Shared b(self);
        // The check against the held set comes before the core sees the tree: the core gets the
        // bare tree, without the set it belongs to.
        const trees::TreeValue& tree = tree_for(a, 0, b->set);
        return words(b->core.outputs(tree.tree));
    });
}

// Shared by boolean_errors and boolean_call. The count is computed before `released` goes out of
// scope, so the lock is held again when the caller makes a Python number of it. Nothing in here
// may touch a Python object.
std::uint64_t errors_without_lock(const gp::BooleanProblem& core, const gp::Tree& tree) {
    WithoutLock released;
    return core.errors(tree);
}

PyObject* boolean_errors(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature signature("BooleanProblem.errors()", {required("tree")});
    return guarded(self, [&] {
        const Arguments a = signature.match(args, nargs, kwnames);
        BooleanProblemType::Shared b(self);
        const trees::TreeValue& tree = tree_for(a, 0, b->set);
        return from_u64(errors_without_lock(b->core, tree.tree));
    });
}

// The same count as boolean_errors, but as a float. The cast is exact up to 2^53. A call through
// tp_call brings a tuple and a dict, hence the other form of `match`.
PyObject* boolean_call(PyObject* self, PyObject* args, PyObject* kwargs) {
    static const Signature signature("BooleanProblem.__call__()", {required("tree")});
    return guarded(self, [&] {
        const Arguments a = signature.match(args, kwargs);
        BooleanProblemType::Shared b(self);
        const trees::TreeValue& tree = tree_for(a, 0, b->set);
        return from_f64(static_cast<double>(errors_without_lock(b->core, tree.tree)));
    });
}

// WithSize

const Signature with_size_signature("WithSize.__new__()", {required("fitness")});

// Takes the problem out of the wrapped fitness once, here, and marks it as having two objectives;
// later calls score from that stored problem and don't call the Python object.
PyObject* with_size_new(PyTypeObject* cls, PyObject* args, PyObject* kwargs) {
    return guarded(reinterpret_cast<PyObject*>(cls), [&] {
        const Arguments a = with_size_signature.match(args, kwargs);
        PyObject* fitness = a.get(0);
        std::optional<TreeProblem> problem = fitness_of(fitness);
        // The second test refuses a WithSize as the argument: fitness_of returns its problem with
        // the mark already set.
        if (!problem || problem->with_size) {
            // The repr of an arbitrary object may run Python code and fail, so its result is
            // checked before it goes into the message.
            Ref shown = Ref::steal(check(PyObject_Repr(fitness)));
            raise_value_error(fmt::format(
                "WithSize takes a ql.gp.regression.Regression, a regression problem or a Boolean problem, not {}",
                to_string(shown.get())));
        }
        problem->with_size = true;
        // The wrapped object is kept for the `fitness` property and the repr; scoring needs
        // `problem` alone.
        return WithSizeType::wrap(WithSizeValue{std::move(*problem), Ref::borrow(fitness)},
                                  reinterpret_cast<PyObject*>(cls));
    });
}

PyObject* with_size_fitness(PyObject* self, void*) {
    return guarded(self, [&] {
        const Ref& fitness = WithSizeType::Shared(self)->fitness;
        // The reference is empty once with_size_clear has run, and the property then reads as
        // None.
        return fitness ? fitness : Ref::borrow(Py_None);
    });
}

// Scores the tree without the lock and returns a pair of floats. A tree with 3 wrong cases and 15
// nodes on a Boolean problem gives (3.0, 15.0). If the problem yields no values, the result is a
// single None, not a pair.
PyObject* with_size_call(PyObject* self, PyObject* args, PyObject* kwargs) {
    static const Signature signature("WithSize.__call__()", {required("tree")});
    return guarded(self, [&] {
        const Arguments a = signature.match(args, kwargs);
        WithSizeType::Shared w(self);
        const trees::TreeValue& tree = tree_for(a, 0, w->problem.set);
        // Declared outside the block so that the values survive it: the lock is taken back at the
        // closing brace, before the tuple is built.
        std::optional<std::vector<double>> values;
        {
            WithoutLock released;
            values = w->problem.evaluate(tree.tree);
        }
        if (!values) return Ref::borrow(Py_None);
        // Reading entry 1 relies on the mark set in with_size_new, which makes the size the second
        // value.
        Ref error = from_f64((*values)[0]), size = from_f64((*values)[1]);
        return Ref::steal(check(PyTuple_Pack(2, error.get(), size.get())));
    });
}

PyObject* with_size_repr(PyObject* self) {
    return guarded(self, [&] {
        // Copies the reference instead of pointing into the instance: the repr below may run
        // Python code, and the object has to stay alive until it is done. After a clear the text
        // is `WithSize(None)`.
        Ref fitness = WithSizeType::Shared(self)->fitness;
        Ref shown = Ref::steal(check(PyObject_Repr(fitness ? fitness.get() : Py_None)));
        return Ref::steal(check(PyUnicode_FromFormat("WithSize(%U)", shown.get())));
    });
}

// The wrapped object may refer back to this one (a subclass instance with an attribute
// holding its WithSize): the collector sees the reference and can break the cycle.
int with_size_traverse(PyObject* self, visitproc visit, void* arg) {
    // An instance of a heap type holds a reference to its type, so the type is reported too. A
    // nonzero result from `visit` must be passed on at once.
    if (int r = visit(reinterpret_cast<PyObject*>(Py_TYPE(self)), arg)) return r;
    auto* inst = reinterpret_cast<WithSizeType::Instance*>(self);
    // The collector may look at an instance whose value isn't built yet or is already gone; the
    // value may be read only while `alive` is set.
    if (inst->alive)
        if (PyObject* fitness = inst->value().fitness.get())
            if (int r = visit(fitness, arg)) return r;
    return 0;
}

// Breaks the cycle by dropping the wrapped object alone. `problem` stays, so the instance can
// still score trees afterwards.
int with_size_clear(PyObject* self) {
    auto* inst = reinterpret_cast<WithSizeType::Instance*>(self);
    // Moved out first, released second: the release may run Python code that comes back to this
    // instance, and that code must find the member already emptied.
    if (inst->alive) Ref gone = std::move(inst->value().fitness);
    return 0;
}

PyObject* make_boolean(PyObject* module) { return BooleanProblemType::create(module); }
PyObject* make_with_size(PyObject* module) { return WithSizeType::create(module); }

// The method table has one function type for all calling conventions. The interpreter goes by the
// flags to choose the real one, so a function passed through here must be registered with
// METH_FASTCALL | METH_KEYWORDS, or it is called with the wrong arguments.
PyCFunction fast(PyObject* (*f)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*)) {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

}  // namespace

void BooleanProblemClass::members(ClassMembers& m) {
    const int fastcall = METH_FASTCALL | METH_KEYWORDS;
    // The part of the text before `--` is in the form Python reads as the signature for `inspect`
    // and `help`; a change to the parameters has to be made there too.
    m.methods.push_back({"primitives", &boolean_primitives, METH_NOARGS, "primitives($self)\n--\n\nThe paper's primitive set."});
    m.methods.push_back({"targets", &boolean_targets, METH_NOARGS,
                         "targets($self)\n--\n\nThe right outputs, 64 cases per word: case `c` at bit `c % 64` of "
                         "word `c / 64`."});
    m.methods.push_back({"outputs", fast(&boolean_outputs), fastcall,
                         "outputs($self, tree)\n--\n\nThe tree's outputs, as `targets` lays them out."});
    m.methods.push_back({"errors", fast(&boolean_errors), fastcall,
                         "errors($self, tree)\n--\n\nThe number of cases the tree gets wrong: the fitness, 0 at the "
                         "optimum."});
    m.properties.push_back({"inputs", &boolean_inputs, nullptr, "The number of inputs.", nullptr});
    m.properties.push_back({"cases", &boolean_cases, nullptr, "The number of cases of the truth table, 2^inputs.", nullptr});
    m.properties.push_back(
        {"address_bits", &boolean_address_bits, nullptr, "The multiplexer's address bits, None for even parity.", nullptr});
    m.properties.push_back({"reference", &boolean_reference, nullptr, "The source of the problem.", nullptr});
    m.slots.push_back({Py_tp_new, reinterpret_cast<void*>(&boolean_new)});
    m.slots.push_back({Py_tp_call, reinterpret_cast<void*>(&boolean_call)});
    m.has_constructor = true;
}

void WithSizeClass::members(ClassMembers& m) {
    m.properties.push_back(
        {"fitness", &with_size_fitness, nullptr, "The fitness whose objectives are the first.", nullptr});
    m.slots.push_back({Py_tp_new, reinterpret_cast<void*>(&with_size_new)});
    m.slots.push_back({Py_tp_call, reinterpret_cast<void*>(&with_size_call)});
    m.slots.push_back({Py_tp_repr, reinterpret_cast<void*>(&with_size_repr)});
    m.slots.push_back({Py_tp_traverse, reinterpret_cast<void*>(&with_size_traverse)});
    m.slots.push_back({Py_tp_clear, reinterpret_cast<void*>(&with_size_clear)});
    m.has_constructor = true;
    // Goes with the traverse and clear slots above, which are of use only to a type that takes
    // part in garbage collection.
    m.collected = true;
}

}  // namespace quorlane::py::tree_problems

QUORLANE_CLASS(BooleanProblem, &quorlane::py::tree_problems::make_boolean);
QUORLANE_CLASS(WithSize, &quorlane::py::tree_problems::make_with_size);
