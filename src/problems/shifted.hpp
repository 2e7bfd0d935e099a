#pragma once
// A real-coded problem moved to a random place of its box: the wrapper evaluates the
// inner problem at x - shift, so the inner optimum reappears at optimum + shift.

#include <cstdint>
#include <vector>

#include "problems/problem.hpp"

namespace quorlane::problems {

class Shifted final : public Problem {
public:
    Shifted(BoxedProblem inner, std::vector<double> shift, std::uint64_t seed);

    // Child stream 1 of the seed gives one next_f64 u per gene, and the shift that puts
    // the inner problem's center (transform::rotation_center) at
    // low + (0.1 + 0.8 u)(high - low), within the middle 80 % of the gene's range.
    static Shifted from_seed(BoxedProblem inner, std::uint64_t seed);

    const std::vector<double>& shift() const { return shift_; }
    const Problem& inner() const { return *inner_; }
    std::uint64_t seed() const { return seed_; }

    // x - shift, over the shorter of the two.
    std::vector<double> to_inner(std::span<const double> x) const;

    std::string_view name() const override { return inner_->name(); }
    Real bounds() const override { return inner_->bounds(); }
    bool minimize() const override { return inner_->minimize(); }
    Fitness evaluate(std::span<const double> x) const override;
    // The inner optimum moved by the shift, keeping only the points that stay within
    // the box. When none stays, the inner value is not attained in the box and is
    // reported as not proven.
    std::optional<Optimum> optimum() const override;
    std::string_view reference() const override { return inner_->reference(); }
    std::optional<std::string_view> reference_url() const override { return inner_->reference_url(); }
    ConstraintValues constraints(std::span<const double> x) const override;
    Provides provides() const override { return inner_->provides(); }
    // A shift changes neither the gradient nor the Jacobian: the extras go straight through.
    Fitness evaluate_with(std::span<const double> x, const ExtrasSlices& extras) const override;

private:
    std::vector<double> shift_;
    BoxedProblem inner_;
    std::uint64_t seed_;
};

}  // namespace quorlane::problems
