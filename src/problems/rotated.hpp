#pragma once
// A real-coded problem turned by a random orthogonal matrix M about its center c: the
// wrapper evaluates the inner problem at y = M (x - c) + c, so separable functions stop
// being separable while c, the inner optimum when there is one, stays in place.

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "error.hpp"
#include "problems/problem.hpp"

namespace quorlane::problems {

class Rotated final : public Problem {
public:
    // The matrix must be n × n for the n values of the center.
    Rotated(BoxedProblem inner, std::vector<double> center, std::vector<double> matrix, std::uint64_t seed);

    // center = transform::rotation_center(inner), matrix = transform::random_rotation of
    // its length. Refuses an inner problem of more than transform::max_rotation_genes
    // genes under `problem`: its matrix would take more than 2^24 values.
    static Result<Rotated> from_seed(BoxedProblem inner, std::uint64_t seed);
    // The same, polling `cancel` (when given) while the matrix is drawn: none once it is set.
    static std::optional<Result<Rotated>> from_seed(BoxedProblem inner, std::uint64_t seed,
                                                    const std::atomic<bool>* cancel);

    const std::vector<double>& center() const { return center_; }
    const std::vector<double>& matrix() const { return matrix_; }
    const Problem& inner() const { return *inner_; }
    std::uint64_t seed() const { return seed_; }
    std::size_t genes() const { return center_.size(); }

    // M (x - c) + c, one value per row of M.
    std::vector<double> to_inner(std::span<const double> x) const;
    // The inverse map, c + Mᵀ (s - c).
    std::vector<double> from_inner(std::span<const double> s) const;

    std::string_view name() const override { return inner_->name(); }
    Real bounds() const override { return inner_->bounds(); }
    bool minimize() const override { return inner_->minimize(); }
    Fitness evaluate(std::span<const double> x) const override;
    // The inner optimum mapped back, keeping only the points within the box; reported
    // as not proven when none stays.
    std::optional<Optimum> optimum() const override;
    std::string_view reference() const override { return inner_->reference(); }
    std::optional<std::string_view> reference_url() const override { return inner_->reference_url(); }
    ConstraintValues constraints(std::span<const double> x) const override;
    Provides provides() const override { return inner_->provides(); }
    // The chain rule: the caller gets Mᵀ g for the inner gradient g and J M for the
    // inner Jacobian J; constraint values are the same in both coordinate systems.
    Fitness evaluate_with(std::span<const double> x, const ExtrasSlices& extras) const override;

private:
    std::vector<double> center_;
    std::vector<double> matrix_;
    BoxedProblem inner_;
    std::uint64_t seed_;
};

}  // namespace quorlane::problems
