#pragma once
// OneMax: the number of ones of the genome, maximised at all ones.

#include <cstdint>

#include "problems/binary_problem.hpp"

namespace quorlane::problems::binary {

class OneMax final : public BinaryProblem {
public:
    // Stops with "OneMax takes 1 to 2^24 bits, not {}" outside that range.
    explicit OneMax(std::uint64_t bits);

    std::string_view name() const override { return "OneMax"; }
    std::uint64_t bits() const override;
    Fitness evaluate(const BinaryGenome& genome) const override;
    std::optional<BinaryOptimum> optimum() const override;
    std::string_view reference() const override;
    std::optional<std::string_view> reference_url() const override;

private:
    std::uint64_t bits_;
};

}  // namespace quorlane::problems::binary
