#pragma once
// Symbolic regression: samples of points with targets, the element-wise meaning of the math
// operations (protected division, logarithm and square root among them), the optional
// linear scaling of a tree's outputs (Keijzer, "Improving symbolic regression with interval
// arithmetic and linear scaling", 2003) and the error measures rmse, mse and mae.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "gp/primitives.hpp"

namespace quorlane::gp {

inline constexpr std::size_t max_sample_variables = 65536;

// Points with their targets, the points stored as one column per variable.
class Sample {
public:
    using Target = double (*)(std::span<const double> point);

    // The sample, or an invalid setting "sample" with the first failed check.
    static Result<Sample> create(std::vector<std::vector<double>> x, std::vector<double> y);
    // One point per entry, all of the first point's length, the targets from `target`.
    static Result<Sample> from_points(std::span<const std::vector<double>> points, Target target);

    const std::vector<std::vector<double>>& x() const { return x_; }
    const std::vector<double>& y() const { return y_; }
    std::size_t variables() const { return x_.size(); }
    std::size_t points() const { return y_.size(); }

    friend bool operator==(const Sample&, const Sample&) = default;

private:
    Sample(std::vector<std::vector<double>> x, std::vector<double> y) : x_(std::move(x)), y_(std::move(y)) {}
    std::vector<std::vector<double>> x_;
    std::vector<double> y_;
};

class Dataset {
public:
    static Dataset training_only(Sample training) { return Dataset(std::move(training), std::nullopt); }
    // The dataset, or an invalid setting "test" when the variables differ.
    static Result<Dataset> create(Sample training, Sample test);

    const Sample& training() const { return training_; }
    const std::optional<Sample>& test() const { return test_; }

    friend bool operator==(const Dataset&, const Dataset&) = default;

private:
    Dataset(Sample training, std::optional<Sample> test) : training_(std::move(training)), test_(std::move(test)) {}
    Sample training_;
    std::optional<Sample> test_;
};

enum class Metric : std::uint8_t { Rmse, Mse, Mae };

// "rmse", "mse" or "mae", matched exactly; else the refusal message.
std::expected<Metric, std::string> metric_from_name(std::string_view name);
std::string_view metric_name(Metric metric);

// A scaled output is output * slope + intercept.
struct Scaling {
    double intercept = 0.0;
    double slope = 1.0;
    friend bool operator==(const Scaling&, const Scaling&) = default;
};

class Regression {
public:
    // Linear scaling on, rmse; or an invalid setting "primitives" naming the first variable
    // terminal beyond the training sample.
    static Result<Regression> create(PrimitiveSet<Math> primitives, Dataset dataset);

    const PrimitiveSet<Math>& primitives() const { return primitives_; }
    const Dataset& dataset() const { return dataset_; }
    bool linear_scaling() const { return linear_scaling_; }
    Metric metric() const { return metric_; }
    void set_linear_scaling(bool on) { linear_scaling_ = on; }
    void set_metric(Metric metric) { metric_ = metric; }

    // The error on the training sample; absent when an output, the scaling or the error is
    // not finite.
    std::optional<double> error_of(const Tree& tree) const;
    // The scaling fitted on the training sample; absent when an output or the fit is not finite.
    std::optional<Scaling> scaling_of(const Tree& tree) const;
    // The error on `sample` with `scaling` applied when linear scaling is on.
    std::optional<double> error_with(const Tree& tree, const Sample& sample, Scaling scaling) const;
    // The raw values at the sample's points.
    std::vector<double> values_of(const Tree& tree, const Sample& sample) const;
    // The scaled values at the sample's points; absent when the training scaling is.
    std::optional<std::vector<double>> predict(const Tree& tree, const Sample& sample) const;

private:
    Regression(PrimitiveSet<Math> primitives, Dataset dataset)
        : primitives_(std::move(primitives)), dataset_(std::move(dataset)) {}
    PrimitiveSet<Math> primitives_;
    Dataset dataset_;
    bool linear_scaling_ = true;
    Metric metric_ = Metric::Rmse;
};

namespace regression {

// Fills `out` by the operation over the common length of the arguments and `out`.
void apply_primitive(Math op, std::span<const std::span<const double>> args,
                     std::span<const std::vector<double>> variables, std::span<double> out);
// The least-squares fit of the targets on the outputs (or the identity without scaling).
std::optional<Scaling> linear_scaling(const Regression& regression, std::span<const double> outputs,
                                      const Sample& training);
std::optional<double> score(const Regression& regression, std::span<const double> outputs, Scaling scaling,
                            bool apply, std::span<const double> targets);

}  // namespace regression

}  // namespace quorlane::gp
