#pragma once
// Royal roads: blocks of genes that score their length only when complete. The flat
// road (R1) scores the blocks; the hierarchical one (R2) also scores every complete
// aligned pair, quadruple and so on of blocks, up to the whole genome.

#include <cstdint>

#include "problems/binary_problem.hpp"

namespace quorlane::problems::binary {

class RoyalRoad final : public BinaryProblem {
public:
    // The flat road. Stops on blocks = 0 ("a royal road needs at least 1 block"),
    // block_size = 0 ("a royal road's blocks have at least 1 bit") and a genome outside
    // 1 to 2^24 bits ("RoyalRoad takes 1 to 2^24 bits, not {}").
    static RoyalRoad create(std::uint64_t blocks, std::uint64_t block_size);
    // The hierarchical road; stops as the flat one, and first on a number of blocks
    // that is not a power of two ("a hierarchical royal road needs a power of 2 blocks,
    // not {}").
    static RoyalRoad hierarchical(std::uint64_t blocks, std::uint64_t block_size);

    std::uint64_t blocks() const { return blocks_; }
    std::uint64_t block_size() const { return block_size_; }
    bool is_hierarchical() const { return hierarchical_; }

    std::string_view name() const override { return hierarchical_ ? "RoyalRoadR2" : "RoyalRoadR1"; }
    std::uint64_t bits() const override;
    Fitness evaluate(const BinaryGenome& genome) const override;
    std::optional<BinaryOptimum> optimum() const override;
    std::string_view reference() const override;
    std::optional<std::string_view> reference_url() const override;

private:
    RoyalRoad(std::uint64_t blocks, std::uint64_t block_size, bool hierarchical);
    double value(const BinaryGenome& genome) const;

    std::uint64_t blocks_;
    std::uint64_t block_size_;
    bool hierarchical_;
};

}  // namespace quorlane::problems::binary
