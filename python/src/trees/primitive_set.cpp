// The PrimitiveSet class: a read-only view of a shared primitive set, with its text
// forms, equality, hash, parsing of tree text and JSON for runs and pickling.

#include <Python.h>

#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "float_text.hpp"
#include "lib/entry.hpp"
#include "lib/registry.hpp"
#include "lib/siphash.hpp"
#include "trees/trees.hpp"

namespace quorlane::py::trees {
namespace {

// One user operation is enough to decide, so the search stops at the first. A set without
// primitives counts as not the user's.
bool is_user(const Set& set) {
    for (std::uint32_t i = 0; i < set.primitive_count(); ++i)
        if (std::holds_alternative<gp::trees::User>(set.operation(i))) return true;
    return false;
}

// Arity alone separates the two groups: in a set of `add` with two arguments and `x` with none,
// `functions` true gives `add` and false gives `x`. Each group keeps the set's order, and both
// together cover every primitive once.
std::vector<std::string> names_by_arity(const Set& set, bool functions) {
    std::vector<std::string> out;
    const gp::Tables& t = set.tables();
    for (std::uint32_t i = 0; i < t.primitive_count(); ++i)
        if ((t.arity(i) > 0) == functions) out.push_back(t.name(i));
    return out;
}

// The separator goes before each name but the first, so no names give an empty string and a single
// name stands alone.
std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += ", ";
        out += names[i];
    }
    return out;
}

// The Python package's expression of a constants configuration.
std::string constants_text(const gp::Constants& c) {
    // The visitor is compiled once for each kind of constants. `decay_t` strips the const and
    // reference from the deduced type, without which none of the `is_same_v` tests would match.
    // The last branch takes any other kind and reads `mean` and `deviation`, so a new kind without
    // these fails to compile until it gets its own branch.
    return std::visit(
        [](const auto& k) -> std::string {
            using K = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<K, gp::Constants::Uniform>)
                return fmt::format("Constants.uniform({}, {})", float_debug(k.low), float_debug(k.high));
            else if constexpr (std::is_same_v<K, gp::Constants::Integers>)
                return fmt::format("Constants.integers({}, {})", k.low, k.high);
            else if constexpr (std::is_same_v<K, gp::Constants::Choice>) {
                std::vector<std::string> values;
                // Each value is turned into text on its own, as `joined` takes strings; the
                // brackets then make it a Python list.
                for (double v : k.values) values.push_back(float_debug(v));
                return fmt::format("Constants.choice([{}])", joined(values));
            } else
                return fmt::format("Constants.normal({}, {})", float_debug(k.mean), float_debug(k.deviation));
        },
        c.kind());
}

Ref string_list(const std::vector<std::string>& names) {
    Ref list = Ref::steal(check(PyList_New(0)));
    for (const std::string& n : names) {
        Ref item = from_string(n);
        if (PyList_Append(list.get(), item.get()) != 0) throw PythonError{};
    }
    return list;
}

// The lambda runs inside `guarded` because CPython calls getters as C functions, which C++
// exceptions must not pass through. The temporary `Shared` lives to the end of the full
// expression, so the set stays accessible while its names are read.
PyObject* functions_getter(PyObject* self, void*) {
    return guarded(self, [&] { return string_list(names_by_arity(*PrimitiveSetType::Shared(self), true)); });
}
PyObject* terminals_getter(PyObject* self, void*) {
    return guarded(self, [&] { return string_list(names_by_arity(*PrimitiveSetType::Shared(self), false)); });
}
PyObject* types_getter(PyObject* self, void*) {
    return guarded(self, [&] { return string_list(PrimitiveSetType::Shared(self)->types()); });
}
PyObject* root_type_getter(PyObject* self, void*) {
    return guarded(self, [&] {
        PrimitiveSetType::Shared set(self);
        return from_string(set->tables().type_name(set->root()));
    });
}
PyObject* constants_getter(PyObject* self, void*) {
    return guarded(self, [&] {
        PrimitiveSetType::Shared set(self);
        // Only the root type's constants are looked up, so a set whose constants all belong to
        // other types gives None here.
        const gp::Constants* c = set->tables().constants_of(set->root());
        return c != nullptr ? from_string(constants_text(*c)) : Ref::borrow(Py_None);
    });
}

PyObject* parse_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    // Static, so the signature is built on the first call and reused by later ones.
    static const Signature signature("PrimitiveSet.parse()", {required("text")});
    return guarded(self, [&] {
        const Arguments a = signature.match(args, nargs, kwnames);
        const std::string text = a.str(0);
        PrimitiveSetType::Shared set(self);
        auto tree = set->parse(text);
        if (!tree) raise_value_error(error_message(tree.error()));
        // The parsed tree is moved, but the set is passed on without a move, as this object goes
        // on using it.
        return TreeType::wrap(TreeValue{std::move(*tree), *set});
    });
}

PyObject* json_method(PyObject* self, PyObject*) {
    return guarded(self, [&] { return from_string(gp::to_json(*PrimitiveSetType::Shared(self))); });
}

// The inverse of `json_method`, which unpickling also depends on: a change to one form has to be
// matched in the other. The first parameter is passed only to `guarded`; the result is a
// `PrimitiveSet` whatever it is.
PyObject* from_json_method(PyObject* cls, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature signature("PrimitiveSet._from_json()", {required("text")});
    return guarded(cls, [&] {
        const Arguments a = signature.match(args, nargs, kwnames);
        const std::string text = a.str(0);
        auto set = gp::parse_json(text);
        if (!set) raise_value_error(fmt::format("invalid primitive set: {}", set.error()));
        return PrimitiveSetType::wrap(std::move(*set));
    });
}

PyObject* reduce_method(PyObject* self, PyObject*) {
    return guarded(self, [&] {
        Ref json = from_string(gp::to_json(*PrimitiveSetType::Shared(self)));
        // The arguments have to be a tuple even for the single JSON text, since unpickling calls
        // the function with the tuple's items. `PyTuple_Pack` takes its own reference, so `json`
        // releases its own as usual.
        return reduce_through_json(self, Ref::steal(check(PyTuple_Pack(1, json.get()))));
    });
}

PyObject* compare(PyObject* self, PyObject* other, int op) {
    return guarded(self, [&] {
        return compare_values<PrimitiveSetType>(self, other, op, [](const Set& a, const Set& b) { return same_set(a, b); });
    });
}

// Covers the names of the functions, then those of the terminals. Types, root type and constants
// are left out, so sets differing only there share a hash; that costs a comparison in a dict but
// breaks nothing.
Py_hash_t hash(PyObject* self) {
    return guarded_int(self, [&]() -> Py_hash_t {
        PrimitiveSetType::Shared set(self);
        HashBytes bytes;
        for (bool functions : {true, false}) {
            const auto names = names_by_arity(*set, functions);
            // The count marks where the functions end and the terminals begin, so moving a name
            // from one group to the other changes the bytes hashed.
            bytes.u64(names.size());
            for (const std::string& n : names) {
                bytes.text(n);
                // The byte 0xFF never occurs in UTF-8 text, so it ends a name unambiguously: `ab`,
                // `c` and `a`, `bc` give different bytes.
                bytes.byte(0xFF);
            }
        }
        return static_cast<Py_hash_t>(bytes.hash());
    });
}

PyObject* repr(PyObject* self) {
    return guarded(self, [&] {
        PrimitiveSetType::Shared set(self);
        std::string out = "PrimitiveSet(";
        // Types are shown only for sets with user operations; for others the text starts with the
        // functions.
        if (is_user(*set)) out += fmt::format("types=[{}], ", joined(set->types()));
        out += fmt::format("functions=[{}], terminals=[{}]", joined(names_by_arity(*set, true)),
                           joined(names_by_arity(*set, false)));
        // The pointer is null when the root type has no constants, and the part is then left out
        // rather than shown as None.
        if (const gp::Constants* c = set->tables().constants_of(set->root()))
            out += ", constants=" + constants_text(*c);
        out += ")";
        return from_string(out);
    });
}

// The cast through `void (*)()` is the usual way to store a four-parameter function as a
// `PyCFunction`. CPython picks the real call form from the flags, so the flags and the function's
// parameters must agree. The definition has static storage because function objects keep a pointer
// to it.
PyMethodDef from_json_def = {"_from_json",
                             reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&from_json_method)),
                             METH_FASTCALL | METH_KEYWORDS,
                             "_from_json(text)\n--\n\nThe set of its JSON description, as `_json` gives it."};

// `_from_json` is added after the class is created instead of in `members`, because it is called
// on the class, without an instance.
PyObject* make_class(PyObject* module) {
    return add_static_method(PrimitiveSetType::create(module), &from_json_def);
}

}  // namespace

void PrimitiveSetClass::members(ClassMembers& m) {
    m.methods.push_back({"_json", &json_method, METH_NOARGS, "_json($self)\n--\n\nThe set as JSON, for a run's description."});
    m.methods.push_back({"parse", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&parse_method)),
                         METH_FASTCALL | METH_KEYWORDS,
                         "parse($self, text)\n--\n\nThe tree written as `display` writes it, e.g. `add(mul(x, x), 0.5)`."});
    m.methods.push_back({"__reduce__", &reduce_method, METH_NOARGS, "__reduce__($self)\n--\n\n"});
    // The null after the getter is the setter's place: without one, Python refuses assignment,
    // which keeps the set read-only.
    m.properties.push_back({"functions", &functions_getter, nullptr, "The names of the functions, in order.", nullptr});
    m.properties.push_back(
        {"terminals", &terminals_getter, nullptr, "The names of the terminals (variables or inputs), in order.", nullptr});
    m.properties.push_back({"types", &types_getter, nullptr, "The names of the types, in order.", nullptr});
    m.properties.push_back({"root_type", &root_type_getter, nullptr, "The name of the type that trees return.", nullptr});
    m.properties.push_back({"constants", &constants_getter, nullptr,
                            "The ephemeral random constants of the root type, as text, or None.", nullptr});
    m.slots.push_back({Py_tp_richcompare, reinterpret_cast<void*>(&compare)});
    // Needed alongside the comparison: CPython makes a type unhashable when it defines rich
    // comparison without a hash.
    m.slots.push_back({Py_tp_hash, reinterpret_cast<void*>(&hash)});
    m.slots.push_back({Py_tp_repr, reinterpret_cast<void*>(&repr)});
}

// Copies a set over one family of operations into the module's common type. Primitives are added
// in index order, so an index into the old set names the same primitive in the new one; names,
// argument types and return types carry over unchanged, and only the operation is wrapped.
template <class Operation>
Set rebuild(const gp::PrimitiveSet<Operation>& set) {
    std::vector<gp::Primitive<gp::trees::Op>> primitives;
    for (std::uint32_t i = 0; i < set.primitive_count(); ++i) {
        const gp::Primitive<Operation> p = set.primitive(i);
        primitives.push_back({p.name, gp::trees::Op{p.value}, p.args, p.returns});
    }
    auto made = Set::user(set.types(), std::move(primitives), set.constants(), set.root());
    // The source set has already been built with the same types, primitives and constants, so a
    // refusal here would be an error in the program and not in the user's input. Hence an
    // assertion and not a ValueError.
    QUORLANE_ENSURE(made.has_value(), "a built-in set rebuilt over the module's operations");
    return std::move(*made);
}

// The two overloads give callers one name for both families and keep the template private to this
// source.
Set op_set(const gp::PrimitiveSet<gp::Math>& set) { return rebuild(set); }
Set op_set(const gp::PrimitiveSet<gp::Logic>& set) { return rebuild(set); }

}  // namespace quorlane::py::trees

QUORLANE_CLASS(PrimitiveSet, &quorlane::py::trees::make_class);
