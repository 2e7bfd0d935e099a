// The Tree and Node classes: a tree's text form, nodes, depth, equality, hash and JSON
// for runs and pickling. Tree evaluation is in evaluate.cpp.

#include <Python.h>

#include <bit>
#include <optional>
#include <string>
#include <variant>

#include <fmt/format.h>

#include "lib/entry.hpp"
#include "lib/registry.hpp"
#include "lib/siphash.hpp"
#include "trees/trees.hpp"

namespace quorlane::py::trees {

// Defined in evaluate.cpp.
PyObject* evaluate_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

namespace {

// Holds copies of the names and not references into the tree or its set, so a `Node` stays usable
// after its tree is gone. `value` is filled for constants only; `arity` stays 0 for them by
// default.
struct NodeValue {
    std::string kind;
    std::string name;
    std::size_t arity = 0;
    std::string type;
    std::optional<double> value;
};

// Describes the Python class to `ClassType`, which supplies `wrap` and `Shared` for it. It has no
// constructor of its own here: the nodes come from `nodes_method`.
struct NodeClass {
    using Value = NodeValue;
    static constexpr const char* name = "Node";
    static constexpr const char* module = "quorlane.gp";
    static constexpr const char* doc =
        "A node of a tree, as `Tree.nodes` gives it: its kind (\"function\", \"terminal\" or \"constant\"),\nits "
        "name (a constant's value as the tree's text writes it), its number of children, its type\nand a constant's "
        "value (None for a function or terminal). See docs/genetic-programming.md.";
    static constexpr bool subclassable = false;
    static void members(ClassMembers& m);
};
using NodeType = ClassType<NodeClass>;

PyObject* node_kind(PyObject* self, void*) {
    return guarded(self, [&] { return from_string(NodeType::Shared(self)->kind); });
}
PyObject* node_name(PyObject* self, void*) {
    return guarded(self, [&] { return from_string(NodeType::Shared(self)->name); });
}
PyObject* node_arity(PyObject* self, void*) {
    return guarded(self, [&] { return from_u64(NodeType::Shared(self)->arity); });
}
PyObject* node_type(PyObject* self, void*) {
    return guarded(self, [&] { return from_string(NodeType::Shared(self)->type); });
}
PyObject* node_value(PyObject* self, void*) {
    return guarded(self, [&] {
        NodeType::Shared node(self);
        // Tests whether a value is present, not whether it is nonzero: a constant of 0.0 gives
        // 0.0, while functions and terminals give None.
        return node->value ? from_f64(*node->value) : Ref::borrow(Py_None);
    });
}
// Leaves out `value`, since a constant's name already is its text. A variable `x` shows as kind
// 'terminal', name 'x' and arity 0.
PyObject* node_repr(PyObject* self) {
    return guarded(self, [&] {
        NodeType::Shared n(self);
        return from_string(fmt::format("Node(kind='{}', name='{}', arity={}, type='{}')", n->kind, n->name, n->arity, n->type));
    });
}

}  // namespace

// None of the properties has a setter, so a node can't be changed from Python and never falls out
// of step with the tree it was read from.
void NodeClass::members(ClassMembers& m) {
    m.properties.push_back({"kind", &node_kind, nullptr, nullptr, nullptr});
    m.properties.push_back({"name", &node_name, nullptr, nullptr, nullptr});
    m.properties.push_back({"arity", &node_arity, nullptr, nullptr, nullptr});
    m.properties.push_back({"type", &node_type, nullptr, nullptr, nullptr});
    m.properties.push_back({"value", &node_value, nullptr, nullptr, nullptr});
    m.slots.push_back({Py_tp_repr, reinterpret_cast<void*>(&node_repr)});
}

// The reference points into the Python object, so the caller has to keep `o` alive for as long as
// it uses the result.
const TreeValue& tree_of(PyObject* o) { return TreeType::instance(o).value(); }

// Feeds the node count and then each node in prefix order to the hasher. The set isn't included,
// so the same nodes over two different sets hash alike. It serves both Python's `hash` and the
// search for duplicates in `gp_ramped_half_and_half`, and it touches no Python object, which lets
// the latter call it without the lock.
std::int64_t tree_hash(const gp::Tree& tree) {
    HashBytes bytes;
    bytes.u64(tree.nodes.size());
    for (const gp::Node& node : tree.nodes) {
        if (const auto* p = std::get_if<gp::PrimitiveNode>(&node)) {
            // The leading byte tells the two kinds of node apart, so a primitive's index can't be
            // mistaken for the start of a constant.
            bytes.byte(0x00);
            bytes.u32(p->index);
        } else {
            const auto& c = std::get<gp::ConstantNode>(node);
            bytes.byte(0x01);
            bytes.u16(c.ty.index);
            // The number goes in as its 64-bit pattern, without rounding or conversion to text:
            // 0.5 is hashed as 0x3FE0000000000000.
            bytes.u64(std::bit_cast<std::uint64_t>(c.value));
        }
    }
    return bytes.hash();
}

// Builds the pair that pickle expects from `__reduce__`: a callable and the tuple of its
// arguments. `PrimitiveSet` and `Tree` share it, so each has to offer a `_from_json` taking the
// arguments in the order its `reduce_method` packs them.
Ref reduce_through_json(PyObject* self, Ref arguments) {
    Ref function =
        Ref::steal(check(PyObject_GetAttrString(reinterpret_cast<PyObject*>(Py_TYPE(self)), "_from_json")));
    return Ref::steal(check(PyTuple_Pack(2, function.get(), arguments.get())));
}

namespace {

PyObject* display_method(PyObject* self, PyObject*) {
    return guarded(self, [&] {
        TreeType::Shared t(self);
        // Display needs the set as well as the nodes, since the nodes store indexes and the names
        // are in the set.
        return from_string(gp::display(t->set, t->tree.nodes));
    });
}

// `str()` and `display()` give the same text. The second parameter is unused there, so null will
// do.
PyObject* str_slot(PyObject* self) { return display_method(self, nullptr); }

// The text is copied out in an inner block, so that the access to the tree has ended before
// Python's own functions run.
PyObject* repr_slot(PyObject* self) {
    return guarded(self, [&] {
        std::string text;
        {
            TreeType::Shared t(self);
            text = gp::display(t->set, t->tree.nodes);
        }
        Ref s = from_string(text);
        // Python's repr of the string adds the quotes and escapes, so the tree `add(x, x)` is
        // shown as `Tree('add(x, x)')`.
        Ref r = Ref::steal(check(PyObject_Repr(s.get())));
        return Ref::steal(check(PyUnicode_FromFormat("Tree(%U)", r.get())));
    });
}

// Translates each stored node into a self-contained `Node`, resolving indexes through the set. The
// list is built anew on each call, so changing it doesn't affect the tree.
PyObject* nodes_method(PyObject* self, PyObject*) {
    return guarded(self, [&] {
        TreeType::Shared t(self);
        const gp::Tables& set = t->set.tables();
        Ref list = Ref::steal(check(PyList_New(0)));
        for (const gp::Node& node : t->tree.nodes) {
            NodeValue v;
            if (const auto* p = std::get_if<gp::PrimitiveNode>(&node)) {
                v.arity = set.arity(p->index);
                // There is no separate mark for terminals: a primitive without arguments is one.
                v.kind = v.arity > 0 ? "function" : "terminal";
                v.name = set.name(p->index);
                v.type = set.type_name(set.returns(p->index));
            } else {
                const auto& c = std::get<gp::ConstantNode>(node);
                v.kind = "constant";
                // Constants have no entry in the set, so the name is made from the number, and the
                // type comes from the node itself and not from a primitive.
                v.name = gp::constant_text(c.value);
                v.type = set.type_name(c.ty);
                v.value = c.value;
            }
            Ref item = NodeType::wrap(std::move(v));
            if (PyList_Append(list.get(), item.get()) != 0) throw PythonError{};
        }
        return list;
    });
}

// The length counts nodes, constants included: `add(mul(x, x), 0.5)` has 5.
Py_ssize_t length(PyObject* self) {
    return guarded_int(self, [&]() -> Py_ssize_t {
        return static_cast<Py_ssize_t>(TreeType::Shared(self)->tree.nodes.size());
    });
}

PyObject* depth_getter(PyObject* self, void*) {
    return guarded(self, [&] {
        TreeType::Shared t(self);
        // Computed from the flat node list on each access. The set supplies the arities that show
        // where each subtree ends.
        return from_u64(gp::Tree::depth(t->set, t->tree.nodes));
    });
}

// Wraps the set in a new Python object on each access, so two reads give equal sets but not
// necessarily the same object.
PyObject* primitives_getter(PyObject* self, void*) {
    return guarded(self, [&] { return PrimitiveSetType::wrap(TreeType::Shared(self)->set); });
}

PyObject* json_method(PyObject* self, PyObject*) {
    // Writes the nodes alone. Reading them back needs the set's JSON too, which is why
    // `_from_json` takes both.
    return guarded(self, [&] { return from_string(gp::tree_to_json(TreeType::Shared(self)->tree)); });
}

// Rebuilds a tree from outside text, so it checks more than the syntax: indexes, arities and types
// in the JSON could disagree with the set. The set is read first, as the tree can be judged only
// against it.
PyObject* from_json_method(PyObject* cls, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature signature("Tree._from_json()", {required("set"), required("tree")});
    return guarded(cls, [&] {
        const Arguments a = signature.match(args, nargs, kwnames);
        const std::string set_text = a.str(0);
        const std::string tree_text = a.str(1);
        auto set = gp::parse_json(set_text);
        if (!set) raise_value_error(fmt::format("invalid primitive set: {}", set.error()));
        auto tree = gp::tree_from_json(tree_text);
        if (!tree) raise_value_error(fmt::format("invalid tree: {}", tree.error()));
        // Limits no tree of a module reaches: the check tests that the tree is well formed
        // and well typed.
        const std::uint64_t limit = gp::representation::max_limit;
        const std::uint64_t least = set->tables().lowest_depth(set->root());
        // A `Gp` can't be made without an initialization, but nothing is drawn from it here. Using
        // the root type's least depth for both ends gives a range that this set can meet.
        gp::representation::Init init{gp::representation::Init::Method::Grow, least, least};
        auto gp = Gp::create(*set, init, limit, limit);
        if (!gp) raise_value_error(error_message(gp.error()));
        if (auto ok = Gp::validate(*gp, *tree); !ok) raise_value_error(error_message(ok.error()));
        // The moves come last: both the creation of the `Gp` and the validation read the set and
        // the tree in place.
        return TreeType::wrap(TreeValue{std::move(*tree), std::move(*set)});
    });
}

PyObject* reduce_method(PyObject* self, PyObject*) {
    return guarded(self, [&] {
        // Both texts are made while the tree is accessible and outlive the block, so the access
        // ends before any Python object is created.
        std::string set_json, tree_json;
        {
            TreeType::Shared t(self);
            set_json = gp::to_json(t->set);
            tree_json = gp::tree_to_json(t->tree);
        }
        Ref a = from_string(set_json), b = from_string(tree_json);
        // The set goes first and the tree second, matching the signature of `_from_json`.
        return reduce_through_json(self, Ref::steal(check(PyTuple_Pack(2, a.get(), b.get()))));
    });
}

PyObject* compare(PyObject* self, PyObject* other, int op) {
    return guarded(self, [&] {
        return compare_values<TreeType>(self, other, op, [](const TreeValue& a, const TreeValue& b) {
            // Equal nodes aren't enough, as index 0 may be `add` in one set and `mul` in another.
            // The nodes are compared first, so trees that differ there skip the comparison of
            // sets.
            return a.tree == b.tree && same_set(a.set, b.set);
        });
    });
}

Py_hash_t hash(PyObject* self) {
    // Leaving the set out agrees with `compare`: equal trees have equal nodes, and those with
    // equal nodes but different sets merely collide.
    return guarded_int(self, [&]() -> Py_hash_t { return static_cast<Py_hash_t>(tree_hash(TreeType::Shared(self)->tree)); });
}

// Static for the life of the module, as CPython keeps a pointer to it. The flags must go on
// matching the four parameters of `from_json_method`.
PyMethodDef from_json_def = {"_from_json",
                             reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&from_json_method)),
                             METH_FASTCALL | METH_KEYWORDS,
                             "_from_json(set, tree)\n--\n\nThe tree of its JSON descriptions, as `_json` gives them."};

PyObject* make_class(PyObject* module) { return add_static_method(TreeType::create(module), &from_json_def); }
PyObject* make_node_class(PyObject* module) { return NodeType::create(module); }

}  // namespace

void TreeClass::members(ClassMembers& m) {
    m.methods.push_back({"_json", &json_method, METH_NOARGS,
                         "_json($self)\n--\n\nThe tree's nodes as JSON, for a run's description."});
    m.methods.push_back({"display", &display_method, METH_NOARGS,
                         "display($self)\n--\n\nThe tree as text, e.g. `add(mul(x, x), 0.5)`."});
    m.methods.push_back({"nodes", &nodes_method, METH_NOARGS,
                         "nodes($self)\n--\n\nThe nodes in prefix order: each function followed by its children's "
                         "subtrees, in order."});
    m.methods.push_back({"__reduce__", &reduce_method, METH_NOARGS, "__reduce__($self)\n--\n\n"});
    // Defined in another source file, hence the declaration near the top; its parameters have to
    // match both that declaration and the flags given here.
    m.methods.push_back(
        {"evaluate", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&evaluate_method)),
         METH_FASTCALL | METH_KEYWORDS,
         "evaluate($self, x, functions=None)\n--\n\nThe tree's values at points, on all of them at once: `x` holds a "
         "point per row, a value\nper variable (or input) in the order of the set's terminals, or for one variable a "
         "1-D\narray of its values. Numbers for regression's primitives, bools for the Boolean ones.\n\nWith "
         "`functions`, a tree of the user's own primitives: each function's callable, by\nname, called once per node, "
         "its children's values before it; the terminals' values from\n`x`, a mapping by name or an array as above, a "
         "column per terminal."});
    m.properties.push_back({"depth", &depth_getter, nullptr, "The depth: 0 for a single node.", nullptr});
    m.properties.push_back({"primitives", &primitives_getter, nullptr, "The primitive set.", nullptr});
    m.slots.push_back({Py_tp_richcompare, reinterpret_cast<void*>(&compare)});
    // Has to stay together with the comparison slot, or trees could no longer be members of a set
    // or keys of a dict.
    m.slots.push_back({Py_tp_hash, reinterpret_cast<void*>(&hash)});
    m.slots.push_back({Py_tp_repr, reinterpret_cast<void*>(&repr_slot)});
    m.slots.push_back({Py_tp_str, reinterpret_cast<void*>(&str_slot)});
    // The sequence slot for the length is what makes `len(tree)` work; no item slot is set, so a
    // tree can't be indexed and its nodes are reached through `nodes()`.
    m.slots.push_back({Py_sq_length, reinterpret_cast<void*>(&length)});
}

}  // namespace quorlane::py::trees

QUORLANE_CLASS(Tree, &quorlane::py::trees::make_class);
// `Node` is registered as a class of its own so that its type exists when `nodes_method` wraps
// values in it.
QUORLANE_CLASS(Node, &quorlane::py::trees::make_node_class);
