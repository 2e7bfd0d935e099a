// The Regression and RegressionProblem classes: the symbolic-regression fitness of trees
// and the fifteen benchmarks. Scoring runs without the interpreter lock.

#include <Python.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "float_text.hpp"
#include "lib/array.hpp"
#include "lib/entry.hpp"
#include "lib/lock.hpp"
#include "lib/registry.hpp"
#include "tree_problems/classes.hpp"

namespace quorlane::py::tree_problems {

// Checks in two steps: first that the argument is a tree at all, then that its set is the held
// one. The result refers into the Python object of the argument, so it is good for the length of
// the call and must not be stored.
const trees::TreeValue& tree_for(const Arguments& a, std::size_t i, const trees::Set& set) {
    // The written return type matters: without it the lambda would return a copy of the tree, and
    // this function hands out a reference.
    const trees::TreeValue& tree = a.convert(i, [](PyObject* o) -> const trees::TreeValue& { return trees::tree_of(o); });
    if (!trees::same_set(tree.set, set)) raise_value_error("the tree is of another primitive set: use a tree of this one");
    return tree;
}

namespace {

// The metric and the scaling flag, both converted before the metric's name is checked.
std::pair<gp::Metric, bool> metric_and_scaling(const Arguments& a, std::size_t i) {
    // Expects the metric at position `i` and the flag right after it: regression_new passes 2,
    // problem_regression passes 0. The defaults here must agree with those in the docstrings of
    // both.
    const std::string name = a.given(i) ? a.str(i) : std::string("rmse");
    const bool scaling = a.given(i + 1) ? a.boolean(i + 1) : true;
    auto metric = gp::metric_from_name(name);
    if (!metric) raise_value_error(metric.error());
    return {*metric, scaling};
}

// One more than the highest variable index of the set's variable terminals.
std::size_t variables_used(const gp::PrimitiveSet<gp::Math>& set) {
    std::size_t m = 0;
    // A set with the variables 0 and 2 gives 3, since a point must then have a value at index 2; a
    // set without variables gives 0, which a sample of any width meets.
    for (std::uint32_t i = 0; i < set.primitive_count(); ++i)
        if (set.operation(i).code == gp::MathCode::Variable) m = std::max<std::size_t>(m, set.operation(i).variable + 1U);
    return m;
}

// The tree (checked against the held set) and the sample of a method: both converted
// first, then the tree's set, then the sample's variables.
struct TreeAndSample {
    // Both members are references into the Python arguments, so the struct owns nothing and must
    // not outlive the call.
    const trees::TreeValue& tree;
    const gp::Sample& sample;
};

// Shared by the methods that take a sample of the caller's choice. The order decides which error
// shows: a wrong type in either argument is reported before a tree of another set, and that before
// a sample with too few variables.
TreeAndSample tree_and_sample(const Arguments& a, const RegressionValue& r) {
    (void)a.convert(0, [](PyObject* o) -> const trees::TreeValue& { return trees::tree_of(o); });
    const gp::Sample& sample = a.convert(1, [](PyObject* o) -> const gp::Sample& { return SampleType::instance(o).value(); });
    // Converts the tree a second time, now with the check of its set; the first conversion above
    // only made sure that a wrong type is reported first.
    const trees::TreeValue& tree = tree_for(a, 0, r.set);
    const std::size_t m = variables_used(r.core.primitives());
    // More variables than the set uses are fine, fewer are not: a set that goes up to index 1
    // needs 2, so a sample of 3 passes and a sample of 1 is refused. Without this a variable
    // terminal could ask for a column the sample doesn't have.
    if (sample.variables() < m)
        raise_value_error(fmt::format("the sample has {} variables, the primitive set {}", sample.variables(), m));
    return {tree, sample};
}

// The one place where a missing error becomes None, used by the methods that return a single
// error.
Ref optional_float(std::optional<double> v) { return v ? from_f64(*v) : Ref::borrow(Py_None); }

const Signature regression_signature("Regression.__new__()", {required("primitives"), required("dataset"),
                                                              keyword("metric"), keyword("linear_scaling")});

// Converts all four arguments first, then builds the core from the typed form of the set and the
// dataset. The metric and the scaling are set on the finished core, so `create` knows nothing of
// them.
PyObject* regression_new(PyTypeObject* cls, PyObject* args, PyObject* kwargs) {
    return guarded(reinterpret_cast<PyObject*>(cls), [&] {
        const Arguments a = regression_signature.match(args, kwargs);
        // The lambda returns by value, so `set` and the dataset below are copies, and moving from
        // them leaves the caller's Python objects as they were.
        trees::Set set = a.convert(0, [](PyObject* o) { return trees::PrimitiveSetType::instance(o).value(); });
        gp::Dataset dataset = a.convert(1, [](PyObject* o) { return DatasetType::instance(o).value(); });
        const auto [metric, scaling] = metric_and_scaling(a, 2);
        // The set from Python may hold functions of another kind, such as Boolean ones; the
        // conversion then gives nothing, and the error below says which sets are taken.
        auto math = gp::to_math(set);
        if (!math) raise_value_error("Regression takes a primitive set of ql.gp.regression's functions");
        auto core = gp::Regression::create(std::move(*math), std::move(dataset));
        if (!core) raise_value_error(error_message(core.error()));
        core->set_metric(metric);
        core->set_linear_scaling(scaling);
        // `set` is moved only here, after to_math has read it: the value keeps it for the checks
        // of tree_for.
        return RegressionType::wrap(RegressionValue{std::move(*core), std::move(set)}, reinterpret_cast<PyObject*>(cls));
    });
}

// The two parameter lists of the tree methods, written once so that the names `tree` and `sample`
// are the same in each; `display` is the method's name.
Signature tree_signature(const char* display) { return Signature(display, {required("tree")}); }
Signature tree_sample_signature(const char* display) { return Signature(display, {required("tree"), required("sample")}); }

// The training error of a tree, computed without the lock.
std::optional<double> training_error(const gp::Regression& core, const gp::Tree& tree) {
    // Lives until the result is computed, so the lock is held again when the caller turns it into
    // a Python object. The core and the tree are plain C++ here, and no Python call may be added
    // below this line.
    WithoutLock released;
    return core.error_of(tree);
}

// Gives the same number as calling the object; the two differ in how Python passes the arguments,
// and both go through training_error.
PyObject* regression_evaluate(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature signature = tree_signature("Regression.evaluate()");
    return guarded(self, [&] {
        const Arguments a = signature.match(args, nargs, kwnames);
        RegressionType::Shared r(self);
        const trees::TreeValue& tree = tree_for(a, 0, r->set);
        return optional_float(training_error(r->core, tree.tree));
    });
}

// What a search gets when it calls the object as a function. The arguments come as a tuple and a
// dict, not as the array that regression_evaluate receives.
PyObject* regression_call(PyObject* self, PyObject* args, PyObject* kwargs) {
    static const Signature signature = tree_signature("Regression.__call__()");
    return guarded(self, [&] {
        const Arguments a = signature.match(args, kwargs);
        RegressionType::Shared r(self);
        const trees::TreeValue& tree = tree_for(a, 0, r->set);
        return optional_float(training_error(r->core, tree.tree));
    });
}

// Measures a tree on a sample other than the training one, without fitting anything to it.
PyObject* regression_error(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature signature = tree_sample_signature("Regression.error()");
    return guarded(self, [&] {
        const Arguments a = signature.match(args, nargs, kwnames);
        RegressionType::Shared r(self);
        // Copies the struct of two references, not the tree and the sample themselves.
        const auto [tree, sample] = tree_and_sample(a, *r);
        std::optional<double> error;
        {
            WithoutLock released;
            // The scaling comes from the training sample and is then applied to `sample`; fitting
            // it on `sample` would make a test error look better than it is. If no scaling can be
            // fitted, `error` stays empty and the result is None.
            if (auto scaling = r->core.scaling_of(tree.tree)) error = r->core.error_with(tree.tree, sample, *scaling);
        }
        return optional_float(error);
    });
}

// Returns the raw values, so no scaling is fitted and there is no None result, unlike in
// regression_predict.
PyObject* regression_values(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature signature = tree_sample_signature("Regression.values()");
    return guarded(self, [&] {
        const Arguments a = signature.match(args, nargs, kwnames);
        RegressionType::Shared r(self);
        const auto [tree, sample] = tree_and_sample(a, *r);
        // Filled without the lock, then turned into an array after the block, when Python objects
        // may be made again.
        std::vector<double> values;
        {
            WithoutLock released;
            values = r->core.values_of(tree.tree, sample);
        }
        return to_array(values);
    });
}

// The scaled counterpart of regression_values: an empty optional becomes None, and an array is
// returned otherwise.
PyObject* regression_predict(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature signature = tree_sample_signature("Regression.predict()");
    return guarded(self, [&] {
        const Arguments a = signature.match(args, nargs, kwnames);
        RegressionType::Shared r(self);
        const auto [tree, sample] = tree_and_sample(a, *r);
        std::optional<std::vector<double>> values;
        {
            WithoutLock released;
            values = r->core.predict(tree.tree, sample);
        }
        return values ? to_array(*values) : Ref::borrow(Py_None);
    });
}

// Shows the fit that regression_error applies. For the tree `x` and targets that follow 2x + 1 the
// pair is (1.0, 2.0): the intercept comes first, then the slope.
PyObject* regression_scaling(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature signature = tree_signature("Regression.scaling()");
    return guarded(self, [&] {
        const Arguments a = signature.match(args, nargs, kwnames);
        RegressionType::Shared r(self);
        const trees::TreeValue& tree = tree_for(a, 0, r->set);
        std::optional<gp::Scaling> scaling;
        {
            WithoutLock released;
            scaling = r->core.scaling_of(tree.tree);
        }
        // Has to wait until the block has ended: Ref and the tuple calls need the lock.
        if (!scaling) return Ref::borrow(Py_None);
        Ref intercept = from_f64(scaling->intercept), slope = from_f64(scaling->slope);
        return Ref::steal(check(PyTuple_Pack(2, intercept.get(), slope.get())));
    });
}

PyObject* regression_display(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature signature = tree_signature("Regression.display()");
    return guarded(self, [&] {
        const Arguments a = signature.match(args, nargs, kwnames);
        RegressionType::Shared r(self);
        const trees::TreeValue& tree = tree_for(a, 0, r->set);
        // The set that comes with the tree gives the names; tree_for has made sure that it is the
        // held one.
        std::string text = gp::display(tree.set, tree.tree.nodes);
        // The plain expression is the fallback: it stays when linear scaling is off and also when
        // no scaling can be fitted. The parentheses make the slope apply to the whole expression,
        // so `x + y` becomes `a + b * (x + y)` and not `a + b * x + y`.
        if (r->core.linear_scaling())
            if (auto s = r->core.scaling_of(tree.tree))
                text = fmt::format("{} + {} * ({})", float_display(s->intercept), float_display(s->slope), text);
        return from_string(text);
    });
}

PyObject* regression_primitives_getter(PyObject* self, void*) {
    return guarded(self, [&] { return trees::PrimitiveSetType::wrap(RegressionType::Shared(self)->set); });
}
PyObject* regression_dataset_getter(PyObject* self, void*) {
    return guarded(self, [&] {
        // A named copy, so that the move in the next line takes from it and not from the dataset
        // the core still scores with.
        gp::Dataset copy = RegressionType::Shared(self)->core.dataset();
        return DatasetType::wrap(std::move(copy));
    });
}
PyObject* regression_metric_getter(PyObject* self, void*) {
    return guarded(self, [&] { return from_string(gp::metric_name(RegressionType::Shared(self)->core.metric())); });
}
PyObject* regression_scaling_getter(PyObject* self, void*) {
    return guarded(self, [&] { return from_bool(RegressionType::Shared(self)->core.linear_scaling()); });
}
// Shows the two settings but neither the primitives nor the dataset, so the text doesn't rebuild
// the object. The flag is spelled out by hand because fmt writes a bool as `true`, not as Python's
// `True`.
PyObject* regression_repr(PyObject* self) {
    return guarded(self, [&] {
        RegressionType::Shared r(self);
        return from_string(fmt::format("Regression(metric=\"{}\", linear_scaling={})", gp::metric_name(r->core.metric()),
                                       r->core.linear_scaling() ? "True" : "False"));
    });
}

// RegressionProblem

const Signature problem_signature("RegressionProblem.__new__()", {required("name")});

// Looks the benchmark up by name and wraps it with its primitive set. `name` is kept as a string
// of its own because the error message quotes it.
PyObject* problem_new(PyTypeObject* cls, PyObject* args, PyObject* kwargs) {
    return guarded(reinterpret_cast<PyObject*>(cls), [&] {
        const Arguments a = problem_signature.match(args, kwargs);
        const std::string name = a.str(0);
        auto problem = gp::RegressionProblem::create(name);
        if (!problem) raise_value_error(fmt::format("no regression problem named {}", quoted(name)));
        // Read from the problem before the next statement moves it away.
        trees::Set set = trees::op_set(*problem->primitives);
        return RegressionProblemType::wrap(RegressionProblemValue{std::move(*problem), std::move(set)},
                                           reinterpret_cast<PyObject*>(cls));
    });
}

// Follows the pointer in the problem without a check, so a RegressionProblemValue has to hold a
// problem with its benchmark set.
const gp::regression::problems::Benchmark& benchmark(const RegressionProblemValue& p) { return *p.problem.benchmark; }

PyObject* problem_name(PyObject* self, void*) {
    return guarded(self, [&] { return from_string(benchmark(*RegressionProblemType::Shared(self)).name); });
}
PyObject* problem_formula(PyObject* self, void*) {
    return guarded(self, [&] { return from_string(benchmark(*RegressionProblemType::Shared(self)).formula); });
}
PyObject* problem_reference(PyObject* self, void*) {
    return guarded(self, [&] { return from_string(benchmark(*RegressionProblemType::Shared(self)).reference); });
}
// The link is optional, unlike the three texts above, so a benchmark without one gives None.
PyObject* problem_reference_url(PyObject* self, void*) {
    return guarded(self, [&] {
        const auto& url = benchmark(*RegressionProblemType::Shared(self)).reference_url;
        return url ? from_string(*url) : Ref::borrow(Py_None);
    });
}

// Computes the true function of the benchmark at one point, without a tree and without its
// samples' targets.
PyObject* problem_target(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature signature("RegressionProblem.target()", {required("point")});
    return guarded(self, [&] {
        const Arguments a = signature.match(args, nargs, kwnames);
        // The whole point is read before the handle on self is taken: going through a sequence and
        // converting its items can run Python code.
        const std::vector<double> point = a.convert(0, [](PyObject* o) {
            std::vector<double> out;
            for_each_item(o, "Sequence", [&](PyObject* item) { out.push_back(to_f64(item)); });
            return out;
        });
        RegressionProblemType::Shared p(self);
        const auto& b = benchmark(*p);
        // The benchmark's number of variables is taken from its training sample.
        const std::size_t variables = b.dataset().training().variables();
        // The length must match exactly; unlike in tree_and_sample, extra values are refused. For
        // a benchmark of one variable, [0.5] passes, while [] and [0.5, 1.0] raise a ValueError.
        if (point.size() != variables)
            raise_value_error(fmt::format("a point of {} has {} values, not {}", b.name, variables, point.size()));
        return from_f64(b.target(point));
    });
}

PyObject* problem_primitives(PyObject* self, PyObject*) {
    return guarded(self, [&] { return trees::PrimitiveSetType::wrap(RegressionProblemType::Shared(self)->set); });
}
PyObject* problem_dataset(PyObject* self, PyObject*) {
    return guarded(self, [&] {
        // A copy, as in regression_dataset_getter: changing or dropping the returned Dataset
        // leaves the problem's own fitness alone.
        gp::Dataset copy = RegressionProblemType::Shared(self)->problem.regression.dataset();
        return DatasetType::wrap(std::move(copy));
    });
}

// Makes a separate Regression on the benchmark's data with the metric and scaling asked for.
// Arguments left out mean \"rmse\" and True, whatever the problem's own fitness uses.
PyObject* problem_regression(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature signature("RegressionProblem.regression()", {keyword("metric"), keyword("linear_scaling")});
    return guarded(self, [&] {
        const Arguments a = signature.match(args, nargs, kwnames);
        const auto [metric, scaling] = metric_and_scaling(a, 0);
        RegressionProblemType::Shared p(self);
        // The setters below must work on a copy: problem_call goes on scoring with the problem's
        // own regression.
        gp::Regression core = p->problem.regression;
        core.set_metric(metric);
        core.set_linear_scaling(scaling);
        // The problem's set goes along, so that trees made from the problem's primitives belong to
        // the new fitness as well. Without a class argument the result is a plain Regression, even
        // if self is of a subclass.
        return RegressionType::wrap(RegressionValue{std::move(core), p->set});
    });
}

// Scores with the regression stored in the problem; settings given to a Regression made by
// problem_regression have no effect here.
PyObject* problem_call(PyObject* self, PyObject* args, PyObject* kwargs) {
    static const Signature signature = tree_signature("RegressionProblem.__call__()");
    return guarded(self, [&] {
        const Arguments a = signature.match(args, kwargs);
        RegressionProblemType::Shared p(self);
        const trees::TreeValue& tree = tree_for(a, 0, p->set);
        return optional_float(training_error(p->problem.regression, tree.tree));
    });
}

PyObject* problem_repr(PyObject* self) {
    return guarded(self, [&] {
        // An own copy of the name, because the next line edits it; the `name` property keeps its
        // hyphen.
        std::string name(benchmark(*RegressionProblemType::Shared(self)).name);
        // Removes each hyphen, so \"Koza-1\" is shown as `Koza1()` and \"Nguyen-12\" as
        // `Nguyen12()`. An instance of a Python subclass shows the benchmark's name too, not the
        // name of its class.
        std::erase(name, '-');
        return from_string(name + "()");
    });
}

PyObject* make_regression(PyObject* module) { return RegressionType::create(module); }
PyObject* make_problem(PyObject* module) { return RegressionProblemType::create(module); }

// Has the same name as the helper in boolean.cpp; the unnamed namespace keeps the two apart at
// link time. The cast changes the type alone, so the flags given at registration must match the
// four-parameter form.
PyCFunction fast(PyObject* (*f)(PyObject*, PyObject* const*, Py_ssize_t, PyObject*)) {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

}  // namespace

void RegressionClass::members(ClassMembers& m) {
    // Both flags are needed: METH_FASTCALL passes the arguments as an array, and METH_KEYWORDS
    // adds the tuple of keyword names that is the fourth parameter.
    const int fastcall = METH_FASTCALL | METH_KEYWORDS;
    m.methods.push_back({"evaluate", fast(&regression_evaluate), fastcall,
                         "evaluate($self, tree)\n--\n\nThe error on the training sample, None if a value isn't finite."});
    m.methods.push_back({"error", fast(&regression_error), fastcall,
                         "error($self, tree, sample)\n--\n\nThe error on `sample`, e.g. the test sample, after the "
                         "scaling fitted on the training\nsample; None if a prediction isn't finite."});
    m.methods.push_back({"values", fast(&regression_values), fastcall,
                         "values($self, tree, sample)\n--\n\nThe tree's values at the points of `sample`, before "
                         "scaling."});
    m.methods.push_back({"predict", fast(&regression_predict), fastcall,
                         "predict($self, tree, sample)\n--\n\nThe tree's predictions at the points of `sample`, after "
                         "the scaling; None if a value on\nthe training sample isn't finite."});
    m.methods.push_back({"scaling", fast(&regression_scaling), fastcall,
                         "scaling($self, tree)\n--\n\nThe linear scaling of the tree, `(intercept, slope)`, fitted on "
                         "the training sample;\n`(0.0, 1.0)` without linear scaling; None if a value isn't finite."});
    m.methods.push_back({"display", fast(&regression_display), fastcall,
                         "display($self, tree)\n--\n\nThe tree as text, with its scaling if linear scaling is on:\n"
                         "`intercept + slope * (expression)`."});
    // The null after the getter is the setter: the property is read-only, so an existing
    // Regression can't be given another set, dataset, metric or scaling from Python.
    m.properties.push_back({"primitives", &regression_primitives_getter, nullptr, "The primitive set.", nullptr});
    m.properties.push_back({"dataset", &regression_dataset_getter, nullptr, "The dataset.", nullptr});
    m.properties.push_back(
        {"metric", &regression_metric_getter, nullptr, "The error measure: \"rmse\", \"mse\" or \"mae\".", nullptr});
    m.properties.push_back({"linear_scaling", &regression_scaling_getter, nullptr,
                            "Whether the error is the one after linear scaling.", nullptr});
    // The slots carry untyped pointers, so the compiler doesn't check that a function fits its
    // slot; its parameters must follow the C API's type for that slot.
    m.slots.push_back({Py_tp_new, reinterpret_cast<void*>(&regression_new)});
    m.slots.push_back({Py_tp_call, reinterpret_cast<void*>(&regression_call)});
    m.slots.push_back({Py_tp_repr, reinterpret_cast<void*>(&regression_repr)});
    m.has_constructor = true;
}

void RegressionProblemClass::members(ClassMembers& m) {
    const int fastcall = METH_FASTCALL | METH_KEYWORDS;
    m.methods.push_back({"target", fast(&problem_target), fastcall,
                         "target($self, point)\n--\n\nThe target at a point, a value per variable."});
    // Functions registered with METH_NOARGS already have the two-parameter type of the table and
    // go in without `fast`; their second parameter is unused.
    m.methods.push_back({"primitives", &problem_primitives, METH_NOARGS, "primitives($self)\n--\n\nThe paper's primitive set."});
    m.methods.push_back({"dataset", &problem_dataset, METH_NOARGS, "dataset($self)\n--\n\nThe training and test samples."});
    m.methods.push_back({"regression", fast(&problem_regression), fastcall,
                         "regression($self, *, metric=\"rmse\", linear_scaling=True)\n--\n\nThe fitness function: the "
                         "error of a tree on the training sample, by `metric`, after\nlinear scaling or not."});
    m.properties.push_back({"name", &problem_name, nullptr, "The problem's name, e.g. \"Koza-1\".", nullptr});
    m.properties.push_back(
        {"formula", &problem_formula, nullptr, "The target as a formula, e.g. \"x^4 + x^3 + x^2 + x\".", nullptr});
    m.properties.push_back({"reference", &problem_reference, nullptr, "The paper that defines the problem.", nullptr});
    m.properties.push_back({"reference_url", &problem_reference_url, nullptr, "Its DOI or URL, or None.", nullptr});
    m.slots.push_back({Py_tp_new, reinterpret_cast<void*>(&problem_new)});
    m.slots.push_back({Py_tp_call, reinterpret_cast<void*>(&problem_call)});
    m.slots.push_back({Py_tp_repr, reinterpret_cast<void*>(&problem_repr)});
    m.has_constructor = true;
}

}  // namespace quorlane::py::tree_problems

// Stands outside the namespace, hence the full path to each factory function.
QUORLANE_CLASS(Regression, &quorlane::py::tree_problems::make_regression);
QUORLANE_CLASS(RegressionProblem, &quorlane::py::tree_problems::make_problem);
