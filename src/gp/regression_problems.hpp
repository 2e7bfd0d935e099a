#pragma once
// The named symbolic-regression benchmarks: Koza-1 to Koza-3 (Koza, "Genetic Programming",
// 1992, and "Genetic Programming II", 1994) and Nguyen-1 to Nguyen-12 (Uy, Hoai, O'Neill,
// McKay, Galvan-Lopez, "Semantically-based crossover in genetic programming", 2011). Every
// point comes from a fixed seed or a fixed grid and every target from the portable math
// routines, so the data are bit-identical on every platform.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "gp/regression.hpp"

namespace quorlane {
class StreamRng;
}

namespace quorlane::gp::regression::problems {

using Target = Sample::Target;

struct Benchmark {
    std::string_view name;
    std::string_view formula;
    std::string_view reference;
    std::optional<std::string_view> reference_url;
    Target target = nullptr;
    Regression regression;

    std::optional<double> evaluate(const Tree& tree) const { return regression.error_of(tree); }
    const PrimitiveSet<Math>& primitives() const { return regression.primitives(); }
    const Dataset& dataset() const { return regression.dataset(); }
};

// `count` points of `values` values each on [low, high], value k the k-th draw of `rng`.
std::vector<std::vector<double>> random_points(StreamRng& rng, std::size_t count, std::size_t values, double low,
                                               double high);
// 101 points of one value evenly spaced from low to high, both included.
std::vector<std::vector<double>> grid_points(double low, double high);
Dataset benchmark_dataset(std::span<const std::vector<double>> training, std::span<const std::vector<double>> test,
                          Target target);
Regression grid_regression(Target target);
Regression random_regression(std::uint32_t index, std::size_t variables, double low, double high, Target target);

// The benchmark of that exact name, or none.
std::optional<Benchmark> benchmark(std::string_view name);

}  // namespace quorlane::gp::regression::problems

namespace quorlane::gp {

// A benchmark chosen by name, with its primitive set behind a shared handle for the trees
// made from it.
struct RegressionProblem {
    Regression regression;
    std::shared_ptr<const PrimitiveSet<Math>> primitives;
    std::shared_ptr<const regression::problems::Benchmark> benchmark;

    static std::optional<RegressionProblem> create(std::string_view name);
};

}  // namespace quorlane::gp
