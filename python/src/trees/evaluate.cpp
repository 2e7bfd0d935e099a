// Tree.evaluate: a tree's values at many points at once. Built-in primitives run as
// column loops without the interpreter lock; a tree of the user's own primitives calls
// the user's Python functions, once per node, with whole columns.

#include <Python.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "gp/regression.hpp"
#include "lib/array.hpp"
#include "lib/entry.hpp"
#include "lib/lock.hpp"
#include "trees/trees.hpp"

namespace quorlane::py::trees {
namespace {


// Anything but zero is true, negative numbers and NaN included; -0.0 is false.
bool truth(double v) { return v != 0.0; }

// Works point by point over out.size() values and writes exactly 1.0 or 0.0, whatever nonzero
// numbers come in. The caller must supply as many args as the operation reads, three for If; only
// Input reads `input`.
void apply_logic(gp::Logic op, std::span<const std::span<const double>> args, std::span<const double> input,
                 std::span<double> out) {
    const std::size_t n = out.size();
    // The loop sits inside put, so the switch is decided once per node and not once per point.
    auto put = [&](auto f) {
        for (std::size_t i = 0; i < n; ++i) out[i] = f(i) ? 1.0 : 0.0;
    };
    switch (op.code) {
    case gp::LogicCode::And: return put([&](std::size_t i) { return truth(args[0][i]) && truth(args[1][i]); });
    case gp::LogicCode::Or: return put([&](std::size_t i) { return truth(args[0][i]) || truth(args[1][i]); });
    case gp::LogicCode::Nand: return put([&](std::size_t i) { return !truth(args[0][i]) || !truth(args[1][i]); });
    case gp::LogicCode::Nor: return put([&](std::size_t i) { return !truth(args[0][i]) && !truth(args[1][i]); });
    case gp::LogicCode::Not: return put([&](std::size_t i) { return !truth(args[0][i]); });
    case gp::LogicCode::If:
        // All three columns are already computed, so If only selects. Condition {1, 0}, then {0,
        // 0} and else {0, 3} give {0, 1}: the chosen 3 is reduced to 1.
        return put([&](std::size_t i) { return truth(args[0][i]) ? truth(args[1][i]) : truth(args[2][i]); });
    // Raw values are reduced as well, so 2.5 becomes 1.0. An input therefore needs a column of its
    // own and cannot be read in place as a Math variable is.
    case gp::LogicCode::Input: return put([&](std::size_t i) { return truth(input[i]); });
    }
    // Each case above returns, so only a code outside the listed ones gets here.
    internal_failure("a logic operation");
}

// The variable or input number of a terminal of the built-in operations, if it is one.
std::optional<std::size_t> variable_of(const gp::trees::Op& op) {
    if (const auto* m = std::get_if<gp::Math>(&op); m != nullptr && m->code == gp::MathCode::Variable) return m->variable;
    if (const auto* l = std::get_if<gp::Logic>(&op); l != nullptr && l->code == gp::LogicCode::Input) return l->input;
    return std::nullopt;
}

// The column machine: nodes from last to first, columns recycled through a free list. A
// variable's values are read where they are, without a column of their own (but for the
// root); the root writes into `root`.
void evaluate_columns(const gp::Tree& tree, const Set& set, std::span<const std::span<const double>> variables,
                      std::span<double> root) {
    // Marks a value whose memory is not in the pool, so that it is never put on the free list.
    constexpr std::uint32_t borrowed = UINT32_MAX;
    const std::size_t n = root.size();
    // Growing the pool moves the inner vectors but not their heap buffers, so data pointers
    // already on the stack stay valid. A container that moved the numbers themselves would break
    // them.
    std::vector<std::vector<double>> pool;
    std::vector<std::uint32_t> free;
    struct Value {
        const double* data;
        std::uint32_t column;  // in the pool, or `borrowed`
    };
    std::vector<Value> stack;
    std::vector<std::span<const double>> args;
    const gp::Tables& tables = set.tables();
    // Each operator comes before its arguments in the node list, so walking backwards computes the
    // arguments first and leaves argument 0 on top. For [subtract, x, 1], 1 is pushed, then x, and
    // subtract takes x as args[0] and 1 as args[1].
    for (std::size_t p = tree.nodes.size(); p-- > 0;) {
        const gp::Node& node = tree.nodes[p];
        std::optional<std::size_t> variable;
        const gp::trees::Op* op = nullptr;
        if (const auto* primitive = std::get_if<gp::PrimitiveNode>(&node)) {
            op = &set.operation(primitive->index);
            variable = variable_of(*op);
            // Two cases are excluded: the root, whose values must end up in `root`, and logic
            // inputs, which still have to be reduced to 0 or 1.
            if (variable && p > 0 && std::holds_alternative<gp::Math>(*op)) {
                stack.push_back({variables[*variable].data(), borrowed});
                continue;
            }
        }
        // Stays `borrowed` for the root, whose memory belongs to the caller.
        std::uint32_t column = borrowed;
        std::span<double> out = root;
        if (p > 0) {
            // A recycled column still holds the values of an earlier node until this node's result
            // is written over them.
            if (!free.empty()) {
                column = free.back();
                free.pop_back();
            } else {
                column = static_cast<std::uint32_t>(pool.size());
                pool.emplace_back(n, 0.0);
            }
            out = pool[column];
        }
        if (const auto* c = std::get_if<gp::ConstantNode>(&node)) {
            // Repeated for every point, so that operators see nothing but full columns.
            std::fill(out.begin(), out.end(), c->value);
        } else {
            const std::size_t k = tables.arity(std::get<gp::PrimitiveNode>(node).index);
            // Must hold before the unsigned subtraction below, which would otherwise wrap around.
            QUORLANE_ENSURE(stack.size() >= k, "the arguments of a node");
            args.clear();
            // Reads from the top down without popping. With three values stacked and k = 2,
            // args[0] is stack[2] and args[1] is stack[1].
            for (std::size_t i = 0; i < k; ++i) args.emplace_back(stack[stack.size() - 1 - i].data, n);
            if (const auto* m = std::get_if<gp::Math>(op)) {
                // A Math variable reaches this line only as the root, since elsewhere it was
                // pushed in place above.
                if (variable) std::copy_n(variables[*variable].begin(), n, out.begin());
                else gp::regression::apply_primitive(*m, args, {}, out);
            } else {
                // An Input has arity 0, so its args are empty and its values arrive through the
                // separate span.
                apply_logic(std::get<gp::Logic>(*op), args, variable ? variables[*variable] : std::span<const double>(),
                            out);
            }
            // The arguments' columns are released only after the result is written, so a node's
            // output never shares memory with its arguments. A long chain of one-argument
            // operators still needs just two columns, used in turn.
            for (std::size_t i = 0; i < k; ++i) {
                if (stack.back().column != borrowed) free.push_back(stack.back().column);
                stack.pop_back();
            }
        }
        stack.push_back({out.data(), column});
    }
    QUORLANE_ENSURE(stack.size() == 1, "one value left of a tree");
}

// Does everything that touches Python objects before or after the unlocked block: converting x,
// allocating the result and building the bool array. The result is bool when the set has only
// logic operations and float64 otherwise.
Ref evaluate_builtin(const TreeValue& t, PyObject* x_object) {
    const Set& set = t.set;
    std::vector<std::size_t> shape;
    Ref array = as_f64_array(x_object, shape);
    if (shape.size() != 1 && shape.size() != 2) raise_x_shape(shape);
    const ArrayView<double> x = f64_view(array.get());
    const std::size_t n = x.rows;
    const std::size_t columns = shape.size() == 1 ? 1 : x.cols;
    // One more than the highest variable number in the set, not in this tree. If the set has
    // variables 0 to 2, an x of two columns is refused even for a tree that reads only variable 0;
    // surplus columns are ignored.
    std::size_t needed = 0;
    // A set without primitives starts as false, so its constants are returned as floats.
    bool all_logic = set.primitive_count() > 0;
    for (std::uint32_t i = 0; i < set.primitive_count(); ++i) {
        const gp::trees::Op& op = set.operation(i);
        if (std::holds_alternative<gp::Math>(op)) all_logic = false;
        if (auto v = variable_of(op)) needed = std::max<std::size_t>(needed, *v + 1);
    }
    if (columns < needed)
        raise_value_error(fmt::format("the tree's set has {} variables, but x has {} columns", needed, columns));
    // Only the columns the set reads are copied out.
    std::vector<std::vector<double>> copies(needed, std::vector<double>(n));
    // Turns rows into contiguous columns owned by this call, so the unlocked loops never read the
    // caller's array, which other threads could change meanwhile.
    for (std::size_t c = 0; c < needed; ++c)
        for (std::size_t r = 0; r < n; ++r) copies[c][r] = shape.size() == 1 ? x[r] : x.at(r, c);
    // These spans point into `copies`, which must not be resized from here on.
    std::vector<std::span<const double>> variables(copies.begin(), copies.end());
    double* out = nullptr;
    std::vector<double> truths;
    Ref result;
    // The column machine writes doubles, which cannot go straight into a bool array, so logic
    // results pass through `truths`. The float array is a Python object and must be created while
    // the lock is held.
    if (all_logic) truths.resize(n);
    else result = new_f64_array(n, &out);
    {
        // Nothing in this scope may touch a Python object. `out` is plain memory of an array that
        // no other code has seen yet.
        WithoutLock released;
        evaluate_columns(t.tree, set, variables, all_logic ? std::span<double>(truths) : std::span<double>(out, n));
    }
    if (all_logic) {
        bool* flags = nullptr;
        result = new_bool_array(n, &flags);
        for (std::size_t i = 0; i < n; ++i) flags[i] = truth(truths[i]);
    }
    return result;
}

// Dicts take the short way. Other objects must count as collections.abc.Mapping; having
// __getitem__ alone is not enough, so arrays and lists are not taken for mappings.
bool is_mapping(PyObject* o) {
    if (PyDict_Check(o)) return true;
    Ref abc = Ref::steal(check(PyImport_ImportModule("collections.abc")));
    Ref mapping = Ref::steal(check(PyObject_GetAttrString(abc.get(), "Mapping")));
    const int yes = PyObject_IsInstance(o, mapping.get());
    if (yes < 0) throw PythonError{};
    return yes == 1;
}

// Any failure of a lookup becomes the caller's message.
Ref lookup(PyObject* mapping, const std::string& name, const std::string& message) {
    Ref key = from_string(name);
    // Goes through the object's own indexing, so a defaultdict can supply a missing name. The
    // result is a new reference, which is why it is stolen below.
    PyObject* item = PyObject_GetItem(mapping, key.get());
    if (item == nullptr) {
        PyErr_Clear();
        raise_value_error(message);
    }
    return Ref::steal(item);
}

// First resolves every primitive of the set to a function or a terminal's value, then runs the
// tree on a stack of Python objects. A missing name is thus reported before any user function
// runs, even if this tree does not use it. The lock is kept throughout.
Ref evaluate_user(const TreeValue& t, PyObject* x, PyObject* functions) {
    const Set& set = t.set;
    const gp::Tables& tables = set.tables();
    if (!is_mapping(functions)) raise_value_error("functions is a mapping of each function's name to a callable");
    const bool x_mapping = is_mapping(x);
    std::vector<Ref> columns;
    if (!x_mapping) {
        Ref numpy = Ref::steal(check(PyImport_ImportModule("numpy")));
        // No dtype is given, so user functions see the array's own type, whereas evaluate_builtin
        // converts to float64.
        Ref array = Ref::steal(check(PyObject_CallMethod(numpy.get(), "asarray", "O", x)));
        Ref ndim_object = Ref::steal(check(PyObject_GetAttrString(array.get(), "ndim")));
        const long ndim = PyLong_AsLong(ndim_object.get());
        if (ndim == -1 && PyErr_Occurred()) throw PythonError{};
        if (ndim == 1) {
            columns.push_back(array);
        } else if (ndim == 2) {
            // Iterating an array yields its rows, so the transpose yields the columns: shape (3,
            // 2) gives two items of three values.
            Ref transposed = Ref::steal(check(PyObject_GetAttrString(array.get(), "T")));
            Ref iterator = Ref::steal(check(PyObject_GetIter(transposed.get())));
            while (PyObject* item = PyIter_Next(iterator.get())) columns.push_back(Ref::steal(item));
            // PyIter_Next returns null both at the end and on an error; this tells them apart.
            check_python();
        } else {
            raise_value_error("x is a mapping of each terminal's name to its values, a 2-D array with a column per "
                              "terminal, or a 1-D array of one terminal");
        }
        std::size_t terminals = 0;
        for (std::uint32_t i = 0; i < tables.primitive_count(); ++i) terminals += tables.arity(i) == 0 ? 1 : 0;
        // The count must match exactly, because columns are paired with terminals by position
        // alone. This also keeps next_column within bounds below.
        if (columns.size() != terminals)
            raise_value_error(
                fmt::format("the tree's set has {} terminals, but x has {} columns", terminals, columns.size()));
    }
    std::vector<Ref> table;
    table.reserve(tables.primitive_count());
    // Advances only at terminals. With primitives add (2 arguments), a (0), mul (2) and b (0), a
    // gets column 0 and b column 1.
    std::size_t next_column = 0;
    for (std::uint32_t i = 0; i < tables.primitive_count(); ++i) {
        const std::string& name = tables.name(i);
        if (tables.arity(i) > 0) table.push_back(lookup(functions, name, fmt::format("functions has no function `{}`", name)));
        else if (x_mapping) table.push_back(lookup(x, name, fmt::format("x has no value for the terminal `{}`", name)));
        else table.push_back(columns[next_column++]);
    }
    std::vector<Ref> stack;
    for (std::size_t p = t.tree.nodes.size(); p-- > 0;) {
        const gp::Node& node = t.tree.nodes[p];
        if (const auto* c = std::get_if<gp::ConstantNode>(&node)) {
            // A constant stays a single Python float, so functions receive it as a scalar and a
            // tree that is just a constant returns a float.
            stack.push_back(from_f64(c->value));
            continue;
        }
        const std::uint32_t index = std::get<gp::PrimitiveNode>(node).index;
        const std::size_t k = tables.arity(index);
        if (k == 0) {
            // Pushes another reference and leaves the table's own in place, since a terminal may
            // occur many times in a tree.
            stack.push_back(table[index]);
            continue;
        }
        QUORLANE_ENSURE(stack.size() >= k, "the arguments of a node");
        Ref arguments = Ref::steal(check(PyTuple_New(static_cast<Py_ssize_t>(k))));
        for (std::size_t i = 0; i < k; ++i) {
            // PyTuple_SetItem takes over the reference, so release() must give it up first, or it
            // would be dropped twice. The top of the stack is argument 0, as in evaluate_columns.
            PyTuple_SetItem(arguments.get(), static_cast<Py_ssize_t>(i), stack.back().release());
            stack.pop_back();
        }
        // Whatever the function returns becomes its parent's argument or, at the root, the result
        // of evaluate.
        stack.push_back(Ref::steal(check(call_object(table[index].get(), arguments.get()))));
    }
    QUORLANE_ENSURE(stack.size() == 1, "one value left of a tree");
    return stack.back();
}

}  // namespace

// Outside the unnamed namespace because sample_new raises the same error. The opening bracket is
// in `text` and the closing one in the format string: {2, 3, 4} prints as [2, 3, 4] and a 0-D
// array as [].
void raise_x_shape(const std::vector<std::size_t>& shape) {
    std::string text = "[";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(shape[i]);
    }
    raise_value_error(fmt::format("x is a 2-D array, a point per row, or a 1-D array of one variable, not of shape {}]",
                                  text));
}

// Chooses the evaluator by the kind of primitives in the tree's set and by whether functions were
// given; a mismatch is an error, not a fallback.
PyObject* evaluate_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature signature("Tree.evaluate()", {required("x"), optional("functions", true)});
    return guarded(self, [&] {
        const Arguments a = signature.match(args, nargs, kwnames);
        // Held until the evaluation ends, so the references to the tree and set stay valid while
        // user functions run or the lock is released.
        TreeType::Shared t(self);
        // Both stay false for a set without primitives, so such a tree is accepted with or without
        // functions.
        bool user = false, builtin = false;
        for (std::uint32_t i = 0; i < t->set.primitive_count(); ++i) {
            if (std::holds_alternative<gp::trees::User>(t->set.operation(i))) user = true;
            else builtin = true;
        }
        if (a.given(1)) {
            if (builtin)
                raise_value_error("functions are for trees of your own primitives: quorlane evaluates its own, with "
                                  "evaluate(x)");
            return evaluate_user(*t, a.get(0), a.get(1));
        }
        if (user)
            raise_value_error("a tree of your own primitives is evaluated with evaluate(x, functions), functions "
                              "mapping each function's name to a callable");
        return evaluate_builtin(*t, a.get(0));
    });
}

}  // namespace quorlane::py::trees
