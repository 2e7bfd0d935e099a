#pragma once
// The Problem shape shared by the fixed-dimension classic functions: no settings, a
// constant number of genes with constant ranges, no constraints. The formula type F
// supplies the name, ranges, value, gradient, optimum and citation; each family's .cpp
// defines its formulas and instantiates the template for them.

#include <optional>
#include <span>
#include <string_view>

#include "problems/problem.hpp"

namespace quorlane::problems {

template <class F>
class FixedFunction final : public Problem {
public:
    FixedFunction() = default;

    std::string_view name() const override;
    Real bounds() const override;
    // A genome shorter than the problem's genes stops as a broken invariant.
    Fitness evaluate(std::span<const double> x) const override;
    std::optional<Optimum> optimum() const override;
    std::string_view reference() const override;
    std::optional<std::string_view> reference_url() const override;
    Provides provides() const override;
    Fitness evaluate_with(std::span<const double> x, const ExtrasSlices& extras) const override;
};

}  // namespace quorlane::problems
