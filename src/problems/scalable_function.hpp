#pragma once
// The Problem shape shared by every scalable classic function: one field, the number
// of genes, one range for every gene, no constraints. The formula type F supplies the
// name, range, value, gradient, optimum and citation; each family's .cpp defines its
// formulas and instantiates the template for them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "problems/problem.hpp"

namespace quorlane::problems {

// Up to `count` points of a batch stored gene by gene, `stride` values apart: gene j of
// point i is first[j * stride + i]. Formulas with a batch form read their genes this way.
struct BatchView {
    const double* first;
    std::size_t stride;
    std::size_t genes;
    std::size_t count;
    const double* row(std::size_t j) const { return first + j * stride; }
};

// The most points a formula's batch form takes at once (its scratch rows are this long).
inline constexpr std::size_t batch_points = 64;

template <class F>
class ScalableFunction final : public Problem {
public:
    // Stops with "{name} needs at least {minimum} dimensions, got {n}" below the minimum.
    explicit ScalableFunction(std::uint64_t dimensions);

    std::uint64_t dimensions() const { return dimensions_; }

    std::string_view name() const override;
    Real bounds() const override;
    Fitness evaluate(std::span<const double> x) const override;
    std::optional<Optimum> optimum() const override;
    std::string_view reference() const override;
    std::optional<std::string_view> reference_url() const override;
    Provides provides() const override;
    Fitness evaluate_with(std::span<const double> x, const ExtrasSlices& extras) const override;
    void evaluate_batch(std::span<const double> genes, std::span<Fitness> out) const override;

private:
    std::uint64_t dimensions_;
};

}  // namespace quorlane::problems
