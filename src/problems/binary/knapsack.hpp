#pragma once
// The 0/1 knapsack as a bit-string problem: gene i packs item i; the value is the
// total profit and a total weight above the capacity is the violation. Instances are
// given item by item or generated from a seed by one of eleven classes of hard
// instances; small ones know their exact optimum by dynamic programming.

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "error.hpp"
#include "problems/binary_problem.hpp"

namespace quorlane::problems::binary {

// The distribution of a spanner set's items.
enum class KnapsackClassName : std::uint8_t { uncorrelated, weakly_correlated, strongly_correlated };

// The instance classes, in their declaration order.
namespace knapsack_class {
struct Uncorrelated {};
struct WeaklyCorrelated {};
struct StronglyCorrelated {};
struct InverseStronglyCorrelated {};
struct AlmostStronglyCorrelated {};
struct SubsetSum {};
struct UncorrelatedSimilarWeights {};
struct Spanner {
    std::uint64_t v = 0;  // items of the spanner set
    std::uint64_t m = 0;  // the largest multiplier
    KnapsackClassName distribution = KnapsackClassName::uncorrelated;
};
struct MultipleStronglyCorrelated {
    std::uint64_t k1 = 0;
    std::uint64_t k2 = 0;
    std::uint64_t d = 0;
};
struct ProfitCeiling {
    std::uint64_t d = 0;
};
struct Circle {
    std::uint64_t numerator = 0;  // the factor numerator / denominator
    std::uint64_t denominator = 0;
};
}  // namespace knapsack_class

struct KnapsackClassConfig
    : std::variant<knapsack_class::Uncorrelated, knapsack_class::WeaklyCorrelated, knapsack_class::StronglyCorrelated,
                   knapsack_class::InverseStronglyCorrelated, knapsack_class::AlmostStronglyCorrelated,
                   knapsack_class::SubsetSum, knapsack_class::UncorrelatedSimilarWeights, knapsack_class::Spanner,
                   knapsack_class::MultipleStronglyCorrelated, knapsack_class::ProfitCeiling, knapsack_class::Circle> {
    using variant::variant;
};

class Knapsack final : public BinaryProblem {
public:
    // The exact optimum's scratch memory is capped: a traceback table of n (B + 1) bits
    // of at most 2^28 bits (32 MiB) and a row of B + 1 best profits of at most 2^24
    // values (128 MiB), B being the smaller of the total weight and the capacity.
    static constexpr std::uint64_t max_optimum_cells = std::uint64_t{1} << 28;
    static constexpr std::uint64_t max_optimum_row = std::uint64_t{1} << 24;

    // Checks in order, each an InvalidSetting: `weights` "must have 1 to 2^24 items, got
    // {n}"; `profits` "must have a profit per item, {n}, got {}"; `weights`, `profits`
    // and `capacity` "must add up to at most 2^53, got {}" for their sums (the
    // capacity itself).
    static Result<Knapsack> create(std::vector<std::uint64_t> weights, std::vector<std::uint64_t> profits,
                                   std::uint64_t capacity);
    // An instance of a class, drawn from child stream 4 of the seed: instance i of a
    // series of `instances` has the capacity floor(W i / (instances + 1)) of the total
    // weight W, and every instance of a series has the same items. Checks `items` (1 to
    // 2^24), `range` (1 to 2^32), `instances` (1 to 2^32), `instance` (1 to instances)
    // and the class's parameters (under `class`), then those of create.
    static Result<Knapsack> generate(const KnapsackClassConfig& kind, std::uint64_t items, std::uint64_t range,
                                     std::uint64_t instance, std::uint64_t instances, std::uint64_t seed);

    const std::vector<std::uint64_t>& weights() const { return weights_; }
    const std::vector<std::uint64_t>& profits() const { return profits_; }
    std::uint64_t capacity() const { return capacity_; }

    // (total weight, total profit) of the packed items.
    std::pair<std::uint64_t, std::uint64_t> totals(const BinaryGenome& genome) const;

    // The optimum by dynamic programming over the capacities 0 to B; among equally good
    // selections the one found with the earlier items wins. Refused (InvalidSetting
    // under `capacity`) when its tables would pass the limits above.
    Result<BinaryOptimum> exact_optimum() const;

    std::string_view name() const override { return "Knapsack"; }
    std::uint64_t bits() const override;
    Fitness evaluate(const BinaryGenome& genome) const override;
    // exact_optimum, or none when it is refused.
    std::optional<BinaryOptimum> optimum() const override;
    std::string_view reference() const override;
    std::optional<std::string_view> reference_url() const override;
    // One inequality, total weight - capacity; no equalities.
    ConstraintValues constraints(const BinaryGenome& genome) const override;

private:
    Knapsack(std::vector<std::uint64_t> weights, std::vector<std::uint64_t> profits, std::uint64_t capacity)
        : weights_(std::move(weights)), profits_(std::move(profits)), capacity_(capacity) {}

    std::vector<std::uint64_t> weights_;
    std::vector<std::uint64_t> profits_;
    std::uint64_t capacity_;
};

}  // namespace quorlane::problems::binary
