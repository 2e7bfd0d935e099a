#pragma once
// The Problem shape shared by every scalable classic function: one field, the number
// of genes, one range for every gene, no constraints. The formula type F supplies the
// name, range, value, gradient, optimum and citation; each family's .cpp defines its
// formulas and instantiates the template for them.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "problems/problem.hpp"

namespace quorlane::problems {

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

private:
    std::uint64_t dimensions_;
};

}  // namespace quorlane::problems
