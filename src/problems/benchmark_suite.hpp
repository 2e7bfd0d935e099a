#pragma once
// Scalable benchmark-suite functions, first group: SumOfDifferentPowers, Step, Quartic,
// Penalized1, Penalized2, HighConditionedElliptic, BentCigar and Discus. Each optimum
// has value 0 and is proven; Step has no gradient, and neither has a noisy Quartic.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "problems/scalable_function.hpp"

namespace quorlane::problems {

struct SumOfDifferentPowersFormula;
struct StepFormula;
struct Penalized1Formula;
struct Penalized2Formula;
struct HighConditionedEllipticFormula;
struct BentCigarFormula;
struct DiscusFormula;

using SumOfDifferentPowers = ScalableFunction<SumOfDifferentPowersFormula>;
using Step = ScalableFunction<StepFormula>;
using Penalized1 = ScalableFunction<Penalized1Formula>;
using Penalized2 = ScalableFunction<Penalized2Formula>;
using HighConditionedElliptic = ScalableFunction<HighConditionedEllipticFormula>;
using BentCigar = ScalableFunction<BentCigarFormula>;
using Discus = ScalableFunction<DiscusFormula>;

extern template class ScalableFunction<SumOfDifferentPowersFormula>;
extern template class ScalableFunction<StepFormula>;
extern template class ScalableFunction<Penalized1Formula>;
extern template class ScalableFunction<Penalized2Formula>;
extern template class ScalableFunction<HighConditionedEllipticFormula>;
extern template class ScalableFunction<BentCigarFormula>;
extern template class ScalableFunction<DiscusFormula>;

// A value in [0, 1) made from the bit patterns of the genes, so equal genomes get equal
// noise without any random stream.
double genome_noise(std::span<const double> x);

// Sum of (i + 1) x_i^4, optionally plus the genome's noise. The noisy form has no
// gradient and no optimum.
class Quartic final : public Problem {
public:
    // Stops with "Quartic needs at least 1 dimensions, got {}" for 0.
    Quartic(std::uint64_t dimensions, bool noisy);

    std::uint64_t dimensions() const { return dimensions_; }
    bool noisy() const { return noisy_; }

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
    bool noisy_;
};

}  // namespace quorlane::problems
