// The FeedForward and Recurrent classes: a compiled NEAT network fed NumPy arrays.

#include <Python.h>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "lib/args.hpp"
#include "lib/array.hpp"
#include "lib/entry.hpp"
#include "lib/errors.hpp"
#include "lib/registry.hpp"
#include "float_text.hpp"
#include "neat/classes.hpp"
#include "networks/policy.hpp"

namespace quorlane::py::neat {

namespace {

// The bytes an array view spans, from its lowest to one past its highest element.
struct Extent {
    // A half-open range of addresses. Both ends 0 stands for a view without elements, which
    // overlap reports as touching nothing.
    std::uintptr_t begin = 0, end = 0;
};

// Strides are in bytes and may be negative, while data points at element 0, so a negative step
// moves the low end down and a positive one moves the high end up. For example, 3 rows and 1
// column with a row stride of -8 and data at 1000 give lo 984 and hi 1000, thus the range 984 to
// 1008: three doubles.
Extent extent(const ArrayView<double>& v) {
    // Without this case, rows - 1 would turn into a step of -1 and give a range for memory the
    // view doesn't have.
    if (v.rows == 0 || v.cols == 0) return {};
    std::uintptr_t lo = reinterpret_cast<std::uintptr_t>(v.data), hi = lo;
    for (const std::ptrdiff_t step : {std::ptrdiff_t(v.rows - 1) * v.row_stride, std::ptrdiff_t(v.cols - 1) * v.col_stride}) {
        if (step < 0) lo -= static_cast<std::uintptr_t>(-step);
        else hi += static_cast<std::uintptr_t>(step);
    }
    // Up to here hi is the address where the highest element starts; adding its size makes the end
    // exclusive.
    return {lo, hi + sizeof(double)};
}

// Ranges that merely touch, such as 0 to 8 and 8 to 16, don't overlap. Whole spans are compared,
// not single elements, so an array lying in the gaps of a strided one counts as overlapping.
bool overlap(Extent a, Extent b) { return a.begin < b.end && b.begin < a.end; }

// The input as an array of one or two dimensions: a float64 array as it is, anything
// else through NumPy's own conversion.
Ref input_array(PyObject* input) {
    // No copy is made here, so the array may have gaps or a negative stride; activate_method reads
    // it through the view's strides.
    if (is_f64_array(input, 1) || is_f64_array(input, 2)) return Ref::borrow(input);
    // Replaces whatever error the conversion left with one ValueError that shows the input. The
    // old error is cleared first, since repr may run Python code and must not start with an
    // exception pending. If the repr can't be had, the message says "this" instead.
    auto refuse = [&]() {
        PyErr_Clear();
        std::string shown = "this";
        if (PyObject* r = PyObject_Repr(input)) {
            Ref repr = Ref::steal(r);
            try {
                shown = to_string(repr.get());
            } catch (const PythonError&) {
                PyErr_Clear();
            }
        }
        // Drops the error of a repr that returned null, so the ValueError is raised from a clean
        // state.
        PyErr_Clear();
        raise_value_error(fmt::format("the input is a 1-D or a 2-D array of numbers, not {}", shown));
    };
    // Failing to import NumPy or to find its function is reported as it is; only the conversion
    // itself ends in refuse.
    PyObject* numpy = PyImport_ImportModule("numpy");
    if (numpy == nullptr) throw PythonError{};
    Ref module = Ref::steal(numpy);
    PyObject* convert = PyObject_GetAttrString(module.get(), "ascontiguousarray");
    if (convert == nullptr) throw PythonError{};
    Ref function = Ref::steal(convert);
    Ref arguments = Ref::steal(check(PyTuple_Pack(1, input)));
    // ascontiguousarray gives at least one dimension, so a plain number such as 3.0 becomes an
    // array of one value and fits a network with one input.
    Ref keywords = Ref::steal(check(Py_BuildValue("{s:s}", "dtype", "float64")));
    PyObject* result = PyObject_Call(function.get(), arguments.get(), keywords.get());
    if (result == nullptr) refuse();
    Ref array = Ref::steal(result);
    // Nested input with three or more dimensions converts without an error and is turned away
    // here.
    if (!is_f64_array(array.get(), 1) && !is_f64_array(array.get(), 2)) refuse();
    return array;
}

// The given count is the length of a 1-D input or the row width of a 2-D one.
[[noreturn]] void raise_input_count(std::uint64_t inputs, std::uint64_t given) {
    raise_value_error(fmt::format("the network has {} inputs, not {} input values", inputs, given));
}

// Runs the compiled network on one vector or on each row of a matrix. A vector's outputs go to a
// new array or into the caller's out; a matrix always gets a new array with one row of outputs per
// input row.
template <class Traits>
PyObject* activate_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    using Type = ClassType<Traits>;
    // Built on the first call and kept, one per class, as each instantiation has its own static.
    // The positions matter below: 0 is input, 1 is out.
    static const Signature signature(std::string(Traits::name) + ".activate()",
                                     {required("input"), optional("out", true)});
    return guarded(self, [&]() -> Ref {
        const Arguments a = signature.match(args, nargs, kwnames);
        // Exclusive, not Shared, because an activation changes the evaluator's node values, and a
        // recurrent network carries them over to its next activation.
        typename Type::Exclusive network(self);
        std::optional<ArrayView<double>> out;
        if (a.given(1)) out = a.convert(1, [](PyObject* o) { return f64_array(o, 1); });
        // The Ref has to outlive the view taken from it: after a conversion it's what keeps the
        // new array's memory alive.
        Ref array = input_array(a.get(0));
        const ArrayView<double> input = f64_view(array.get());
        const bool rows = is_f64_array(array.get(), 2);
        const std::uint64_t inputs = network->inputs, outputs = network->outputs;
        // The evaluator reads its inputs from contiguous memory, which the caller's array need not
        // be. One buffer serves all the rows of a 2-D input.
        std::vector<double> buffer(inputs);
        if (!rows) {
            // A 1-D view keeps its length in rows.
            if (input.rows != inputs) raise_input_count(inputs, input.rows);
            for (std::size_t i = 0; i < input.rows; ++i) buffer[i] = input[i];
            if (!out) {
                double* data = nullptr;
                Ref result = new_f64_array(outputs, &data);
                network->evaluator.activate(buffer, {data, outputs});
                return result;
            }
            if (out->rows != outputs)
                raise_value_error(fmt::format("out has {} values, but the network has {} outputs", out->rows, outputs));
            // A view stepping over elements is refused even when it holds one value.
            const bool contiguous = out->rows == 0 || out->row_stride == std::ptrdiff_t(sizeof(double));
            // The evaluator writes through a plain double pointer, so the elements have to lie
            // side by side and be aligned; a NumPy view into packed records may not be.
            if (!contiguous || reinterpret_cast<std::uintptr_t>(out->data) % alignof(double) != 0)
                raise_value_error("out is a contiguous array");
            if (!is_writeable(a.get(1))) raise_value_error("out is read-only");
            // The inputs are already in the buffer, so the outputs would still come out right; the
            // check keeps the caller's input from being overwritten. For a converted input the
            // comparison is with the converted array.
            if (overlap(extent(*out), extent(input))) raise_value_error("out overlaps the input");
            // Written only after every check: the array was found writeable.
            double* data = reinterpret_cast<double*>(const_cast<char*>(out->data));
            network->evaluator.activate(buffer, {data, outputs});
            // Returns the caller's own array, as NumPy functions with an out argument do.
            return Ref::borrow(a.get(1));
        }
        if (out) raise_value_error("out is for a 1-D input: a 2-D input gets a new array");
        if (input.cols != inputs) raise_input_count(inputs, input.cols);
        double* data = nullptr;
        // An input of zero rows gives an array of zero rows, and the network isn't activated.
        Ref result = new_f64_array_2d(input.rows, outputs, &data);
        // Rows run in order on the same evaluator. For a recurrent network they're therefore
        // successive steps of time, starting from the state the last activation left, and that
        // state remains after the call.
        for (std::size_t r = 0; r < input.rows; ++r) {
            for (std::size_t c = 0; c < inputs; ++c) buffer[c] = input.at(r, c);
            // Results are stored row after row: with 3 outputs, row 2 starts at value 6.
            network->evaluator.activate(buffer, {data + r * outputs, outputs});
        }
        return result;
    });
}

// The counts sit beside the evaluator in Compiled, so one template serves both classes.
template <class Type>
PyObject* inputs_getter(PyObject* self, void*) {
    return guarded(self, [&] { return from_u64(typename Type::Shared(self)->inputs); });
}
template <class Type>
PyObject* outputs_getter(PyObject* self, void*) {
    return guarded(self, [&] { return from_u64(typename Type::Shared(self)->outputs); });
}
// Gives, for example, FeedForward(inputs=2, outputs=1).
template <class Traits>
PyObject* repr_slot(PyObject* self) {
    return guarded(self, [&] {
        typename ClassType<Traits>::Shared n(self);
        return from_string(fmt::format("{}(inputs={}, outputs={})", Traits::name, n->inputs, n->outputs));
    });
}

// The network's policy: the compiled network (its program shared, its node values
// copied) with the map of its actions.
template <class Traits>
PyObject* policy_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    using Type = ClassType<Traits>;
    // Both are keyword-only; left out, they default to 1 and 0, which pass the outputs through
    // unchanged.
    static const Signature signature(std::string(Traits::name) + ".policy()", {keyword("scale"), keyword("offset")});
    return guarded(self, [&] {
        const Arguments a = signature.match(args, nargs, kwnames);
        typename Type::Shared network(self);
        const double scale = a.given(0) ? a.f64(0) : 1.0;
        const double offset = a.given(1) ? a.f64(1) : 0.0;
        // Both numbers enter each action as scale × output + offset, so a NaN or an infinity would
        // spoil the actions; it's refused before a policy exists.
        if (!std::isfinite(scale) || !std::isfinite(offset))
            raise_value_error(fmt::format("scale and offset are finite numbers, not {} and {}", float_display(scale),
                                          float_display(offset)));
        using Evaluator = std::decay_t<decltype(network->evaluator)>;
        // As the node values are copied, activating or resetting this network later doesn't
        // disturb the policy.
        return networks::policy_to_py(networks::NeatPolicyValue<Evaluator>{network->evaluator, network->inputs,
                                                                           network->outputs, scale, offset});
    });
}

// Registered for Recurrent alone, and exclusive because it writes the node values that activate
// reads.
PyObject* reset_method(PyObject* self, PyObject*) {
    return guarded(self, [&] {
        RecurrentType::Exclusive network(self);
        network->evaluator.reset();
        return Ref::borrow(Py_None);
    });
}

// Adds what both classes share. Each class's members function calls this first and then appends
// its own methods.
template <class Traits>
void common_members(ClassMembers& m) {
    using Type = ClassType<Traits>;
    // Python calls the function through the type that the flags announce, so the flags and the
    // parameter list have to change together. The detour through a plain function pointer keeps
    // compilers from warning about the cast.
    m.methods.push_back(
        {"activate", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&activate_method<Traits>)),
         METH_FASTCALL | METH_KEYWORDS,
         "activate($self, input, out=None)\n--\n\nThe outputs for an input vector, or a row of outputs per row of a "
         "2-D input. `out`, a\n1-D float64 array, receives the outputs of a 1-D input in place."});
    // The null after the getter is the setter, which makes the property read-only.
    m.properties.push_back({"inputs", &inputs_getter<Type>, nullptr, "The number of inputs.", nullptr});
    m.properties.push_back({"outputs", &outputs_getter<Type>, nullptr, "The number of outputs.", nullptr});
    m.slots.push_back({Py_tp_repr, reinterpret_cast<void*>(&repr_slot<Traits>)});
}

PyObject* make_feed_forward(PyObject* module) { return FeedForwardType::create(module); }
PyObject* make_recurrent(PyObject* module) { return RecurrentType::create(module); }

}  // namespace

void FeedForwardClass::members(ClassMembers& m) {
    common_members<FeedForwardClass>(m);
    m.methods.push_back({"policy",
                         reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&policy_method<FeedForwardClass>)),
                         METH_FASTCALL | METH_KEYWORDS,
                         "policy($self, *, scale=1.0, offset=0.0)\n--\n\nA policy of the control tasks: the actions "
                         "are `scale × output + offset`."});
}

void RecurrentClass::members(ClassMembers& m) {
    common_members<RecurrentClass>(m);
    m.methods.push_back({"reset", &reset_method, METH_NOARGS,
                         "reset($self)\n--\n\nSets every node back to 0, as before the first step."});
    m.methods.push_back({"policy",
                         reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&policy_method<RecurrentClass>)),
                         METH_FASTCALL | METH_KEYWORDS,
                         "policy($self, *, scale=1.0, offset=0.0)\n--\n\nA policy of the control tasks: the actions "
                         "are `scale × output + offset`. Each episode\nstarts from a reset network."});
}

}  // namespace quorlane::py::neat

// The names have to match rows of the table in module.cpp: a row that finds no member is skipped
// without an error, so a misspelling here would leave the class out of the module.
QUORLANE_CLASS(FeedForward, &quorlane::py::neat::make_feed_forward);
QUORLANE_CLASS(Recurrent, &quorlane::py::neat::make_recurrent);
