// The Sample and Dataset classes: the data of symbolic regression, immutable holders of
// checked core samples.

#include <Python.h>

#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "lib/array.hpp"
#include "lib/entry.hpp"
#include "lib/registry.hpp"
#include "tree_problems/classes.hpp"

namespace quorlane::py::tree_problems {
namespace {

// The order of the names fixes the indexes used by sample_new: 0 is x, 1 is y.
const Signature sample_signature("Sample.__new__()", {required("x"), required("y")});

// Reads both arrays into plain C++ vectors before the core sees them, so the finished sample keeps
// nothing of the caller's arrays. The lambda for y checks its dimension while converting, and x's
// shape is checked only after both conversions, so a bad y is reported ahead of an x with the
// wrong number of dimensions.
PyObject* sample_new(PyTypeObject* cls, PyObject* args, PyObject* kwargs) {
    return guarded(reinterpret_cast<PyObject*>(cls), [&] {
        const Arguments a = sample_signature.match(args, kwargs);
        std::vector<std::size_t> x_shape, y_shape;
        Ref x = a.convert(0, [&](PyObject* o) { return as_f64_array(o, x_shape); });
        Ref y = a.convert(1, [&](PyObject* o) {
            Ref array = as_f64_array(o, y_shape);
            if (y_shape.size() != 1) raise_wrong_type(o, "ndarray[float64, ndim=1]");
            return array;
        });
        // The views and the branch below handle one or two dimensions only, so a 0-D or 3-D x must
        // stop here.
        if (x_shape.size() != 1 && x_shape.size() != 2) trees::raise_x_shape(x_shape);
        const ArrayView<double> xv = f64_view(x.get());
        const ArrayView<double> yv = f64_view(y.get());
        // Indexed by variable first, then by point, the reverse of x. For x = [[1, 2], [3, 4], [5,
        // 6]] the columns are {1, 3, 5} and {2, 4, 6}.
        std::vector<std::vector<double>> columns;
        // A 1-D x is many points of one variable, not one point of many variables.
        if (x_shape.size() == 1) {
            columns.emplace_back(xv.rows);
            for (std::size_t r = 0; r < xv.rows; ++r) columns[0][r] = xv[r];
        } else {
            columns.assign(xv.cols, std::vector<double>(xv.rows));
            for (std::size_t c = 0; c < xv.cols; ++c)
                for (std::size_t r = 0; r < xv.rows; ++r) columns[c][r] = xv.at(r, c);
        }
        std::vector<double> targets(yv.rows);
        for (std::size_t r = 0; r < yv.rows; ++r) targets[r] = yv[r];
        // The lengths of x and y are not compared in this function. What create refuses comes back
        // as an error value, which the next line turns into a Python exception.
        auto sample = gp::Sample::create(std::move(columns), std::move(targets));
        if (!sample) raise_value_error(error_message(sample.error()));
        // Python passes the subclass as cls when a subclass is called, so cls is handed on instead
        // of assuming Sample.
        return SampleType::wrap(std::move(*sample), reinterpret_cast<PyObject*>(cls));
    });
}

// Undoes the transposition of sample_new and fills a new array on each call. The result is 2-D
// even when the sample was built from a 1-D x: n values come back as n rows of one column.
PyObject* sample_x(PyObject* self, void*) {
    return guarded(self, [&] {
        SampleType::Shared s(self);
        double* data = nullptr;
        const std::size_t p = s->points(), v = s->variables();
        Ref out = new_f64_array_2d(p, v, &data);
        // Rows are contiguous in the array. With two variables, point 1 of variable 0 goes to
        // data[1 * 2 + 0] and is read from x()[0][1].
        for (std::size_t j = 0; j < p; ++j)
            for (std::size_t k = 0; k < v; ++k) data[j * v + k] = s->x()[k][j];
        return out;
    });
}
PyObject* sample_y(PyObject* self, void*) {
    // The temporary Shared lives until the end of the whole return expression, so it is still held
    // while to_array reads the targets.
    return guarded(self, [&] { return to_array(SampleType::Shared(self)->y()); });
}
PyObject* sample_variables(PyObject* self, void*) {
    return guarded(self, [&] { return from_u64(SampleType::Shared(self)->variables()); });
}
PyObject* sample_points(PyObject* self, void*) {
    return guarded(self, [&] { return from_u64(SampleType::Shared(self)->points()); });
}
// Takes two passes, since the squares need the finished mean. Targets 1 and 3 have mean 2 and
// squares summing to 2, so the result is sqrt(2 / 2) = 1; dividing by n - 1 would give about
// 1.414.
PyObject* sample_deviation(PyObject* self, PyObject*) {
    return guarded(self, [&] {
        SampleType::Shared s(self);
        const std::vector<double>& y = s->y();
        const auto n = static_cast<double>(y.size());
        double sum = 0.0;
        for (double v : y) sum += v;
        const double mean = sum / n;
        double squares = 0.0;
        for (double v : y) squares += (v - mean) * (v - mean);
        return from_f64(std::sqrt(squares / n));
    });
}
// Gives len() the same number as the points property. The slot returns a Py_ssize_t and not an
// object, hence guarded_int.
Py_ssize_t sample_length(PyObject* self) {
    return guarded_int(self, [&]() -> Py_ssize_t { return static_cast<Py_ssize_t>(SampleType::Shared(self)->points()); });
}
PyObject* sample_repr(PyObject* self) {
    return guarded(self, [&] {
        SampleType::Shared s(self);
        return from_string(fmt::format("Sample({} points of {} variables)", s->points(), s->variables()));
    });
}

// Index 0 is training and index 1 is test in dataset_new.
const Signature dataset_signature("Dataset.__new__()", {required("training"), optional("test", true)});

// The lambdas return gp::Sample by value, so the dataset owns copies and the Python Sample objects
// passed in stay as they were.
PyObject* dataset_new(PyTypeObject* cls, PyObject* args, PyObject* kwargs) {
    return guarded(reinterpret_cast<PyObject*>(cls), [&] {
        const Arguments a = dataset_signature.match(args, kwargs);
        gp::Sample training = a.convert(0, [](PyObject* o) { return SampleType::instance(o).value(); });
        std::optional<gp::Sample> test;
        if (a.given(1)) test = a.convert(1, [](PyObject* o) { return SampleType::instance(o).value(); });
        // A training sample alone has no partner to disagree with, so this path has no error to
        // check. A pair goes through create, which can refuse it.
        if (!test) return DatasetType::wrap(gp::Dataset::training_only(std::move(training)), reinterpret_cast<PyObject*>(cls));
        auto dataset = gp::Dataset::create(std::move(training), std::move(*test));
        if (!dataset) raise_value_error(error_message(dataset.error()));
        return DatasetType::wrap(std::move(*dataset), reinterpret_cast<PyObject*>(cls));
    });
}

// Wraps a fresh copy on each read, so the returned Sample does not depend on the dataset staying
// alive. Only the core sample was stored, so a Sample subclass given to the constructor does not
// come back as that subclass.
PyObject* dataset_training(PyObject* self, void*) {
    return guarded(self, [&] {
        // The Shared is a temporary and ends with this statement, before wrap builds the new
        // object.
        gp::Sample copy = DatasetType::Shared(self)->training();
        return SampleType::wrap(std::move(copy));
    });
}
PyObject* dataset_test(PyObject* self, void*) {
    return guarded(self, [&] {
        std::optional<gp::Sample> copy = DatasetType::Shared(self)->test();
        // Both arms must yield an owned reference, and Py_None is a pointer this code does not
        // own, so it goes through Ref::borrow.
        return copy ? SampleType::wrap(std::move(*copy)) : Ref::borrow(Py_None);
    });
}
// Read from the training sample alone, which exists whether or not there is a test sample.
PyObject* dataset_variables(PyObject* self, void*) {
    return guarded(self, [&] { return from_u64(DatasetType::Shared(self)->training().variables()); });
}
// The closing parenthesis is added last because the test part is optional: "Dataset(100 training
// points)" or "Dataset(100 training points, 20 test points)".
PyObject* dataset_repr(PyObject* self) {
    return guarded(self, [&] {
        DatasetType::Shared d(self);
        std::string out = fmt::format("Dataset({} training points", d->training().points());
        if (d->test()) out += fmt::format(", {} test points", d->test()->points());
        return from_string(out + ")");
    });
}

PyObject* make_sample(PyObject* module) { return SampleType::create(module); }
PyObject* make_dataset(PyObject* module) { return DatasetType::create(module); }

}  // namespace

void SampleClass::members(ClassMembers& m) {
    // METH_NOARGS still calls the function with two parameters, the second null, which is why
    // sample_deviation has an unnamed one. Python reads the text before the "--" line as the
    // method's signature.
    m.methods.push_back({"deviation", &sample_deviation, METH_NOARGS,
                         "deviation($self)\n--\n\nThe standard deviation of the targets, divided by the number of "
                         "points."});
    // The first null is the setter, which makes the attribute read-only. The last is the closure,
    // passed to the getter as its unused void*.
    m.properties.push_back({"x", &sample_x, nullptr, "The points, a row each with a value per variable.", nullptr});
    m.properties.push_back({"y", &sample_y, nullptr, "The targets.", nullptr});
    m.properties.push_back({"variables", &sample_variables, nullptr, "The number of variables.", nullptr});
    m.properties.push_back({"points", &sample_points, nullptr, "The number of points.", nullptr});
    m.slots.push_back({Py_tp_new, reinterpret_cast<void*>(&sample_new)});
    m.slots.push_back({Py_sq_length, reinterpret_cast<void*>(&sample_length)});
    m.slots.push_back({Py_tp_repr, reinterpret_cast<void*>(&sample_repr)});
    m.has_constructor = true;
}

// Unlike Sample, no length slot is added here.
void DatasetClass::members(ClassMembers& m) {
    m.properties.push_back({"training", &dataset_training, nullptr, "The training sample.", nullptr});
    m.properties.push_back({"test", &dataset_test, nullptr, "The test sample, or None.", nullptr});
    m.properties.push_back({"variables", &dataset_variables, nullptr, "The number of variables.", nullptr});
    m.slots.push_back({Py_tp_new, reinterpret_cast<void*>(&dataset_new)});
    m.slots.push_back({Py_tp_repr, reinterpret_cast<void*>(&dataset_repr)});
    m.has_constructor = true;
}

}  // namespace quorlane::py::tree_problems

// The make functions sit in an unnamed namespace, so they can be named only in this source file.
// The macros stand outside the namespace, hence the full paths.
QUORLANE_CLASS(Sample, &quorlane::py::tree_problems::make_sample);
QUORLANE_CLASS(Dataset, &quorlane::py::tree_problems::make_dataset);
