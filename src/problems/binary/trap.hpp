#pragma once
// The deceptive trap: blocks of k genes, each scoring ((z - u) a) / z for u <= z ones
// and ((u - z) b) / (k - z) above, so every step towards all zeros looks better until
// the block is complete.

#include <cstdint>

#include "error.hpp"
#include "problems/binary_problem.hpp"

namespace quorlane::problems::binary {

class Trap final : public BinaryProblem {
public:
    // Checks in order, each an InvalidSetting: `blocks` "a trap needs at least 1 block";
    // `k` "a block has at least 2 bits, not {k}"; `k` "{blocks} blocks of {k} bits are
    // more than 2^24 bits"; `z` "must be between 1 and k − 1 = {}, got {z}"; `a` "a and
    // b must be finite with 0 ≤ a < b, got a = {a} and b = {b}".
    static Result<Trap> create(std::uint64_t blocks, std::uint64_t k, double a, double b, std::uint64_t z);

    std::uint64_t blocks() const { return blocks_; }
    std::uint64_t k() const { return k_; }
    double a() const { return a_; }
    double b() const { return b_; }
    std::uint64_t z() const { return z_; }

    std::string_view name() const override { return "Trap"; }
    std::uint64_t bits() const override;
    Fitness evaluate(const BinaryGenome& genome) const override;
    std::optional<BinaryOptimum> optimum() const override;
    std::string_view reference() const override;
    std::optional<std::string_view> reference_url() const override;

private:
    Trap(std::uint64_t blocks, std::uint64_t k, double a, double b, std::uint64_t z)
        : blocks_(blocks), k_(k), a_(a), b_(b), z_(z) {}
    double value(const BinaryGenome& genome) const;

    std::uint64_t blocks_;
    std::uint64_t k_;
    double a_;
    double b_;
    std::uint64_t z_;
};

}  // namespace quorlane::problems::binary
