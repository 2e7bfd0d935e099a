#pragma once
// Folder python/src/trees/ (layer 8): genetic programming from Python: the classes
// PrimitiveSet, Tree and Node, tree evaluation, and the module's GP functions. The
// shared services that tree problems and runs use are declared here.

#include <Python.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/gp.hpp"
#include "config/gp_description.hpp"
#include "gp/primitives.hpp"
#include "gp/representation.hpp"
#include "lib/class_type.hpp"

namespace quorlane::py::trees {

using Set = gp::PrimitiveSet<gp::trees::Op>;
using Gp = gp::representation::Gp<gp::trees::Op>;

struct PrimitiveSetClass {
    using Value = Set;
    static constexpr const char* name = "PrimitiveSet";
    static constexpr const char* module = "quorlane._quorlane";
    static constexpr const char* doc =
        "A primitive set: the functions, terminals and constants of expression trees\n"
        "(docs/genetic-programming.md).";
    static constexpr bool subclassable = false;
    static void members(ClassMembers& m);
};
using PrimitiveSetType = ClassType<PrimitiveSetClass>;

// A tree and the set whose primitives its nodes name.
struct TreeValue {
    gp::Tree tree;
    Set set;
};

struct TreeClass {
    using Value = TreeValue;
    static constexpr const char* name = "Tree";
    static constexpr const char* module = "quorlane._quorlane";
    static constexpr const char* doc = "An expression tree: its nodes and its primitive set (docs/genetic-programming.md).";
    static constexpr bool subclassable = false;
    static void members(ClassMembers& m);
};
using TreeType = ClassType<TreeClass>;

// Two holders of sets: the same set, or equal descriptions.
inline bool same_set(const Set& a, const Set& b) { return a == b; }

// What pickle takes: the type's `_from_json` and the arguments to call it with.
Ref reduce_through_json(PyObject* self, Ref arguments);

// Equality of two values of one class: `!=` as the negation of `==`, other orders not
// implemented, another type unequal.
template <class Type, class Same>
Ref compare_values(PyObject* self, PyObject* other, int op, Same same) {
    if (op == Py_NE) {
        const int equal = PyObject_RichCompareBool(self, other, Py_EQ);
        if (equal < 0) throw PythonError{};
        return from_bool(equal == 0);
    }
    if (op != Py_EQ) return Ref::borrow(Py_NotImplemented);
    if (!Type::is_instance(other)) return from_bool(false);
    typename Type::Shared a(self), b(other);
    return from_bool(same(*a, *b));
}

// The representation of a GP description's JSON text, or ValueError.
Gp gp_from_json(std::string_view description);
// The representation of a read "gp" genome record, or the error of its refusal, worded
// as the user sees it ("invalid setting `Gp.max_depth`: ...").
std::expected<Gp, std::string> gp_from_python(const config::Gp& record);

// A built-in math or logic set rebuilt over the module's primitive type.
Set op_set(const gp::PrimitiveSet<gp::Math>& set);
Set op_set(const gp::PrimitiveSet<gp::Logic>& set);

// The tree held by a Tree argument (TypeError for another object).
const TreeValue& tree_of(PyObject* o);

// The refusal of points `x` whose shape is neither one nor two dimensions.
[[noreturn]] void raise_x_shape(const std::vector<std::size_t>& shape);

// The hash of a tree's nodes (the set takes no part).
std::int64_t tree_hash(const gp::Tree& tree);

}  // namespace quorlane::py::trees
