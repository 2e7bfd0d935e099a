#pragma once
// The gear train: four gears' numbers of teeth, each 12 to 60, chosen so that the
// train's ratio comes as close as possible to 1/6.931. Integer genes, no constraints.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "problems/integer_problem.hpp"

namespace quorlane::problems::engineering {

class GearTrain final : public IntegerProblem {
public:
    GearTrain() = default;

    std::string_view name() const override { return "GearTrain"; }
    Integer bounds() const override;
    // Reads the first four genes; a shorter genome is a broken invariant.
    Fitness evaluate(std::span<const std::int64_t> genome) const override;
    std::optional<IntegerOptimum> optimum() const override;
    std::string_view reference() const override;
    std::optional<std::string_view> reference_url() const override;
};

}  // namespace quorlane::problems::engineering
