// The GaussianProcess class: a Gaussian-process model fitted to the caller's points and
// values (or built from given hyperparameters), with predictions in the caller's units.
// The fit runs with the interpreter lock released; the object never changes afterwards.

#include <Python.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "gaussian_process.hpp"

#include "algorithm/bo/gp_fit.hpp"
#include "config/gaussian_process.hpp"
#include "genome/real.hpp"
#include "lib/array.hpp"
#include "lib/class_type.hpp"
#include "lib/entry.hpp"
#include "lib/lock.hpp"
#include "lib/registry.hpp"
#include "math/portable.hpp"
#include "model/gp.hpp"

namespace quorlane::py {
namespace {

using model::GaussianProcess;

struct GaussianProcessClass {
    using Value = GaussianProcess;
    static constexpr const char* name = "GaussianProcess";
    static constexpr const char* module = "quorlane._quorlane";
    static constexpr const char* doc = "GaussianProcess(description, points, values)\n--\n\nA Gaussian process fitted to `points` and `values`, "
                                       "as the JSON `description` says\n(docs/gaussian-process.md).";
    static constexpr bool subclassable = false;
    static void members(ClassMembers& m);
};
using GaussianProcessType = ClassType<GaussianProcessClass>;

// The order here fixes the positions that construct reads: 0 is the description, 1 the points, 2
// the values.
const Signature constructor_signature("GaussianProcess()", {required("description"), required("points"),
                                                            required("values")});

// Fixed noise carries its variance, learned noise the lower limit of the search. std::get throws
// for an alternative other than Learned, so a new kind of noise needs its own branch here.
model::NoiseConfig model_noise(const config::NoiseConfig& noise) {
    if (const auto* fixed = std::get_if<config::noise::Fixed>(&noise)) return model::NoiseConfig::fixed(fixed->variance);
    return model::NoiseConfig::learned(std::get<config::noise::Learned>(noise).min);
}

// Translates the parsed description into the engine's form. The bounds come separately because
// construct passes those held by the Real it has created, not the raw ones of the description.
algorithm::bo::ModelDescription model_description(const config::Description& read, Bounds bounds) {
    algorithm::bo::ModelDescription out;
    out.bounds = std::move(bounds);
    // Every kernel but SquaredExponential becomes Matern52, so a kernel added to the configuration
    // must be mapped here too.
    out.kernel = read.kernel == config::Kernel::SquaredExponential ? model::Kernel::SquaredExponential
                                                                    : model::Kernel::Matern52;
    out.noise = model_noise(read.noise);
    out.starts = read.starts;
    out.seed = read.seed;
    // Without given hyperparameters the field keeps its default.
    if (read.hyperparameters) {
        const config::GivenHyperparameters& given = *read.hyperparameters;
        // Initialised by position: mean, length scales, signal variance, noise variance. The two
        // variances are easily swapped without a compile error if the struct's fields are
        // reordered.
        out.hyperparameters = model::Hyperparameters{given.mean, given.length_scales, given.signal_variance,
                                                     given.noise_variance};
    }
    return out;
}

// Works in three stages: the arguments, description, bounds and shapes are checked with the
// interpreter lock held, the numbers are copied into C++ vectors, and the model is made from those
// copies with the lock released. A failed check raises before the costly part begins.
PyObject* construct(PyTypeObject* cls, PyObject* args, PyObject* kwargs) {
    return guarded(reinterpret_cast<PyObject*>(cls), [&] {
        const Arguments a = constructor_signature.match(args, kwargs);
        const std::string text = a.str(0);
        const ArrayView<double> points = a.convert(1, [](PyObject* o) { return f64_array(o, 2); });
        const ArrayView<double> values = a.convert(2, [](PyObject* o) { return f64_array(o, 1); });
        auto read = config::Description::visit(text);
        if (!read) raise_value_error(fmt::format("invalid model: {}", read.error().text()));
        Bounds bounds;
        bounds.reserve(read->bounds.size());
        for (const auto& [low, high] : read->bounds) bounds.push_back({low, high});
        // Creating the Real checks the bounds; its length is then the number of genes that each
        // point must have.
        auto real = Real::create(bounds);
        if (!real) raise_value_error(error_message(real.error(), "Real"));
        const std::size_t genes = real->len();
        // With three bounds, points of shape (10, 2) are refused here. The copy loop below relies
        // on this check, as it reads `genes` columns from each row.
        if (points.cols != genes)
            raise_value_error(fmt::format("points is a point per row, a value per gene of the genome's {}, not of "
                                          "shape ({}, {})",
                                          genes, points.rows, points.cols));
        // The model keeps an n × n factor: a count whose square cannot be held fails here,
        // as MemoryError, before anything is copied.
        (void)model::square_size(points.rows);
        // Copied because the fit runs without the interpreter lock, when another Python thread
        // could write to the caller's arrays.
        std::vector<std::vector<double>> rows(points.rows, std::vector<double>(genes));
        for (std::size_t r = 0; r < points.rows; ++r)
            for (std::size_t c = 0; c < genes; ++c) rows[r][c] = points.at(r, c);
        std::vector<double> raw(values.size());
        for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = values[i];
        const algorithm::bo::ModelDescription description = model_description(*read, real->bounds());
        // The lambda bounds the time without the lock: `released` is destroyed on return, so the
        // lock is held again before an error is raised or the object is made. Nothing inside it
        // may touch a Python object.
        Result<GaussianProcess> made = [&] {
            WithoutLock released;
            return algorithm::bo::create_model(description, rows, raw);
        }();
        if (!made) raise_value_error(error_message(made.error()));
        // Passes on the class that `__new__` was called with.
        return GaussianProcessType::wrap(std::move(*made), reinterpret_cast<PyObject*>(cls));
    });
}

// A NaN coordinate leaves the posterior undefined: the variance and the gradients say
// so rather than claiming certainty.
bool undefined(const model::Prediction& p) { return std::isnan(p.mean); }

// Predicts row after row and writes straight into the two result arrays, with the interpreter lock
// held. With zero rows the loop doesn't run and both arrays are empty.
PyObject* predict_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    // Built at the first call and reused by later ones.
    static const Signature signature("GaussianProcess.predict()", {required("points")});
    return guarded(self, [&] {
        const Arguments a = signature.match(args, nargs, kwnames);
        const ArrayView<double> points = a.convert(0, [](PyObject* o) { return f64_array(o, 2); });
        GaussianProcessType::Shared model(self);
        const std::size_t genes = model->genes();
        // Must come before the loop, which reads one column per gene.
        if (points.cols != genes)
            raise_value_error(fmt::format("a point has {} values, not one per gene of the model's {}", points.cols, genes));
        double *means = nullptr, *variances = nullptr;
        Ref mean_array = new_f64_array(points.rows, &means);
        Ref variance_array = new_f64_array(points.rows, &variances);
        // One buffer serves all rows: each is copied into it, so predict sees adjacent values
        // whatever the layout of the caller's array.
        std::vector<double> point(genes);
        for (std::size_t r = 0; r < points.rows; ++r) {
            for (std::size_t c = 0; c < genes; ++c) point[c] = points.at(r, c);
            const model::Prediction p = model->predict(point);
            means[r] = p.mean;
            variances[r] = undefined(p) ? std::numeric_limits<double>::quiet_NaN() : p.variance;
        }
        // PyTuple_Pack takes references of its own, so the two Refs still release theirs.
        return Ref::steal(check(PyTuple_Pack(2, mean_array.get(), variance_array.get())));
    });
}

// Takes a single 1-D point, unlike predict. The result is (mean, variance, gradient of the mean,
// gradient of the variance), each gradient holding one value per gene.
PyObject* predict_with_gradient_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
    static const Signature signature("GaussianProcess.predict_with_gradient()", {required("point")});
    return guarded(self, [&] {
        const Arguments a = signature.match(args, nargs, kwnames);
        const ArrayView<double> view = a.convert(0, [](PyObject* o) { return f64_array(o, 1); });
        GaussianProcessType::Shared model(self);
        const std::size_t genes = model->genes();
        if (view.size() != genes)
            raise_value_error(fmt::format("point has {} values, not one per gene of the model's {}", view.size(), genes));
        std::vector<double> point(genes);
        for (std::size_t i = 0; i < genes; ++i) point[i] = view[i];
        double *mean_gradient = nullptr, *variance_gradient = nullptr;
        // Both arrays are made before the prediction, because the model writes the gradients
        // directly into their memory through the spans.
        Ref mean_array = new_f64_array(genes, &mean_gradient);
        Ref variance_array = new_f64_array(genes, &variance_gradient);
        model::Prediction p = model->predict_with_gradient(point, std::span<double>(mean_gradient, genes),
                                                           std::span<double>(variance_gradient, genes));
        // The mean is NaN already. The variance and both gradients are overwritten, whatever the
        // model left in them.
        if (undefined(p)) {
            p.variance = std::numeric_limits<double>::quiet_NaN();
            for (std::size_t i = 0; i < genes; ++i)
                mean_gradient[i] = variance_gradient[i] = std::numeric_limits<double>::quiet_NaN();
        }
        Ref mean = from_f64(p.mean), variance = from_f64(p.variance);
        return Ref::steal(check(PyTuple_Pack(4, mean.get(), variance.get(), mean_array.get(), variance_array.get())));
    });
}

PyObject* hyperparameters_getter(PyObject* self, void*) {
    return guarded(self, [&] {
        GaussianProcessType::Shared model(self);
        const model::Hyperparameters h = model->hyperparameters();
        Ref scales = Ref::steal(check(PyList_New(0)));
        for (double l : h.length_scales) {
            Ref item = from_f64(l);
            // The list takes a reference of its own, so `item` releases its own at the end of each
            // pass. A nonzero result means that an exception is pending.
            if (PyList_Append(scales.get(), item.get()) != 0) throw PythonError{};
        }
        Ref mean = from_f64(h.mean), signal = from_f64(h.signal_variance), noise = from_f64(h.noise_variance);
        return Ref::steal(check(PyTuple_Pack(4, mean.get(), scales.get(), signal.get(), noise.get())));
    });
}

// The model's likelihood is that of values divided by value_scale. Going back to the caller's
// units divides the density by the scale once per point, so the logarithm falls by n · log(scale):
// with 10 points and a scale of 2, by 10 × 0.693 = 6.93. A scale of 1 changes nothing.
PyObject* log_marginal_likelihood_getter(PyObject* self, void*) {
    return guarded(self, [&] {
        GaussianProcessType::Shared model(self);
        // The likelihood of the values in their own units.
        return from_f64(model->log_marginal_likelihood -
                        static_cast<double>(model->point_count) * math::log(model->value_scale));
    });
}

PyObject* jitter_getter(PyObject* self, void*) {
    return guarded(self, [&] {
        GaussianProcessType::Shared model(self);
        // The jitter adds to a variance, so it scales with the square of the value scale: a jitter
        // of 1e-6 with a scale of 3 gives 9e-6.
        return from_f64(model->value_scale * model->value_scale * model->jitter);
    });
}

PyObject* kernel_getter(PyObject* self, void*) {
    return guarded(self, [&] {
        GaussianProcessType::Shared model(self);
        return from_string(model::kernel_name(model->kernel));
    });
}

PyObject* genes_getter(PyObject* self, void*) {
    return guarded(self, [&] {
        GaussianProcessType::Shared model(self);
        return from_u64(model->genes());
    });
}

Py_ssize_t length(PyObject* self) {
    return guarded_int(self, [&]() -> Py_ssize_t {
        GaussianProcessType::Shared model(self);
        // A larger count would turn negative in the cast, and a negative length is how this slot
        // reports an error.
        if (model->point_count > static_cast<std::size_t>(PY_SSIZE_T_MAX))
            raise(PyExc_OverflowError, "the number of points doesn't fit in a Py_ssize_t");
        return static_cast<Py_ssize_t>(model->point_count);
    });
}

void GaussianProcessClass::members(ClassMembers& m) {
    // The function has more parameters than PyCFunction declares, hence the cast by way of `void
    // (*)()`. The flags tell the interpreter the real signature, so the two must change together.
    m.methods.push_back({"predict", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&predict_method)),
                         METH_FASTCALL | METH_KEYWORDS,
                         "predict($self, points)\n--\n\nThe posterior means and variances at the points, a point per "
                         "row."});
    m.methods.push_back(
        {"predict_with_gradient",
         reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&predict_with_gradient_method)),
         METH_FASTCALL | METH_KEYWORDS,
         "predict_with_gradient($self, point)\n--\n\nThe posterior mean and variance at the point, and their "
         "gradients with respect to it."});
    // The null after the getter is the absent setter, which makes the property read-only; the same
    // goes for those below.
    m.properties.push_back({"hyperparameters", &hyperparameters_getter, nullptr,
                            "The mean, the length scales (a list, one per gene), the signal variance and the noise "
                            "variance, in the units of genes and values.",
                            nullptr});
    m.properties.push_back({"log_marginal_likelihood", &log_marginal_likelihood_getter, nullptr,
                            "The log marginal likelihood of the values.", nullptr});
    m.properties.push_back({"jitter", &jitter_getter, nullptr,
                            "The jitter added to the kernel matrix's diagonal, in the values' units.", nullptr});
    m.properties.push_back({"kernel", &kernel_getter, nullptr, "\"matern52\" or \"squared_exponential\".", nullptr});
    m.properties.push_back({"genes", &genes_getter, nullptr, "The number of genes of a point.", nullptr});
    m.slots.push_back({Py_tp_new, reinterpret_cast<void*>(&construct)});
    // Makes len(model) the number of points.
    m.slots.push_back({Py_mp_length, reinterpret_cast<void*>(&length)});
    m.has_constructor = true;
}

PyObject* make_gaussian_process_type(PyObject* module) { return GaussianProcessType::create(module); }

}  // namespace

QUORLANE_CLASS(GaussianProcess, &make_gaussian_process_type);

// Wraps a model made elsewhere in C++. It comes by const reference, so the caller's model isn't
// moved from, unlike the one in construct.
Ref gaussian_process_object(const model::GaussianProcess& model) { return GaussianProcessType::wrap(model); }

}  // namespace quorlane::py
