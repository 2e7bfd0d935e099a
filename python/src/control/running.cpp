// The Running class: a handle that reaches the running algorithm only during its
// control call. Every method converts its arguments first, then runs one operation
// under the slot's lock; results become Python objects after the lock is released.

#include "control/running.hpp"

#include <string>
#include <utility>
#include <vector>

#include "gaussian_process.hpp"
#include "lib/args.hpp"
#include "lib/array.hpp"
#include "lib/class_type.hpp"
#include "lib/convert.hpp"
#include "lib/entry.hpp"
#include "lib/errors.hpp"
#include "lib/registry.hpp"

namespace quorlane::py::control {
namespace {

using quorlane::run::ControlError;
using quorlane::run::ControlResult;
using quorlane::run::PointRows;

// Describes the Python class to `ClassType`. The wrapped value is a shared pointer, so a `Running`
// object that a control stores away keeps the slot itself alive; using it after the call then ends
// in an error from the slot and not in a dangling pointer.
struct RunningClass {
    using Value = std::shared_ptr<quorlane::run::Controllable>;
    static constexpr const char* name = "Running";
    static constexpr const char* module = "quorlane._quorlane";
    static constexpr const char* doc =
        "The running algorithm, for a control: valid during the control's call only. Its settings\n"
        "by algorithm are in docs/fitness.md (\"Steering a run\").";
    static constexpr bool subclassable = false;
    static void members(ClassMembers& m);
};
using RunningType = ClassType<RunningClass>;

// Separates the two kinds of failure for Python callers: using the handle outside the control call
// is a RuntimeError, and anything else the operation refuses is a ValueError.
[[noreturn]] void raise_control_error(const ControlError& error) {
    if (error.outside_call) raise(PyExc_RuntimeError, error.message);
    raise_value_error(error.message);
}

// Unwraps a result or raises. `raise_control_error` does not return, so the dereference is reached
// only when there is a value, which is moved out and not copied.
template <class T>
T take(ControlResult<T>&& result) {
    if (!result) raise_control_error(result.error());
    return std::move(*result);
}

// The overload for operations that give back no value, where success simply falls through.
void take(quorlane::run::ControlStatus&& result) {
    if (!result) raise_control_error(result.error());
}

// The slot, shared for the call: the object may be dropped by the operation's caller
// meanwhile only in theory, but the share costs nothing.
std::shared_ptr<quorlane::run::Controllable> slot_of(PyObject* self) { return RunningType::instance(self).value(); }

// The points, borrowed read-only for the call.
PointRows rows_of(const ArrayView<double>& view) {
    // Passes on the pointer and both strides without copying, so arrays with gaps between elements
    // work too. The view must outlive the returned rows.
    return PointRows{view.data, view.rows, view.cols, view.row_stride, view.col_stride};
}

// The setting comes back as a std::string of its own, so building the Python string from it no
// longer needs the slot.
PyObject* get_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature signature("Running.get()", {required("name")});
    return guarded(self, [&] {
        const Arguments a = signature.match(args, nargs, kwnames);
        const std::string name = a.str(0);
        std::string text = take(slot_of(self)->get(name));
        return from_string(text);
    });
}

// Both arguments are converted to C++ strings before the slot is touched, so a bad argument raises
// without changing the setting.
PyObject* set_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature signature("Running.set()", {required("name"), required("value")});
    return guarded(self, [&] {
        const Arguments a = signature.match(args, nargs, kwnames);
        const std::string name = a.str(0);
        const std::string value = a.str(1);
        take(slot_of(self)->set(name, value));
        return Ref::borrow(Py_None);
    });
}

PyObject* reevaluate_method(PyObject* self, PyObject*) {
    return guarded(self, [&] {
        take(slot_of(self)->reevaluate());
        return Ref::borrow(Py_None);
    });
}

// The shared pointer keeps the model alive while the Python object is built from it, even if the
// algorithm lets go of its own. An empty pointer is a normal answer and becomes None, while a
// failed request raises in `take`.
PyObject* model_method(PyObject* self, PyObject*) {
    return guarded(self, [&] {
        std::shared_ptr<const model::GaussianProcess> model = take(slot_of(self)->model());
        if (!model) return Ref::borrow(Py_None);
        return gaussian_process_object(*model);
    });
}

// One body serves two methods. Each value of the flag gives a separate function with its own
// static signature, so argument errors name the method that was called.
template <bool Acquisition>
PyObject* points_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature signature(Acquisition ? "Running.acquisition()" : "Running.feasibility()",
                                     {required("points")});
    return guarded(self, [&] {
        const Arguments a = signature.match(args, nargs, kwnames);
        // Must stay in scope until the values are computed, because `rows_of` only borrows its
        // memory.
        const ArrayView<double> points = a.convert(0, [](PyObject* o) { return f64_array(o, 2); });
        const auto slot = slot_of(self);
        std::vector<double> values =
            take(Acquisition ? slot->acquisition(rows_of(points)) : slot->feasibility(rows_of(points)));
        return to_array(values);
    });
}

// Method tables hold the two-argument PyCFunction type, so the four-argument form has to be cast,
// going through a plain function pointer to avoid a compiler warning about mismatched types. The
// entry must carry METH_FASTCALL | METH_KEYWORDS, which tells the interpreter to call it with its
// real four arguments.
PyCFunction fast(PyObject* (*f)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*)) {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

// The flags have to fit each function's parameters: functions passed through `fast` use the
// fastcall flags, and those without arguments use METH_NOARGS. The text before the `--` line in
// each docstring is what Python reads as the method's signature, so it has to keep that form.
void RunningClass::members(ClassMembers& m) {
    m.methods.push_back({"get", fast(&get_method), METH_FASTCALL | METH_KEYWORDS,
                         "get($self, name)\n--\n\nThe current value of a setting, as JSON."});
    m.methods.push_back(
        {"set", fast(&set_method), METH_FASTCALL | METH_KEYWORDS,
         "set($self, name, value)\n--\n\nChanges a setting to `value`, JSON, with the algorithm's validating setter."});
    m.methods.push_back(
        {"reevaluate", &reevaluate_method, METH_NOARGS,
         "reevaluate($self)\n--\n\nMarks what the algorithm keeps for evaluation by the next generation's ask."});
    m.methods.push_back({"model", &model_method, METH_NOARGS,
                         "model($self)\n--\n\nThe surrogate model that chose the last point, or None."});
    m.methods.push_back({"acquisition", fast(&points_method<true>), METH_FASTCALL | METH_KEYWORDS,
                         "acquisition($self, points)\n--\n\nThe acquisition function at `points`, a point per row."});
    m.methods.push_back(
        {"feasibility", fast(&points_method<false>), METH_FASTCALL | METH_KEYWORDS,
         "feasibility($self, points)\n--\n\nThe probability of feasibility at `points`, a point per row."});
}

PyObject* make_running_type(PyObject* module) { return RunningType::create(module); }

}  // namespace

Ref make_running(std::shared_ptr<quorlane::run::Controllable> slot) { return RunningType::wrap(std::move(slot)); }

QUORLANE_CLASS(Running, &make_running_type);

}  // namespace quorlane::py::control
